// Listing a directory as the file list and the export take it: which entries, in which order.

#include "files.h"
#include "listing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor {
namespace {

// The order the listing keeps, the plain way: each name folded on its own, compared as bytes.
std::string sortKey(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? bytes.toLower().toStdString() : name.toCaseFolded().toStdString();
}

TEST(Listing, SortsManyNamesWithLongSharedStartsAsThePlainSortDoes)
{
    // Starts shared by all, by some, or none; case variants; accents; lengths around the 8 and
    // 16 bytes that are compared first.
    QTemporaryDir dir;
    std::mt19937 random(5);
    const char *const starts[] = {"submission-2026-12-", "Submission-2026-12-", "SUBMISSION-2026-1", "submission-", ""};
    const char *const middles[] = {"", "a", "B", "\xC3\xA9", "\xC3\x89", "zz", "Zz", "0", "09", "9"};
    QStringList plain;
    for (int i = 0; i < 3000; ++i) {
        QByteArray name = starts[random() % std::size(starts)];
        for (int n = int(random() % 6); n > 0; --n)
            name += middles[random() % std::size(middles)];
        name += QByteArray::number(int(random() % 50));
        const QString decoded = QString::fromUtf8(name);
        if (plain.contains(decoded))
            continue;
        QFile file(dir.filePath(decoded));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        plain.append(decoded);
    }
    std::sort(plain.begin(), plain.end(), [](const QString &a, const QString &b) {
        const std::string ka = sortKey(a), kb = sortKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    EXPECT_GT(plain.size(), 2000);
    EXPECT_EQ(sortedNames(dir.path(), Entries::RegularFiles), plain);
    EXPECT_EQ(sortedNames(dir.path()), plain);
    // The names a folder job lists as bytes, in the same order, with a name that is no UTF-8.
    const int odd = ::open((nativePath(dir.path()) + "/caf\xE9.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(odd, 0);
    ::close(odd);
    const QStringList shown = sortedNames(dir.path());
    const NameList names = listFolderNames(dir.path(), false).files;
    ASSERT_EQ(names.size(), shown.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i].toByteArray(), nativePath(shown[i])) << i;
    EXPECT_TRUE(shown.contains(pathFromNative(QByteArray("caf\xE9.txt"))));
}

TEST(Listing, KeepsTheKindOfEntryAsked)
{
    QTemporaryDir dir;
    auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    for (const char *name : {"file", ".hidden"}) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkdir(path("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("file"), path("link-to-file")));
    ASSERT_TRUE(QFile::link(path("folder"), path("link-to-folder")));
    ASSERT_TRUE(QFile::link(path("pipe"), path("link-to-pipe")));
    ASSERT_TRUE(QFile::link(path("missing"), path("broken-link")));

    EXPECT_EQ(sortedNames(dir.path(), Entries::Listed),
              (QStringList{"file", "link-to-file", "link-to-pipe"}));
    EXPECT_EQ(sortedNames(dir.path(), Entries::RegularFiles), (QStringList{"file", "link-to-file"}));
    EXPECT_EQ(sortedNames(dir.path(), Entries::Directories), QStringList{"folder"});
    EXPECT_TRUE(sortedNames(path("missing")).isEmpty());
}

} // namespace
} // namespace velquor
