#include "answertable.h"

#include "decimal.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>
#include <optional>

namespace velquor {

int AnswerTable::columnOf(const QByteArray &question)
{
    const auto found = columns_.constFind(question);
    if (found != columns_.constEnd())
        return *found;
    const int column = int(questions_.size());
    questions_.push_back(question);
    columns_.insert(question, column);
    return column;
}

int AnswerTable::addFile(const QString &name, std::int64_t modifiedNs, const Pairs &pairs)
{
    // The pairs grouped by column, each group in file order: a checkbox group's answers are
    // joined in the order they were ticked, and the row's entries stand in column order for
    // cell() to search.
    std::vector<int> columnOfPair(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        columnOfPair[i] = columnOf(pairs[i].question);
    std::vector<int> order(pairs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return columnOfPair[std::size_t(a)] < columnOfPair[std::size_t(b)]; });

    Row row;
    row.name = name;
    row.modifiedNs = modifiedNs;
    row.firstEntry = int(entries_.size());
    for (std::size_t i = 0; i < order.size();) {
        const int column = columnOfPair[std::size_t(order[i])];
        Entry entry;
        entry.offset = arena_.size();
        entry.question = column;
        const std::size_t groupStart = i;
        for (; i < order.size() && columnOfPair[std::size_t(order[i])] == column; ++i) {
            if (entry.answers > 0)
                arena_.append('\n');
            arena_.append(pairs[std::size_t(order[i])].answer);
            if (entry.answers == 0)
                entry.firstLength = int(arena_.size() - entry.offset);
            ++entry.answers;
        }
        entry.length = int(arena_.size() - entry.offset);
        if (entry.answers > 1) {
            groupLengthsAt_.insert(int(entries_.size()), int(groupLengths_.size()));
            for (std::size_t k = groupStart; k < i; ++k)
                groupLengths_.push_back(int(pairs[std::size_t(order[k])].answer.size()));
            const QByteArrayView text(arena_.constData() + entry.offset, entry.length);
            row.lines = std::max(row.lines, int(text.count('\n')) + 1);
        }
        entries_.push_back(entry);
    }
    row.entries = int(entries_.size()) - row.firstEntry;
    rows_.push_back(std::move(row));
    return int(rows_.size()) - 1;
}

int AnswerTable::addInvalidFile(const QString &name, std::int64_t modifiedNs)
{
    Row row;
    row.name = name;
    row.modifiedNs = modifiedNs;
    row.firstEntry = int(entries_.size());
    row.invalid = true;
    rows_.push_back(std::move(row));
    return int(rows_.size()) - 1;
}

Cell AnswerTable::cell(int row, int question) const
{
    const Row &r = rows_[std::size_t(row)];
    Cell cell;
    if (r.invalid) {
        cell.kind = CellKind::Invalid;
        return cell;
    }
    const auto begin = entries_.begin() + r.firstEntry;
    const auto end = begin + r.entries;
    const auto found = std::lower_bound(begin, end, question,
                                        [](const Entry &e, int q) { return e.question < q; });
    if (found == end || found->question != question)
        return cell; // Missing
    cell.kind = CellKind::Answer;
    cell.text = QByteArrayView(arena_.constData() + found->offset, found->length);
    cell.first = QByteArrayView(arena_.constData() + found->offset, found->firstLength);
    cell.answers = found->answers;
    if (cell.answers > 1)
        cell.lengths = groupLengths_.data() + groupLengthsAt_.value(int(found - entries_.begin()));
    return cell;
}

qint64 AnswerTable::cellBytes() const
{
    return arena_.capacity() + qint64(entries_.capacity() * sizeof(Entry)) +
           qint64(groupLengths_.capacity() * sizeof(int)) + qint64(groupLengthsAt_.size()) * 2 * qint64(sizeof(int));
}

namespace {

// Where a key stands before its value is looked at: numbers, text, then the two that stay
// last whatever the direction.
enum Class { Number = 0, Text = 1, Empty = 2, Lacking = 3 };

} // namespace

std::vector<int> AnswerTable::sorted(std::vector<int> rows, By by, int question, bool descending,
                                     const QCollator &collator) const
{
    // Each key made once, so that the comparisons of the sort compare prepared values: a
    // collation key rather than two strings collated afresh each time.
    struct Key {
        Class cls = Lacking;
        std::optional<Decimal> number;
        std::int64_t time = 0;
        int text = -1; // in textKeys
    };
    std::vector<Key> keys(rows_.size());
    std::vector<QCollatorSortKey> textKeys;
    // The C locale's collation compares code points and ignores the case setting: the text
    // is folded for it, so that no locale sorts by letter case.
    const bool fold = collator.locale() == QLocale::c();
    const auto textKey = [&](const QString &text) { return collator.sortKey(fold ? text.toCaseFolded() : text); };
    for (const int row : rows) {
        Key &key = keys[std::size_t(row)];
        switch (by) {
        case By::Name:
            key.cls = Text;
            key.text = int(textKeys.size());
            textKeys.push_back(textKey(name(row)));
            break;
        case By::Modified:
            key.cls = Number;
            key.time = modifiedNs(row);
            break;
        case By::Question: {
            const Cell c = cell(row, question);
            if (c.kind != CellKind::Answer) {
                key.cls = Lacking;
            } else if (c.first.isEmpty()) {
                key.cls = Empty;
            } else if ((key.number = Decimal::of(c.first))) {
                key.cls = Number;
            } else {
                key.cls = Text;
                key.text = int(textKeys.size());
                textKeys.push_back(textKey(QString::fromUtf8(c.first)));
            }
            break;
        }
        }
    }
    const auto rank = [descending](Class cls) {
        if (descending && cls == Number)
            return 1;
        if (descending && cls == Text)
            return 0;
        return int(cls);
    };
    const auto compare = [&](const Key &a, const Key &b) {
        if (a.cls != b.cls)
            return 0;
        if (a.cls == Number && by == By::Modified)
            return a.time < b.time ? -1 : a.time > b.time ? 1 : 0;
        if (a.cls == Number)
            return a.number->compare(*b.number);
        if (a.cls == Text)
            return textKeys[std::size_t(a.text)].compare(textKeys[std::size_t(b.text)]);
        return 0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int ra, int rb) {
        const Key &a = keys[std::size_t(ra)];
        const Key &b = keys[std::size_t(rb)];
        const int ka = rank(a.cls), kb = rank(b.cls);
        if (ka != kb)
            return ka < kb;
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
    return rows;
}

QLocale collationLocale()
{
    for (const char *variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        // de_DE.UTF-8@euro names the locale de_DE: the rest is the encoding and a variant.
        const qsizetype cut = value.indexOf('.') >= 0 ? value.indexOf('.') : value.indexOf('@');
        if (cut >= 0)
            value.truncate(cut);
        if (value == "C" || value == "POSIX")
            return QLocale::c();
        return QLocale(QString::fromLatin1(value));
    }
    return QLocale::c();
}

} // namespace velquor
