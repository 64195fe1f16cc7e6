#pragma once

// One decoding thread's work: each file read, converted by the core, and rendered by the
// renderer of the export's format.

#include "conversion.h"
#include "export.h"
#include "files.h"
#include "formats.h"
#include "folderjob.h"
#include "textcodec.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace velquor::exporting {

// What one file gave: its output bytes, or for CSV its column keys and cells.
struct Result {
    bool valid = false;
    QByteArray bytes;                  ///< text or JSON Lines output; for CSV the file field
    std::vector<QByteArray> keys;      ///< CSV: each field's column key
    std::vector<QByteArray> cells;     ///< CSV: each answer as a field
    QByteArray joined;                 ///< CSV: the cells joined by commas
    QByteArray record;                 ///< CSV: the row laid out, when its decoder could place its columns
    int recordWidth = 0;               ///< CSV: the columns `record` covers
};

/// Appends the row of `result`, whose keys have the column `numbers`, to `out`, without the
/// empty cells of later columns and the line end; gives the columns it covers.
inline int appendCsvRow(QByteArray &out, const std::vector<int> &numbers, const Result &result)
{
    // Most files fill columns that follow one another: their cells stand joined already.
    // Many others fill columns in order with gaps between: the cells go in one by one.
    bool following = !numbers.empty();
    bool ascending = true;
    for (std::size_t i = 1; ascending && i < numbers.size(); ++i) {
        following = following && numbers[i] == numbers[i - 1] + 1;
        ascending = numbers[i] > numbers[i - 1];
    }
    out += result.bytes;
    int column = -1; // the file field's
    if (following) {
        out.append(qsizetype(numbers.front() + 1), ',');
        out += result.joined;
        column = numbers.back();
    } else {
        // One by one in the order of their columns: sorted first when the questions come in
        // another order.
        std::vector<std::size_t> order(numbers.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        if (!ascending)
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
        for (const std::size_t i : order) {
            out.append(qsizetype(numbers[i] - column), ',');
            out += result.cells[i];
            column = numbers[i];
        }
    }
    return column + 1;
}

// The CSV columns named so far, as the writer publishes them. A column's number never
// changes once given, so a decoding thread that finds every key of a row here lays out the
// row itself, and the writer only copies it.
class CsvLayoutBoard {
public:
    using Numbers = QHash<QByteArray, int>;
    std::shared_ptr<const Numbers> current() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return numbers_;
    }
    /// Changes each time columns are published: a thread looks at the board again only then.
    int version() const { return version_.load(); }
    void publish(const Numbers &numbers)
    {
        auto copy = std::make_shared<const Numbers>(numbers);
        std::lock_guard<std::mutex> lock(mutex_);
        numbers_ = std::move(copy);
        ++version_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Numbers> numbers_;
    std::atomic<int> version_{0};
};

// What a file gave the export: its output, or for CSV its row; a file that was not valid
// is one of the problems.
struct ExportOutcome : engine::Outcome {
    QByteArray bytes;
    std::vector<Result> rows; ///< CSV: the file's row, when it is valid
    qint64 size() const override
    {
        qint64 n = bytes.size();
        for (const Result &row : rows) {
            n += row.bytes.size() + row.joined.size() + row.record.size();
            for (const QByteArray &cell : row.cells)
                n += cell.size();
        }
        return n;
    }
};

// The output's own file, which no file of the export may be, however it is named; any
// thread that reads it says so here.
struct OutputGuard {
    FileIdentity output;             ///< invalid when the export writes to standard output
    std::atomic<bool> read{false};   ///< a file read was the output
};

/// Renders a converted file in one format.
class Renderer {
public:
    virtual ~Renderer() = default;
    /// Which parts of a result the format needs.
    virtual ConversionParts parts() const = 0;
    /// `converted`, a valid file read from `path`, as the format writes it.
    virtual Result render(const QString &path, const ConversionResult &converted) = 0;
};

/// Text: each result as Copy gives it, after a blank line that the writer drops for the
/// first; with several files, after a heading that names the file by its own bytes, as a
/// listing in a terminal does.
class TextRenderer : public Renderer {
public:
    explicit TextRenderer(bool headings) : headings_(headings) {}
    ConversionParts parts() const override { return {false, false, true}; }
    Result render(const QString &path, const ConversionResult &converted) override
    {
        Result result;
        result.valid = true;
        result.bytes = headings_ ? "\r\n==> " + nativePath(path) + " <==\r\n" + converted.Resu
                                 : "\r\n" + converted.Resu;
        return result;
    }

private:
    const bool headings_;
};

/// JSON Lines: a line per file, its name shown as UTF-8.
class JsonLinesRenderer : public Renderer {
public:
    ConversionParts parts() const override { return {false, true, false}; }
    Result render(const QString &path, const ConversionResult &converted) override
    {
        Result result;
        result.valid = true;
        result.bytes = jsonLine(utf8Of(shownPath(path)), converted.shown);
        return result;
    }
};

/// CSV: the file field, each question's column key, and the answers as cells.
class CsvRenderer : public Renderer {
public:
    explicit CsvRenderer(bool escapeFormulas) : escapeFormulas_(escapeFormulas) {}
    ConversionParts parts() const override { return {false, true, false}; }
    Result render(const QString &path, const ConversionResult &converted) override
    {
        const Pairs &fields = converted.shown;
        Result result;
        result.valid = true;
        result.bytes = csvCell(utf8Of(shownPath(path)), escapeFormulas_);
        // Files of one form ask the same questions: their keys are made once.
        const bool sameQuestions =
            fields.size() == lastQuestions_.size() &&
            std::equal(fields.begin(), fields.end(), lastQuestions_.begin(),
                       [](const Pair &field, const QByteArray &question) { return field.question == question; });
        if (!sameQuestions) {
            lastKeys_ = columnKeys(fields);
            lastQuestions_.clear();
            for (const Pair &field : fields)
                lastQuestions_.push_back(field.question);
        }
        result.keys = lastKeys_;
        result.cells.reserve(fields.size());
        for (const Pair &field : fields) {
            result.cells.push_back(csvCell(field.answer, escapeFormulas_));
            if (result.cells.size() > 1)
                result.joined += ',';
            result.joined += result.cells.back();
        }
        return result;
    }

private:
    const bool escapeFormulas_;
    std::vector<QByteArray> lastQuestions_; ///< the questions of the file before
    std::vector<QByteArray> lastKeys_;      ///< and their column keys
};

/// One thread's decoding: each file read, converted by the core, and rendered.
class ExportWorker : public engine::Worker {
public:
    /// With `layout`, CSV rows whose columns are all named already are rendered as the spool
    /// keeps them.
    ExportWorker(const ExportOptions &options, bool headings, OutputGuard &guard,
                 const CsvLayoutBoard *layout = nullptr)
        : csv_(options.format == ExportFormat::Csv), guard_(guard), layout_(layout)
    {
        switch (options.format) {
        case ExportFormat::Text:
            renderer_ = std::make_unique<TextRenderer>(headings);
            break;
        case ExportFormat::Csv:
            renderer_ = std::make_unique<CsvRenderer>(options.escapeFormulas);
            break;
        case ExportFormat::JsonLines:
            renderer_ = std::make_unique<JsonLinesRenderer>();
            break;
        }
        parts_ = renderer_->parts();
        settings_.AnswersOnly = options.answersOnly ? kTrue : kFalse;
        settings_.UpperCaseOnly = options.letterCase == LetterCase::Upper ? kTrue : kFalse;
        settings_.LowerCaseOnly = options.letterCase == LetterCase::Lower ? kTrue : kFalse;
    }

    std::unique_ptr<engine::Outcome> work(const engine::FileTask &task, const ReadAdmission &admit) override
    {
        auto out = std::make_unique<ExportOutcome>();
        Result result = run(task, admit);
        if (!result.valid) {
            out->problems.append(task.path + QStringLiteral(": ") + kInvalidFileMessage);
        } else if (csv_) {
            if (layout_ && layoutVersion_ != layout_->version()) {
                layoutVersion_ = layout_->version();
                layoutSeen_ = layout_->current();
            }
            if (layoutSeen_)
                placeAhead(*layoutSeen_, result);
            out->rows.push_back(std::move(result));
        } else {
            out->bytes = std::move(result.bytes);
        }
        return out;
    }

private:
    // Lays out the row of `result` when `layout` names all its columns; then the parts the
    // writer would have placed are not kept.
    void placeAhead(const CsvLayoutBoard::Numbers &layout, Result &result)
    {
        numbers_.clear();
        for (const QByteArray &key : result.keys) {
            const auto found = layout.constFind(key);
            if (found == layout.cend())
                return;
            numbers_.push_back(found.value());
        }
        result.recordWidth = appendCsvRow(result.record, numbers_, result);
        result.keys.clear();
        result.cells.clear();
        result.joined.clear();
        result.bytes.clear();
    }

    // The file `task` names.
    Result run(const engine::FileTask &task, const ReadAdmission &admit)
    {
        const QString &path = task.path;
        QByteArray bytes;
        FileIdentity identity;
        const ReadStatus read = task.directory ? task.directory->read(task.name, kMaxFileBytes, bytes, identity, admit)
                                : path == kStandardInputPath ? readStandardInput(kMaxFileBytes, bytes, identity)
                                                             : readRegularFile(path, kMaxFileBytes, bytes, identity, admit);
        if (read != ReadStatus::Ok)
            return {};
        if (identity.isSameFile(guard_.output))
            guard_.read = true;
        const ConversionResult converted = convert(std::move(bytes), settings_, parts_);
        bytes = QByteArray();
        return converted.valid() ? renderer_->render(path, converted) : Result();
    }

    const bool csv_;
    OutputGuard &guard_;
    std::unique_ptr<Renderer> renderer_;
    RunSettings settings_;
    ConversionParts parts_;
    const CsvLayoutBoard *const layout_;
    int layoutVersion_ = -1; ///< of the board when it was last looked at
    std::shared_ptr<const CsvLayoutBoard::Numbers> layoutSeen_;
    std::vector<int> numbers_;
};

} // namespace velquor::exporting
