#pragma once

// The CSV export in one room: the renderer of a file's row, the columns the threads may lay
// rows out under, and the sink that holds the header, writes the rows straight to a file and
// takes them back when a file adds a column, or spools them until the header is known.

#include "csv.h"
#include "exportjob.h"
#include "output.h"

#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace velquor::exporting {

// The CSV columns named so far, as the sink publishes them. A column's number never
// changes once given, so a decoding thread that finds every key of a row here lays out the
// row itself, and the sink only copies it.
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

/// What shapes a CSV export's rows.
struct CsvShape {
    bool escapeFormulas = true;
    const FieldChoice *chosen = nullptr; ///< the questions chosen, when some are; the options own it
    bool repeatedLines = false;          ///< a question asked again is one cell, an answer a line
    std::optional<QByteArray> label;     ///< the label of every row, UTF-8, when one is given
    bool fileBytes = false;              ///< every row gives its path's bytes, not only one that is no UTF-8
};

/// The shape `options` ask for; it refers to them.
CsvShape csvShapeOf(const ExportOptions &options);

/// The CSV renderer: the file field, each question's column key and the answers as cells. A
/// row whose columns `layout` names all is laid out at once, by the thread that read it. With
/// questions chosen, it is handed only theirs, in `pairs` as decoded and in `shown`.
std::unique_ptr<Renderer> makeCsvRenderer(const CsvShape &shape, const CsvLayoutBoard *layout);

class CsvSpool;

// Takes the rows in the order of the files.
//
// A CSV export writes its rows straight to its output, under the header of the columns named
// so far: to a file, or, where the output is a stream that cannot take back what it was
// given, to a scratch file the output sends on at the end. A file that adds a column has what
// was written taken back and written again, wider, under the new header, for as long as that
// costs no more than writing it once more. Past that, what was written goes into the spool,
// and the rows wait there for the header.
class CsvSink : public ExportSink {
public:
    /// The columns are published on `layout` as they are named. `oneFile`: the export is of
    /// one file, whose row alone makes the header, so it goes straight even to an output that
    /// cannot take back what it was given.
    CsvSink(const ExportOptions &options, Output &output, const ExportReport &report, const OutputGuard &guard,
            CsvLayoutBoard &layout, bool oneFile = false);
    ~CsvSink() override;
    /// Makes the scratch files the rows may wait in; false, with scratchError() set, when there
    /// is no room for them.
    bool open();
    QString scratchError() const override;
    qint64 peakHeld() const override;

protected:
    void write(ExportOutcome &outcome) override;
    bool finishWriting() override;

private:
    bool writeDirect(CsvRow &row);
    void writeHeader();
    bool widen();
    void leaveDirect();
    template <typename Row> void takeBackRows(Row &&row);

    Output &output_;
    std::unique_ptr<CsvSpool> spool_;
    CsvLayoutBoard &layout_;
    CsvColumns columns_;
    bool direct_;          ///< rows go straight to the output
    int directWidth_ = -1; ///< the columns of the header written straight, once it is
    qint64 rewritten_ = 0; ///< the bytes written again to make room for new columns
    static constexpr qint64 kRewriteSlack = 1 << 20;
};

} // namespace velquor::exporting
