#include "conversion.h"

#include "textcodec.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace velquor {
namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kEqualsColumn = QByteArrayLiteral("    =    ");

// A length as the working lists keep it: zero-padded to `digits` places.
QByteArray paddedLength(int length, int digits)
{
    char digitsText[16];
    const auto end = std::to_chars(digitsText, digitsText + sizeof digitsText, length).ptr;
    const auto size = int(end - digitsText);
    QByteArray text(std::max(size, digits), '0');
    std::memcpy(text.data() + text.size() - size, digitsText, std::size_t(size));
    return text;
}

// Inserts `length` at its place in a list kept ascending by numeric value. Padded lengths
// have no zeros before the padding, so the longer text is the larger number, and texts of one
// length order as their numbers do.
void insertByValue(std::vector<QByteArray> &list, const QByteArray &length)
{
    const auto at = std::upper_bound(list.begin(), list.end(), length,
                                     [](const QByteArray &a, const QByteArray &b) {
                                         return a.size() != b.size() ? a.size() < b.size() : a < b;
                                     });
    list.insert(at, length);
}

} // namespace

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

Conversion::Conversion(ViewCells &view, FileSource &file, MessageDialog &dialogs)
    : view_(view), file_(file), dialogs_(dialogs)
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
    // Nothing reads the items after pairing, and they are as large as the file.
    List1 = DecodedItems();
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

    if (!KeepsRawText)
        return true;
    // A form body is mostly one line of ASCII: then one pass tells that the bytes are the text.
    const bool asIs = isOneAsciiLine(bytes.constData(), std::size_t(bytes.size()));
    RawText = asIs ? bytes : textFromBytes(joinLines(bytes));
    bytes = QByteArray(); // unless the raw text shares them, free the file's bytes before pairing
    view_.setDisplayText(RawText);
    return true;
}

bool Conversion::pairItems()
{
    const char *const items = List1.bytes.constData();
    const auto itemCount = std::size_t(List1.bytes.size());
    const std::vector<std::size_t> &cuts = List1.separators;
    std::size_t cursor = 0;

    // Pair FieldCount holds whatever follows the last field; it is built but never shown.
    for (int pair = 0; pair <= FieldCount; ++pair) {
        if (pair > kMaxFields)
            return false;
        const auto index = std::size_t(pair);
        const std::size_t questionEnd = 2 * index < cuts.size() ? cuts[2 * index] : itemCount;
        Questions[index] = textFromBytes(items + cursor, questionEnd - cursor);
        cursor = std::min(questionEnd + 1, itemCount);
        const std::size_t answerEnd = 2 * index + 1 < cuts.size() ? cuts[2 * index + 1] : itemCount;
        Answers[index] = textFromBytes(items + cursor, answerEnd - cursor);
        cursor = std::min(answerEnd + 1, itemCount);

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

// One line of the result text in the layout in force, in the pair's decoded case.
void Conversion::appendResultLine(QByteArray &out, int pair) const
{
    const QByteArray &question = Questions[std::size_t(pair)];
    if (AnswersOnly == kFalse) {
        out += question;
        out.append(std::max(0, Anal.toInt() - characterCount(question)), ' ');
        out += kEqualsColumn;
    }
    out += Answers[std::size_t(pair)];
    out += kCrLf;
}

void Conversion::DisplayText()
{
    Anal = List2.empty() ? QByteArray() : List2.back();
    if (!ComposesResult)
        return;
    const int questionWidth = Anal.toInt();
    const LetterCase letterCase = letterCaseOf(UpperCaseOnly, LowerCaseOnly);

    qsizetype answerBytes = 0;
    for (int i = 0; i < FieldCount; ++i)
        answerBytes += Answers[std::size_t(i)].size();
    Resu.reserve(Resu.size() + answerBytes + 2 * FieldCount +
                 (AnswersOnly != kFalse ? 0 : FieldCount * (questionWidth + 9 + 2)));

    // In mixed case the rows share the pair table's texts: nothing is copied.
    std::vector<ShownPair> rows;
    rows.reserve(std::size_t(FieldCount));
    for (int i = 0; i < FieldCount; ++i) {
        rows.push_back({inCase(Questions[std::size_t(i)], letterCase),
                        inCase(Answers[std::size_t(i)], letterCase)});
        appendResultLine(Resu, i);
    }
    view_.setPairs(std::move(rows));
}

QByteArray Conversion::resultLines(const std::vector<int> &pairs) const
{
    QByteArray lines;
    for (const int pair : pairs)
        if (pair >= 0 && pair < FieldCount)
            appendResultLine(lines, pair);
    return inCase(lines, letterCaseOf(UpperCaseOnly, LowerCaseOnly));
}

void Conversion::applyCaseToResult()
{
    Resu = inCase(Resu, letterCaseOf(UpperCaseOnly, LowerCaseOnly));
}

} // namespace velquor
