#include "csvexport.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace velquor::exporting {
namespace {

// Where a row is laid out: a buffer, or the output itself.
struct ToBytes {
    QByteArray &bytes;
    void append(const QByteArray &piece) { bytes += piece; }
    void append(const char *piece, qsizetype size) { bytes.append(piece, size); }
    void commas(qsizetype count) { bytes.append(count, ','); }
};
struct ToOutput {
    Output &output;
    void append(const QByteArray &piece) { output.write(piece); }
    void append(const char *piece, qsizetype size) { output.write(piece, size); }
    void commas(qsizetype count) { output.fill(count, ','); }
};

// Lays out `row`, whose keys have the column `numbers`, into `out`, without the empty cells
// of later columns and the line end; gives the columns it covers.
template <typename Out>
int layOutCsvRow(Out &&out, const std::vector<int> &numbers, const CsvRow &row)
{
    // Most files fill columns that follow one another: their cells stand joined already.
    // Many others fill columns in order with gaps between: the cells go in one by one.
    bool following = !numbers.empty();
    bool ascending = true;
    for (std::size_t i = 1; ascending && i < numbers.size(); ++i) {
        following = following && numbers[i] == numbers[i - 1] + 1;
        ascending = numbers[i] > numbers[i - 1];
    }
    out.append(row.file);
    int column = -1; // the file field's
    if (following && row.joinedMade) {
        out.commas(qsizetype(numbers.front() + 1));
        out.append(row.joined);
        column = numbers.back();
    } else {
        // One by one in the order of their columns: sorted first when the questions come in
        // another order.
        std::vector<std::size_t> order(numbers.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        if (!ascending)
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
        for (const std::size_t i : order) {
            out.commas(qsizetype(numbers[i] - column));
            out.append(row.cells[i]);
            column = numbers[i];
        }
    }
    return column + 1;
}

int appendCsvRow(QByteArray &out, const std::vector<int> &numbers, const CsvRow &row)
{
    return layOutCsvRow(ToBytes{out}, numbers, row);
}

// Lays out again, into `out`, a row laid out without its line end when fewer columns were
// named, its n-th place now `places[n]`; gives the columns it covers.
// The first `leading` cells (the label's and the file's) stand before every column.
template <typename Out>
int relayCsvRow(Out &&out, const char *row, qsizetype length, const std::vector<int> &places, int leading)
{
    const char *const end = row + length;
    // Where the cell that begins at `at` ends: at the comma after it, or the row's end.
    const auto cellEnd = [end](const char *at) {
        if (at >= end)
            return end;
        if (*at == '"') {
            for (++at; at < end; ++at) {
                if (*at != '"')
                    continue;
                if (at + 1 < end && at[1] == '"')
                    ++at; // a quote doubled, inside the cell
                else
                    return at + 1;
            }
            return end;
        }
        const void *comma = std::memchr(at, ',', std::size_t(end - at));
        return comma ? static_cast<const char *>(comma) : end;
    };
    const char *stop = cellEnd(row);
    for (int cell = 1; cell < leading && stop < end; ++cell)
        stop = cellEnd(stop + 1);
    out.append(row, stop - row); // the label and the file fields
    int column = -1;
    for (std::size_t n = 0; stop < end && n < places.size(); ++n) {
        const char *const at = stop + 1; // past the comma
        stop = cellEnd(at);
        if (stop == at)
            continue; // an empty cell: the commas before the next one stand for it
        out.commas(qsizetype(places[n] - column));
        out.append(at, stop - at);
        column = places[n];
    }
    return column + 1;
}

constexpr qsizetype kJoinedUpTo = 64 << 10; ///< the cells' bytes up to which a row's cells are joined

// CSV: the file field, each question's column key, and the answers as cells.
class CsvRenderer : public Renderer {
public:
    CsvRenderer(const CsvShape &shape, const CsvLayoutBoard *layout) : shape_(shape), layout_(layout) {}
    ConversionParts parts() const override { return {false, true, false}; }
    void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) override
    {
        // Chosen questions are known by their decoded text, as they were chosen, and the
        // worker handed over only theirs.
        const Pairs &keyed = shape_.chosen ? converted.pairs : converted.shown;
        Pairs grouped;
        if (shape_.repeatedLines) {
            Pairs answers;
            answers.reserve(keyed.size());
            for (std::size_t i = 0; i < keyed.size(); ++i)
                answers.push_back({keyed[i].question, converted.shown[i].answer});
            for (QuestionAnswers &question : answersByQuestion(answers))
                grouped.push_back({std::move(question.question), answerLines(question.answers)});
        }
        const Pairs &fields = shape_.repeatedLines ? grouped : keyed;
        const Pairs &answers = shape_.repeatedLines ? grouped : converted.shown;
        CsvRow row;
        row.file = shape_.label ? csvCell(*shape_.label, shape_.escapeFormulas) + ',' : QByteArray();
        row.file += csvCell(utf8Of(shownPath(path)), shape_.escapeFormulas);
        const std::optional<QByteArray> bytes = fileBytesOf(path, shape_.fileBytes);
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
        row.keys = lastKeys_;
        row.cells.reserve(fields.size() + 1);
        qsizetype cellBytes = 0;
        if (bytes) {
            // Base64 needs no quotes, and begins with no sign that a spreadsheet would run.
            row.keys.insert(row.keys.begin(), fileBytesKey());
            row.cells.push_back(*bytes);
            cellBytes += bytes->size();
        }
        for (const Pair &field : answers) {
            row.cells.push_back(csvCell(field.answer, shape_.escapeFormulas));
            cellBytes += row.cells.back().size();
        }
        // Joined once here, so that the sink's thread appends small cells in one go; large
        // ones go out one by one, without a copy of them all.
        row.joinedMade = cellBytes <= kJoinedUpTo;
        for (std::size_t i = 0; row.joinedMade && i < row.cells.size(); ++i) {
            if (i > 0)
                row.joined += ',';
            row.joined += row.cells[i];
        }
        if (layout_ && layoutVersion_ != layout_->version()) {
            layoutVersion_ = layout_->version();
            layoutSeen_ = layout_->current();
        }
        if (layoutSeen_)
            placeAhead(*layoutSeen_, row);
        out.rows.push_back(std::move(row));
    }

private:
    // Lays out `row` when `layout` names all its columns; then the parts the sink would have
    // placed are not kept.
    void placeAhead(const CsvLayoutBoard::Numbers &layout, CsvRow &row)
    {
        numbers_.clear();
        for (const QByteArray &key : row.keys) {
            const auto found = layout.constFind(key);
            if (found == layout.cend())
                return;
            numbers_.push_back(found.value());
        }
        row.recordWidth = appendCsvRow(row.record, numbers_, row);
        row.recordColumns = int(layout.size());
        row.keys.clear();
        row.cells.clear();
        row.joined.clear();
        row.joinedMade = false;
        row.file.clear();
    }

    const CsvShape shape_;
    const CsvLayoutBoard *const layout_;
    int layoutVersion_ = -1; ///< of the board when it was last looked at
    std::shared_ptr<const CsvLayoutBoard::Numbers> layoutSeen_;
    std::vector<int> numbers_;
    std::vector<QByteArray> lastQuestions_; ///< the questions of the file before
    std::vector<QByteArray> lastKeys_;      ///< and their column keys
};

/// Writes a row laid out without its line end when `columns` columns were named, covering
/// `width` of them, under the header of the columns `now`: moved to their places of now when
/// a column has come before some of them since.
void writeCsvLineUnder(Output &output, const CsvColumns &now, const char *row, qsizetype length, int width, int columns)
{
    const std::vector<int> &moved = now.movedPlaces(columns);
    if (!moved.empty())
        width = relayCsvRow(ToOutput{output}, row, length, moved, now.leadingCells());
    else
        output.write(row, length);
    output.fill(now.count() - width, ',');
    output.write("\r\n", 2);
}

// A CSV row as the spool keeps it: the columns it covers and its length, then the row.
struct CsvRecordHead {
    qint32 width;   ///< the columns the row covers
    qint32 length;  ///< the row's bytes, which follow
    qint32 columns; ///< the columns named when it was laid out
};

} // namespace

// The rows of a CSV export wait in a scratch file until the last file has named its columns.
class CsvSpool {
public:
    /// Up to `heldInMemory` bytes the rows wait in memory; past that they spill to the file.
    explicit CsvSpool(qint64 heldInMemory) : held_(std::max<qint64>(heldInMemory, 0)) {}
    /// False, with error() set, when there is no room for the scratch file.
    bool open()
    {
#ifdef Q_OS_UNIX
        int error = 0;
        const int fd = openScratchFile(error);
        if (fd < 0) {
            error_ = errorText(error);
            return false;
        }
        if (!spool_.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            error_ = spool_.errorString();
            return false;
        }
        return true;
#else
        auto *temporary = new QTemporaryFile(&owner_);
        if (!temporary->open()) {
            error_ = temporary->errorString();
            return false;
        }
        spool_.setFileName(temporary->fileName());
        return spool_.open(QIODevice::ReadWrite);
#endif
    }
    /// Why the spool failed, once it has: the scratch file, not the output, is to blame.
    bool failed() const { return !ok_; }
    /// The most bytes of rows held in memory at once.
    qint64 peakHeld() const { return peak_; }
    QString error() const { return error_.isEmpty() ? QStringLiteral("the temporary file could not be written") : error_; }

    void add(CsvColumns &columns, const CsvRow &row)
    {
        const qsizetype start = buffer_.size();
        buffer_.append(qsizetype(sizeof(CsvRecordHead)), '\0');
        const int width = appendCsvRow(buffer_, columns.place(row.keys), row);
        const CsvRecordHead head = {qint32(width), qint32(buffer_.size() - start - qsizetype(sizeof head)),
                                    qint32(columns.count())};
        std::memcpy(buffer_.data() + start, &head, sizeof head);
        peak_ = std::max<qint64>(peak_, buffer_.size());
        if (buffer_.size() >= limit())
            flush();
    }

    /// A row laid out already, without its line end, that covers `width` of the `columns`
    /// columns named when it was laid out.
    void addRow(const char *row, qsizetype length, int width, int columns)
    {
        const CsvRecordHead head = {qint32(width), qint32(length), qint32(columns)};
        buffer_.append(reinterpret_cast<const char *>(&head), sizeof head);
        buffer_.append(row, length);
        peak_ = std::max<qint64>(peak_, buffer_.size());
        if (buffer_.size() >= limit())
            flush();
    }

    // Writes the header and every row, each with the cells of the columns named after it.
    bool replay(const CsvColumns &columns, Output &output)
    {
        if (!spilled_) {
            // Every row is still in memory: replayed from there, the scratch file untouched.
            output.write(columns.header());
            qsizetype at = 0;
            const qsizetype headerSize = qsizetype(sizeof(CsvRecordHead));
            while (buffer_.size() - at >= headerSize) {
                CsvRecordHead record;
                std::memcpy(&record, buffer_.constData() + at, sizeof record);
                if (record.length < 0 || buffer_.size() - at - headerSize < record.length)
                    return false;
                writeCsvLineUnder(output, columns, buffer_.constData() + at + headerSize, record.length, record.width,
                                  record.columns);
                at += headerSize + record.length;
            }
            return at == buffer_.size();
        }
        flush();
        if (ok_ && (!spool_.flush() || !spool_.seek(0))) {
            ok_ = false;
            error_ = spool_.errorString();
        }
        if (!ok_)
            return false;
        output.write(columns.header());
        // The spool is read a piece at a time, not a row at a time.
        QByteArray in;
        qsizetype at = 0; // the next record in `in`
        const qsizetype headerSize = qsizetype(sizeof(CsvRecordHead));
        while (readAhead(in, at, headerSize)) {
            CsvRecordHead record;
            std::memcpy(&record, in.constData() + at, sizeof record);
            if (record.length < 0 || !readAhead(in, at, headerSize + record.length))
                return false;
            writeCsvLineUnder(output, columns, in.constData() + at + headerSize, record.length, record.width,
                              record.columns);
            at += headerSize + record.length;
        }
        return at == in.size(); // no record cut short
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    // The buffer's size at which it goes to the file: past what may be held, once spilled a
    // piece at a time.
    qint64 limit() const { return spilled_ ? kPiece : std::max<qint64>(held_, kPiece); }

    // At least `need` bytes of the spool from `at` in `in`, reading a piece or more when they
    // are not; false when the spool ends first.
    bool readAhead(QByteArray &in, qsizetype &at, qsizetype need)
    {
        if (in.size() - at >= need)
            return true;
        in.remove(0, at);
        at = 0;
        const QByteArray more = spool_.read(std::max(need - in.size(), kPiece));
        in += more;
        return in.size() >= need;
    }

    void flush()
    {
        if (buffer_.size() < held_ && !spilled_)
            return; // held in memory still
        spilled_ = true;
        if (ok_ && spool_.write(buffer_) != buffer_.size()) {
            ok_ = false;
            error_ = spool_.errorString();
        }
        buffer_.resize(0); // the room stays for the next piece
    }

    QFile spool_;
#ifndef Q_OS_UNIX
    QObject owner_; ///< owns the temporary file the spool is opened by the name of
#endif
    QString error_;
    QByteArray buffer_;
    const qint64 held_;
    qint64 peak_ = 0;
    bool spilled_ = false; ///< rows went to the file
    bool ok_ = true;
};

namespace {

// Splits CSV text handed over a piece at a time into its lines, each with its line end. A line
// end inside quotes belongs to a cell.
class CsvLineSplitter {
public:
    template <typename Line>
    void feed(const char *data, qsizetype size, Line &&line)
    {
        pending_.append(data, size);
        const char *const begin = pending_.constData();
        const char *const end = begin + pending_.size();
        const char *start = begin; // of the line not handed over yet
        for (const char *at = begin + scanned_; at < end;) {
            if (quoted_) {
                const char *quote = static_cast<const char *>(std::memchr(at, '"', std::size_t(end - at)));
                if (!quote) {
                    at = end;
                    break;
                }
                quoted_ = false; // a doubled quote opens again at once
                at = quote + 1;
                continue;
            }
            const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)));
            const char *stop = lineEnd ? lineEnd : end;
            if (const char *quote = static_cast<const char *>(std::memchr(at, '"', std::size_t(stop - at)))) {
                quoted_ = true;
                at = quote + 1;
                continue;
            }
            if (!lineEnd)
                break;
            line(start, qsizetype(lineEnd + 1 - start));
            start = at = lineEnd + 1;
        }
        pending_.remove(0, start - begin);
        scanned_ = pending_.size();
    }
private:
    QByteArray pending_;
    qsizetype scanned_ = 0; ///< of `pending_`, searched already
    bool quoted_ = false;
};

} // namespace

CsvShape csvShapeOf(const ExportOptions &options)
{
    CsvShape shape;
    shape.escapeFormulas = options.escapeFormulas;
    shape.chosen = options.fields.isEmpty() ? nullptr : &options.fields;
    shape.repeatedLines = options.repeatedLines;
    if (options.label)
        shape.label = utf8Of(shownPath(pathFromNative(*options.label)));
    shape.fileBytes = options.fileBytes;
    return shape;
}

std::unique_ptr<Renderer> makeCsvRenderer(const CsvShape &shape, const CsvLayoutBoard *layout)
{
    return std::make_unique<CsvRenderer>(shape, layout);
}

CsvSink::CsvSink(const ExportOptions &options, Output &output, const ExportReport &report, const OutputGuard &guard,
                 CsvLayoutBoard &layout, bool oneFile)
    : ExportSink(report, guard), output_(output), spool_(std::make_unique<CsvSpool>(options.spoolHeldInMemory)),
      layout_(layout),
      columns_(options.escapeFormulas, options.fields.isEmpty() ? nullptr : &options.fields,
               options.fields.isEmpty() ? LetterCase::Mixed : options.letterCase, options.label.has_value()),
      direct_(output.canTakeBack() || oneFile)
{
    // Chosen questions are columns before any file is read: the threads may place them.
    if (columns_.count() > 0)
        layout_.publish(columns_.numbers());
}

CsvSink::~CsvSink() = default;

bool CsvSink::open()
{
    // Into a stream, the rows are written as into a file, and the output holds them until
    // the header stands: laid out once, and waiting on disk rather than in memory.
    if (!direct_ && output_.holdUntilFinished())
        direct_ = true;
    return output_.scratchError().isEmpty() && spool_->open();
}

QString CsvSink::scratchError() const
{
    if (!output_.scratchError().isEmpty())
        return output_.scratchError();
    return spool_->failed() ? spool_->error() : QString();
}

qint64 CsvSink::peakHeld() const
{
    return spool_->peakHeld();
}

void CsvSink::write(ExportOutcome &outcome)
{
    for (CsvRow &row : outcome.rows) {
        if (direct_ && writeDirect(row))
            continue;
        if (!row.record.isEmpty()) {
            spool_->addRow(row.record.constData(), row.record.size(), row.recordWidth, row.recordColumns);
            continue;
        }
        const int named = columns_.count();
        spool_->add(columns_, row);
        if (columns_.count() != named)
            layout_.publish(columns_.numbers()); // new columns: the threads may place them too
    }
}

bool CsvSink::finishWriting()
{
    if (direct_) {
        if (directWidth_ < 0)
            output_.write(columns_.header()); // no file gave a row
        return output_.scratchError().isEmpty();
    }
    return spool_->replay(columns_, output_);
}

// Writes a CSV row straight to the output; false when its file adds a column, and the
// export has left writing straight.
bool CsvSink::writeDirect(CsvRow &row)
{
    if (row.record.isEmpty()) {
        const int named = columns_.count();
        const std::vector<int> &numbers = columns_.place(row.keys);
        if (directWidth_ < 0) {
            writeHeader();
        } else if (columns_.count() != named && !widen()) {
            leaveDirect();
            return false;
        }
        // Written straight, the row is laid out in the output itself: its cells are not
        // copied once more into a row of their own.
        const int width = layOutCsvRow(ToOutput{output_}, numbers, row);
        output_.fill(directWidth_ - width, ',');
        output_.write("\r\n", 2);
        return true;
    }
    if (directWidth_ < 0)
        writeHeader();
    writeCsvLineUnder(output_, columns_, row.record.constData(), row.record.size(), row.recordWidth, row.recordColumns);
    return true;
}

// The first row's: the columns named by then make the header.
void CsvSink::writeHeader()
{
    directWidth_ = columns_.count();
    output_.write(columns_.header());
    layout_.publish(columns_.numbers());
}

// Writes the rows again under the header of every column named now. False, with nothing
// done, once the bytes written again so far exceed those written now by more than a
// slack: so all that is written again stays under about twice the output.
bool CsvSink::widen()
{
    const qint64 written = output_.size();
    if (rewritten_ > written + kRewriteSlack)
        return false;
    rewritten_ += written;
    const int width = directWidth_;
    directWidth_ = columns_.count();
    bool headed = false;
    takeBackRows([&](const char *row, qsizetype length) {
        if (!headed)
            output_.write(columns_.header());
        headed = true;
        writeCsvLineUnder(output_, columns_, row, length, width, width); // each was padded to the header
    });
    layout_.publish(columns_.numbers());
    return true;
}

// Moves the rows written so far into the spool, and empties the output.
void CsvSink::leaveDirect()
{
    direct_ = false;
    const int width = directWidth_;
    takeBackRows([&](const char *row, qsizetype length) { spool_->addRow(row, length, width, width); });
    layout_.publish(columns_.numbers()); // the threads may place the new columns too
}

// Takes back what was written straight, and hands each row after the header to `row`,
// without its line end.
template <typename Row>
void CsvSink::takeBackRows(Row &&row)
{
    CsvLineSplitter lines;
    bool header = true;
    output_.takeBack([&](const char *data, qsizetype size) {
        lines.feed(data, size, [&](const char *line, qsizetype length) {
            if (!header)
                row(line, length - 2);
            header = false;
        });
    });
}

} // namespace velquor::exporting
