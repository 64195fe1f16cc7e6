// libFuzzer target: the conversion core called as a function on arbitrary bytes under every
// kernel set, each held to the simple one (the JSON escape and CSV quote searches too), and the printed
// report's layout of what it gives.
// The first byte picks the layout and letter case, the rest is the file.
//
// Every input gets fresh state: a conversion or a buffer kept from an earlier, longer input
// would hand this one room to spare, which hides writes past their end.

#include "conversion.h"
#include "kernelpaths.h"
#include "query.h"
#include "reportlayout.h"
#include "textcodec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace velquor;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The decoding loop alone under every kernel set: the same items, counts and status.
void checkDecodingAgrees(const char *data, std::size_t size)
{
    struct Decoded {
        DecodeResult result;
        DecodedItems items;
    };
    const std::vector<Decoded> decoded = test::onEveryKernelSet([&] {
        Decoded d;
        d.result = decodeForm(data, size, d.items, kernels().decode);
        return d;
    });
    for (const Decoded &d : decoded) {
        const Decoded &simple = decoded.back();
        check(d.result.status == simple.result.status && d.result.charCount == simple.result.charCount &&
              d.result.fieldCount == simple.result.fieldCount);
        check(d.items.bytes == simple.items.bytes && d.items.separators == simple.items.separators);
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
    checkDecodingAgrees(file, fileSize);
    check(isValidUtf8(file, fileSize) == isValidUtf8Simple(file, fileSize));
    // The JSON escape search from the start and from every byte the first byte points to.
    for (std::size_t from = 0; from <= fileSize; from += 1 + data[0] % 17)
        for (const std::size_t at : test::onEveryKernelSet([&] { return nextJsonEscape(file, from, fileSize); }))
            check(at == nextJsonEscapeSimple(file, from, fileSize));
    for (std::size_t from = 0; from <= fileSize; from += 1 + data[0] % 13)
        for (const std::size_t at : test::onEveryKernelSet([&] { return nextCsvQuoteCause(file, from, fileSize); }))
            check(at == nextCsvQuoteCauseSimple(file, from, fileSize));

    RunSettings settings; // fresh for every input
    settings.AnswersOnly = data[0] & 1;
    // Bits 1 and 2 choose upper and lower case, as they always have, so that the corpus keeps
    // its cases; both give mixed.
    constexpr LetterCase kCases[] = {LetterCase::Mixed, LetterCase::Upper, LetterCase::Lower, LetterCase::Mixed};
    settings.letterCase = kCases[(data[0] >> 1) & 3];
    const QByteArray bytes(file, qsizetype(fileSize));
    const std::vector<ConversionResult> results = test::onEveryKernelSet([&] { return convert(bytes, settings); });
    for (const ConversionResult &result : results)
        check(test::sameResult(result, results.back()));
    const ConversionResult &result = results.back();
    // Bytes handed over, let go once decoded, give what bytes lent give.
    QByteArray handed = bytes;
    check(test::sameResult(convert(std::move(handed), settings, ConversionParts{false, true, true}),
                           convert(bytes, settings, ConversionParts{false, true, true})));
    check(result.valid() == result.message().isEmpty());
    if (!result.valid())
        return 0;
    // The search's byte comparison agrees with the folded one, for a needle cut from the file.
    {
        const qsizetype from = data[0] % 7, length = 1 + data[0] % 5;
        Query query;
        query.anywhere.push_back(QString::fromUtf8(bytes.mid(from, length)));
        if (!result.pairs.empty()) {
            // Every kind of term; a comparison with a text that is no number is none.
            const auto asks = Asks((data[0] >> 3) % 5);
            if (auto condition = Condition::of({asks, QString::fromUtf8(result.pairs.front().question),
                                                QString::fromUtf8(bytes.mid(length, 2))}))
                query.where.push_back(std::move(*condition));
        }
        const Matcher matcher(query);
        check(matcher.matches(result.pairs) == matcher.matchesSimple(result.pairs));
        // Every place the window's find shows, as the folded string search finds them.
        const CaselessNeedle needle(query.anywhere.front());
        for (const Pair &pair : result.shown) {
            std::vector<std::pair<qsizetype, qsizetype>> fast, simple;
            needle.find(pair.answer, [&](qsizetype b, qsizetype e) { fast.emplace_back(b, e); return true; });
            needle.findSimple(pair.answer, [&](qsizetype b, qsizetype e) { simple.emplace_back(b, e); return true; });
            check(fast == simple);
        }
    }
    check(result.FieldCount >= 1 && result.FieldCount <= kMaxFields);
    check(int(result.pairs.size()) == result.FieldCount && result.shown.size() == result.pairs.size());
    check(result.Resu.count("\r\n") >= result.FieldCount);
    check(result.printColumn >= 20);

    ReportInput input;
    input.pairs = result.pairs;
    for (const Pair &pair : result.pairs) {
        // Every character of an answer is printed: the pieces hold all but the spaces
        // that separate them.
        const QString answer = textOf(pair.answer);
        qsizetype printed = 0;
        for (const QString &piece : answerPieces(answer))
            printed += piece.size();
        check(printed <= answer.size() && printed >= answer.size() - answer.size() / 50);
    }
    input.answerColumn = result.printColumn;
    input.printerWidth = 95;
    input.linesPerPage = 60;
    check(!layoutReport(input).empty());
    return 0;
}
