/*
 * Keeps the answers of many files as a table, a row per file and a column per question, and sorts
 * its rows. addFile() joins a file's answers into one byte arena and leaves an entry per question
 * it answers, which cell() finds again by binary search. AnswerTable::sorted() makes its keys
 * afresh for each call; SortKeys keeps them, adds those of new rows in update(), and packs each
 * row's key into one number for a sort or a merge. Both keep empty and lacking answers last in
 * either direction. collationLocale() picks a locale from the environment.
 */
#include "answertable.h"

#include "decimal.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace velquor {

// A question's column is its place in questions_, given when it is first met and not changed
// after, so entries already stored stay right as later files bring new questions.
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
    // Say the table is empty and the pairs are Color=red, Name=Ann, Color=blue: their columns are
    // 0, 1, 0, the order becomes 0, 2, 1, and the row gets two entries, red and blue joined by a
    // line end, then Ann.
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
            // Asked of the count, not of the text: an empty first answer followed by `x` still
            // gets its line end, with firstLength 0 and length 2.
            if (entry.answers > 0)
                arena_.append('\n');
            arena_.append(pairs[std::size_t(order[i])].answer);
            if (entry.answers == 0)
                entry.firstLength = int(arena_.size() - entry.offset);
            ++entry.answers;
        }
        entry.length = int(arena_.size() - entry.offset);
        if (entry.answers > 1) {
            // An answer may hold a line end itself, so the joined text alone cannot be split
            // again: a group's lengths are kept one after the other, found by the index this entry
            // gets when it is pushed below.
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
    // The row has no entries but keeps its row number, and `invalid` is what lets cell() tell it
    // from a file that answered nothing.
    row.invalid = true;
    rows_.push_back(std::move(row));
    return int(rows_.size()) - 1;
}

// The views and the `lengths` pointer lead into the table's own storage, so a Cell is good only
// until the next addFile(), which may move it.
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
    // Works because addFile() stores a row's entries in ascending column order, one per column.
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
    // Descending swaps numbers and text and leaves the two others where they are; turning the
    // whole order round would bring them to the front.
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
        // Must come before the test below: by modification time the key is a Number with no
        // Decimal, and reading `number` would be undefined.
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
        // Turning the comparison rather than the result keeps ties in the order given, in both
        // directions.
        return descending ? c > 0 : c < 0;
    });
    return rows;
}

// ---- kept keys ----

namespace {

int compareValues(const QCollatorSortKey &a, const QCollatorSortKey &b) { return a.compare(b); }
int compareValues(const Decimal &a, const Decimal &b) { return a.compare(b); }
int compareValues(std::int64_t a, std::int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The key's class where it stands in the given direction, as sorted() ranks them.
std::uint64_t classPlace(Class cls, bool descending)
{
    if (descending && cls == Number)
        return 1;
    if (descending && cls == Text)
        return 0;
    return std::uint64_t(cls);
}

} // namespace

// The distinct values of one class, each once however many rows hold it (values that compare
// equal are one), and their ranks in ascending order.
template <typename Value> struct SortKeys::Ranked {
    // Ids are given in order of arrival and do not change; `order` and `rank` are rebuilt when new
    // values come in. Callers can thus store ids and still read current ranks.
    std::vector<Value> values; ///< by id
    std::vector<int> order;    ///< ids, ascending
    std::vector<int> rank;     ///< by id: its place in `order`

    /// The id of each of `fresh`: that of an equal value kept, or of a value added.
    std::vector<int> add(const std::vector<Value> &fresh)
    {
        std::vector<int> at(fresh.size());
        std::iota(at.begin(), at.end(), 0);
        // Sorting the fresh values brings equal ones together, so only the neighbour before needs
        // comparing, and makes `inserted` come out ascending, as the merge needs.
        std::stable_sort(at.begin(), at.end(),
                         [&](int a, int b) { return compareValues(fresh[std::size_t(a)], fresh[std::size_t(b)]) < 0; });
        std::vector<int> ids(fresh.size());
        std::vector<std::pair<std::size_t, int>> inserted; // (place in order, id), ascending
        for (std::size_t i = 0; i < at.size(); ++i) {
            const std::size_t f = std::size_t(at[i]);
            const Value &value = fresh[f];
            if (i > 0 && compareValues(fresh[std::size_t(at[i - 1])], value) == 0) {
                ids[f] = ids[std::size_t(at[i - 1])];
                continue;
            }
            // `order` stays as it was during this loop, so each place found counts in the old
            // order, even when several new values fall in the same gap.
            const auto found = std::lower_bound(order.begin(), order.end(), value, [this](int id, const Value &v) {
                return compareValues(values[std::size_t(id)], v) < 0;
            });
            if (found != order.end() && compareValues(values[std::size_t(*found)], value) == 0) {
                ids[f] = *found;
                continue;
            }
            ids[f] = int(values.size());
            inserted.push_back({std::size_t(found - order.begin()), ids[f]});
            values.push_back(value);
        }
        if (inserted.empty())
            return ids;
        // With 10 and 30 kept as ids 0 and 1, fresh 20, 30, 20, 40 give ids 2, 1, 2, 3. The new
        // ones go in at places 1 and 2 of the old order, so `order` becomes 0, 2, 1, 3, and the
        // rank of 30 moves from 1 to 2.
        std::vector<int> merged;
        merged.reserve(order.size() + inserted.size());
        std::size_t next = 0;
        for (std::size_t p = 0; p <= order.size(); ++p) {
            for (; next < inserted.size() && inserted[next].first == p; ++next)
                merged.push_back(inserted[next].second);
            if (p < order.size())
                merged.push_back(order[p]);
        }
        order = std::move(merged);
        rank.resize(values.size());
        for (std::size_t p = 0; p < order.size(); ++p)
            rank[std::size_t(order[p])] = int(p);
        return ids;
    }
};

// Makes no key yet: the first sorted() does, through update(). The collator is copied, so that
// later changes to the caller's do not mix keys of two settings.
SortKeys::SortKeys(const AnswerTable &table, AnswerTable::By by, int question, const QCollator &collator)
    : table_(table), by_(by), question_(question), collator_(std::make_unique<QCollator>(collator)),
      texts_(std::make_unique<Ranked<QCollatorSortKey>>()), numbers_(std::make_unique<Ranked<Decimal>>()),
      times_(std::make_unique<Ranked<std::int64_t>>())
{
}

// Defined here, where Ranked is complete, as the unique_ptr members need to delete it.
SortKeys::~SortKeys() = default;

void SortKeys::update()
{
    // class_ has an entry for each row already keyed, so only rows added since are looked at; what
    // a row held when keyed is taken as final.
    const std::size_t from = class_.size();
    const std::size_t to = std::size_t(table_.rowCount());
    if (from >= to)
        return;
    class_.resize(to, Lacking);
    value_.resize(to, 0);
    // As sorted() makes them, but a collation key (the dear part of a sort) once for each
    // text: the rows of a folder share most of their answers.
    const bool fold = collator_->locale() == QLocale::c();
    const auto textKey = [&](const QString &text) { return collator_->sortKey(fold ? text.toCaseFolded() : text); };
    std::vector<QCollatorSortKey> texts;
    std::vector<Decimal> numbers;
    std::vector<std::int64_t> times;
    std::vector<int> fresh(to - from, -1); // each row's value in texts, numbers or times
    // The views lead into the table's own bytes, which nothing in this call changes, and the map
    // ends with the call. A text met in an earlier call gets a new collation key, which
    // Ranked::add matches to the id kept.
    std::unordered_map<std::string_view, int> seen; // a text answer's bytes: its fresh key
    for (std::size_t row = from; row < to; ++row) {
        Class cls = Lacking;
        int &value = fresh[row - from];
        switch (by_) {
        case AnswerTable::By::Name:
            cls = Text;
            value = int(texts.size());
            texts.push_back(textKey(table_.name(int(row))));
            break;
        case AnswerTable::By::Modified:
            cls = Number;
            value = int(times.size());
            times.push_back(table_.modifiedNs(int(row)));
            break;
        case AnswerTable::By::Question: {
            const Cell c = table_.cell(int(row), question_);
            if (c.kind != CellKind::Answer) {
                cls = Lacking;
                break;
            }
            if (c.first.isEmpty()) {
                cls = Empty;
                break;
            }
            if (std::optional<Decimal> number = Decimal::of(c.first)) {
                cls = Number;
                value = int(numbers.size());
                numbers.push_back(std::move(*number));
                break;
            }
            cls = Text;
            const std::string_view bytes(c.first.data(), std::size_t(c.first.size()));
            const auto known = seen.find(bytes);
            if (known != seen.end()) {
                value = known->second;
                break;
            }
            value = int(texts.size());
            texts.push_back(textKey(QString::fromUtf8(c.first)));
            seen.emplace(bytes, value);
            break;
        }
        }
        class_[row] = std::uint8_t(cls);
    }
    const std::vector<int> textIds = texts_->add(texts);
    const std::vector<int> numberIds = by_ == AnswerTable::By::Modified ? times_->add(times) : numbers_->add(numbers);
    // Ids are stored, not ranks: rows added later may shift the ranks, and place() looks them up
    // anew. Empty and lacking rows keep 0, their -1 in `fresh` not used as an index.
    for (std::size_t row = from; row < to; ++row) {
        const int value = fresh[row - from];
        if (class_[row] == Text)
            value_[row] = textIds[std::size_t(value)];
        else if (class_[row] == Number)
            value_[row] = numberIds[std::size_t(value)];
    }
}

std::uint64_t SortKeys::place(int row, std::uint32_t at, bool descending) const
{
    // The class, the value's rank (read backwards for the other direction) and the place in
    // the rows given, in one number: comparing two is comparing their keys, and no two are equal.
    const Class cls = Class(class_[std::size_t(row)]);
    // Two bits of class, 30 of rank and 32 of place; a rank of 2^30 or more would run into the
    // class. With four ranks, rank 0 read descending is 4 - 1 - 0 = 3. The place is not turned, so
    // ties stay in the order given, and empty and lacking rows, all of rank 0, follow it alone.
    std::uint64_t rank = 0;
    if (cls == Text || cls == Number) {
        const std::vector<int> &ranks =
            cls == Text ? texts_->rank : by_ == AnswerTable::By::Modified ? times_->rank : numbers_->rank;
        const std::uint64_t r = std::uint64_t(ranks[std::size_t(value_[std::size_t(row)])]);
        rank = descending ? std::uint64_t(ranks.size()) - 1 - r : r;
    }
    return classPlace(cls, descending) << 62 | rank << 32 | at;
}

std::vector<int> SortKeys::sorted(const std::vector<int> &rows, bool descending)
{
    return sorted(rows, {}, descending);
}

std::vector<int> SortKeys::sorted(const std::vector<int> &rows, const std::vector<int> &before, bool descending)
{
    // Comes first, as place() and the sizes below rely on every row of the table having its class
    // and value.
    update();
    std::vector<std::uint32_t> at(class_.size(), std::uint32_t(-1)); // each row's place in `rows`
    for (std::size_t i = 0; i < rows.size(); ++i)
        at[std::size_t(rows[i])] = std::uint32_t(i);
    // `before` kept when every row of it is still given, and still in its order.
    bool kept = !before.empty();
    std::vector<std::uint64_t> old;
    if (kept) {
        old.reserve(before.size());
        // The keys are made anew, since new values may have shifted the ranks. A row no longer
        // given, or one step down, is enough to give up, as the merge needs `old` ascending. With
        // rows 4, 7, 9 and `before` 7, 4 still in order, only 9 is left to merge in.
        for (const int row : before) {
            const std::uint32_t where = std::size_t(row) < at.size() ? at[std::size_t(row)] : std::uint32_t(-1);
            const std::uint64_t key = where == std::uint32_t(-1) ? 0 : place(row, where, descending);
            if (where == std::uint32_t(-1) || (!old.empty() && key < old.back())) {
                kept = false;
                break;
            }
            old.push_back(key);
        }
    }
    std::vector<std::uint64_t> places;
    if (kept) {
        std::vector<char> inBefore(class_.size(), 0);
        for (const int row : before)
            inBefore[std::size_t(row)] = 1;
        std::vector<std::uint64_t> arrived;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!inBefore[std::size_t(rows[i])])
                arrived.push_back(place(rows[i], std::uint32_t(i), descending));
        }
        std::sort(arrived.begin(), arrived.end());
        places.resize(old.size() + arrived.size());
        std::merge(old.begin(), old.end(), arrived.begin(), arrived.end(), places.begin());
    } else {
        places.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            places[i] = place(rows[i], std::uint32_t(i), descending);
        // No stable sort is needed: the place in the low bits already settles ties.
        std::sort(places.begin(), places.end());
    }
    std::vector<int> out(places.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        out[i] = rows[std::size_t(places[i] & 0xFFFFFFFFu)];
    return out;
}

QLocale collationLocale()
{
    // In POSIX's order of precedence; the first that is set and not empty decides alone.
    for (const char *variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        // de_DE.UTF-8@euro names the locale de_DE: the rest is the encoding and a variant.
        const qsizetype cut = value.indexOf('.') >= 0 ? value.indexOf('.') : value.indexOf('@');
        if (cut >= 0)
            value.truncate(cut);
        // Compared after the cut, so C.UTF-8 is the C locale too, for which the sorts fold the
        // text themselves.
        if (value == "C" || value == "POSIX")
            return QLocale::c();
        return QLocale(QString::fromLatin1(value));
    }
    return QLocale::c();
}

} // namespace velquor
