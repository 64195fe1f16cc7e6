#pragma once

// A form's fields by question: the questions a user chose and their order, and a repeated
// question's answers standing as one text. What the export's --fields and --repeated lines
// ask, and what a table of every file shows in a cell. QtCore only.

#include "conversion.h"

#include <QByteArray>
#include <QHash>
#include <vector>

namespace velquor {

/// Questions chosen by name, in the order chosen. A question is named by its decoded text
/// whole, before any letter case is put on it: `Name` is not `name`, as a CSV header tells
/// them apart.
class FieldChoice {
public:
    FieldChoice() = default;
    /// `questions` (UTF-8) in the order chosen; one named again keeps its first place.
    explicit FieldChoice(const std::vector<QByteArray> &questions);

    bool isEmpty() const { return questions_.empty(); }
    /// The questions chosen, each once, in their order.
    const std::vector<QByteArray> &questions() const { return questions_; }
    /// The place of `question` among those chosen; -1 when it is not one of them.
    int placeOf(const QByteArray &question) const { return places_.value(question, -1); }
    /// The rows of `pairs` whose question is chosen: by the question's place, and the answers
    /// of one question in the order of the file. A question the file lacks gives no row.
    std::vector<int> rowsOf(const Pairs &pairs) const;

private:
    std::vector<QByteArray> questions_;
    QHash<QByteArray, int> places_;
};

/// A question and all its answers, in the order of the file.
struct QuestionAnswers {
    QByteArray question;
    std::vector<QByteArray> answers;
};

/// Each question of `pairs` once, in the order it first appears, with every answer it has.
std::vector<QuestionAnswers> answersByQuestion(const Pairs &pairs);

/// `answers` as one text, one a line (each after the first on a line of its own, joined by a
/// line feed): a repeated question, a checkbox group say, in a single cell.
QByteArray answerLines(const std::vector<QByteArray> &answers);

} // namespace velquor
