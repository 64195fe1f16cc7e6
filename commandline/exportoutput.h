#pragma once

// Where an export's results go: the output (standard output or a file replaced whole), the
// spool a CSV export's rows wait in for their header, and the writer that hands the results
// over in the order of the files.

#include "export.h"
#include "files.h"
#include "formats.h"
#include "renderers.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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

    void write(const char *data, qsizetype size)
    {
        written_ += size;
        if (size >= kPiece) {
            flush(); // a large piece goes out as it is, not copied into the buffer
            put(data, size);
            return;
        }
        buffer_.append(data, size);
        if (buffer_.size() >= kPiece)
            flush();
    }
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    /// Writes `count` times `c`.
    void fill(qsizetype count, char c)
    {
        written_ += count;
        buffer_.append(count, c);
        if (buffer_.size() >= kPiece)
            flush();
    }

    /// Whether takeBack() can hand back what was written: a file, on a system that reads its
    /// temporary copy back. Standard output cannot take back what it wrote.
    bool canTakeBack() const { return file_ && SaveFile::canReadBack(); }
    /// Hands what was written so far to `sink`, a piece at a time, and starts the output
    /// again in a new temporary copy: what `sink` writes is its start. False, with error()
    /// set, when it could not.
    bool takeBack(const std::function<void(const char *, qsizetype)> &sink)
    {
        flush();
        if (!ok_ || !canTakeBack())
            return false;
        std::unique_ptr<SaveFile> written = std::move(file_);
        file_ = std::make_unique<SaveFile>(path_);
        written_ = 0;
        if (!file_->open()) {
            ok_ = false;
            error_ = file_->errorString();
            return false;
        }
        if (!written->readBack(sink)) {
            ok_ = false;
            error_ = written->errorString();
            return false;
        }
        return true; // the copy read back is removed with `written`
    }

    /// The bytes written since the output began, or began again.
    qint64 size() const { return written_; }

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
        put(buffer_.constData(), buffer_.size());
        buffer_.resize(0); // the room stays for the next piece
    }

    void fail(int error)
    {
        if (ok_)
            error_ = errorText(error);
        ok_ = false;
    }

    void put(const char *data, qsizetype left)
    {
        if (!ok_)
            return;
        if (file_) {
            if (!file_->write(data, left)) {
                ok_ = false;
                error_ = file_->errorString();
            }
            return;
        }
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
    qint64 written_ = 0;
    bool ok_ = true;
    QString error_;
};

/// Writes a CSV row laid out without its line end, followed by `padding` empty cells (the
/// columns named after it) and the line end.
inline void writeCsvLine(Output &output, const char *row, qsizetype length, qsizetype padding)
{
    output.write(row, length);
    output.fill(padding, ',');
    output.write("\r\n", 2);
}

// A CSV row as the spool keeps it: the columns it covers and its length, then the row.
struct CsvRecordHead {
    qint32 width;  ///< the columns the row covers
    qint32 length; ///< the row's bytes, which follow
};

// The rows of a CSV export wait in a scratch file until the last file has named its columns.
class CsvSpool {
public:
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
    QString error() const { return error_.isEmpty() ? QStringLiteral("the temporary file could not be written") : error_; }

    void add(CsvColumns &columns, const Result &result)
    {
        const qsizetype start = buffer_.size();
        buffer_.append(qsizetype(sizeof(CsvRecordHead)), '\0');
        const int width = appendCsvRow(buffer_, columns.place(result.keys), result);
        const CsvRecordHead head = {qint32(width), qint32(buffer_.size() - start - qsizetype(sizeof head))};
        std::memcpy(buffer_.data() + start, &head, sizeof head);
        if (buffer_.size() >= kPiece)
            flush();
    }

    /// A row laid out already, without its line end, that covers `width` columns.
    void addRow(const char *row, qsizetype length, int width)
    {
        const CsvRecordHead head = {qint32(width), qint32(length)};
        buffer_.append(reinterpret_cast<const char *>(&head), sizeof head);
        buffer_.append(row, length);
        if (buffer_.size() >= kPiece)
            flush();
    }

    // Writes the header and every row, each with the cells of the columns named after it.
    bool replay(const CsvColumns &columns, Output &output)
    {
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
            writeCsvLine(output, in.constData() + at + headerSize, record.length, columns.count() - record.width);
            at += headerSize + record.length;
        }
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
    bool ok_ = true;
};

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

// Hands the results to the output in the order of the files, whichever thread decoded them.
//
// A CSV export to a file writes its rows straight to it, under the header of the columns
// named so far. A file that adds a column has what was written taken back and written again,
// wider, under the new header, for as long as that costs no more than writing it once more.
// Past that, what was written goes into the spool, and the rows wait there for the header,
// as every row does that goes to standard output.
class Writer : public engine::Sink {
public:
    /// With `layout`, the CSV columns are published there as they are named. Once `guard`
    /// tells that a file read was the output, the export is stopped.
    Writer(const ExportOptions &options, Output &output, const ExportReport &report, CsvSpool *spool,
           CsvLayoutBoard *layout, const OutputGuard &guard)
        : options_(options), output_(output), report_(report), spool_(spool), layout_(layout), guard_(guard),
          columns_(options.escapeFormulas), direct_(spool && output.canTakeBack())
    {
    }

    bool take(engine::Outcome &outcome) override
    {
        for (const QString &problem : outcome.problems)
            report_.problem(problem);
        anyInvalid_ = anyInvalid_ || !outcome.problems.isEmpty();
        if (auto *made = dynamic_cast<ExportOutcome *>(&outcome))
            write(*made);
        files_ += outcome.files;
        if (report_.progress && files_ - lastProgress_ >= 256) {
            lastProgress_ = files_;
            report_.progress(files_);
        }
        return !guard_.read;
    }

    bool finish()
    {
        if (report_.progress)
            report_.progress(files_);
        if (!spool_)
            return true;
        if (direct_) {
            if (directWidth_ < 0)
                output_.write(columns_.header()); // no file gave a row
            return true;
        }
        return spool_->replay(columns_, output_);
    }

    bool anyInvalid() const { return anyInvalid_; }

private:
    void write(ExportOutcome &chunk)
    {
        for (Result &row : chunk.rows) {
            if (direct_ && writeDirect(row))
                continue;
            if (!row.record.isEmpty()) {
                spool_->addRow(row.record.constData(), row.record.size(), row.recordWidth);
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
    }

    // Writes a CSV row straight to the output; false when its file adds a column, and the
    // export has left writing straight.
    bool writeDirect(Result &row)
    {
        if (row.record.isEmpty()) {
            const int named = columns_.count();
            const std::vector<int> &numbers = columns_.place(row.keys);
            if (directWidth_ < 0) {
                // The first row: its columns make the header.
                directWidth_ = columns_.count();
                output_.write(columns_.header());
                if (layout_)
                    layout_->publish(columns_.numbers());
            } else if (columns_.count() != named && !widen()) {
                leaveDirect();
                return false;
            }
            row.recordWidth = appendCsvRow(row.record, numbers, row);
        }
        writeCsvLine(output_, row.record.constData(), row.record.size(), directWidth_ - row.recordWidth);
        return true;
    }

    // Writes the rows again under the header of every column named now. False, with nothing
    // done, once the bytes written again so far exceed those written now by more than a
    // slack: so all that is written again stays under about twice the output.
    bool widen()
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
            writeCsvLine(output_, row, length, directWidth_ - width);
        });
        if (layout_)
            layout_->publish(columns_.numbers());
        return true;
    }

    // Moves the rows written so far into the spool, and empties the output.
    void leaveDirect()
    {
        direct_ = false;
        const int width = directWidth_;
        takeBackRows([&](const char *row, qsizetype length) { spool_->addRow(row, length, width); });
        if (layout_)
            layout_->publish(columns_.numbers()); // the threads may place the new columns too
    }

    // Takes back what was written straight, and hands each row after the header to `row`,
    // without its line end.
    template <typename Row>
    void takeBackRows(Row &&row)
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

    const ExportOptions &options_;
    Output &output_;
    const ExportReport &report_;
    CsvSpool *const spool_;
    CsvLayoutBoard *const layout_;
    const OutputGuard &guard_;
    CsvColumns columns_;
    bool direct_;          ///< CSV rows go straight to the output
    int directWidth_ = -1; ///< the columns of the header written straight, once it is
    qint64 rewritten_ = 0; ///< the bytes written again to make room for new columns
    static constexpr qint64 kRewriteSlack = 1 << 20;
    qint64 files_ = 0;
    qint64 lastProgress_ = 0;
    bool anyWritten_ = false;
    bool anyInvalid_ = false;
};

} // namespace velquor::exporting
