// The columns a user left, per folder: what the file of layouts keeps and gives back, what it
// refuses, and how a kept layout is laid on a table's columns.

#include "columnlayout.h"

#include <gtest/gtest.h>

namespace velquor {
namespace {

using Column = ColumnLayout::Column;

// Takes the columns by value and moves them in, so the tests can write a layout as a braced list
// of key and hidden flag.
ColumnLayout layoutOf(std::vector<Column> columns)
{
    return ColumnLayout{std::move(columns)};
}

// Writes layouts out and parses them back, with names holding the very bytes that a line-based
// file uses as separators.
TEST(ColumnLayoutsTest, FoldersAndKeysOfAnyBytesComeBackAsTheyWere)
{
    ColumnLayouts layouts;
    const QByteArray odd("/forms/line\nbreak sp%20ce \xff\xfe"); // no UTF-8, a line end, a space, a %
    // The length of 11 is needed because a QByteArray made from a plain literal would end at the
    // NUL, after nine bytes. The %41 must come back as those three characters and not as "A", so a
    // % in a name has to survive the escaping as well.
    const ColumnLayout oddLayout = layoutOf({{ColumnLayout::questionKey("city"), true},
                                             {ColumnLayout::nameKey(), false},
                                             {ColumnLayout::questionKey(QByteArray("a b\nc%41\r\0d", 11)), false},
                                             {ColumnLayout::modifiedKey(), true}});
    const ColumnLayout plain = layoutOf({{ColumnLayout::nameKey(), false}});
    layouts.put("/plain", plain);
    layouts.put(odd, oddLayout);

    const ColumnLayouts read = ColumnLayouts::parse(layouts.serialized());
    ASSERT_EQ(read.size(), 2);
    // find() gives a null pointer for an unknown folder, so the pointer is checked before it is
    // dereferenced.
    ASSERT_NE(read.find(odd), nullptr);
    EXPECT_EQ(*read.find(odd), oddLayout);
    ASSERT_NE(read.find("/plain"), nullptr);
    EXPECT_EQ(*read.find("/plain"), plain);
    EXPECT_EQ(read.find("/plain/"), nullptr); // folders told apart byte for byte
    // Writing again gives the same bytes, so the order of the folders survives the round trip too,
    // not just their contents.
    EXPECT_EQ(read.serialized(), layouts.serialized());
}

// Parsing is all or nothing: one bad line also discards the good folder before it, so a damaged
// file never yields half a layout.
TEST(ColumnLayoutsTest, ABrokenOrForeignFileHoldsNoLayouts)
{
    const QByteArray good = "velquor column layouts 1\nfolder /a\nshown f\nhidden qcity\n";
    // Proves that the base text is accepted, so the cases built from it fail because of what was
    // added or cut.
    ASSERT_EQ(ColumnLayouts::parse(good).size(), 1);
    // Cutting one byte removes only the last line end, and that alone marks the file as
    // incomplete. The oversized case adds a line of a valid kind, so it is the size that refuses
    // it. The case of NUL bytes gives its length, as the literal would otherwise read as empty.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"another program's", "[General]\nview=1\n"},
        {"a later form", "velquor column layouts 2\nfolder /a\nshown f\n"},
        {"cut short", good.chopped(1)},
        {"a column before any folder", "velquor column layouts 1\nshown f\nfolder /a\n"},
        {"a line of no kind", good + "wide qcity 30\n"},
        {"a column without a key", good + "shown \n"},
        {"a folder twice", good + "folder /a\nshown f\n"},
        {"a folder without a name", good + "folder \n"},
        {"bytes of nothing", QByteArray("\0\0\0\n", 4)},
        {"larger than kept", good + "shown q" + QByteArray(ColumnLayouts::kMaxBytes, 'x') + '\n'},
    };
    for (const auto &c : cases) {
        const ColumnLayouts read = ColumnLayouts::parse(c.bytes);
        EXPECT_EQ(read.size(), 0) << c.name;
        EXPECT_EQ(read.find("/a"), nullptr) << c.name;
    }
}

TEST(ColumnLayoutsTest, TheFolderChangedLongestAgoGoesBeyondTheLastHundred)
{
    ColumnLayouts layouts;
    const auto folder = [](int i) { return QByteArray("/f") + QByteArray::number(i); };
    // Fills the store exactly to its limit, with /f0 the oldest.
    for (int i = 0; i < ColumnLayouts::kFolders; ++i)
        layouts.put(folder(i), layoutOf({{ColumnLayout::nameKey(), false}}));
    // Putting a known folder again replaces its layout and makes it the newest without adding an
    // entry. That leaves /f1 as the oldest, so the next put pushes out /f1 and not /f0.
    layouts.put(folder(0), layoutOf({{ColumnLayout::modifiedKey(), true}})); // changed again: now the newest
    layouts.put(folder(ColumnLayouts::kFolders), layoutOf({{ColumnLayout::nameKey(), false}}));

    EXPECT_EQ(layouts.size(), ColumnLayouts::kFolders);
    EXPECT_EQ(layouts.find(folder(1)), nullptr); // the oldest
    ASSERT_NE(layouts.find(folder(0)), nullptr);
    EXPECT_TRUE(layouts.find(folder(0))->columns[0].hidden);
    EXPECT_NE(layouts.find(folder(2)), nullptr);
    EXPECT_NE(layouts.find(folder(ColumnLayouts::kFolders)), nullptr);

    // A file written by hand with more: the first hundred, the ones changed last.
    QByteArray bytes = "velquor column layouts 1\n";
    // Writes one folder too many. The file lists the newest first, so parsing keeps /f0 to /f99
    // and drops /f100 at the end. Unlike a bad line, too many folders do not make the file
    // invalid.
    for (int i = 0; i <= ColumnLayouts::kFolders; ++i)
        bytes += "folder " + folder(i) + "\nshown f\n";
    const ColumnLayouts read = ColumnLayouts::parse(bytes);
    EXPECT_EQ(read.size(), ColumnLayouts::kFolders);
    EXPECT_NE(read.find(folder(ColumnLayouts::kFolders - 1)), nullptr);
    EXPECT_EQ(read.find(folder(ColumnLayouts::kFolders)), nullptr);
}

TEST(ColumnLayoutsTest, WhatIsWrittenFitsTheBoundTheOldestFoldersLeftOut)
{
    // Folders of many long questions: a few of them fill the file.
    ColumnLayout wide;
    // The letters repeat after 26 questions, so the number is what keeps the keys distinct. The
    // questions alone come to about 190 KB per folder, or some 3.8 MB for the twenty folders
    // below.
    for (int q = 0; q < 3000; ++q)
        wide.columns.push_back({ColumnLayout::questionKey(QByteArray(60, 'a' + q % 26) + QByteArray::number(q)), false});
    ColumnLayouts layouts;
    for (int i = 0; i < 20; ++i)
        layouts.put("/f" + QByteArray::number(i), wide);
    const QByteArray bytes = layouts.serialized();
    EXPECT_LE(bytes.size(), ColumnLayouts::kMaxBytes);
    const ColumnLayouts read = ColumnLayouts::parse(bytes);
    // parse() refuses a file over the bound or cut in the middle, so finding folders here shows
    // that whole folders were left out. Fewer than 20 shows that the bound was really reached.
    EXPECT_GT(read.size(), 0);
    EXPECT_LT(read.size(), 20);
    EXPECT_NE(read.find("/f19"), nullptr); // the newest kept
    EXPECT_EQ(read.find("/f0"), nullptr);
}

TEST(ColumnLayoutTest, AKeptLayoutOrdersAndHidesTheColumnsItNamesAndLeavesTheOthersAfter)
{
    const QByteArray f = ColumnLayout::nameKey(), m = ColumnLayout::modifiedKey();
    const QByteArray city = ColumnLayout::questionKey("city"), name = ColumnLayout::questionKey("name"),
                     Name = ColumnLayout::questionKey("Name"), late = ColumnLayout::questionKey("late");
    // In the second case the kept order is city, f, m, name and the table has f, m, name, city, so
    // the places shown are 3, 0, 1, 2. A kept key that the table lacks is skipped, and a table
    // column that the layout lacks comes after the kept ones, visible.
    const struct {
        const char *what;
        ColumnLayout kept;
        std::vector<QByteArray> keys; // the table's, in its order
        std::vector<int> order;       // the columns by place shown
        // Indexed like keys, not by place shown: in the second case m is shown third, but its flag
        // is at index 1.
        std::vector<char> hidden;
    } cases[] = {
        {"nothing kept", {}, {f, m, name}, {0, 1, 2}, {0, 0, 0}},
        {"moved and hidden", layoutOf({{city, false}, {f, false}, {m, true}, {name, false}}), {f, m, name, city},
         {3, 0, 1, 2}, {0, 1, 0, 0}},
        {"a question not read yet", layoutOf({{late, true}, {name, false}, {f, false}}), {f, m, name},
         {2, 0, 1}, {0, 0, 0}},
        {"a question the layout never met", layoutOf({{name, true}, {f, false}, {m, false}}), {f, m, name, late},
         {2, 0, 1, 3}, {0, 0, 1, 0}},
        {"letter case tells questions apart", layoutOf({{Name, true}, {f, false}, {m, false}, {name, false}}),
         {f, m, name, Name}, {3, 0, 1, 2}, {0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        std::vector<char> hidden;
        EXPECT_EQ(c.kept.order(c.keys, hidden), c.order) << c.what;
        EXPECT_EQ(hidden, c.hidden) << c.what;
    }
}

// Merging takes order and flags from the new layout for the columns it has, and keeps those it
// lacks instead of dropping them.
TEST(ColumnLayoutTest, AChoiceMadeBeforeEveryFileIsReadKeepsTheColumnsNotMetYet)
{
    const QByteArray f = ColumnLayout::nameKey(), m = ColumnLayout::modifiedKey();
    const QByteArray a = ColumnLayout::questionKey("a"), b = ColumnLayout::questionKey("b"),
                     late = ColumnLayout::questionKey("late"), first = ColumnLayout::questionKey("first");
    const ColumnLayout kept = layoutOf({{first, true}, {f, false}, {a, false}, {late, true}, {m, false}, {b, false}});
    // The table has read files without `first` and `late`; the user moved b before a.
    const ColumnLayout now = layoutOf({{f, false}, {b, false}, {a, false}, {m, false}});
    // A column missing from the new layout stays behind the one it followed before: late came
    // after a, so it moves along with a, and first, which followed nothing, stays in front.
    EXPECT_EQ(kept.mergedWith(now),
              layoutOf({{first, true}, {f, false}, {b, false}, {a, false}, {late, true}, {m, false}}));
    // With nothing kept before, the new layout is taken as it is.
    EXPECT_EQ(ColumnLayout().mergedWith(now), now);
}

} // namespace
} // namespace velquor
