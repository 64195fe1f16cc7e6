// libFuzzer target: a whole decoding run and the printed report's layout on arbitrary bytes,
// and the vectorised decoding loop held to the one that reads a character at a time.
// The first byte picks the layout and letter case, the rest is the file.
//
// Every input gets fresh state: a decoder or a fake kept from an earlier, longer input would
// hand this one buffers with room to spare, which hides writes past their end.

#include "conversion.h"
#include "fakes.h"
#include "reportlayout.h"
#include "textcodec.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace velquor;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The file's bytes through the vectorised loops, with and without byte shuffles, and the loop
// of one character at a time: the same items, counts and status.
void checkBothLoopsAgree(const char *data, std::size_t size)
{
    DecodedItems slow;
    const DecodeResult b = decodeForm(data, size, slow, DecodePath::ByteByByte);
    for (const DecodePath path : {DecodePath::Fast, DecodePath::NoShuffles}) {
        DecodedItems fast;
        const DecodeResult a = decodeForm(data, size, fast, path);
        check(a.status == b.status && a.charCount == b.charCount && a.fieldCount == b.fieldCount);
        check(fast.bytes == slow.bytes && fast.separators == slow.separators);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char *const file = reinterpret_cast<const char *>(data + 1);
    const std::size_t fileSize = size - 1;
    // libFuzzer's buffer is exactly the input's size, so reads past the file's end are caught.
    checkBothLoopsAgree(file, fileSize);
    check(isValidUtf8(file, fileSize) == isValidUtf8Simple(file, fileSize));

    test::ConversionHarness h; // fresh for every input
    Conversion &conversion = h.conversion;
    test::FakeFile &source = h.file;
    const test::FakeMessages &dialogs = h.dialogs;

    const std::uint8_t settings = data[0];
    conversion.AnswersOnly = settings & 1 ? kTrue : kFalse;
    conversion.UpperCaseOnly = settings & 2 ? kTrue : kFalse;
    conversion.LowerCaseOnly = settings & 4 ? kTrue : kFalse;
    source.select(QStringLiteral("fuzz.txt"), QByteArray(file, qsizetype(fileSize)));

    const bool ok = conversion.ReadLines();
    check(ok == dialogs.messages.empty());
    if (!ok)
        return 0;
    check(conversion.FieldCount >= 1 && conversion.FieldCount <= kMaxFields);
    check(conversion.Resu.count("\r\n") >= conversion.FieldCount);
    check(conversion.printColumn() >= 20);

    ReportInput input;
    for (int i = 0; i < conversion.FieldCount; ++i) {
        input.questions << QString::fromUtf8(conversion.Questions[std::size_t(i)]);
        const QString answer = QString::fromUtf8(conversion.Answers[std::size_t(i)]);
        input.answers << answer;
        // Every character of an answer is printed: the pieces hold all but the spaces
        // that separate them.
        qsizetype printed = 0;
        for (const QString &piece : answerPieces(answer))
            printed += piece.size();
        check(printed <= answer.size() && printed >= answer.size() - answer.size() / 50);
    }
    input.answerColumn = conversion.printColumn();
    input.printerWidth = 95;
    input.linesPerPage = 60;
    check(!layoutReport(input).empty());
    return 0;
}
