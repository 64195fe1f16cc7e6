// libFuzzer target: a whole decoding run and the printed report's layout on arbitrary bytes.
// The first byte picks the layout and letter case, the rest is the file.

#include "conversion.h"
#include "fakes.h"
#include "reportlayout.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace velquor;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static test::FakeView view;
    static test::FakeMeasure measure;
    static test::FakeFile file;
    static test::FakeDialogs dialogs;
    static Conversion conversion(view, measure, file, dialogs);

    const std::uint8_t settings = data[0];
    conversion.AnswersOnly = settings & 1 ? kTrue : kFalse;
    conversion.UpperCaseOnly = settings & 2 ? kTrue : kFalse;
    conversion.LowerCaseOnly = settings & 4 ? kTrue : kFalse;
    file.select(QStringLiteral("fuzz.txt"),
                QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    // The fakes record every call; a run of millions must not keep them all.
    dialogs.messages.clear();
    view.progress.clear();
    file.reads.clear();
    conversion.clearPairs();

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
