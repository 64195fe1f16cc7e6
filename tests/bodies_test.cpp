// The kinds of body a form is saved as, told apart and read: a whole URL, a query string, a
// JSON object, and the URL form encoding with as many fields as a long survey has.

#include "conversion.h"
#include "jsonbody.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velquor {
namespace {

// The pairs as "question = answer" lines, a null answer as "question = (null)".
const QByteArray kMultipart = "--XyZ\r\nContent-Disposition: form-data; name=\"city\"\r\n\r\nOslo\r\n"
                              "--XyZ\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"a%22b.pdf\"\r\n"
                              "Content-Type: application/pdf\r\n\r\n0123456789\r\n--XyZ--\r\n";

// The kind is looked at before the answer, so a null and an empty answer give different lines: a
// null reads "a.b[2] = (null)", while an empty array reads "e = " with nothing after it. Questions
// and answers are bytes and are decoded as UTF-8 here.
QStringList linesOf(const Pairs &pairs)
{
    QStringList lines;
    for (const Pair &pair : pairs)
        lines.append(QString::fromUtf8(pair.question) + QStringLiteral(" = ") +
                     (pair.kind == AnswerKind::Null ? QStringLiteral("(null)") : QString::fromUtf8(pair.answer)));
    return lines;
}

// One body with what convert() should make of it. An empty pairs list means the result must be
// invalid, yet the kind is still compared: "{}" is told to be JSON although it holds no field.
struct BodyCase {
    const char *what;
    QByteArray body;
    BodyKind kind;
    QStringList pairs; ///< empty: not a valid file
};

TEST(BodiesTest, EachKindIsToldApartAndRead)
{
    // Bodies that fail one kind fall through to the URL form encoding, where the first = splits
    // the field: "mailto:a?b=c" gives the question "mailto:a?b" and the answer "c". In JSON the
    // question is the path to the leaf, so "b" inside "a" with an array gives a.b[0], while a key
    // that itself holds a dot is written ["a.b"] and cannot be mistaken for that path. A key given
    // twice stays as two pairs, in the order of the body.
    const BodyCase cases[] = {
        {"multipart, a text part and a file part", kMultipart, BodyKind::Multipart,
         {"city = Oslo", "cv = a\"b.pdf (application/pdf, 10 bytes)"}},
        {"text before the boundary line is no multipart", "x=1\r\n--XyZ\r\nContent-Disposition: form-data\r\n",
         BodyKind::UrlEncoded, {"x = 1\r\n--XyZ\r\nContent-Disposition: form-data\r\n"}},
        {"a whole URL", "https://example.org/form?city=Oslo&zip=0150#top", BodyKind::Url,
         {"city = Oslo", "zip = 0150"}},
        {"a URL longer than the first thirty characters", "https://example.org/a/long/path/to/the/form?city=Oslo",
         BodyKind::Url, {"city = Oslo"}},
        {"a query string", "?city=Oslo&zip=0150", BodyKind::QueryString, {"city = Oslo", "zip = 0150"}},
        {"an = before the ? is no URL", "https://x/a=b?c=d", BodyKind::UrlEncoded, {"https://x/a = b?c=d"}},
        {"no :// is no URL", "mailto:a?b=c", BodyKind::UrlEncoded, {"mailto:a?b = c"}},
        {"a ? in the fragment is no query", "https://x.example/p#frag?a=1", BodyKind::UrlEncoded,
         {"https://x.example/p#frag?a = 1"}},
        {"a JSON object", "{\"city\":\"Oslo\",\"zip\":\"0150\"}", BodyKind::Json, {"city = Oslo", "zip = 0150"}},
        {"an = inside a JSON string", "{\"q\":\"a=b\"}", BodyKind::Json, {"q = a=b"}},
        {"paths of nested leaves, a dotted key apart", "{\"a\":{\"b\":[1,true,null,\"x\"]},\"a.b\":-0.5e+3}",
         BodyKind::Json, {"a.b[0] = 1", "a.b[1] = true", "a.b[2] = (null)", "a.b[3] = x", "[\"a.b\"] = -0.5e+3"}},
        {"objects in an array", "{\"items\":[{\"n\":1},{\"n\":2}]}", BodyKind::Json, {"items[0].n = 1", "items[1].n = 2"}},
        {"a key given twice, empty containers", "{\"a\":1,\"a\":2,\"e\":[],\"o\":{},\"\":3}", BodyKind::Json,
         {"a = 1", "a = 2", "e = ", "o = ", "[\"\"] = 3"}},
        {"a key with a quote and a bracket", "{\"x\":{\"a\\\"b]\":1}}", BodyKind::Json, {"x[\"a\\\"b]\"] = 1"}},
        {"escapes, a pair of surrogates, a lone one", "{\"t\":\"\\u00e9\\ud83d\\ude00\\ud800\\n\\/\"}", BodyKind::Json,
         {QString::fromUtf8("t = \u00e9\U0001F600\uFFFD\n/")}},
        {"Windows-1252 in a string", "{\"city\":\"K\xf6ln\"}", BodyKind::Json, {QString::fromUtf8("city = K\u00f6ln")}},
        {"a byte-order mark and white space around", "\xEF\xBB\xBF \n{ \"a\" : \"b\" }\r\n", BodyKind::Json, {"a = b"}},
        {"an object with no leaf is no form", "{}", BodyKind::Json, {}},
        {"an array at the top is no form", "[1,2]", BodyKind::UrlEncoded, {}},
        {"a JSON object cut short reads as it always has", "{\"q\":\"a=b\"", BodyKind::UrlEncoded, {"{\"q\":\"a = b\""}},
        {"a trailing comma is no JSON", "{\"a\":1,}", BodyKind::UrlEncoded, {}},
        {"a number with a leading zero is no JSON", "{\"a\":01}", BodyKind::UrlEncoded, {}},
        {"text after the object is no JSON", "{\"a\":1} x", BodyKind::UrlEncoded, {}},
    };
    for (const BodyCase &c : cases) {
        // The cases share the same assertions, so the trace is what names the failing body.
        SCOPED_TRACE(c.what);
        const ConversionResult result = convert(c.body, RunSettings());
        EXPECT_EQ(result.kind, c.kind);
        // Validity is derived from the expected pairs, so a new case without pairs is a claim that
        // the body is refused.
        EXPECT_EQ(result.valid(), !c.pairs.isEmpty());
        if (result.valid()) {
            EXPECT_EQ(linesOf(result.pairs), c.pairs);
        }
    }
}

// Follows one uploaded file through the result: its pair, its entry in files, the raw text and the
// formatted text.
TEST(BodiesTest, AFilePartIsAFieldOfItsOwnKindAndItsBytesStayOutOfTheText)
{
    const ConversionResult result = convert(kMultipart, RunSettings());
    // These checks stop the test on failure, because the lines below index pairs[1] and files[0],
    // which must exist.
    ASSERT_TRUE(result.valid());
    ASSERT_EQ(result.pairs.size(), 2u);
    EXPECT_EQ(result.pairs[0].kind, AnswerKind::Text);
    EXPECT_EQ(result.pairs[1].kind, AnswerKind::File);
    ASSERT_EQ(result.files.size(), 1u);
    // The zero-based index into result.pairs, so 1 is the "cv" field and 0 would be "city".
    EXPECT_EQ(result.files[0].pair, 1);
    // The header spells the quote as %22; the stored name has it decoded.
    EXPECT_EQ(result.files[0].fileName, "a\"b.pdf");
    EXPECT_EQ(result.files[0].type, "application/pdf");
    EXPECT_EQ(result.files[0].size, 10);
    // begin and end are offsets into the body handed to convert(), with end just past the last
    // byte, so end - begin is the 10 bytes of the file. Offsets into a decoded or trimmed copy
    // would cut out something else.
    EXPECT_EQ(kMultipart.mid(result.files[0].begin, result.files[0].end - result.files[0].begin), "0123456789");
    // The raw text: the headers line by line, the file's bytes as what they are.
    EXPECT_TRUE(result.RawText.contains("Content-Type: application/pdf\n\n[10 bytes of application/pdf]\n--XyZ--"))
        << result.RawText.constData();
    EXPECT_FALSE(result.RawText.contains("0123456789"));
    // Questions are padded to a common width, so the = signs line up: "city" gets four spaces and
    // "cv" six, both reaching column 8. Each line ends in CR LF.
    EXPECT_EQ(result.Resu, "city    =    Oslo\r\ncv      =    a\"b.pdf (application/pdf, 10 bytes)\r\n");
}

// Tries the limits from both sides where it can: the largest body that is still accepted, then one
// level or one field more. The expected reasons spell out 256 and 100,000, so changing
// kMaxJsonDepth or kMaxFields means changing these texts too.
TEST(BodiesTest, NestingAndFieldsAreBoundedAndTheBoundSaysSo)
{
    // The outer object counts as the first level, hence levels - 1 brackets: nested(3) is
    // {"a":[[1]]}. The count must be at least 1, and the single 1 in the middle is the one field
    // expected.
    const auto nested = [](int levels) {
        return "{\"a\":" + QByteArray(levels - 1, '[') + "1" + QByteArray(levels - 1, ']') + "}";
    };
    // A comma goes before each key but the first: leaves(2) is {"q0":1,"q1":1}.
    const auto leaves = [](int n) {
        QByteArray body = "{";
        for (int i = 0; i < n; ++i)
            body += (i ? ",\"q" : "\"q") + QByteArray::number(i) + "\":1";
        return body + "}";
    };
    // fields(2) is "q0=a&q1=a&". The & at the end adds no empty field, which is why 150 rounds are
    // expected to give exactly 150 pairs.
    const auto fields = [](int n) {
        QByteArray body;
        for (int i = 0; i < n; ++i)
            body += "q" + QByteArray::number(i) + "=a&";
        return body;
    };
    // A refused body is expected to have no pairs at all, not the ones read before the limit was
    // met. The reason stays empty for a valid body and for one in which no field was found.
    struct Case {
        const char *what;
        QByteArray body;
        ConversionStatus status;
        int fields;
        QString reason;
    };
    // Brackets alone are no object at the top, so they end as a body without a field, while the
    // same brackets inside an object reach the depth limit although they are never closed. The
    // long key is measured by the names it would produce: three leaves make about 3 MiB of names
    // from a file of 1 MiB, under the fourfold bound, and a thousand leaves go far over it.
    const Case cases[] = {
        {"256 levels", nested(kMaxJsonDepth), ConversionStatus::Valid, 1, {}},
        {"257 levels", nested(kMaxJsonDepth + 1), ConversionStatus::TooDeep, 0, QStringLiteral("more than 256 levels of nesting")},
        {"a body of brackets alone", QByteArray(1 << 20, '['), ConversionStatus::NoFieldInFirst30, 0, {}},
        {"an object of brackets alone", "{\"a\":" + QByteArray(1 << 20, '['), ConversionStatus::TooDeep, 0,
         QStringLiteral("more than 256 levels of nesting")},
        {"150 fields", fields(150), ConversionStatus::Valid, 150, {}},
        {"100,001 fields", fields(kMaxFields + 1), ConversionStatus::TooManyFields, 0, QStringLiteral("more than 100,000 fields")},
        {"100,000 leaves", leaves(kMaxFields), ConversionStatus::Valid, kMaxFields, {}},
        {"100,001 leaves", leaves(kMaxFields + 1), ConversionStatus::TooManyFields, 0, QStringLiteral("more than 100,000 fields")},
        // A key of 1 MiB over a thousand leaves: its path a thousand times, 1 GB from 1 MiB.
        {"a long key over many leaves", "{\"" + QByteArray(1 << 20, 'k') + "\":[" + QByteArray("1,").repeated(999) + "1]}",
         ConversionStatus::Refused, 0, QStringLiteral("field names longer than four times the file")},
        {"a long key over a few leaves", "{\"" + QByteArray(1 << 20, 'k') + "\":[1,1,1]}", ConversionStatus::Valid, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Status, pairs and reason are what is checked here, and they are filled in even with the
        // three parts switched off.
        const ConversionResult result = convert(c.body, RunSettings(), ConversionParts{false, false, false});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(int(result.pairs.size()), c.fields);
        EXPECT_EQ(result.reason(), c.reason);
        // At exactly the limit the last question must be q99999, which shows that the final leaf
        // was kept and that the order held.
        if (c.fields == kMaxFields) {
            EXPECT_EQ(result.pairs.back().question, "q" + QByteArray::number(kMaxFields - 1));
        }
    }
}

} // namespace
} // namespace velquor
