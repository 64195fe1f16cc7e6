// The file layer as the window, the export and the settings use it: paths kept as bytes,
// what is read, what is replaced and what is removed.

#include "files.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor {
namespace {

QByteArray contentsOf(const QString &path)
{
    QByteArray bytes;
    FileIdentity identity;
    return readRegularFile(path, 1 << 20, bytes, identity) == ReadStatus::Ok ? bytes : QByteArray("<unread>");
}

TEST(Paths, KeepEveryByteOfANameThatIsNoUtf8)
{
    // Valid UTF-8 reads as its characters; anything else comes back byte for byte.
    EXPECT_EQ(pathFromNative(QByteArray("caf\xC3\xA9")), QString::fromUtf8("café"));
    EXPECT_EQ(pathFromNative(QByteArray("\xEF\xBB\xBFx")), QString(QChar(0xFEFF)) + QLatin1Char('x'));
    std::mt19937 random(3);
    const unsigned char pieces[] = {'a', '/', 0x80, 0xBF, 0xC0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0xF0, 0x9F, 0xF5, 0xFF};
    for (int i = 0; i < 5000; ++i) {
        QByteArray name;
        for (int n = int(random() % 12); n > 0; --n)
            name += char(pieces[random() % sizeof pieces]);
        ASSERT_EQ(nativePath(pathFromNative(name)), name) << name.toHex().toStdString();
    }
    EXPECT_EQ(shownPath(pathFromNative(QByteArray("caf\xE9.txt"))), QStringLiteral("caf\\xE9.txt"));
    EXPECT_EQ(shownPath(QStringLiteral("plain.txt")), QStringLiteral("plain.txt"));
}

class FilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString at(const QString &name) const { return dir.filePath(name); }
    void write(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(replaceFile(path, bytes)); }
};

TEST_F(FilesTest, ReadsRegularFilesAndLinksToThemOnly)
{
    write(at(QStringLiteral("a.txt")), "q=1");
    ASSERT_TRUE(QFile::link(at(QStringLiteral("a.txt")), at(QStringLiteral("link"))));
    ASSERT_EQ(::mkfifo(nativePath(at(QStringLiteral("pipe"))).constData(), 0600), 0);
    const std::vector<std::pair<QString, ReadStatus>> cases = {
        {at(QStringLiteral("a.txt")), ReadStatus::Ok},
        {at(QStringLiteral("link")), ReadStatus::Ok},
        {at(QStringLiteral("pipe")), ReadStatus::NotRegular}, // opened without waiting for a writer
        {QStringLiteral("/dev/zero"), ReadStatus::NotRegular},
        {dir.path(), ReadStatus::NotRegular},
        {at(QStringLiteral("missing")), ReadStatus::CannotOpen},
    };
    for (const auto &[path, status] : cases) {
        QByteArray bytes;
        FileIdentity identity;
        EXPECT_EQ(readRegularFile(path, 1024, bytes, identity), status) << path.toStdString();
        EXPECT_EQ(identity.isValid(), status == ReadStatus::Ok);
    }
    QByteArray bytes;
    FileIdentity identity;
    EXPECT_EQ(readRegularFile(at(QStringLiteral("a.txt")), 2, bytes, identity), ReadStatus::TooLarge);
    EXPECT_EQ(readRegularFile(at(QStringLiteral("a.txt")), 3, bytes, identity), ReadStatus::Ok);
    EXPECT_EQ(bytes, "q=1");
    EXPECT_TRUE(identity.isSameFile(identityOf(at(QStringLiteral("link")))));
}

TEST_F(FilesTest, RemovesOnlyWhatIsStillTheFileThatWasRead)
{
    const QString path = at(QStringLiteral("a.txt"));
    write(path, "q=1");
    const FileIdentity read = identityOf(path);
    write(path, "q=2"); // replaced by a new file of the same size
    EXPECT_EQ(removeIfUnchanged(path, read), RemoveOutcome::Changed);
    EXPECT_EQ(contentsOf(path), "q=2");
    EXPECT_EQ(removeIfUnchanged(path, identityOf(path)), RemoveOutcome::Removed);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(removeIfUnchanged(path, read), RemoveOutcome::Failed);
}

TEST_F(FilesTest, ReplacesWholeThroughLinksKeepingPermissionsAndNoTemporary)
{
    const QString real = at(QStringLiteral("real.txt"));
    write(real, "old");
    ASSERT_EQ(::chmod(nativePath(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, at(QStringLiteral("link"))));
    write(at(QStringLiteral("link")), "new");
    EXPECT_EQ(contentsOf(real), "new");
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("link"))).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(nativePath(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file gets the permissions the creation mask leaves, as any program's.
    const mode_t mask = ::umask(027);
    write(at(QStringLiteral("new.txt")), "new");
    ::umask(mask);
    ASSERT_EQ(::stat(nativePath(at(QStringLiteral("new.txt"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    QFile::remove(at(QStringLiteral("new.txt")));

    // Refused targets, and a save that is never committed, leave things as they were.
    EXPECT_FALSE(replaceFile(dir.path(), "x"));
    EXPECT_FALSE(replaceFile(QStringLiteral("/dev/null"), "x"));
    {
        SaveFile unfinished(real);
        ASSERT_TRUE(unfinished.open());
        ASSERT_TRUE(unfinished.write("partial"));
    }
    EXPECT_EQ(contentsOf(real), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("link"), QStringLiteral("real.txt")}));
}

} // namespace
} // namespace velquor
