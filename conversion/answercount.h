#pragma once

// Counting the answers many files gave one question, as the filter matches them: letter case
// folded (`SÃO` and `São` are one answer), shown in the spelling most files gave. The one
// rule of the command line's counts and of a summary of a folder.

#include "conversion.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <vector>

namespace velquor {

/// What one file gives the count of one question: whether it holds the question, whether an
/// answer of it is empty, and its other answers, each once however often the file repeats it.
struct FileAnswers {
    struct Answer {
        QByteArray folded;   ///< the answer, letter case folded: what tells answers apart
        QByteArray spelling; ///< the answer as the file spells it
    };
    bool present = false; ///< the file holds the question
    bool empty = false;   ///< one of its answers to it is empty
    std::vector<Answer> answers;

    /// What `pairs` (as decoded, before a letter case is applied) answer to `question`, named
    /// whole and as written: `Name` is not `name`, as a CSV header tells them apart.
    static FileAnswers of(const Pairs &pairs, QByteArrayView question);
    /// Takes one more of the file's answers to the question (marking it present).
    void add(QByteArrayView answer);
    void add(const QByteArray &answer); ///< the same, the answer's bytes shared, not copied
    /// The same, its folding known already (foldedAnswer of it): for many files' answers that
    /// repeat, each spelling folded once.
    void add(const QByteArray &answer, const QByteArray &folded);
    /// Forgets the file, its room kept for the next.
    void clear();
    /// The bytes it holds, for the room of a job.
    qint64 size() const;

private:
    template <typename Text>
    void take(const Text &answer);
};

/// `answer` (UTF-8) letter case folded as the filter folds it, one character to one; an
/// answer all ASCII is folded byte by byte, with the same result.
QByteArray foldedAnswer(QByteArrayView answer);
/// The same, every answer made a string and folded whole: what the byte path is held to.
QByteArray foldedAnswerSimple(QByteArrayView answer);

/// A line of a count: an answer and the files that gave it.
struct AnswerCount {
    enum class Kind {
        Answer,
        Empty,    ///< the files in which the question's answer is empty
        NoAnswer, ///< the files that lack the question
    };
    Kind kind = Kind::Answer;
    QByteArray text; ///< an answer, UTF-8, in the spelling most of its files gave (of a tie, the first met)
    qint64 files = 0;
};

/// The count of one question over files added in their order.
class AnswerTally {
public:
    void add(const FileAnswers &file);

    /// The files added: what each answer's share is of.
    qint64 files() const { return files_; }
    /// The files in which the question has an answer that is not empty.
    qint64 answered() const { return answered_; }
    /// Each answer once, the empty and the missing answer as lines of their own, most files
    /// first, a tie in the order first met. A file may give several answers (a group of
    /// checkboxes), so the lines may add up to more than the files.
    std::vector<AnswerCount> counts() const;

private:
    struct Spelling {
        QByteArray text;
        qint64 files = 0;
    };
    struct Line {
        AnswerCount::Kind kind = AnswerCount::Kind::Answer;
        qint64 files = 0;
        std::vector<Spelling> spellings; ///< in the order first met
    };
    Line &line(AnswerCount::Kind kind, const QByteArray &folded);

    qint64 files_ = 0;
    qint64 answered_ = 0;
    std::vector<Line> lines_;           ///< in the order first met
    QHash<QByteArray, qsizetype> answerAt_; ///< folded answer -> its place in lines_
    qsizetype emptyAt_ = -1;
    qsizetype missingAt_ = -1;
};

/// `part` of `whole` as a decimal fraction with four places, rounded half up ("0.3333",
/// "1.0000"); "0.0000" of nothing.
QByteArray shareText(qint64 part, qint64 whole);

} // namespace velquor
