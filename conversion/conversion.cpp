#include "conversion.h"

#include "textcodec.h"

#include <algorithm>

namespace velquor {
namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kEqualsColumn = QByteArrayLiteral("    =    ");

// A length as the working lists keep it: zero-padded to `digits` places.
QByteArray paddedLength(int length, int digits)
{
    QByteArray text = QByteArray::number(length);
    if (text.size() < digits)
        text.prepend(QByteArray(digits - text.size(), '0'));
    return text;
}

// Inserts `length` at its place in a list kept ascending by numeric value.
void insertByValue(std::vector<QByteArray> &list, const QByteArray &length)
{
    const int value = length.toInt();
    const auto at = std::upper_bound(list.begin(), list.end(), value,
                                     [](int v, const QByteArray &e) { return v < e.toInt(); });
    list.insert(at, length);
}

QByteArray inCase(const QByteArray &text, LetterCase letterCase)
{
    switch (letterCase) {
    case LetterCase::Upper:
        return upperCase(text);
    case LetterCase::Lower:
        return lowerCase(text);
    case LetterCase::Mixed:
        break;
    }
    return text;
}

void appendLineBreaks(QByteArray &out, int count)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * qsizetype(count));
    char *p = out.data() + at;
    for (int i = 0; i < count; ++i) {
        *p++ = '\r';
        *p++ = '\n';
    }
}

} // namespace

LetterCase letterCaseOf(Flag upperCaseOnly, Flag lowerCaseOnly)
{
    if (upperCaseOnly == kTrue && lowerCaseOnly == kFalse)
        return LetterCase::Upper;
    if (lowerCaseOnly == kTrue && upperCaseOnly == kFalse)
        return LetterCase::Lower;
    return LetterCase::Mixed;
}

bool isRootPath(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

QString joinPath(const QString &directory, const QString &name)
{
    return isRootPath(directory) ? directory + name : directory + QLatin1Char('/') + name;
}

Conversion::Conversion(ViewCells &view, TextMeasure &measure, FileSource &file, Dialogs &dialogs)
    : view_(view), measure_(measure), file_(file), dialogs_(dialogs)
{
}

void Conversion::clearPairs()
{
    List1.clear();
    List2.clear();
    List3.clear();
    for (int i = 0; i <= kMaxFields; ++i) {
        Questions[std::size_t(i)].clear();
        Answers[std::size_t(i)].clear();
    }
}

bool Conversion::ReadLines()
{
    FieldCount = 0;
    view_.setDisplayText({});
    RawText.clear();
    const QString directory = file_.directoryPath();
    FilePath = joinPath(directory, file_.selectedFileName());
    FileStamp = {};
    DirectoryDefault = directory;
    CharCount = 0;

    if (!decodeFile()) {
        invalidFile();
        return false;
    }
    Resu.clear();
    if (!pairItems()) {
        invalidFile();
        return false;
    }
    DisplayText();
    Espace = QByteArray::number(List2.back().toInt() + 20);
    return true;
}

bool Conversion::decodeFile()
{
    QByteArray bytes;
    if (file_.readFile(FilePath, kMaxFileBytes, bytes, FileStamp) != ReadStatus::Ok)
        return false;
    const DecodeResult decoded =
        decodeForm(bytes.constData(), std::size_t(bytes.size()), List1);
    CharCount = decoded.charCount;
    FieldCount = decoded.fieldCount;
    if (decoded.status != DecodeStatus::Ok)
        return false;

    RawText = textFromBytes(joinLines(bytes));
    bytes = QByteArray(); // unless the raw text shares them, free the file's bytes before pairing
    view_.setDisplayText(RawText);
    return true;
}

bool Conversion::pairItems()
{
    const std::string &items = List1.bytes;
    const std::vector<std::size_t> &cuts = List1.separators;
    std::size_t cursor = 0;

    // Pair FieldCount holds whatever follows the last field; it is built but never shown.
    for (int pair = 0; pair <= FieldCount; ++pair) {
        if (pair > kMaxFields)
            return false;
        const auto index = std::size_t(pair);
        const std::size_t questionEnd = 2 * index < cuts.size() ? cuts[2 * index] : items.size();
        Questions[index] = textFromBytes(items.data() + cursor, questionEnd - cursor);
        cursor = std::min(questionEnd + 1, items.size());
        const std::size_t answerEnd =
            2 * index + 1 < cuts.size() ? cuts[2 * index + 1] : items.size();
        Answers[index] = textFromBytes(items.data() + cursor, answerEnd - cursor);
        cursor = std::min(answerEnd + 1, items.size());

        Espace = paddedLength(characterCount(Questions[index]), 2);
        Espace1 = paddedLength(characterCount(Answers[index]), 3);
        insertByValue(List2, Espace);
        insertByValue(List3, Espace1);

        if (FieldCount == 0)
            return false; // no field at all: nothing to show
        view_.setProgress(int(float(pair) / float(FieldCount) * 100.0f + 0.5f));
    }
    return true;
}

void Conversion::invalidFile()
{
    dialogs_.messageBox(kInvalidFileMessage, MessageButtons::Ok, kAppTitle);
    view_.DisableIcon();
    List1.clear();
}

void Conversion::DisplayText()
{
    Anal = List2.empty() ? QByteArray() : List2.back();
    const int questionWidth = Anal.toInt();
    const LetterCase letterCase = letterCaseOf(UpperCaseOnly, LowerCaseOnly);
    const bool answersOnly = AnswersOnly != kFalse;

    qsizetype questionBytes = 0;
    qsizetype answerBytes = 0;
    for (int i = 0; i < FieldCount; ++i) {
        questionBytes += Questions[std::size_t(i)].size();
        answerBytes += Answers[std::size_t(i)].size();
    }
    QByteArray questionColumn;
    QByteArray answerColumn;
    questionColumn.reserve(questionBytes + 8 * FieldCount);
    answerColumn.reserve(answerBytes + 8 * FieldCount);
    Resu.reserve(Resu.size() + answerBytes + 2 * FieldCount +
                 (answersOnly ? 0 : FieldCount * (questionWidth + 9 + 2)));

    for (int i = 0; i < FieldCount; ++i) {
        const QByteArray &question = Questions[std::size_t(i)];
        const QByteArray &answer = Answers[std::size_t(i)];

        // Each row is as tall as the taller of its two sides, so the columns stay level.
        const QByteArray shownQuestion = inCase(question, letterCase);
        const QByteArray shownAnswer = inCase(answer, letterCase);
        const int questionLines = measure_.lineCount(shownQuestion, Column::Question);
        const int answerLines = measure_.lineCount(shownAnswer, Column::Answer);
        const int rowLines = std::max(questionLines, answerLines);
        questionColumn += shownQuestion;
        appendLineBreaks(questionColumn, rowLines - questionLines + 1);
        answerColumn += shownAnswer;
        appendLineBreaks(answerColumn, rowLines - answerLines + 1);

        if (!answersOnly) {
            Resu += question;
            Resu += QByteArray(std::max(0, questionWidth - characterCount(question)), ' ');
            Resu += kEqualsColumn;
        }
        Resu += answer;
        Resu += kCrLf;
    }
    view_.setQuestionText(questionColumn);
    view_.setAnswerText(answerColumn);
}

void Conversion::applyCaseToResult()
{
    Resu = inCase(Resu, letterCaseOf(UpperCaseOnly, LowerCaseOnly));
}

} // namespace velquor
