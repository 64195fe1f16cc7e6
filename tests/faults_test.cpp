// Bad input and a changing file system: each ends in a clear message or a correct view, and
// nothing is lost.

#include "windowfixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace velquor::test {
namespace {

using FaultTest = WindowTest;

const QString kInvalid = QStringLiteral("This is not a valid file for conversion !");

TEST_F(FaultTest, ShownDirectoryDeletedWhileShown)
{
    QDir(forms()).mkdir(QStringLiteral("inner"));
    const QString inner = forms() + QStringLiteral("/inner");
    writeForm(QStringLiteral("a.txt"), "q=1", inner);
    writeForm(QStringLiteral("top.txt"), "q=top");
    storeSetting(QStringLiteral("vq12_directorydefault="), inner);
    start();
    ASSERT_TRUE(QDir(inner).removeRecursively());

    clickFile(QStringLiteral("a.txt")); // still listed
    EXPECT_EQ(messageTexts(), QStringList{kInvalid});
    EXPECT_EQ(enabledResultCommands(), 0);

    window->Dir1_GotFocus(); // the list is read again: the nearest directory still there
    EXPECT_EQ(window->Dir1->path(), forms());
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("top.txt")});
}

TEST_F(FaultTest, SelectedFileDeletedOrReplacedByADirectoryBeforeItIsClicked)
{
    writeForm(QStringLiteral("gone.txt"), "q=1");
    writeForm(QStringLiteral("dir.txt"), "q=1");
    startInForms();
    QFile::remove(QDir(forms()).filePath(QStringLiteral("gone.txt")));
    QFile::remove(QDir(forms()).filePath(QStringLiteral("dir.txt")));
    QDir(forms()).mkdir(QStringLiteral("dir.txt"));
    clickFile(QStringLiteral("gone.txt"));
    clickFile(QStringLiteral("dir.txt"));
    EXPECT_EQ(messageTexts(), (QStringList{kInvalid, kInvalid}));
    EXPECT_EQ(enabledResultCommands(), 0);
}

TEST_F(FaultTest, FileThatCannotBeReadIsInvalid)
{
    // Reading this file fails even for root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), QDir(forms()).filePath(QStringLiteral("mem.txt"))));
    startInForms();
    clickFile(QStringLiteral("mem.txt"));
    EXPECT_EQ(messageTexts(), QStringList{kInvalid});
}

TEST_F(FaultTest, BinaryAndOversizedFilesAreInvalidAndNulBytesAreData)
{
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) & 0xFF);
    writeForm(QStringLiteral("binary.bin"), binary);
    writeForm(QStringLiteral("nul.txt"), QByteArray("q=a\0b&r=%00", 11));
    {
        QFile big(QDir(forms()).filePath(QStringLiteral("big.txt")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("a=1&b=");
        ASSERT_TRUE(big.resize(kMaxFileBytes + 1)); // sparse: costs no disk
    }
    startInForms();
    clickFile(QStringLiteral("binary.bin"));
    clickFile(QStringLiteral("big.txt"));
    EXPECT_EQ(messageTexts(), (QStringList{kInvalid, kInvalid}));

    clickFile(QStringLiteral("nul.txt"));
    EXPECT_EQ(messageTexts().size(), 2);
    EXPECT_EQ(window->conversion().Answers[0], QByteArray("a\0b", 3));
    EXPECT_EQ(window->conversion().Answers[1], QByteArray("\0", 1));
    EXPECT_EQ(window->Question->toPlainText(), QStringLiteral("q\nr\n"));
}

TEST_F(FaultTest, FileNamesWithSpacesAccentsAndPercentSigns)
{
    const QString name = QStringLiteral("my form é%41 100%.txt");
    writeForm(name, "q=yes");
    startInForms();
    clickFile(name);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(window->Reponse->toPlainText(), QStringLiteral("yes\n"));
    dialogs.inputs = {QStringLiteral("saved é 50%.txt")};
    window->Picture4_Click();
    EXPECT_EQ(window->File1->fileNames(), QStringList{QStringLiteral("saved é 50%.txt")});
}

TEST_F(FaultTest, SettingsThatCannotBeWrittenStillLetTheProgramStartAndExit)
{
    store = std::make_unique<SettingsStore>(std::make_unique<QSettings>(
        QStringLiteral("/proc/velquor-cannot-exist/settings.ini"), QSettings::IniFormat));
    window = std::make_unique<Form1>(Form1Services{dialogs, *store, volumes, clipboard});
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(store->write(SettingsStore::defaults()));
}

TEST_F(FaultTest, VolumeThatDisappears)
{
    const QString stick = temp.path() + QLatin1Char('/');
    volumes.list.append({stick, QStringLiteral("stick")});
    writeForm(QStringLiteral("a.txt"), "q=1");
    startInForms();
    ASSERT_EQ(window->Drive1->drive(), stick);

    volumes.unreadable.insert(stick); // pulled out
    window->Drive1->setDrive(stick);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Selected drive is unavailable")});
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());

    volumes.list.removeLast();
    window->Drive1->refreshVolumes();
    EXPECT_EQ(window->Drive1->count(), 1);
    EXPECT_EQ(window->Drive1->drive(), QDir::rootPath());
}

// ---- drag and drop ----

class DropTest : public WindowTest {
protected:
    /// Drags `mime` over the window and drops it; whether the window took it.
    bool drop(QMimeData *mime)
    {
        const QPoint at(300, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }
    QMimeData *files(const QStringList &paths)
    {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        mimes.emplace_back(mime);
        return mime;
    }
    std::vector<std::unique_ptr<QMimeData>> mimes;
};

TEST_F(DropTest, DroppedFileIsBrowsedToAndDecoded)
{
    const QString other = temp.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(other);
    writeForm(QStringLiteral("b.txt"), "city=Paris", other);
    writeForm(QStringLiteral("a.txt"), "q=1", other);
    start();
    ASSERT_TRUE(drop(files({other + QStringLiteral("/b.txt")})));
    EXPECT_EQ(window->Dir1->path(), other);
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("b.txt"));
    EXPECT_EQ(window->Reponse->toPlainText(), QStringLiteral("Paris\n"));
    EXPECT_EQ(window->conversion().DirectoryDefault, other);
    EXPECT_EQ(enabledResultCommands(), int(resultCommands().size()));
}

TEST_F(DropTest, AnythingElseDoesNothing)
{
    writeForm(QStringLiteral("a.txt"), "q=1");
    writeForm(QStringLiteral("b.txt"), "q=2");
    start();
    auto *text = new QMimeData;
    text->setText(QStringLiteral("a=1"));
    mimes.emplace_back(text);
    EXPECT_FALSE(drop(text));
    EXPECT_FALSE(drop(files({forms()})));                                     // a directory
    EXPECT_FALSE(drop(files({forms() + "/a.txt", forms() + "/b.txt"})));      // two files
    EXPECT_FALSE(drop(files({forms() + "/missing.txt"})));
    EXPECT_EQ(window->Dir1->path(), QDir::rootPath());
    EXPECT_TRUE(window->Reponse->toPlainText().isEmpty());
    EXPECT_TRUE(messageTexts().isEmpty());
}

} // namespace
} // namespace velquor::test
