/*
 * Folds answers to one letter case and counts, file by file, how many files gave each answer to a
 * question. A FileAnswers gathers one file's answers, each folded answer once; AnswerTally::add
 * then raises the lines they belong to, and counts() orders those lines and picks the spelling to
 * show. Folded bytes decide which answers are equal, while the spellings are only counted beside
 * them. shareText writes a count as a fraction of a whole.
 */
#include "answercount.h"

#include <QString>
#include <algorithm>
#include <numeric>
#include <type_traits>

namespace velquor {

QByteArray foldedAnswerSimple(QByteArrayView answer)
{
    return QString::fromUtf8(answer).toCaseFolded().toUtf8();
}

QByteArray foldedAnswer(QByteArrayView answer)
{
    // Most answers are ASCII, whose folding is its lower case: no string made and undone.
    QByteArray folded(answer.size(), Qt::Uninitialized);
    char *out = folded.data();
    for (qsizetype i = 0; i < answer.size(); ++i) {
        // The cast in the test below matters: where char is signed, a byte of a multibyte
        // character is negative and would never reach 0x80. One such byte drops the work done so
        // far and folds the whole answer as a string.
        const char c = answer[i];
        if (quint8(c) >= 0x80)
            return foldedAnswerSimple(answer);
        out[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return folded;
}

FileAnswers FileAnswers::of(const Pairs &pairs, QByteArrayView question)
{
    FileAnswers file;
    for (const Pair &pair : pairs) {
        if (QByteArrayView(pair.question) == question)
            file.add(pair.answer);
    }
    return file;
}

template <typename Text>
void FileAnswers::take(const Text &answer)
{
    if (answer.isEmpty()) {
        present = true;
        empty = true;
        return;
    }
    // A QByteArray is passed on as it is, sharing its bytes; a view owns nothing, so its bytes are
    // copied before the file keeps them.
    if constexpr (std::is_same_v<Text, QByteArray>)
        add(answer, foldedAnswer(answer));
    else
        add(answer.toByteArray(), foldedAnswer(answer));
}

void FileAnswers::add(const QByteArray &answer, const QByteArray &folded)
{
    present = true;
    if (answer.isEmpty()) {
        empty = true;
        return;
    }
    // Compared by folding, so `Yes` after `YES` adds nothing and the file's first spelling stands.
    const bool again = std::any_of(answers.cbegin(), answers.cend(),
                                   [&](const Answer &known) { return known.folded == folded; });
    if (!again)
        answers.push_back({folded, answer});
}

void FileAnswers::add(QByteArrayView answer)
{
    take(answer);
}

void FileAnswers::add(const QByteArray &answer)
{
    take(answer);
}

void FileAnswers::clear()
{
    present = false;
    empty = false;
    answers.clear();
}

qint64 FileAnswers::size() const
{
    qint64 bytes = 0;
    for (const Answer &answer : answers)
        bytes += answer.folded.size() + answer.spelling.size() + qint64(sizeof(Answer));
    return bytes;
}

AnswerTally::Line &AnswerTally::line(AnswerCount::Kind kind, const QByteArray &folded)
{
    // The empty and the missing answer have places of their own, not a key in the hash, where both
    // would be the empty byte array. The reference returned holds only until the next call, which
    // may grow lines_ and move its lines.
    qsizetype *at = kind == AnswerCount::Kind::Empty ? &emptyAt_ : kind == AnswerCount::Kind::NoAnswer ? &missingAt_ : nullptr;
    if (!at) {
        const auto found = answerAt_.constFind(folded);
        if (found != answerAt_.cend())
            return lines_[std::size_t(*found)];
        answerAt_.insert(folded, qsizetype(lines_.size()));
    } else if (*at >= 0) {
        return lines_[std::size_t(*at)];
    } else {
        *at = qsizetype(lines_.size());
    }
    lines_.push_back(Line{kind, 0, {}});
    return lines_.back();
}

void AnswerTally::add(const FileAnswers &file)
{
    ++files_;
    if (!file.present) {
        ++line(AnswerCount::Kind::NoAnswer, {}).files;
        return;
    }
    // A file that gives `A` and an empty answer raises answered_ once but two lines, `A` and
    // Empty.
    if (!file.answers.empty())
        ++answered_;
    if (file.empty)
        ++line(AnswerCount::Kind::Empty, {}).files;
    for (const FileAnswers::Answer &answer : file.answers) {
        Line &counted = line(AnswerCount::Kind::Answer, answer.folded);
        ++counted.files;
        const auto spelling = std::find_if(counted.spellings.begin(), counted.spellings.end(),
                                           [&](const Spelling &s) { return s.text == answer.spelling; });
        if (spelling != counted.spellings.end())
            ++spelling->files;
        else
            counted.spellings.push_back({answer.spelling, 1});
    }
}

std::vector<AnswerCount> AnswerTally::counts() const
{
    std::vector<qsizetype> order(lines_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return lines_[std::size_t(a)].files > lines_[std::size_t(b)].files; });
    std::vector<AnswerCount> counts;
    counts.reserve(order.size());
    for (const qsizetype at : order) {
        const Line &line = lines_[std::size_t(at)];
        AnswerCount count{line.kind, {}, line.files};
        if (!line.spellings.empty()) {
            // The spelling most files gave; of a tie, the first met.
            const auto most = std::max_element(line.spellings.cbegin(), line.spellings.cend(),
                                               [](const Spelling &a, const Spelling &b) { return a.files < b.files; });
            count.text = most->text;
        }
        counts.push_back(std::move(count));
    }
    return counts;
}

QByteArray shareText(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return QByteArrayLiteral("0.0000");
    // In ten-thousandths, rounded half up, in whole numbers: no binary fraction rounds it.
    const qint64 tenThousandths = (part * 20000 + whole) / (2 * whole);
    // 1 of 3 gives (20000 + 3) / 6 = 3333, so 0.3333; 1 of 20 gives 500, padded to 0500, without
    // which it would read 0.500.
    QByteArray text = QByteArray::number(tenThousandths / 10000) + '.';
    text += QByteArray::number(tenThousandths % 10000).rightJustified(4, '0');
    return text;
}

} // namespace velquor
