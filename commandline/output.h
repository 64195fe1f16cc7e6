#pragma once

// Where an export goes: standard output, every write checked, or a file replaced whole.

#include "files.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdio>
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

} // namespace velquor::exporting
