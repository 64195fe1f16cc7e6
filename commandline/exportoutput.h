#pragma once

// Where an export's results go: the output (standard output or a file replaced whole), the
// spool a CSV export's rows wait in for their header, and the writer that hands the results
// over in the order of the files.

#include "export.h"
#include "files.h"
#include "formats.h"
#include "renderers.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velquor::exporting {

// The output: standard output, every write checked, or a file replaced only once the whole
// export stands in its temporary copy. Written in large pieces.
class Output {
public:
    explicit Output(const QString &path) : path_(path) {}

    bool open()
    {
        if (path_.isEmpty())
            return true;
        file_ = std::make_unique<SaveFile>(path_);
        if (!file_->open()) {
            error_ = file_->errorString();
            return false;
        }
        return true;
    }

    void write(const QByteArray &bytes)
    {
        if (bytes.size() >= kPiece) {
            flush(); // a large piece goes out as it is, not copied into the buffer
            put(bytes);
            return;
        }
        buffer_ += bytes;
        if (buffer_.size() >= kPiece)
            flush();
    }

    /// Writes what is left and closes; false with error() set when any of it failed.
    bool finish()
    {
        flush();
        if (file_) {
            if (!ok_)
                return false;
            if (!file_->commit()) {
                error_ = file_->errorString();
                return false;
            }
            return true;
        }
        return ok_; // the program closes standard output, and checks that too, as it ends
    }

    /// The output as a message names it.
    QString name() const { return path_.isEmpty() ? QStringLiteral("standard output") : path_; }
    QString error() const { return error_; }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    void flush()
    {
        if (buffer_.isEmpty())
            return;
        put(buffer_);
        buffer_.resize(0); // the room stays for the next piece
    }

    void fail(int error)
    {
        if (ok_)
            error_ = errorText(error);
        ok_ = false;
    }

    void put(const QByteArray &bytes)
    {
        if (!ok_)
            return;
        if (file_) {
            if (!file_->write(bytes)) {
                ok_ = false;
                error_ = file_->errorString();
            }
            return;
        }
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
#ifdef Q_OS_UNIX
            const ssize_t n = ::write(1, data, std::size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(n < 0 ? errno : ENOSPC);
#else
            const std::size_t n = std::fwrite(data, 1, std::size_t(left), stdout);
            if (n == 0)
                return fail(errno);
#endif
            data += n;
            left -= qsizetype(n);
        }
    }

    const QString path_;
    std::unique_ptr<SaveFile> file_;
    QByteArray buffer_;
    bool ok_ = true;
    QString error_;
};

// The rows of a CSV export wait in a temporary file until the last file has named its columns.
class CsvSpool {
public:
    bool open() { return spool_.open(); }

    void add(CsvColumns &columns, Result &result)
    {
        const std::vector<int> &numbers = columns.place(result.keys);
        if (!appendCsvRecord(buffer_, numbers, result)) {
            // Columns in another order: the row is made whole, up to every column named.
            const int width = columns.count();
            std::vector<std::pair<int, QByteArray>> cells;
            cells.reserve(numbers.size());
            for (std::size_t i = 0; i < numbers.size(); ++i)
                cells.emplace_back(numbers[i], std::move(result.cells[i]));
            const QByteArray row = csvRow(result.bytes, std::move(cells), width);
            const CsvRecordHead head = {qint32(width), qint32(row.size() - 2)}; // the line end follows the empty cells of later columns
            buffer_.append(reinterpret_cast<const char *>(&head), sizeof head);
            buffer_.append(row.constData(), row.size() - 2);
        }
        if (buffer_.size() >= kPiece)
            flush();
    }

    /// A record rendered already, by the thread that decoded its file.
    void addRecord(const QByteArray &record)
    {
        buffer_ += record;
        if (buffer_.size() >= kPiece)
            flush();
    }

    // Writes the header and every row, each with the cells of the columns named after it.
    bool replay(const CsvColumns &columns, Output &output)
    {
        flush();
        if (!ok_ || !spool_.flush() || !spool_.seek(0))
            return false;
        output.write(columns.header());
        // The spool is read and the rows written a piece at a time, not a row at a time.
        QByteArray in;
        qsizetype at = 0; // the next record in `in`
        QByteArray out;
        out.reserve(kPiece + kPiece / 4);
        const qsizetype headerSize = qsizetype(sizeof(CsvRecordHead));
        while (readAhead(in, at, headerSize)) {
            CsvRecordHead record;
            std::memcpy(&record, in.constData() + at, sizeof record);
            if (record.length < 0 || !readAhead(in, at, headerSize + record.length))
                return false;
            out.append(in.constData() + at + headerSize, record.length);
            out.append(qsizetype(columns.count() - record.width), ',');
            out.append("\r\n", 2);
            at += headerSize + record.length;
            if (out.size() >= kPiece) {
                output.write(out);
                out.resize(0);
            }
        }
        output.write(out);
        return at == in.size(); // no record cut short
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;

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
        ok_ = ok_ && spool_.write(buffer_) == buffer_.size();
        buffer_.resize(0); // the room stays for the next piece
    }

    QTemporaryFile spool_;
    QByteArray buffer_;
    bool ok_ = true;
};

// Hands the results to the output in the order of the files, whichever thread decoded them.
class Writer {
public:
    /// With `layout`, the CSV columns are published there as they are named.
    Writer(const ExportOptions &options, Output &output, const ExportReport &report, CsvSpool *spool,
           CsvLayoutBoard *layout = nullptr)
        : options_(options), output_(output), report_(report), spool_(spool), layout_(layout),
          columns_(options.escapeFormulas)
    {
    }

    void take(ChunkResult &chunk)
    {
        for (const QString &problem : chunk.problems)
            report_.problem(problem);
        anyInvalid_ = anyInvalid_ || !chunk.problems.isEmpty();
        for (Result &row : chunk.rows) {
            if (!row.record.isEmpty()) {
                spool_->addRecord(row.record);
                continue;
            }
            const int named = columns_.count();
            spool_->add(columns_, row);
            if (layout_ && columns_.count() != named)
                layout_->publish(columns_.numbers()); // new columns: the threads may place them too
        }
        if (!chunk.bytes.isEmpty()) {
            // Texts are separated by a blank line, which the first one goes without.
            const qsizetype skip = options_.format == ExportFormat::Text && !anyWritten_ ? 2 : 0;
            output_.write(skip ? chunk.bytes.mid(skip) : chunk.bytes);
            anyWritten_ = true;
        }
        files_ += chunk.files;
        if (report_.progress && files_ - lastProgress_ >= 256) {
            lastProgress_ = files_;
            report_.progress(files_);
        }
    }

    bool finish()
    {
        if (report_.progress)
            report_.progress(files_);
        return !spool_ || spool_->replay(columns_, output_);
    }

    bool anyInvalid() const { return anyInvalid_; }

private:
    const ExportOptions &options_;
    Output &output_;
    const ExportReport &report_;
    CsvSpool *const spool_;
    CsvLayoutBoard *const layout_;
    CsvColumns columns_;
    qint64 files_ = 0;
    qint64 lastProgress_ = 0;
    bool anyWritten_ = false;
    bool anyInvalid_ = false;
};

} // namespace velquor::exporting
