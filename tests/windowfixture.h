#pragma once

// A window built on fakes: dialogs that answer from a script, volumes that can be made
// unreadable, a clipboard that records, settings and folders in a temporary directory.

#include "clipboard.h"
#include "fakedialogs.h"
#include "form1.h"
#include "settingsstore.h"
#include "volumes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>
#include <vector>

/// Waits, the window's events running, until `condition` holds, for `ms` at most, and fails the
/// test when it never does: QtTest's QTRY_ macros return without a failure GoogleTest sees.
#define VELQUOR_WAIT_FOR(condition, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, ms)) << "never: " #condition
/// The same for `actual == expected`, the two shown when they differ.
#define VELQUOR_WAIT_EQ(actual, expected, ms)                                    \
    do {                                                                       \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms);     \
        ASSERT_EQ(actual, expected);                                           \
    } while (false)


namespace velquor::test {

struct FakeVolumes : VolumeSource {
    QList<Volume> list{{QDir::rootPath(), QString()}};
    std::set<QString> unreadable;

    QList<Volume> volumes() override { return list; }
    bool isReadable(const QString &root) override { return !unreadable.count(root); }
};

struct FakeClipboard : Clipboard {
    QString text;
    int clears = 0;
    void clear() override
    {
        text.clear();
        ++clears;
    }
    void setText(const QString &t) override { text = t; }
};

class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    FakeDialogs dialogs;
    FakeVolumes volumes;
    FakeClipboard clipboard;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Form1> window;

    QString settingsPath() const { return temp.filePath(QStringLiteral("settings.ini")); }
    QString forms() const { return temp.filePath(QStringLiteral("forms")); }

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkpath(QStringLiteral("forms"));
    }

    /// Writes a stored setting before the window starts.
    void storeSetting(const QString &key, const QVariant &value)
    {
        QSettings s(settingsPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SystemSettings/") + key, value);
    }
    /// A stored setting as text, read afresh from the file.
    QString storedSetting(const QString &key) const
    {
        QSettings s(settingsPath(), QSettings::IniFormat);
        return s.value(QStringLiteral("SystemSettings/") + key).toString();
    }

    void writeForm(const QString &name, const QByteArray &contents, const QString &dir = {})
    {
        QFile f(QDir(dir.isEmpty() ? forms() : dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }

    /// Starts the window, with `with` as its dialogs instead of the fixture's own.
    void start(WindowDialogs *with = nullptr)
    {
        store = std::make_unique<SettingsStore>(settingsPath());
        window = std::make_unique<Form1>(
            Form1Services{with ? *with : dialogs, *store, volumes, clipboard});
    }
    /// Starts in the forms folder.
    void startInForms()
    {
        storeSetting(QStringLiteral("vq12_directorydefault="), forms());
        start();
    }

    /// Writes `files` (each a name and its contents) in the forms folder, then starts there.
    void startWith(const std::vector<std::pair<QString, QByteArray>> &files)
    {
        for (const auto &[name, contents] : files)
            writeForm(name, contents);
        startInForms();
    }

    /// Shows the window and makes it the active one, as the keys need it; false when the
    /// platform would not.
    bool showActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    /// Clicks the file called `name` in the file list.
    void clickFile(const QString &name)
    {
        const int row = int(window->File1->fileNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        window->File1->selectRow(row);
    }

    /// The questions (or answers) the rows show, each followed by a line break.
    QString questionColumn() const { return window->Columns->pairs().columnText(PairModel::QuestionSide); }
    QString answerColumn() const { return window->Columns->pairs().columnText(PairModel::AnswerSide); }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &m : dialogs.messages)
            texts << m.text;
        return texts;
    }

    /// The result commands, all of which EnableIcon and DisableIcon switch together.
    std::vector<QWidget *> resultCommands() const
    {
        Form1 &w = *window;
        return {w.Command2, w.voiroff, w.picoff, w.bruleoff, w.Picture3, w.Picture4,
                w.text9[Form1::RemoveCaption], w.text9[Form1::SaveCaption], w.text9[Form1::ViewCaption],
                w.text9[Form1::PrintCaption], w.text9[Form1::SettingsCaption]};
    }
    int enabledResultCommands() const
    {
        int n = 0;
        for (QWidget *w : resultCommands())
            n += w->isEnabled();
        return n;
    }
};

} // namespace velquor::test
