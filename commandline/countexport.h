#pragma once

// The export's counts: for each question asked, the files that gave each of its answers,
// most files first, written once every file is read, in text (as uniq -c), CSV or JSON Lines.

#include "answercount.h"
#include "csv.h"
#include "exportjob.h"
#include "formats.h"
#include "output.h"

#include <QByteArrayList>
#include <cstdio>

namespace velquor::exporting {

/// What a file answers to each question counted, in the order they were asked.
class CountRenderer : public Renderer {
public:
    explicit CountRenderer(const QByteArrayList &questions) : questions_(questions) {}
    ConversionParts parts() const override { return {false, false, false}; }
    void render(const QString &, const ConversionResult &converted, ExportOutcome &out) override
    {
        out.answers.reserve(std::size_t(questions_.size()));
        for (const QByteArray &question : questions_)
            out.answers.push_back(FileAnswers::of(converted.pairs, question));
    }

private:
    const QByteArrayList &questions_;
};

/// Counts the kept files' answers and writes the counts at the end.
class CountSink : public ExportSink {
public:
    CountSink(const ExportOptions &options, Output &output, const ExportReport &report, const OutputGuard &guard)
        : ExportSink(report, guard), options_(options), output_(output),
          tallies_(std::size_t(options.counted.size()))
    {
    }

protected:
    void write(ExportOutcome &outcome) override
    {
        if (!outcome.kept)
            return;
        for (std::size_t k = 0; k < tallies_.size() && k < outcome.answers.size(); ++k)
            tallies_[k].add(outcome.answers[k]);
    }

    bool finishWriting() override
    {
        if (options_.format == ExportFormat::Csv)
            output_.write(QByteArrayLiteral("question,answer,files,share\r\n"));
        for (std::size_t k = 0; k < tallies_.size(); ++k) {
            const QByteArray &question = options_.counted[qsizetype(k)];
            if (options_.format == ExportFormat::Text)
                output_.write((k > 0 ? "\n==> " : "==> ") + question + " <==\n");
            for (const AnswerCount &count : tallies_[k].counts())
                writeLine(question, count, tallies_[k].files());
        }
        return true;
    }

private:
    void writeLine(const QByteArray &question, const AnswerCount &count, qint64 files)
    {
        const QByteArray answer = count.kind == AnswerCount::Kind::Empty      ? QByteArrayLiteral("(empty)")
                                  : count.kind == AnswerCount::Kind::NoAnswer ? QByteArrayLiteral("(no answer)")
                                                                              : inCase(count.text, options_.letterCase);
        const QByteArray share = shareText(count.files, files);
        // An answer may itself read "(empty)": JSON Lines tells the two lines of their own apart.
        const char *const kind = count.kind == AnswerCount::Kind::Empty      ? ",\"kind\":\"empty\""
                                 : count.kind == AnswerCount::Kind::NoAnswer ? ",\"kind\":\"no answer\""
                                                                             : "";
        switch (options_.format) {
        case ExportFormat::Csv:
            output_.write(csvCell(question, options_.escapeFormulas) + ',' + csvCell(answer, options_.escapeFormulas) +
                          ',' + QByteArray::number(count.files) + ',' + share + "\r\n");
            break;
        case ExportFormat::JsonLines:
            output_.write("{\"question\":" + jsonString(question) + ",\"answer\":" + jsonString(answer) + kind +
                          ",\"files\":" + QByteArray::number(count.files) + ",\"share\":" + share + "}\n");
            break;
        default: {
            // As uniq -c writes its lines: the count right-aligned in seven columns.
            char number[32];
            std::snprintf(number, sizeof number, "%7lld ", static_cast<long long>(count.files));
            // One line a count: an answer's own line ends shown as \n and \r.
            output_.write(number + QByteArray(answer).replace('\r', "\\r").replace('\n', "\\n") + '\n');
            break;
        }
        }
    }

    const ExportOptions &options_;
    Output &output_;
    std::vector<AnswerTally> tallies_;
};

} // namespace velquor::exporting
