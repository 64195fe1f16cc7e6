#include "csv.h"

#include "textcodec.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <limits>
#include <utility>

namespace velquor {

namespace {
const QByteArray kCsvLineEnd = QByteArrayLiteral("\r\n"); // RFC 4180 ends records with CR LF
}

QByteArray csvField(const QByteArray &text)
{
    const std::size_t size = std::size_t(text.size());
    if (nextCsvQuoteCause(text.constData(), 0, size) == size)
        return text;
    QByteArray field;
    field.reserve(text.size() + 8);
    field += '"';
    // Runs without a quote are copied whole; each quote is doubled.
    for (qsizetype from = 0;;) {
        const qsizetype quote = text.indexOf('"', from);
        if (quote < 0) {
            field.append(text.constData() + from, text.size() - from);
            break;
        }
        field.append(text.constData() + from, quote + 1 - from);
        field += '"';
        from = quote + 1;
    }
    field += '"';
    return field;
}

bool runsAsFormula(const QByteArray &text)
{
    // Spreadsheets drop leading control characters (a NUL, say) and read what follows them;
    // a tab or a carriage return is a trigger of its own.
    qsizetype start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) < 0x20 && text[start] != '\t' &&
           text[start] != '\r')
        ++start;
    if (start == text.size())
        return false;
    const char first = text[start];
    if (first == '\t' || first == '\r')
        return true;
    // A sign alone is text to every spreadsheet.
    if (!QByteArrayView("=+-@").contains(first) || start + 1 == text.size())
        return false;
    // A number, as a spreadsheet reads one: a sign, digits with at most one point, and an
    // exponent.
    qsizetype i = first == '+' || first == '-' ? start + 1 : start;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const qsizetype exponent = e;
        while (e < text.size() && text[e] >= '0' && text[e] <= '9')
            ++e;
        if (e > exponent)
            i = e;
    }
    return !(digits && i == text.size());
}

QByteArray csvCell(const QByteArray &text, bool escapeFormulas)
{
    return csvField(escapeFormulas && runsAsFormula(text) ? '\'' + text : text);
}

std::vector<QByteArray> columnKeys(const Pairs &fields)
{
    std::vector<QByteArray> keys;
    keys.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int before = 0;
        for (std::size_t j = 0; j < i; ++j)
            before += fields[j].question == fields[i].question;
        // A NUL cannot end a decoded question's key by accident: the count follows it.
        keys.push_back(fields[i].question + '\0' + QByteArray::number(before));
    }
    return keys;
}

namespace {

// A column key's question, and how many times it was asked before in the same file.
QByteArray questionOf(const QByteArray &key)
{
    return key.left(key.lastIndexOf('\0'));
}
int timesOf(const QByteArray &key)
{
    return key.mid(key.lastIndexOf('\0') + 1).toInt();
}

} // namespace

const QByteArray &fileBytesKey()
{
    // A question's key ends in a NUL and a number; this one ends in no number.
    static const QByteArray key = QByteArray("\0bytes", 6);
    return key;
}

CsvColumns::CsvColumns(bool escapeFormulas, const FieldChoice *chosen, LetterCase headerCase, bool labeled)
    : escapeFormulas_(escapeFormulas), chosen_(chosen && !chosen->isEmpty() ? chosen : nullptr),
      headerCase_(headerCase), labeled_(labeled)
{
    if (!chosen_)
        return;
    // Every chosen question has its column before any file is read, an empty one where no
    // file has the question.
    std::vector<QByteArray> keys;
    for (const QByteArray &question : chosen_->questions())
        keys.push_back(question + '\0' + '0');
    place(keys);
}

bool CsvColumns::before(const QByteArray &a, const QByteArray &b) const
{
    if (a == fileBytesKey() || b == fileBytesKey())
        return a == fileBytesKey() && b != fileBytesKey();
    if (!chosen_)
        return false; // in the order named
    const auto rank = [this](const QByteArray &key) {
        const int place = chosen_->placeOf(questionOf(key));
        return std::make_pair(place < 0 ? std::numeric_limits<int>::max() : place, timesOf(key));
    };
    return rank(a) < rank(b);
}

const std::vector<int> &CsvColumns::place(const std::vector<QByteArray> &keys)
{
    if (keys == lastKeys_)
        return lastPlaces_;
    // The new columns first, since one may move the places of those before it.
    for (const QByteArray &key : keys) {
        if (places_.contains(key))
            continue;
        int at = count();
        if (chosen_ || key == fileBytesKey()) {
            at = 0;
            for (const QByteArray &named : keys_)
                at += !before(key, named);
            for (std::size_t j = 0; j < keys_.size(); ++j) {
                if (placeOf_[j] >= at)
                    places_[keys_[j]] = ++placeOf_[j];
            }
            anyMoved_ = anyMoved_ || at < count();
        }
        places_.insert(key, at);
        keys_.push_back(key);
        placeOf_.push_back(at);
        moved_.clear();
        movedKnown_.clear();
    }
    std::vector<int> places;
    places.reserve(keys.size());
    for (const QByteArray &key : keys)
        places.push_back(places_.value(key));
    lastKeys_ = keys;
    lastPlaces_ = std::move(places);
    return lastPlaces_;
}

const std::vector<int> &CsvColumns::movedPlaces(int columns) const
{
    static const std::vector<int> none;
    if (!anyMoved_ || columns <= 0 || columns >= count())
        return none;
    if (movedKnown_.size() < std::size_t(columns) + 1) {
        movedKnown_.resize(std::size_t(columns) + 1);
        moved_.resize(std::size_t(columns) + 1);
    }
    std::vector<int> &moved = moved_[std::size_t(columns)];
    if (!movedKnown_[std::size_t(columns)]) {
        movedKnown_[std::size_t(columns)] = true;
        // The columns of then keep their order among themselves: the row's n-th place is the
        // n-th of their places now.
        moved.assign(placeOf_.begin(), placeOf_.begin() + columns);
        std::sort(moved.begin(), moved.end());
        if (moved.back() == columns - 1)
            moved.clear(); // none came before them
    }
    return moved;
}

std::vector<QByteArray> CsvColumns::names() const
{
    std::vector<QByteArray> keys(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys[std::size_t(placeOf_[i])] = keys_[i];
    // Names are told apart ignoring letter case, as SQLite and DuckDB tell columns apart. The
    // decoding would drop a byte order mark at the start, which is part of a name.
    const auto folded = [](const QByteArray &name) { return QString::fromUtf8("." + name).toCaseFolded(); };
    std::vector<QByteArray> names(keys.size());
    QSet<QString> taken = {folded("file")};
    if (labeled_)
        taken.insert(folded("label"));
    // Not put in the header's case: like `file`, it is the export's own word.
    const auto bytesColumn = std::find(keys.begin(), keys.end(), fileBytesKey());
    if (bytesColumn != keys.end()) {
        names[std::size_t(bytesColumn - keys.begin())] = QByteArrayLiteral("file_bytes");
        taken.insert(folded("file_bytes"));
    }
    // The first time of each question under its own name, then every other under the first
    // of NAME_2, NAME_3, ... that no column holds.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QByteArray name = questionOf(keys[i]);
        if (!names[i].isNull())
            continue;
        if (timesOf(keys[i]) == 0 && !name.isEmpty() && !taken.contains(folded(name))) {
            names[i] = name;
            taken.insert(folded(name));
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!names[i].isNull())
            continue;
        const QByteArray name = questionOf(keys[i]);
        // A question without a name has none of its own to take: _1, _2, ...
        for (int n = name.isEmpty() ? timesOf(keys[i]) + 1 : std::max(2, timesOf(keys[i]) + 1);; ++n) {
            const QByteArray candidate = name + '_' + QByteArray::number(n);
            if (!taken.contains(folded(candidate))) {
                names[i] = candidate;
                taken.insert(folded(candidate));
                break;
            }
        }
    }
    if (headerCase_ != LetterCase::Mixed)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (keys[i] != fileBytesKey())
                names[i] = inCase(names[i], headerCase_);
    return names;
}

QByteArray CsvColumns::header() const
{
    QByteArray line = labeled_ ? QByteArrayLiteral("label,file") : QByteArrayLiteral("file");
    for (const QByteArray &name : names()) {
        line += ',';
        line += csvCell(name, escapeFormulas_);
    }
    line += kCsvLineEnd;
    return line;
}

} // namespace velquor
