// The table of every file: its rows and columns as the files give them, the order a heading
// sorts them in, and the table in the window as a user switches to it, sorts, finds and opens.

#include "answertable.h"
#include "programrun.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCollator>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velquor::test {
namespace {

Pair pair(const char *question, const char *answer)
{
    return {QByteArray(question), QByteArray(answer)};
}

QByteArray textOf(const Cell &cell)
{
    return cell.text.toByteArray();
}

// ---- the rows and columns ----

TEST(AnswerTableTest, EveryQuestionHasAColumnInTheOrderItFirstAppears)
{
    AnswerTable table;
    table.addFile(QStringLiteral("a"), 1, {pair("name", "Ann"), pair("city", "Oslo")});
    table.addFile(QStringLiteral("b"), 2, {pair("Name", "Bob"), pair("name", "Bo"), pair("email", "b@x")});
    table.addFile(QStringLiteral("c"), 3, {pair("late", "last")}); // first met in the last file

    ASSERT_EQ(table.questionCount(), 5);
    const QByteArray questions[] = {"name", "city", "Name", "email", "late"};
    for (int q = 0; q < 5; ++q)
        EXPECT_EQ(table.question(q), questions[q]) << q;

    struct Expected {
        int row, question;
        CellKind kind;
        QByteArray text;
    };
    const Expected cells[] = {
        {0, 0, CellKind::Answer, "Ann"},  {0, 2, CellKind::Missing, ""}, {1, 0, CellKind::Answer, "Bo"},
        {1, 2, CellKind::Answer, "Bob"},  {1, 1, CellKind::Missing, ""}, {2, 4, CellKind::Answer, "last"},
        {2, 0, CellKind::Missing, ""},
    };
    for (const Expected &e : cells) {
        const Cell cell = table.cell(e.row, e.question);
        EXPECT_EQ(cell.kind, e.kind) << e.row << "," << e.question;
        EXPECT_EQ(textOf(cell), e.text) << e.row << "," << e.question;
    }
}

TEST(AnswerTableTest, ACheckboxGroupIsOneCellOfItsAnswersOnePerLine)
{
    AnswerTable table;
    table.addFile(QStringLiteral("a"), 0,
                  {pair("interest", "tea"), pair("name", "Ann"), pair("interest", "cake"), pair("interest", "")});
    ASSERT_EQ(table.questionCount(), 2);
    const Cell group = table.cell(0, 0);
    EXPECT_EQ(group.kind, CellKind::Answer);
    EXPECT_EQ(textOf(group), QByteArray("tea\ncake\n"));
    EXPECT_EQ(group.first.toByteArray(), QByteArray("tea"));
    EXPECT_EQ(group.answers, 3);
    EXPECT_EQ(table.lines(0), 3);
    EXPECT_EQ(textOf(table.cell(0, 1)), QByteArray("Ann"));
}

TEST(AnswerTableTest, AnInvalidFileAnswersNothingAndMakesNoColumn)
{
    AnswerTable table;
    table.addInvalidFile(QStringLiteral("bad"), 5);
    table.addFile(QStringLiteral("good"), 6, {pair("q", "a")});
    EXPECT_EQ(table.questionCount(), 1);
    EXPECT_TRUE(table.isInvalid(0));
    EXPECT_EQ(table.cell(0, 0).kind, CellKind::Invalid);
    EXPECT_EQ(table.name(0), QStringLiteral("bad"));
    EXPECT_EQ(table.modifiedNs(0), 5);
}

// ---- the order of a sort ----

// A file's answer to the one question sorted by: none for a file without it, "!" for an
// invalid file, "a|b" for a checkbox group's answers.
using Answer = std::optional<const char *>;

AnswerTable tableOf(const std::vector<Answer> &answers)
{
    AnswerTable table;
    table.addFile(QStringLiteral("first"), 0, {pair("q", "x")}); // row 0 holds the column; never sorted
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const QString name = QString::number(i);
        if (!answers[i]) {
            table.addFile(name, 0, {pair("other", "y")});
        } else if (QByteArray(*answers[i]) == "!") {
            table.addInvalidFile(name, 0);
        } else {
            Pairs pairs;
            for (const QByteArray &each : QByteArray(*answers[i]).split('|'))
                pairs.push_back({"q", each});
            table.addFile(name, 0, pairs);
        }
    }
    return table;
}

struct SortCase {
    const char *name;
    std::vector<Answer> answers;
    bool descending;
    std::vector<int> expected; // indexes of `answers`, as sorted
};

void PrintTo(const SortCase &c, std::ostream *out)
{
    *out << c.name;
}

class SortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTest, SortsAsTheTableSorts)
{
    const SortCase &c = GetParam();
    const AnswerTable table = tableOf(c.answers);
    std::vector<int> rows;
    for (std::size_t i = 0; i < c.answers.size(); ++i)
        rows.push_back(int(i) + 1);
    QCollator collator{QLocale(QLocale::English)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> sorted = table.sorted(rows, AnswerTable::By::Question, 0, c.descending, collator);
    for (int &row : sorted)
        --row;
    EXPECT_EQ(sorted, c.expected);
}

const Answer none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, SortTest,
    ::testing::Values(
        SortCase{"numbers_by_value_before_text", {"10", "9", "apple", "-2.5", "Banana", "+3"}, false, {3, 5, 1, 0, 2, 4}},
        SortCase{"reversed_whole", {"10", "9", "apple", "-2.5", "Banana", "+3"}, true, {4, 2, 0, 1, 5, 3}},
        SortCase{"a_leading_zero_is_text", {"0150", "20", "0", "0.5", "abc"}, false, {2, 3, 1, 0, 4}},
        SortCase{"trimmed_whole_answer", {" 7 ", "7b", "12"}, false, {0, 2, 1}},
        SortCase{"empty_then_missing_last", {"b", "", none, "a", "", "!"}, false, {3, 0, 1, 4, 2, 5}},
        SortCase{"empty_then_missing_last_reversed", {"b", "", none, "a", "", "!"}, true, {0, 3, 1, 4, 2, 5}},
        SortCase{"equal_keys_keep_the_list_order", {"x", "X", "1.50", "x", "1.5"}, false, {2, 4, 0, 1, 3}},
        SortCase{"equal_keys_keep_the_list_order_reversed", {"x", "X", "1.50", "x", "1.5"}, true, {0, 1, 3, 2, 4}},
        SortCase{"a_checkbox_group_by_its_first_answer", {"b|a", "a|z", "c"}, false, {1, 0, 2}},
        SortCase{"caseless", {"b", "A", "C", "a"}, false, {1, 3, 0, 2}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

TEST(SortTest, TextByTheLocalesCollation)
{
    AnswerTable table;
    for (const char *answer : {"Zucker", "\xC3\x84pfel", "Birne"}) // Äpfel
        table.addFile(QString::fromUtf8(answer), 0, {pair("q", answer)});
    QCollator collator{QLocale(QLocale::German)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    EXPECT_EQ(table.sorted({0, 1, 2}, AnswerTable::By::Question, 0, false, collator), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(table.sorted({0, 1, 2}, AnswerTable::By::Name, 0, true, collator), (std::vector<int>{0, 2, 1}));

    // The C locale's collation, too, sorts without regard to letter case.
    AnswerTable plain;
    for (const char *answer : {"b", "B", "A", "a"})
        plain.addFile(QString::fromUtf8(answer), 0, {pair("q", answer)});
    QCollator c{QLocale::c()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    EXPECT_EQ(plain.sorted({0, 1, 2, 3}, AnswerTable::By::Question, 0, false, c), (std::vector<int>{2, 3, 0, 1}));
}

// The kept keys sort as sorted() does: made at once, or for rows arriving a few at a time
// into rows already sorted, in either direction, and from an order that no longer holds.
TEST(SortTest, KeptKeysSortAsTheTableSortsWhileRowsArrive)
{
    const char *const answers[] = {"10", "9", "apple", "-2.5", "Banana", "+3", "", "1.50", "1.5", "x", "X",
                                   "0150", "b|a", "\xC3\x84pfel", "apple"};
    QRandomGenerator random(7);
    for (const bool german : {false, true}) {
        QCollator collator{german ? QLocale(QLocale::German) : QLocale::c()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        AnswerTable table;
        std::vector<std::unique_ptr<SortKeys>> keys;
        for (const AnswerTable::By by : {AnswerTable::By::Question, AnswerTable::By::Name, AnswerTable::By::Modified})
            keys.push_back(std::make_unique<SortKeys>(table, by, 0, collator));
        std::vector<std::vector<int>> before(keys.size() * 2);
        std::vector<int> rows{table.addFile(QStringLiteral("first"), 2, {pair("q", "x")})}; // q is column 0
        for (int round = 0; round < 12; ++round) {
            for (int added = random.bounded(1, 12); added > 0; --added) {
                const int kind = random.bounded(20);
                const QString name = QString::fromUtf8(answers[random.bounded(int(std::size(answers)))]) +
                                     QString::number(random.bounded(3));
                const std::int64_t time = random.bounded(5);
                int row;
                if (kind == 0) {
                    row = table.addInvalidFile(name, time);
                } else if (kind == 1) {
                    row = table.addFile(name, time, {pair("other", "y")});
                } else {
                    Pairs pairs;
                    for (const QByteArray &each : QByteArray(answers[random.bounded(int(std::size(answers)))]).split('|'))
                        pairs.push_back({"q", each});
                    row = table.addFile(name, time, pairs);
                }
                // Rows arrive anywhere in the list's order, and some leave it.
                rows.insert(rows.begin() + random.bounded(int(rows.size()) + 1), row);
            }
            if (round % 4 == 3)
                rows.erase(rows.begin() + random.bounded(int(rows.size())));
            if (round == 8)
                std::reverse(rows.begin(), rows.end());
            for (std::size_t k = 0; k < keys.size(); ++k) {
                for (const bool descending : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " by " << k << " descending " << descending
                                                    << " german " << german);
                    const std::vector<int> expected = table.sorted(rows, keys[k]->by(), 0, descending, collator);
                    std::vector<int> &last = before[k * 2 + descending];
                    last = keys[k]->sorted(rows, last, descending);
                    EXPECT_EQ(last, expected);
                    EXPECT_EQ(keys[k]->sorted(rows, descending), expected);
                }
            }
        }
    }
}

TEST(SortTest, TheCollationLocaleIsTheFirstOfTheThreeVariablesSet)
{
    struct Case {
        const char *all, *collate, *lang;
        QLocale::Language expected;
    };
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", QLocale::German},
        {"", "fr_FR.UTF-8", "de_DE.UTF-8", QLocale::French},
        {"sv_SE", "fr_FR.UTF-8", "de_DE", QLocale::Swedish},
        {"", "C", "de_DE", QLocale::C},
        {"POSIX", "", "", QLocale::C},
        {"", "", "", QLocale::C},
    };
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_COLLATE"), qgetenv("LANG")};
    for (const Case &c : cases) {
        qputenv("LC_ALL", c.all);
        qputenv("LC_COLLATE", c.collate);
        qputenv("LANG", c.lang);
        EXPECT_EQ(collationLocale().language(), c.expected) << c.all << "|" << c.collate << "|" << c.lang;
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_COLLATE", saved[1]);
    qputenv("LANG", saved[2]);
}

// ---- the table in the window ----

class TableWindowTest : public WindowTest {
protected:
    void press(QKeySequence keys)
    {
        const QKeyCombination key = keys[0];
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(to, key.key(), key.keyboardModifiers());
    }
    /// Ctrl+2, and the table filled with `rows` rows.
    void showTable(int rows)
    {
        press(QKeySequence(Qt::CTRL | Qt::Key_2));
        ASSERT_NE(window->Table1, nullptr);
        VELQUOR_WAIT_EQ(window->Table1->model()->rowCount(), rows, 10000);
        VELQUOR_WAIT_FOR(!window->Table1->reading(), 5000);
    }
    QAbstractItemModel &model() { return *window->Table1->model(); }
    /// Whether the rows come to show `expected` within a few seconds. A QTRY macro that times
    /// out returns from the test unseen by GoogleTest; this is asserted.
    bool namesBecome(const QStringList &expected, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return names() == expected; }, ms);
    }
    QString shown(int row, int column, int role = Qt::DisplayRole)
    {
        return model().data(model().index(row, column), role).toString();
    }
    QStringList names()
    {
        QStringList list;
        for (int row = 0; row < model().rowCount(); ++row)
            list << shown(row, FolderTableModel::NameColumn);
        return list;
    }
    QStringList headings()
    {
        QStringList list;
        for (int column = 0; column < model().columnCount(); ++column)
            list << model().headerData(column, Qt::Horizontal).toString();
        return list;
    }
    void clickHeading(int column)
    {
        QHeaderView *header = window->Table1->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    /// Ctrl+E in the table, `out` chosen in the save dialog with its `filter` (0 CSV, 1 JSON
    /// Lines): the export under way, off the window's thread.
    void startExport(const QString &out, int filter)
    {
        dialogs.saves.push_back({out, filter});
        window->Table1->setFocus();
        press(QKeySequence(Qt::CTRL | Qt::Key_E));
        ASSERT_NE(window->Export1, nullptr);
    }
    /// Until the export under way has ended, and the window has been told.
    void waitForExport()
    {
        VELQUOR_WAIT_FOR(window->Export1 && !window->Export1->running(), 60000);
    }
    QString exportSaid() const { return window->Export1->ExportText->text(); }
    /// What the program writes with `arguments` for the files the table shows, in its order,
    /// given with --files0-from.
    QByteArray commandLineExport(const QStringList &arguments)
    {
        QByteArray list;
        for (const QString &name : names())
            list += QFile::encodeName(QDir(forms()).filePath(name)) + '\0';
        QFile listFile(temp.filePath(QStringLiteral("list")));
        EXPECT_TRUE(listFile.open(QIODevice::WriteOnly));
        listFile.write(list);
        listFile.close();
        const ProgramRun run = runProgram(QStringLiteral(VELQUOR_PROGRAM), forms(),
                                          arguments + QStringList{"--files0-from=" + listFile.fileName()},
                                          temp.filePath(QStringLiteral("home")));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out;
    }
    /// A folder large enough that exporting it takes a while: `files` forms of about 16 KB,
    /// their amounts in no order.
    void writeLargeFolder(int files)
    {
        const QByteArray note(16000, 'x');
        for (int i = 0; i < files; ++i)
            writeForm(QString::asprintf("f%05d.txt", i),
                      "name=Person+" + QByteArray::number(i) + "&city=K%C3%B6ln&amount=" +
                          QByteArray::number((i * 7919) % 10007) + "&interest=tea&interest=cake&note=" + note +
                          "&email=p" + QByteArray::number(i) + "%40example.org");
    }
    static constexpr int kLargeFolder = 4000;
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST_F(TableWindowTest, CtrlTwoShowsEveryFileAsARowAndAnInvalidOneGreyedWithoutAMessage)
{
    startWith({{"a.txt", "name=Ann&city=Oslo"},
               {"b.txt", "name=Bob&interest=tea&email=b%40x&interest=cake&city=Bergen"},
               {"c.txt", "This is no form at all, only prose that runs on."},
               {"d.txt", "name=Dan&note=first+line%0Asecond+line&late=" + QByteArray(100000, 'y')}});
    ASSERT_TRUE(showActive());
    EXPECT_EQ(window->Table1, nullptr); // nothing of the table before it is first shown
    showTable(4);

    EXPECT_TRUE(window->Table1->isVisible());
    EXPECT_FALSE(window->Columns->isVisible());
    EXPECT_FALSE(window->Label4->isVisible());
    EXPECT_TRUE(window->AllFilesButton->isChecked());
    EXPECT_EQ(headings(), (QStringList{"File", "Modified", "name", "city", "interest", "email", "note", "late"}));
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(shown(1, 4), QStringLiteral("tea\ncake")); // a checkbox group, one answer a line
    EXPECT_GT(window->Table1->rowHeight(1), window->Table1->rowHeight(0));
    EXPECT_EQ(shown(0, 5), QString());                   // no e-mail in a.txt
    EXPECT_EQ(shown(0, 5, Qt::AccessibleTextRole), QStringLiteral("(no answer)"));
    EXPECT_EQ(shown(3, 6), QStringLiteral("first line")); // cut to its first line
    EXPECT_EQ(shown(3, 6, Qt::ToolTipRole), QStringLiteral("first line\nsecond line"));
    EXPECT_FALSE(shown(0, 1).isEmpty()); // the time, as the locale writes it
    // An answer of 100,000 characters: a line of a kilobyte shown, a tool tip of eight.
    EXPECT_EQ(shown(3, 7).size(), FolderTableModel::kShownLineBytes);
    EXPECT_EQ(shown(3, 7, Qt::ToolTipRole), QString(FolderTableModel::kToolTipBytes, QLatin1Char('y')) + QChar(0x2026));

    EXPECT_EQ(shown(2, 2), QString::fromLatin1(kInvalidFile));
    EXPECT_EQ(model().data(model().index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(0x5F, 0x5F, 0x5F));
    EXPECT_FALSE(model().data(model().index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(dialogs.messages.empty());

    // A screen reader hears the table by its name, each heading, and what each cell says.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(window->Table1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("All files"));
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->columnDescription(3), QStringLiteral("city"));
    EXPECT_EQ(cells->cellAt(0, 5)->text(QAccessible::Name), QStringLiteral("(no answer)"));
    EXPECT_EQ(cells->cellAt(1, 3)->text(QAccessible::Name), QStringLiteral("Bergen"));
    // Nothing in it is unnamed but a cell, which says what the file holds.
    std::vector<std::string> unnamed;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        if (node->text(QAccessible::Name).trimmed().isEmpty() && node->role() != QAccessible::Cell)
            unnamed.push_back(std::to_string(node->role()) + " " +
                              (node->object() ? node->object()->objectName().toStdString() : std::string("a part")));
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i))
                visit(child);
    };
    visit(table);
    EXPECT_EQ(unnamed, std::vector<std::string>());
    EXPECT_EQ(model().headerData(2, Qt::Vertical).toString(), QStringLiteral("c.txt")); // a row is named by its file
}

TEST_F(TableWindowTest, AClickOnAHeadingSortsAndAnotherReversesWithEqualKeysInTheListsOrder)
{
    startWith({{"1.txt", "amount=20&who=b"}, {"2.txt", "amount=3&who=B"}, {"3.txt", "who=a"},
               {"4.txt", "amount=&who=c"}, {"5.txt", "amount=abc&who=b"}, {"6.txt", "amount=100&who=A"}});
    ASSERT_TRUE(showActive());
    showTable(6);

    clickHeading(2); // amount
    EXPECT_EQ(names(), (QStringList{"2.txt", "1.txt", "6.txt", "5.txt", "4.txt", "3.txt"}));
    EXPECT_EQ(window->Table1->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeading(2);
    EXPECT_EQ(names(), (QStringList{"5.txt", "6.txt", "1.txt", "2.txt", "4.txt", "3.txt"}));
    EXPECT_EQ(window->Table1->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeading(3); // who, caselessly: equal keys keep the list's order
    EXPECT_EQ(names(), (QStringList{"3.txt", "6.txt", "1.txt", "2.txt", "5.txt", "4.txt"}));

    // Two clicks in quick succession are two clicks, not one lost to a double click.
    QHeaderView *header = window->Table1->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at); // what the second click comes as
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(names(), (QStringList{"6.txt", "5.txt", "4.txt", "3.txt", "2.txt", "1.txt"}));
}

TEST_F(TableWindowTest, EnterOnARowOpensItsFileInOneFileAsAClickInTheListDoes)
{
    startWith({{"a.txt", "name=Ann"}, {"b.txt", "name=Bob&city=Bergen"}, {"c.txt", "name=Cid"}});
    ASSERT_TRUE(showActive());
    showTable(3);
    clickHeading(0);
    clickHeading(0); // names from the last: b.txt is the second row still
    ASSERT_EQ(names(), (QStringList{"c.txt", "b.txt", "a.txt"}));
    QTest::mouseClick(window->Table1->viewport(), Qt::LeftButton, {},
                      window->Table1->visualRect(model().index(1, 0)).center());
    QTest::keyClick(window->Table1, Qt::Key_Return);

    EXPECT_EQ(window->folderView(), FolderView::OneFile);
    EXPECT_TRUE(window->Columns->isVisible());
    EXPECT_TRUE(window->Columns->hasFocus()); // the keys go on to the view shown
    EXPECT_FALSE(window->Table1->isVisible());
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("b.txt"));
    EXPECT_EQ(answerColumn(), QStringLiteral("Bob\nBergen\n"));
    EXPECT_TRUE(window->Picture4->isEnabled()); // decoded as a click decodes: the commands are on

    // And back: Ctrl+2 shows the same rows at once, none read again.
    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(model().rowCount(), 3);
    EXPECT_FALSE(window->Table1->reading());
    EXPECT_TRUE(window->Table1->hasFocus());

    // A double click on a row opens its file as Enter does.
    const QPoint first = window->Table1->visualRect(model().index(0, 2)).center();
    QTest::mouseClick(window->Table1->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(window->Table1->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(window->folderView(), FolderView::OneFile);
    EXPECT_EQ(window->File1->fileName(), QStringLiteral("c.txt"));
    EXPECT_EQ(answerColumn(), QStringLiteral("Cid\n"));
}

TEST_F(TableWindowTest, HiddenTheTableReadsNothingAndShownItFollowsTheList)
{
    startWith({{"a.txt", "name=Ann"}, {"b.txt", "name=Bob"}});
    QDir(forms()).mkdir(QStringLiteral("other"));
    writeForm(QStringLiteral("x.txt"), "name=Xen", QDir(forms()).filePath(QStringLiteral("other")));
    ASSERT_TRUE(showActive());
    showTable(2);
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    ASSERT_TRUE(window->Dir1->setPath(QDir(forms()).filePath(QStringLiteral("other"))));
    EXPECT_FALSE(window->Table1->reading()); // browsing in One file reads no folder for the table
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt"}));

    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    VELQUOR_WAIT_EQ(names(), (QStringList{"x.txt"}), 5000);
}

TEST_F(TableWindowTest, ANameThatIsNoUtf8HasItsRowAndOpens)
{
    writeForm(QStringLiteral("a.txt"), "name=Ann");
    {
        // The bytes of "café.txt" in Latin-1, as an old system names the file.
        const QByteArray path = QFile::encodeName(forms()) + "/caf\xE9.txt";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "name=Cafe", 9), 9);
        ::close(fd);
    }
    startInForms();
    ASSERT_TRUE(showActive());
    ASSERT_EQ(window->File1->fileNames().size(), 2);
    showTable(2);
    EXPECT_EQ(shown(1, 2), QStringLiteral("Cafe"));
    // Shown as the list shows it, the byte that is no UTF-8 made visible.
    EXPECT_EQ(shown(1, 0), window->File1->model()->data(window->File1->model()->index(1, 0)).toString());
    window->Table1->setCurrentIndex(model().index(1, 0));
    QTest::keyClick(window->Table1, Qt::Key_Return);
    EXPECT_EQ(answerColumn(), QStringLiteral("Cafe\n"));
}

TEST_F(TableWindowTest, WhileTheTableShowsNoCommandActsOnTheDecodedFileOutOfSight)
{
    startWith({{"a.txt", "name=Ann"}, {"b.txt", "name=Bob"}});
    ASSERT_TRUE(showActive());
    clickFile(QStringLiteral("a.txt"));
    ASSERT_TRUE(window->removeCommand->isEnabled());
    showTable(2);
    window->Table1->setCurrentIndex(model().index(1, 0)); // b.txt's row
    dialogs.answers.push_back(MessageResult::No);
    QTest::keyClick(window->Table1, Qt::Key_Delete);
    // The question is of the row selected, not of a.txt, which is out of sight.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("Erase... b.txt\n\r")));
    EXPECT_TRUE(QFile::exists(QDir(forms()).filePath(QStringLiteral("a.txt"))));
    EXPECT_TRUE(QFile::exists(QDir(forms()).filePath(QStringLiteral("b.txt"))));
    EXPECT_FALSE(window->saveCommand->isEnabled());
    EXPECT_TRUE(window->printCommand->isEnabled()); // the rows selected, which are in sight

    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    for (QAction *command : {window->removeCommand, window->saveCommand, window->printCommand})
        EXPECT_TRUE(command->isEnabled()) << command->text().toStdString();
}

TEST_F(TableWindowTest, SelectedRowsCopyAsTabSeparatedTextAndTheCopyButtonWaitsForAnotherSelection)
{
    startWith({{"a.txt", "name=Ann&city=Oslo"},
               {"b.txt", "name=Bob&interest=tea&interest=cake"},
               {"c.txt", "name=C%09id&city=%22Q%22+town"},
               {"d.txt", "This is no form at all, only prose that runs on."}});
    ASSERT_TRUE(showActive());
    showTable(4);
    QTableView *table = window->Table1;
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(model().index(row, 2)).center());
    };
    const auto line = [&](int row, const QString &rest) { return shown(row, 0) + "\t" + shown(row, 1) + "\t" + rest + "\r\n"; };
    const QString heading = QStringLiteral("File\tModified\tname\tcity\tinterest\r\n");
    EXPECT_FALSE(window->copyCommand->isEnabled()); // nothing selected yet

    // A click, then Shift+click: the rows between; the cells whole, quoted where a tab, a line
    // end or a leading quote would split them.
    click(0);
    click(2, Qt::ShiftModifier);
    EXPECT_TRUE(window->Command2->isEnabled());
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text, heading + line(0, "Ann\tOslo\t") + line(1, "Bob\t\t\"tea\ncake\"") +
                                  line(2, "\"C\tid\"\t\"\"\"Q\"\" town\"\t"));
    EXPECT_FALSE(window->Command2->isEnabled()); // copied, as the decoded file's copy is
    // Ctrl+C still copies what is selected.
    clipboard.text.clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text.count(QStringLiteral("\r\n")), 4);

    // Ctrl+click takes a row out; the invalid file's row says so. The button copies.
    click(1, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    ASSERT_TRUE(window->Command2->isEnabled());
    QTest::mouseClick(window->Command2, Qt::LeftButton);
    EXPECT_EQ(clipboard.text, heading + line(0, "Ann\tOslo\t") + line(2, "\"C\tid\"\t\"\"\"Q\"\" town\"\t") +
                                  line(3, QString::fromLatin1(kInvalidFile) + "\t\t"));
    EXPECT_FALSE(window->Command2->isEnabled());

    // Ctrl+A: every row, sorted as shown, in the case in force, under the columns shown.
    window->SSTab1->Command6_Click(); // upper case
    clickHeading(0);
    clickHeading(0); // names from the last
    table->horizontalHeader()->hideSection(FolderTableModel::ModifiedColumn);
    table->horizontalHeader()->moveSection(3, 2); // city before name
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(window->Command2->isEnabled());
    press(QKeySequence::Copy);
    const QString file = QString::fromLatin1(kInvalidFile);
    EXPECT_EQ(clipboard.text, "File\tCITY\tNAME\tINTEREST\r\nd.txt\t\t" + file + "\t\r\n" +
                                  "c.txt\t\"\"\"Q\"\" TOWN\"\t\"C\tID\"\t\r\n" +
                                  "b.txt\t\tBOB\t\"TEA\nCAKE\"\r\na.txt\tOSLO\tANN\t\r\n");
}

TEST_F(TableWindowTest, ExportShownWritesWhatTheCommandLineWritesForTheSameRows)
{
    startWith({{"a.txt", "name=Ann&city=Oslo&interest=tea&interest=cake&amount=100"},
               {"b.txt", "name=Bob&city=Bergen&amount=20"},
               {"c.txt", "name=Cid&city=oslo&amount=3&note=x"},
               {"d.txt", "name=Dan&city=Troms%C3%B8"}});
    ASSERT_TRUE(showActive());
    showTable(4);
    struct Case {
        const char *name;
        int filter;              // the save dialog's: 0 CSV, 1 JSON Lines
        const char *listFilter;  // typed in the file list's filter, or none
        int sortClicks;          // on the amount heading: 1 ascending, 2 descending
        bool upper;
        QStringList arguments;   // the command line's, beside --files0-from
    };
    const Case cases[] = {
        {"csv, sorted from the last, city hidden, upper case", 0, nullptr, 2, true,
         {"--export", "csv", "--fields", "name,interest,amount,note", "--sort", "-amount", "--case", "upper",
          "--repeated", "lines"}},
        {"jsonl, filtered, in the list's order", 1, "city=oslo", 0, false,
         {"--export", "jsonl", "--fields", "name,city,interest,amount,note", "--case", "mixed", "--repeated", "lines"}},
    };
    QHeaderView *header = window->Table1->horizontalHeader();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listFilter) {
            QSignalSpy searched(window->Filter1, &FolderFilter::searched);
            QTest::keyClicks(window->Filter1->FilterText, QString::fromLatin1(c.listFilter));
            ASSERT_TRUE(searched.wait(10000));
            ASSERT_TRUE(namesBecome({"a.txt", "c.txt"})) << names().join(' ').toStdString();
        }
        for (int i = 0; i < c.sortClicks; ++i)
            clickHeading(5); // amount
        if (c.upper) {
            window->SSTab1->Command6_Click();
            header->hideSection(3); // city
        } else {
            window->SSTab1->Command3_Click(); // mixed case
            header->showSection(3);
            header->setSortIndicator(-1, Qt::AscendingOrder); // the list's order
        }
        const QString out = temp.filePath(QStringLiteral("shown.out"));
        QFile::remove(out);
        ASSERT_NO_FATAL_FAILURE(startExport(out, c.filter));
        ASSERT_FALSE(dialogs.saveDialogs.empty());
        EXPECT_TRUE(dialogs.saveDialogs.back().startsWith(forms() + "|CSV (*.csv);;JSON Lines (*.jsonl)|"));
        ASSERT_NO_FATAL_FAILURE(waitForExport());
        EXPECT_EQ(exportSaid(), QStringLiteral("Exported to shown.out"));
        const QByteArray bytes = contentsOf(out);
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, commandLineExport(c.arguments));
    }

    // No row shown: nothing to export, and no dialog asks for a file.
    const std::size_t asked = dialogs.saveDialogs.size();
    QSignalSpy searched(window->Filter1, &FolderFilter::searched);
    QTest::keyClicks(window->Filter1->FilterText, QStringLiteral("zzz"));
    ASSERT_TRUE(searched.wait(10000));
    ASSERT_TRUE(namesBecome({})) << names().join(' ').toStdString();
    window->Table1->setFocus();
    press(QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(dialogs.saveDialogs.size(), asked);
}

TEST_F(TableWindowTest, ALargeExportRunsWhileTheWindowTakesInputAndEndsAsTheCommandLinesExport)
{
    writeLargeFolder(kLargeFolder);
    startInForms();
    ASSERT_TRUE(showActive());
    ASSERT_NO_FATAL_FAILURE(showTable(kLargeFolder));
    clickHeading(4); // amount: a sorted export reads every file twice
    window->SSTab1->Command3_Click(); // mixed case
    const QString out = temp.filePath(QStringLiteral("large.csv"));
    ASSERT_NO_FATAL_FAILURE(startExport(out, 0));
    ExportStatus *status = window->Export1;
    // Each value the bar took, and whether the window still said the export ran.
    std::vector<std::pair<int, bool>> bar;
    QObject::connect(status->ExportProgress, &QProgressBar::valueChanged, status,
                     [&](int value) { bar.emplace_back(value, status->running()); });

    // Ctrl+E came back at once: the window says where it exports, offers Cancel, and takes
    // the next keys while the export goes on.
    EXPECT_TRUE(status->running());
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->ExportCancel->isVisible());
    EXPECT_EQ(exportSaid(), QStringLiteral("Exporting to large.csv…"));
    EXPECT_FALSE(window->exportShownCommand->isEnabled()); // one export at a time
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_TRUE(window->OneFileButton->isChecked());
    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_TRUE(window->AllFilesButton->isChecked());
    EXPECT_TRUE(status->running());

    ASSERT_NO_FATAL_FAILURE(waitForExport());
    EXPECT_TRUE(std::any_of(bar.begin(), bar.end(), [](const auto &b) { return b.first > 0 && b.second; }))
        << "the bar never moved while the export ran";
    EXPECT_EQ(exportSaid(), QStringLiteral("Exported to large.csv"));
    EXPECT_FALSE(status->ExportCancel->isVisible());
    EXPECT_FALSE(status->ExportProgress->isVisible());
    EXPECT_TRUE(window->exportShownCommand->isEnabled());
    const QByteArray bytes = contentsOf(out);
    EXPECT_GT(bytes.size(), kLargeFolder * 16000);
    EXPECT_EQ(bytes, commandLineExport({"--export", "csv", "--fields", "name,city,amount,interest,note,email",
                                        "--sort", "amount", "--case", "mixed", "--repeated", "lines"}));
}

TEST_F(TableWindowTest, CancelOrClosingTheWindowLeavesTheOldFileAndNoTemporary)
{
    writeLargeFolder(kLargeFolder);
    startInForms();
    ASSERT_TRUE(showActive());
    ASSERT_NO_FATAL_FAILURE(showTable(kLargeFolder));
    const QDir folder(temp.filePath(QStringLiteral("out")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString out = folder.filePath(QStringLiteral("shown.csv"));
    struct Case {
        const char *name;
        Temporaries temporaries; // as the replacement is written
        bool closeWindow;        // else Cancel is clicked
    };
    const Case cases[] = {
        {"Cancel, the replacement unnamed", Temporaries::Unnamed, false},
        {"Cancel, the replacement named", Temporaries::Named, false},
        {"the window closed", Temporaries::Named, true}, // last: the window goes with it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useTemporaries(c.temporaries);
        ASSERT_TRUE(replaceFile(out, "kept\n"));
        ASSERT_NO_FATAL_FAILURE(startExport(out, 0));
        ASSERT_TRUE(window->Export1->running());
        if (c.closeWindow) {
            window->close();
            window.reset(); // the export cancelled, and waited for
        } else {
            QTest::mouseClick(window->Export1->ExportCancel, Qt::LeftButton);
            ASSERT_NO_FATAL_FAILURE(waitForExport());
            EXPECT_EQ(exportSaid(), QStringLiteral("Export cancelled: shown.csv left as it was"));
            EXPECT_TRUE(window->exportShownCommand->isEnabled());
            EXPECT_TRUE(dialogs.messages.empty()); // a cancel is no failure
        }
        EXPECT_EQ(contentsOf(out), QByteArray("kept\n"));
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("shown.csv")});
    }
    useTemporaries(Temporaries::Unnamed);
}

TEST_F(TableWindowTest, HowAnExportEndedIsSaidAndAFailureNamesItsFileEscaped)
{
    startWith({{"a.txt", "name=Ann&note=" + QByteArray(3000, 'x')}, {"b.txt", "name=Bob"}, {"c.txt", "no form"}});
    ASSERT_TRUE(showActive());
    ASSERT_NO_FATAL_FAILURE(showTable(3));
    const QString pipe = temp.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString kept = temp.filePath(QStringLiteral("kept\x1b[1m.jsonl")); // a name that could colour a terminal
    ASSERT_TRUE(replaceFile(kept, "kept\n"));
    // A write past the file size limit fails with EFBIG, not the signal.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct Case {
        const char *name;
        QString out;
        rlim_t sizeLimit; // for the process, while it exports
        QString said;     // in the status line, or in the message box after its title
    };
    const QString failed = QStringLiteral("The rows could not be exported");
    const Case cases[] = {
        {"a folder that is not there", temp.filePath(QStringLiteral("gone/out\x07.jsonl")), RLIM_INFINITY,
         temp.filePath(QStringLiteral("gone/out\\x07.jsonl: No such file or directory"))},
        {"a named pipe, which could keep the window from closing", pipe, RLIM_INFINITY,
         pipe + QStringLiteral(": Not a regular file")},
        {"a write cut short", kept, 1024, temp.filePath(QStringLiteral("kept\\x1B[1m.jsonl: File too large"))},
        {"written, a file left out", temp.filePath(QStringLiteral("fine.jsonl")), RLIM_INFINITY,
         QStringLiteral("Exported to fine.jsonl; 1 left out: ") + QDir(forms()).filePath(QStringLiteral("c.txt: ")) +
             QString::fromLatin1(kInvalidFile)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t messages = dialogs.messages.size();
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit before = limit;
        if (c.sizeLimit != RLIM_INFINITY)
            limit.rlim_cur = c.sizeLimit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        startExport(c.out, 1);
        waitForExport();
        ::setrlimit(RLIMIT_FSIZE, &before);
        ASSERT_FALSE(HasFatalFailure());
        if (c.said.startsWith(QStringLiteral("Exported"))) {
            EXPECT_EQ(exportSaid(), c.said);
            EXPECT_EQ(dialogs.messages.size(), messages);
            EXPECT_TRUE(contentsOf(c.out).startsWith("{")) << contentsOf(c.out).toStdString();
            continue;
        }
        EXPECT_EQ(exportSaid(), failed);
        ASSERT_EQ(dialogs.messages.size(), messages + 1);
        EXPECT_EQ(messageTexts().back(), failed + QStringLiteral("\n") + c.said);
    }
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(contentsOf(kept), QByteArray("kept\n")); // a failed write replaces nothing
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("gone"))));
}

TEST_F(TableWindowTest, RemoveOfASelectionAsksOnceAndKeepsAFileChangedSinceItWasRead)
{
    startWith({{"a.txt", "name=Ann"}, {"b.txt", "name=Bob"}, {"c.txt", "name=Cid"}, {"d.txt", "name=Dan"},
               {"e.txt", "name=Eve"}});
    ASSERT_TRUE(showActive());
    showTable(5);
    QTableView *table = window->Table1;
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(model().index(row, 2)).center());
    };
    const auto exists = [&](const char *name) { return QFile::exists(QDir(forms()).filePath(QString::fromLatin1(name))); };
    click(0);
    click(1, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    writeForm(QStringLiteral("b.txt"), "name=Bea"); // rewritten since the table read it
    QTest::keyClick(table, Qt::Key_Delete);

    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "Erase... 3 files\n\rfrom..... " + forms() + " ?");
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Clean-up your drive ?"));
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(dialogs.messages[1].text, QStringLiteral("2 removed; 1 kept because it changed since it was read: b.txt"));
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_TRUE(exists("b.txt"));
    EXPECT_FALSE(exists("d.txt"));
    ASSERT_TRUE(namesBecome({"b.txt", "c.txt", "e.txt"})) << names().join(' ').toStdString();
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->currentIndex().row(), 2); // e.txt: the row after the last removed
    EXPECT_TRUE(table->hasFocus());
    // A file that comes under a removed one's name is another, read anew.
    writeForm(QStringLiteral("a.txt"), "name=Abe");
    ASSERT_TRUE(namesBecome({"a.txt", "b.txt", "c.txt", "e.txt"})) << names().join(' ').toStdString();
    VELQUOR_WAIT_EQ(shown(0, 2), QStringLiteral("Abe"), 5000);
    QFile::remove(QDir(forms()).filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(namesBecome({"b.txt", "c.txt", "e.txt"})) << names().join(' ').toStdString();

    // The last row removed: the nearest row before it is selected. No: nothing removed.
    click(1);
    click(2, Qt::ShiftModifier);
    dialogs.answers.push_back(MessageResult::No);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_TRUE(exists("c.txt"));
    EXPECT_EQ(dialogs.messages.size(), 3u);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(dialogs.messages.back().text, QStringLiteral("2 removed"));
    ASSERT_TRUE(namesBecome({"b.txt"})) << names().join(' ').toStdString();
    EXPECT_EQ(table->currentIndex().row(), 0);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(0, {}));
}

TEST_F(TableWindowTest, CtrlFFindsTheNextRowHoldingTheText)
{
    startWith({{"a.txt", "name=Ann&city=Oslo"}, {"b.txt", "name=Bob&city=Bergen"}, {"c.txt", "name=Cid&city=OSLOFJORD"}});
    ASSERT_TRUE(showActive());
    showTable(3);
    press(QKeySequence(Qt::CTRL | Qt::Key_F));
    ASSERT_NE(window->Find2, nullptr);
    EXPECT_TRUE(window->Find2->isVisible());
    EXPECT_FALSE(window->Find1->isVisible()); // the columns' find keeps out of the table's way
    QTest::keyClicks(window->Find2->FindText, QStringLiteral("oslo"));
    EXPECT_EQ(window->Table1->currentIndex().row(), 0);
    QTest::keyClick(window->Find2->FindText, Qt::Key_Return);
    EXPECT_EQ(window->Table1->currentIndex().row(), 2);
    QTest::keyClick(window->Find2->FindText, Qt::Key_Return); // round to the first
    EXPECT_EQ(window->Table1->currentIndex().row(), 0);
    QTest::keyClicks(window->Find2->FindText, QStringLiteral("zzz"));
    EXPECT_FALSE(window->Find2->FindState->text().isEmpty());
    QTest::keyClick(window->Find2->FindText, Qt::Key_Escape);
    EXPECT_FALSE(window->Find2->isVisible());
    EXPECT_TRUE(window->Table1->hasFocus());
}

TEST_F(TableWindowTest, TheFilterAndTheLetterCaseReachTheTable)
{
    startWith({{"a.txt", "name=Ann&city=Oslo"}, {"b.txt", "name=Bob&city=Bergen"}, {"c.txt", "name=Cid&city=oslo"}});
    ASSERT_TRUE(showActive());
    showTable(3);
    QSignalSpy searched(window->Filter1, &FolderFilter::searched);
    QTest::keyClicks(window->Filter1->FilterText, QStringLiteral("city=oslo"));
    ASSERT_TRUE(searched.wait(10000));
    VELQUOR_WAIT_EQ(names(), (QStringList{"a.txt", "c.txt"}), 5000);
    QTest::keyClick(window->Filter1->FilterText, Qt::Key_Escape);
    VELQUOR_WAIT_EQ(names(), (QStringList{"a.txt", "b.txt", "c.txt"}), 5000);

    window->SSTab1->Command6_Click(); // upper case
    EXPECT_EQ(shown(0, 3), QStringLiteral("OSLO"));
    EXPECT_EQ(headings()[2], QStringLiteral("NAME"));
}

TEST_F(TableWindowTest, AFileArrivingWhileSortedAndFilteredTakesItsPlace)
{
    startWith({{"a.txt", "city=Oslo&age=30"}, {"b.txt", "city=Bergen&age=40"}, {"c.txt", "city=Oslo&age=20"}});
    ASSERT_TRUE(showActive());
    showTable(3);
    QSignalSpy searched(window->Filter1, &FolderFilter::searched);
    QTest::keyClicks(window->Filter1->FilterText, QStringLiteral("city=oslo"));
    ASSERT_TRUE(searched.wait(10000));
    clickHeading(3); // age
    clickHeading(3); // from the oldest
    VELQUOR_WAIT_EQ(names(), (QStringList{"a.txt", "c.txt"}), 5000);

    writeForm(QStringLiteral("d.txt"), "city=oslo&age=25");
    writeForm(QStringLiteral("e.txt"), "city=Bergen&age=99"); // filtered out
    VELQUOR_WAIT_EQ(names(), (QStringList{"a.txt", "d.txt", "c.txt"}), 5000);
    // A file whose key equals one shown goes where the list has it among its equals.
    writeForm(QStringLiteral("0.txt"), "city=Oslo&age=30");
    VELQUOR_WAIT_EQ(names(), (QStringList{"0.txt", "a.txt", "d.txt", "c.txt"}), 5000);
    EXPECT_EQ(window->Table1->horizontalHeader()->sortIndicatorSection(), 3);
}

TEST_F(TableWindowTest, TheViewIsKeptOutsideTheSixSettingsAndTheTableFillsAtTheNextStart)
{
    startWith({{"a.txt", "name=Ann"}, {"b.txt", "name=Bob"}});
    ASSERT_TRUE(showActive());
    showTable(2);
    window->close();
    QSettings stored(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Window/View")).toString(), QStringLiteral("AllFiles"));
    stored.beginGroup(QStringLiteral("SystemSettings"));
    EXPECT_EQ(stored.childKeys().size(), 6);
    stored.endGroup();

    window.reset();
    start();
    ASSERT_NE(window->Table1, nullptr);
    EXPECT_EQ(window->folderView(), FolderView::AllFiles);
    ASSERT_TRUE(showActive());
    EXPECT_TRUE(window->Table1->isVisible());
    VELQUOR_WAIT_EQ(model().rowCount(), 2, 5000);

    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    window->close();
    window.reset();
    start();
    EXPECT_EQ(window->Table1, nullptr);
    EXPECT_EQ(window->folderView(), FolderView::OneFile);
}

TEST_F(TableWindowTest, ATableBeingReadWhenTheSearchesAreMadeAnewIsReadToTheEnd)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 3000; ++i)
        files.emplace_back(QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0')),
                           QByteArrayLiteral("name=n&city=c&note=") + QByteArray(300, 'x'));
    startWith(files);
    ASSERT_TRUE(showActive());
    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    ASSERT_TRUE(window->Table1->reading());
    window->Filter1->setThreads(2); // cancels what runs on the searches made before
    VELQUOR_WAIT_FOR(!window->Table1->reading(), 20000);
    EXPECT_EQ(model().rowCount(), 3000);
}

} // namespace
} // namespace velquor::test
