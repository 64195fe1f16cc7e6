#include "conversion.h"

#include "jsonbody.h"
#include "multipart.h"
#include "kernels.h"
#include "textcodec.h"

#include <algorithm>
#include <optional>
#include <numeric>

namespace velquor {
namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kEqualsColumn = QByteArrayLiteral("    =    ");
constexpr qsizetype kGiveBackFrom = qsizetype(64) << 10; ///< bytes of items no pair needs any more

// The pair table of decoded items: each name and value read as text. The part after the
// last field counts towards the question width, as it always has, but is no field.
//
// The items are as large as the file: the pairs are taken from the last one back, and the
// items cut off behind each, so that their memory goes as the pairs' comes (a large buffer
// gives its tail pages back when it shrinks). The first answer takes the items' own buffer
// when it is valid UTF-8: a file of one long field is not held twice.
ConversionStatus pairItems(DecodedItems &items, int fieldCount, Pairs &pairs, int &questionWidth)
{
    if (fieldCount == 0)
        return ConversionStatus::NoField;
    if (fieldCount > kMaxFields)
        return ConversionStatus::TooManyFields;
    const auto size = std::size_t(items.bytes.size());
    const std::vector<std::size_t> &cuts = items.separators;
    // Where each question and answer lies, from the start.
    struct Place {
        std::size_t question, questionEnd, answer, answerEnd;
    };
    std::vector<Place> places(std::size_t(fieldCount) + 1);
    std::size_t cursor = 0;
    for (std::size_t pair = 0; pair <= std::size_t(fieldCount); ++pair) {
        Place &place = places[pair];
        place.question = cursor;
        place.questionEnd = 2 * pair < cuts.size() ? cuts[2 * pair] : size;
        cursor = std::min(place.questionEnd + 1, size);
        place.answer = cursor;
        place.answerEnd = 2 * pair + 1 < cuts.size() ? cuts[2 * pair + 1] : size;
        if (pair < std::size_t(fieldCount))
            cursor = std::min(place.answerEnd + 1, size);
    }
    const char *bytes = items.bytes.constData();
    // Valid UTF-8 as a whole is valid in every piece, the pieces being cut at ASCII
    // separators: then one pass tells it for all of them.
    const bool allValid = kernels().validUtf8(bytes, size);
    const auto text = [&](std::size_t from, std::size_t to) {
        return allValid ? QByteArray(bytes + from, qsizetype(to - from)) : textFromBytes(bytes + from, to - from);
    };
    questionWidth = std::max(questionWidth, characterCount(text(places.back().question, places.back().questionEnd)));
    pairs.resize(std::size_t(fieldCount));
    for (std::size_t pair = std::size_t(fieldCount); pair-- > 0;) {
        const Place &place = places[pair];
        Pair &out = pairs[pair];
        out.question = text(place.question, place.questionEnd);
        questionWidth = std::max(questionWidth, characterCount(out.question));
        if (pair == 0 && (allValid || kernels().validUtf8(bytes + place.answer, place.answerEnd - place.answer))) {
            QByteArray answer = std::move(items.bytes);
            answer.truncate(qsizetype(place.answerEnd));
            answer.remove(0, qsizetype(place.answer));
            out.answer = std::move(answer);
            break;
        }
        out.answer = text(place.answer, place.answerEnd);
        items.bytes.truncate(qsizetype(place.question));
        // Given back once it is worth a call to the allocator: a small file's pairs would
        // each copy the rest of the items otherwise.
        if (items.bytes.capacity() - items.bytes.size() >= kGiveBackFrom)
            items.bytes.squeeze();
        bytes = items.bytes.constData();
    }
    return ConversionStatus::Valid;
}

// Where the URL-encoded body of a whole URL or of a query string lies: what follows the `?`,
// up to a `#`. A URL begins with a scheme and `://` and has its `?` before any `=`; a query
// string begins with `?`. Nothing for any other file.
std::optional<QByteArrayView> queryOf(QByteArrayView bytes, BodyKind &kind)
{
    qsizetype question = -1;
    if (!bytes.isEmpty() && bytes.front() == '?') {
        kind = BodyKind::QueryString;
        question = 0;
    } else {
        // RFC 3986's scheme: a letter, then letters, digits, `+`, `-` and `.`.
        qsizetype at = 0;
        const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (bytes.isEmpty() || !letter(bytes.front()))
            return std::nullopt;
        while (at < bytes.size() && (letter(bytes[at]) || (bytes[at] >= '0' && bytes[at] <= '9') ||
                                     bytes[at] == '+' || bytes[at] == '-' || bytes[at] == '.'))
            ++at;
        if (!bytes.sliced(at).startsWith("://"))
            return std::nullopt;
        // The query lies before the fragment: a ? after the # is the fragment's.
        const qsizetype hash = bytes.indexOf('#');
        question = (hash < 0 ? bytes : bytes.first(hash)).indexOf('?');
        const qsizetype equals = bytes.indexOf('=');
        if (question < 0 || (equals >= 0 && equals < question))
            return std::nullopt;
        kind = BodyKind::Url;
    }
    const QByteArrayView query = bytes.sliced(question + 1);
    const qsizetype hash = query.indexOf('#');
    return hash < 0 ? query : query.first(hash);
}

ConversionStatus statusOf(DecodeStatus status)
{
    switch (status) {
    case DecodeStatus::Ok:
        break;
    case DecodeStatus::NoFieldInFirst30:
        return ConversionStatus::NoFieldInFirst30;
    case DecodeStatus::BadEscape:
        return ConversionStatus::BadEscape;
    case DecodeStatus::CutEscape:
        return ConversionStatus::CutEscape;
    }
    return ConversionStatus::Valid;
}

// One line of the result text in the layout of `settings`, in the pair's decoded case; the
// question padded to `questionWidth` characters.
void appendResultLine(QByteArray &out, const Pair &pair, int questionWidth, const RunSettings &settings)
{
    if (!settings.AnswersOnly) {
        out += pair.question;
        out.append(std::max(0, questionWidth - characterCount(pair.question)), ' ');
        out += kEqualsColumn;
    }
    out += pair.answer;
    out += kCrLf;
}

// The lines of the pairs `rows` (those that exist), composed in the decoded case and then put
// in the case in force as a whole, so a question keeps the padding its decoded length gives.
QByteArray resultText(const ConversionResult &r, const std::vector<int> &rows, const RunSettings &settings)
{
    auto exists = [&r](int row) { return row >= 0 && std::size_t(row) < r.pairs.size(); };
    qsizetype bytes = 0;
    for (const int row : rows)
        if (exists(row))
            bytes += r.pairs[std::size_t(row)].answer.size() + r.questionWidth + 11;
    QByteArray out;
    out.reserve(bytes);
    for (const int row : rows)
        if (exists(row))
            appendResultLine(out, r.pairs[std::size_t(row)], r.questionWidth, settings);
    return inCase(out, settings.letterCase);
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

namespace {

// The conversion of `bytes`; where `letGo` is given, it holds them and is emptied once they
// are decoded, if nothing more needs them.
ConversionResult convertBytes(const QByteArray &bytes, QByteArray *letGo, const RunSettings &settings,
                              const ConversionParts &parts)
{
    ConversionResult r;
    const QByteArrayView json = QByteArrayView(bytes).trimmed();
    if (looksMultipart(bytes)) {
        r.kind = BodyKind::Multipart;
        MultipartBody body = readMultipart(bytes);
        if (!body.refusal.isEmpty()) {
            r.status = ConversionStatus::Refused;
            r.refusal = QString::fromUtf8(body.refusal);
            return r;
        }
        if (body.fields.size() > std::size_t(kMaxFields)) {
            r.status = ConversionStatus::TooManyFields;
            return r;
        }
        r.pairs.reserve(body.fields.size());
        for (MultipartField &field : body.fields) {
            if (field.isFile)
                r.files.push_back({int(r.pairs.size()), field.fileName, field.type, field.size, field.bodyBegin, field.bodyEnd});
            r.pairs.push_back({std::move(field.name), field.text + field.note, field.isFile ? AnswerKind::File : AnswerKind::Text});
            r.questionWidth = std::max(r.questionWidth, characterCount(r.pairs.back().question));
        }
        r.status = r.pairs.empty() ? ConversionStatus::NoField : ConversionStatus::Valid;
        if (!r.valid())
            return r;
        r.CharCount = bytes.size();
        r.FieldCount = int(r.pairs.size());
    } else if (json.startsWith('{') || (json.startsWith("\xEF\xBB\xBF") && json.sliced(3).trimmed().startsWith('{'))) {
        const JsonRead read = readJsonObject(bytes, r.pairs);
        if (read != JsonRead::NotJson) {
            r.kind = BodyKind::Json;
            r.status = read == JsonRead::TooDeep           ? ConversionStatus::TooDeep
                       : read == JsonRead::TooManyFields ? ConversionStatus::TooManyFields
                       : read == JsonRead::NamesTooLong  ? ConversionStatus::Refused
                       : r.pairs.empty()                 ? ConversionStatus::NoField
                                                         : ConversionStatus::Valid;
            if (read == JsonRead::NamesTooLong)
                r.refusal = QStringLiteral("field names longer than four times the file");
            if (!r.valid())
                return r;
            r.CharCount = characterCount(bytes.constData(), std::size_t(bytes.size()));
            r.FieldCount = int(r.pairs.size());
            for (const Pair &pair : r.pairs)
                r.questionWidth = std::max(r.questionWidth, characterCount(pair.question));
        }
    }
    if (r.kind != BodyKind::Json && r.kind != BodyKind::Multipart) {
        // The items are as large as the file, and nothing reads them once they are paired.
        DecodedItems List1; // the decoded item sequence
        BodyKind kind = BodyKind::UrlEncoded;
        const std::optional<QByteArrayView> query = queryOf(bytes, kind);
        const QByteArrayView body = query ? *query : QByteArrayView(bytes);
        r.kind = kind;
        const DecodeResult decoded = decodeForm(body.data(), std::size_t(body.size()), List1, kernels().decode);
        r.CharCount = decoded.charCount;
        r.FieldCount = decoded.fieldCount;
        r.status = statusOf(decoded.status);
        if (!r.valid())
            return r;
        if (letGo && !parts.rawText)
            *letGo = QByteArray();
        r.status = pairItems(List1, r.FieldCount, r.pairs, r.questionWidth);
        if (!r.valid())
            return r;
    }
    r.printColumn = r.questionWidth + 20;
    if (parts.rawText)
        r.RawText = unconvertedText(bytes, r);
    if (parts.shownPairs) {
        // In mixed case the rows share the pair table's texts: nothing is copied.
        const LetterCase letterCase = settings.letterCase;
        r.shown.reserve(r.pairs.size());
        for (const Pair &pair : r.pairs)
            r.shown.push_back({inCase(pair.question, letterCase), inCase(pair.answer, letterCase), pair.kind});
    }
    if (parts.resultText) {
        std::vector<int> everyRow(r.pairs.size());
        std::iota(everyRow.begin(), everyRow.end(), 0);
        r.Resu = resultText(r, everyRow, settings);
    }
    return r;
}

} // namespace

QByteArray unconvertedText(const QByteArray &bytes, const ConversionResult &result)
{
    if (result.kind == BodyKind::Multipart) {
        // Its headers as they stand, line by line, and each file's bytes as what they are.
        QByteArray raw;
        qsizetype at = 0;
        for (const FilePart &file : result.files) {
            raw += textFromBytes(bytes.constData() + at, std::size_t(file.begin - at));
            raw += "[" + byteCountText(file.size) + " of " + (file.type.isEmpty() ? QByteArray("a file") : file.type) + "]";
            at = file.end;
        }
        raw += textFromBytes(bytes.constData() + at, std::size_t(bytes.size() - at));
        return raw.replace("\r\n", "\n");
    }
    // A form body is mostly one line of ASCII: then one pass tells that the bytes are the text.
    const bool asIs = isOneAsciiLine(bytes.constData(), std::size_t(bytes.size()));
    return asIs ? bytes : textFromBytes(joinLines(bytes));
}

ConversionResult convert(const QByteArray &bytes, const RunSettings &settings, const ConversionParts &parts)
{
    return convertBytes(bytes, nullptr, settings, parts);
}

ConversionResult convert(QByteArray &&bytes, const RunSettings &settings, const ConversionParts &parts)
{
    return convertBytes(bytes, &bytes, settings, parts);
}

QString ConversionResult::reason() const
{
    switch (status) {
    case ConversionStatus::TooManyFields:
        static_assert(kMaxFields == 100000, "the reason names the limit");
        return QStringLiteral("more than 100,000 fields");
    case ConversionStatus::TooDeep:
        return QStringLiteral("more than %1 levels of nesting").arg(kMaxJsonDepth);
    case ConversionStatus::Refused:
        return refusal;
    default:
        return {};
    }
}

QByteArray resultLines(const ConversionResult &result, const std::vector<int> &rows, const RunSettings &settings)
{
    return resultText(result, rows, settings);
}

} // namespace velquor
