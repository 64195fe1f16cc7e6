// multipart/form-data bodies against a table of the cases readers get wrong: each row a small
// body as a server saves it and the fields a reader expects of it, or why it is refused.

#include "multipart.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace velquor {
namespace {

// Feeds small bodies to readMultipart and compares the refusal and the fields it returns with rows
// of a table. Each row is a Case holding a body, its expected fields as Want values built by text
// and file, and the expected refusal. Rows at the reader's limits take their bodies from
// manyParts, headerLines and headerLineOf, and their fields from parts and withExtraLines.
// GoogleTest runs the one parameterised test once per row, under a name made from the row's label.
// A separate test checks how byteCountText writes sizes.
struct Want {
    QByteArray name, text, note;
    bool isFile = false;
    QByteArray fileName, type;
    std::optional<QByteArray> bytes; // the part's bytes in the body, where the row says
};

// A text part is expected to report no file name and no type, even where its headers carry a
// Content-Type, as the row with charset="UTF-8" does. `bytes` stays unset, so the test checks only
// that the part's range lies inside the body. A note begins with its own space, as in "
// (incomplete)".
Want text(QByteArray name, QByteArray value, QByteArray note = {})
{
    return {std::move(name), std::move(value), std::move(note), false, {}, {}, std::nullopt};
}

// `shown` is the display text, with its size written out by hand, and `bytes` is the content that
// size must agree with. "%PDF-1.4\r\n" is 8 characters and a line end, hence "10 bytes"; the CRLF
// after it belongs to the next delimiter and is not counted.
Want file(QByteArray name, QByteArray shown, QByteArray fileName, QByteArray type, QByteArray bytes, QByteArray note = {})
{
    // The values go in by position, so a member moved or added in Want must be followed here and
    // in text().
    return {std::move(name), std::move(shown), std::move(note), true, std::move(fileName), std::move(type), std::move(bytes)};
}

// An empty `refusal` means the body is read. Rows that are refused leave `want` empty, so the test
// also demands that a refusal hands back no fields, not even those read before the fault was met.
struct Case {
    // Becomes the test's name with other characters turned into underscores, so two labels must
    // differ in more than their punctuation: GoogleTest refuses duplicate names.
    std::string label;
    QByteArray body;
    std::vector<Want> want;
    QByteArray refusal;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Case. A failure then shows the label instead of the whole body.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.label;
}

// The %22 is read as a quote, which is why rows using this expect a"b.pdf. It is a plain character
// array, so a row joining it to a literal must start from a QByteArray: two arrays cannot be
// added.
const char kCv[] = "Content-Disposition: form-data; name=\"cv\"; filename=\"a%22b.pdf\"\r\n"
                   "Content-Type: application/pdf\r\n\r\n";

// `count` parts of one empty text field each, closed.
QByteArray manyParts(int count)
{
    QByteArray body;
    body.reserve(count * 48);
    // Of the three line ends closing a part, the first ends the header line, the second is the
    // blank line after the headers, and the third belongs to the delimiter that follows. That
    // leaves a value of zero bytes.
    for (int i = 0; i < count; ++i)
        body += "--b\r\nContent-Disposition: form-data; name=q\r\n\r\n\r\n";
    // Without the closing delimiter the last part would count as cut short and carry the note "
    // (incomplete)".
    return body + "--b--\r\n";
}

// One part with `extra` header lines besides its disposition.
QByteArray headerLines(int extra)
{
    // The disposition is itself one of the counted header lines, so a part at the limit of 64 is
    // asked for with `extra` at 63, and 64 extra lines make the 65 that are refused.
    QByteArray body = "--b\r\nContent-Disposition: form-data; name=q\r\n";
    for (int i = 0; i < extra; ++i)
        body += "X-Note: " + QByteArray::number(i) + "\r\n";
    return body + "\r\nv\r\n--b--\r\n";
}

// One part whose Content-Type line is `bytes` long, its line end left out.
QByteArray headerLineOf(qsizetype bytes)
{
    // The 28 characters of `head` count towards the line, and x's fill the rest: a line of 8,192
    // bytes gets 8,164 of them. `bytes` must be at least 28 for the line to come out at the length
    // asked for.
    const QByteArray head = "Content-Type: text/plain; x=";
    return "--b\r\nContent-Disposition: form-data; name=q\r\n" + head + QByteArray(bytes - head.size(), 'x') +
           "\r\n\r\nv\r\n--b--\r\n";
}

std::vector<Want> parts(int count)
{
    return std::vector<Want>(std::size_t(count), text("q", ""));
}

// Serves both the rows with many header lines and the one with a long line: headers the reader has
// no use for must leave the field without note or type.
std::vector<Want> withExtraLines()
{
    return {text("q", "v")};
}

// Bodies given as plain literals end at their first zero byte, so a row with one inside needs a
// QByteArray of explicit length. A hex escape swallows the hex digits after it, so text beginning
// with a digit or a to f needs a literal of its own. Sizes are counted over the raw content:
// "a--XyZ" 6, two CRLFs 4, "--XyZW" 6, CRLF 2, LF 1, "--XyZ" 5, CRLF 2, together 26.
const std::vector<Case> kCases = {
    {"a text part and a file part",
     QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"city\"\r\n\r\nOslo\r\n--XyZ\r\n") + kCv +
         "%PDF-1.4\r\n\r\n--XyZ--\r\n",
     {text("city", "Oslo"), file("cv", "a\"b.pdf (application/pdf, 10 bytes)", "a\"b.pdf", "application/pdf", "%PDF-1.4\r\n")},
     {}},
    {"line ends before the first boundary and an epilogue after the last",
     "\r\n\r\n--XyZ\r\nContent-Disposition: form-data; name=city\r\n\r\nOslo\r\n--XyZ--\r\n"
     "--XyZ\r\nContent-Disposition: form-data; name=not\r\n\r\nread\r\n",
     {text("city", "Oslo")},
     {}},
    {"bare LF framing, a CR in a value kept as a byte",
     "--XyZ\nContent-Disposition: form-data; name=a\n\nx\r\n--XyZ\nContent-Disposition: form-data; name=b\n\n2\n--XyZ--\n",
     {text("a", "x\r"), text("b", "2")},
     {}},
    {"an LF delimiter inside a CRLF body does not split",
     "--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\n1\n--XyZ\nContent-Disposition: form-data; name=b\n\n2\r\n--XyZ--\r\n",
     {text("a", "1\n--XyZ\nContent-Disposition: form-data; name=b\n\n2")},
     {}},
    {"spaces and tabs after boundaries",
     "--XyZ \t\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--XyZ\t \r\nContent-Disposition: form-data; name=b\r\n\r\n2\r\n--XyZ--\r\n",
     {text("a", "1"), text("b", "2")},
     {}},
    {"names and file names unescaped as browsers escape them",
     "--b\r\nContent-Disposition: form-data; name=\"q%22%0D%0A%41\"; filename=\"50%off%0a%22.pdf\"\r\n\r\nx\r\n--b--\r\n",
     {file("q\"\r\n%41", "50%off\n\".pdf (1 byte)", "50%off\n\".pdf", "", "x")},
     {}},
    {"backslashes in a file name kept byte for byte",
     "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"C:\\Users\\me\\f.txt\"\r\n\r\n\r\n--b--\r\n",
     {file("f", "C:\\Users\\me\\f.txt (0 bytes)", "C:\\Users\\me\\f.txt", "", "")},
     {}},
    {"filename* wins over filename",
     "--b\r\nContent-Disposition: form-data; name=f; filename=\"EUR.txt\"; filename*=UTF-8''%E2%82%AC%20rate.txt\r\n"
     "Content-Type: text/plain\r\n\r\nabc\r\n--b--\r\n",
     {file("f", "\xE2\x82\xAC rate.txt (text/plain, 3 bytes)", "\xE2\x82\xAC rate.txt", "text/plain", "abc")},
     {}},
    {"a file name in raw UTF-8 and one in Windows-1252",
     "--b\r\nContent-Disposition: form-data; name=f; filename=\"caf\xC3\xA9.txt\"\r\n\r\n1\r\n"
     "--b\r\nContent-Disposition: form-data; name=g; filename=\"\x80\xE9.txt\"\r\n\r\n2\r\n--b--\r\n",
     {file("f", "caf\xC3\xA9.txt (1 byte)", "caf\xC3\xA9.txt", "", "1"),
      file("g", "\xE2\x82\xAC\xC3\xA9.txt (1 byte)", "\xE2\x82\xAC\xC3\xA9.txt", "", "2")},
     {}},
    {"unquoted parameters, any case, odd spacing",
     "--b\r\ncontent-disposition:form-data;NAME = city ;filename=plan b.pdf\r\ncontent-type:application/pdf\r\n\r\n12\r\n--b--\r\n",
     {file("city", "plan b.pdf (application/pdf, 2 bytes)", "plan b.pdf", "application/pdf", "12")},
     {}},
    {"what follows a quoted file name is no part of it",
     "--b\r\nContent-Disposition: form-data; name=\"up\"; filename=\"payload.jpg\".html\r\nContent-Type: image/jpeg\r\n\r\nJ\r\n--b--\r\n",
     {file("up", "payload.jpg (image/jpeg, 1 byte)", "payload.jpg", "image/jpeg", "J")},
     {}},
    {"a part's charset, then _charset_, then UTF-8 or Windows-1252",
     "--b\r\nContent-Disposition: form-data; name=_charset_\r\n\r\nwindows-1252\r\n"
     "--b\r\nContent-Disposition: form-data; name=\"n\xC3\xA9\"\r\n\r\n\xC3\xA9\r\n"
     "--b\r\nContent-Disposition: form-data; name=u\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n\r\n\xC3\xA9\r\n"
     "--b\r\nContent-Disposition: form-data; name=l\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n\x80\r\n--b--\r\n",
     {text("_charset_", "windows-1252"), text("n\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"), text("u", "\xC3\xA9"),
      text("l", "\xE2\x82\xAC")},
     {}},
    {"without a charset, UTF-8 when it is, else Windows-1252",
     "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n\xC3\xA9\r\n--b\r\nContent-Disposition: form-data; name=c\r\n\r\n\x93ok\x94\r\n--b--\r\n",
     {text("a", "\xC3\xA9"), text("c", "\xE2\x80\x9Cok\xE2\x80\x9D")},
     {}},
    {"a transfer encoding named and left as it stands",
     "--b\r\nContent-Disposition: form-data; name=t\r\nContent-Transfer-Encoding: base64\r\n\r\naGk=\r\n"
     "--b\r\nContent-Disposition: form-data; name=f; filename=x.bin\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n=41\r\n"
     "--b\r\nContent-Disposition: form-data; name=p\r\nContent-Transfer-Encoding: 8bit\r\n\r\nplain\r\n--b--\r\n",
     {text("t", "aGk=", " (base64, not decoded)"),
      file("f", "x.bin (3 bytes)", "x.bin", "", "=41", " (quoted-printable, not decoded)"), text("p", "plain")},
     {}},
    {"an empty file field",
     "--b\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--b--\r\n",
     {file("cv", "(no file chosen)", "", "application/octet-stream", "")},
     {}},
    {"an empty body right after the headers",
     "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n--b\r\nContent-Disposition: form-data; name=b\r\n\r\n2\r\n--b--",
     {text("a", ""), text("b", "2")},
     {}},
    {"a part without Content-Disposition",
     "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b\r\nContent-Type: text/plain\r\n\r\n2\r\n--b--\r\n",
     {},
     "a part without Content-Disposition"},
    {"the boundary inside a file, not after a line end, or followed by more",
     QByteArray("--XyZ\r\n") + kCv + "a--XyZ\r\n\r\n--XyZW\r\n\n--XyZ\r\n\r\n--XyZ--\r\n",
     {file("cv", "a\"b.pdf (application/pdf, 26 bytes)", "a\"b.pdf", "application/pdf", "a--XyZ\r\n\r\n--XyZW\r\n\n--XyZ\r\n")},
     {}},
    {"the same name twice keeps both, in order",
     "--b\r\nContent-Disposition: form-data; name=k\r\n\r\n2\r\n--b\r\nContent-Disposition: form-data; name=k\r\n\r\n1\r\n--b--\r\n",
     {text("k", "2"), text("k", "1")},
     {}},
    {"cut short in a part's bytes",
     QByteArray("--XyZ\r\nContent-Disposition: form-data; name=city\r\n\r\nOslo\r\n--XyZ\r\n") + kCv + "%PDF-1.4\r\n--Xy",
     {text("city", "Oslo"),
      file("cv", "a\"b.pdf (application/pdf, 14 bytes)", "a\"b.pdf", "application/pdf", "%PDF-1.4\r\n--Xy", " (incomplete)")},
     {}},
    {"cut short after a delimiter line",
     "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b\r\n",
     {text("a", "1", " (incomplete)")},
     {}},
    {"cut short in the headers of a part",
     "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b\r\nContent-Disposition: form-data; name=\"b\"\r\nContent-Ty",
     {text("a", "1"), text("b", "", " (incomplete)")},
     {}},
    {"cut short in a delimiter's trailing spaces",
     "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b  ",
     {text("a", "1", " (incomplete)")},
     {}},
    {"100,000 parts", manyParts(kMaxMultipartParts), parts(kMaxMultipartParts), {}},
    {"100,001 parts", manyParts(kMaxMultipartParts + 1), {}, "more than 100,000 parts"},
    {"64 header lines", headerLines(kMaxPartHeaderLines - 1), withExtraLines(), {}},
    {"65 header lines", headerLines(kMaxPartHeaderLines), {}, "more than 64 header lines in a part"},
    {"a header line of 8 KiB", headerLineOf(kMaxPartHeaderLineBytes), withExtraLines(), {}},
    {"a header line of 8 KiB and a byte", headerLineOf(kMaxPartHeaderLineBytes + 1), {}, "a header line longer than 8 KiB"},
    // What is no multipart body is left to the other readers.
    {"text before the boundary line", "x\r\n--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b--\r\n", {}, "not a multipart body"},
    {"three blank lines before it", "\r\n\n\r\n--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b--\r\n", {}, "not a multipart body"},
    {"a boundary of 71 characters",
     "--" + QByteArray(71, 'b') + "\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--" + QByteArray(71, 'b') + "--\r\n",
     {},
     "not a multipart body"},
    {"a boundary outside the alphabet", "--a&b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--a&b--\r\n", {}, "not a multipart body"},
    {"headers without form-data", "--b\r\nContent-Disposition: attachment; name=a\r\n\r\n1\r\n--b--\r\n", {}, "not a multipart body"},
    {"a form-data disposition after the headers",
     "--b\r\nContent-Type: text/plain\r\n\r\nContent-Disposition: form-data; name=a\r\n--b--\r\n",
     {},
     "not a multipart body"},
    {"a URL-encoded form", "--=1&b=2", {}, "not a multipart body"},
};

class Multipart : public ::testing::TestWithParam<Case> {};

TEST_P(Multipart, ReadsAsARowSays)
{
    const Case &c = GetParam();
    const MultipartBody read = readMultipart(c.body);
    EXPECT_EQ(read.refusal, c.refusal);
    // A body refused for a limit or a missing disposition still looks like multipart; only this
    // one refusal means it does not. The text is compared exactly, so a reworded refusal has to
    // change here and in the rows alike.
    EXPECT_EQ(looksMultipart(c.body), c.refusal != "not a multipart body");
    // Stops the test on a mismatch, because the loop takes its count from the row and would index
    // past the fields read.
    ASSERT_EQ(read.fields.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
        const MultipartField &got = read.fields[i];
        const Want &want = c.want[i];
        SCOPED_TRACE("field " + std::to_string(i));
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.note, want.note);
        EXPECT_EQ(got.isFile, want.isFile);
        EXPECT_EQ(got.fileName, want.fileName);
        EXPECT_EQ(got.type, want.type);
        // Checked for rows without bytes too, so that a part cut off in its headers still has a
        // range inside the body. They are assertions because the range is cut out of the body
        // below.
        ASSERT_LE(0, got.bodyBegin);
        ASSERT_LE(got.bodyBegin, got.bodyEnd);
        ASSERT_LE(got.bodyEnd, c.body.size());
        // Set by file() alone. The size must equal the length of the range, not a length given by
        // the part's headers.
        if (want.bytes) {
            EXPECT_EQ(c.body.mid(got.bodyBegin, got.bodyEnd - got.bodyBegin), *want.bytes);
            EXPECT_EQ(got.size, want.bytes->size());
        }
    }
}

// Test names may hold letters, digits and underscores, so "65 header lines" becomes
// 65_header_lines. The cast matters because std::isalnum is undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Cases, Multipart, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string name;
    for (const char c : info.param.label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(MultipartSizes, ReadWithThousandsAndOneByteSingular)
{
    // Covers the singular at exactly 1, the first separator between 999 and 1,000, and a value too
    // large for 32 bits.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {999, "999 bytes"}, {1000, "1,000 bytes"},
        {16777216, "16,777,216 bytes"}, {1234567890123, "1,234,567,890,123 bytes"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(byteCountText(bytes), text) << bytes;
}

} // namespace
} // namespace velquor
