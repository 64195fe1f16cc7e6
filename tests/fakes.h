#pragma once

// Fakes of the interfaces the conversion core reaches the window through, and a conversion
// built on them. Each records what was asked of it, so tests can check the calls as well as
// the results.

#include "conversion.h"
#include "messagedialog.h"
#include "interfaces.h"
#include "textcodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <ostream>
#include <map>
#include <vector>

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace velquor::test {

struct FakeView : ViewCells {
    std::vector<ShownPair> pairs;
    QByteArray display;
    std::vector<int> progress;
    int displaySets = 0;
    bool iconsEnabled = false;
    int disableCalls = 0;

    void setPairs(std::vector<ShownPair> p) override { pairs = std::move(p); }
    void setDisplayText(const QByteArray &t) override { display = t; ++displaySets; }
    void setProgress(int p) override { progress.push_back(p); }
    void EnableIcon() override { iconsEnabled = true; }
    void DisableIcon() override
    {
        iconsEnabled = false;
        ++disableCalls;
        pairs.clear();
    }
    /// The questions (or the answers) of the rows, each ended by a line break.
    QByteArray column(QByteArray ShownPair::*side) const
    {
        QByteArray text;
        for (const ShownPair &pair : pairs)
            text += pair.*side + '\n';
        return text;
    }
};

struct FakeFile : FileSource {
    QString directory = QStringLiteral("/forms");
    QString selected;
    std::map<QString, QByteArray> files;
    std::vector<QString> reads;

    QString directoryPath() override { return directory; }
    QString selectedFileName() override { return selected; }
    ReadStatus readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                        FileIdentity &identity) override
    {
        reads.push_back(path);
        const auto it = files.find(path);
        if (it == files.end())
            return ReadStatus::CannotOpen;
        if (it->second.size() > maxBytes)
            return ReadStatus::TooLarge;
        bytes = it->second;
        identity.size = it->second.size();
        return ReadStatus::Ok;
    }
    /// Puts `contents` in the directory and selects it.
    void select(const QString &name, const QByteArray &contents)
    {
        selected = name;
        files[joinPath(directory, name)] = contents;
    }
};

/// A message box that records each message and answers from a script (else Ok, or Yes when
/// asked yes or no). `Base` is the dialog interface it stands for.
template <class Base>
struct ScriptedMessages : Base {
    struct Message {
        QString text;
        MessageButtons buttons;
        QString title;
    };
    std::vector<Message> messages;
    std::deque<MessageResult> answers; ///< answers to the next message boxes

    MessageResult messageBox(const QString &text, MessageButtons buttons,
                             const QString &title) override
    {
        messages.push_back({text, buttons, title});
        if (!answers.empty()) {
            const MessageResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
    }
};

using FakeMessages = ScriptedMessages<MessageDialog>;

/// A conversion on fakes: the rows, the file and the message box it reaches, each recording.
struct ConversionHarness {
    FakeView view;
    FakeFile file;
    FakeMessages dialogs;
    Conversion conversion{view, file, dialogs};
};

} // namespace velquor::test
