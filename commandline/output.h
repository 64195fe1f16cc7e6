#pragma once

// Where an export goes: standard output, every write checked, or a file replaced whole.

#include "files.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sendfile.h>
#endif

namespace velquor::exporting {

// The output: standard output, every write checked, or a file replaced only once the whole
// export stands in its temporary copy. A device or a pipe named as the output is written as
// the stream it is, as standard output is, unless streams are refused; what is written to a
// stream may also be held in a scratch file and sent on whole at the end. Written in large pieces.
class Output {
public:
    /// `streams` off: a device or a pipe named is refused as any file that is no regular one.
    explicit Output(const QString &path, bool streams = true) : path_(path), streams_(streams) {}
    ~Output()
    {
#ifdef Q_OS_UNIX
        if (held_ >= 0)
            ::close(held_);
        if (readBack_ >= 0)
            ::close(readBack_);
        if (stream_ > 2)
            ::close(stream_);
#endif
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    bool open()
    {
        if (path_.isEmpty()) {
            openStandardOutputForReadingBack();
            return true;
        }
        switch (streams_ ? openStream() : Stream::None) {
        case Stream::Opened:
            return true;
        case Stream::Failed:
            return false;
        case Stream::None:
            break;
        }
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
        peakBuffered_ = std::max(peakBuffered_, buffer_.size());
        if (buffer_.size() >= kPiece)
            flush();
    }
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    /// Writes `count` times `c`.
    void fill(qsizetype count, char c)
    {
        written_ += count;
        buffer_.append(count, c);
        peakBuffered_ = std::max(peakBuffered_, buffer_.size());
        if (buffer_.size() >= kPiece)
            flush();
    }

    /// Holds what is written to a stream (standard output that is no regular file, a pipe, a
    /// terminal) in a scratch file, where it can be taken back, and sends it on only when the
    /// output finishes: for a format whose start is known last. The scratch file is on disk,
    /// not in memory, and is sent on by the system. Only before anything is written. False,
    /// and nothing changed, for an output that can take back already or once something was
    /// written; false with scratchError() set when there is no room for the scratch file.
    bool holdUntilFinished()
    {
#ifdef Q_OS_UNIX
        if (canTakeBack() || !ok_ || written_ > 0)
            return false; // what went out already could not be held back
        int error = 0;
        const int fd = openScratchFile(error);
        if (fd < 0) {
            failScratch(error);
            return false;
        }
        held_ = fd;
        return true;
#else
        return false;
#endif
    }
    /// Whether takeBack() can hand back what was written: a file, on a system that reads its
    /// temporary copy back; standard output when it is a regular file that this process can
    /// read again and that standard error does not share; a stream held until the output
    /// finishes. A pipe or a terminal otherwise cannot.
    bool canTakeBack() const { return (file_ && SaveFile::canReadBack()) || readBack_ >= 0 || held_ >= 0; }
    /// Hands what was written so far to `sink`, a piece at a time, and starts the output
    /// again in a new temporary copy: what `sink` writes is its start. False, with error()
    /// set, when it could not.
    bool takeBack(const std::function<void(const char *, qsizetype)> &sink)
    {
        flush();
        if (!ok_ || !canTakeBack())
            return false;
        if (held_ >= 0)
            return takeBackHeld(sink);
        if (!file_)
            return takeBackStandardOutput(sink);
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
    /// The most bytes that waited in memory at once to be written.
    qint64 peakBuffered() const { return peakBuffered_; }

    /// Writes what is left and closes; false with error() set when any of it failed.
    bool finish()
    {
        flush();
        if (held_ >= 0 && !sendHeld())
            return false;
        if (file_) {
            if (!ok_)
                return false;
            if (!file_->commit()) {
                error_ = file_->errorString();
                return false;
            }
            return true;
        }
#ifdef Q_OS_UNIX
        if (stream_ > 2) {
            const int fd = std::exchange(stream_, -1);
            if (::close(fd) != 0 && errno != EINTR)
                fail(errno);
        }
#endif
        return ok_; // the program closes standard output, and checks that too, as it ends
    }

    /// The output as a message names it.
    QString name() const { return path_.isEmpty() ? QStringLiteral("standard output") : path_; }
    QString error() const { return error_; }
    /// Why the scratch file that held the output failed, when it did: the temporary folder,
    /// not the output, is to blame.
    QString scratchError() const { return scratchError_; }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    enum class Stream { None, Opened, Failed };

    // A character device (/dev/null, a terminal) or a named pipe, links followed, is opened
    // to be written as it comes: it has nothing to replace, and no temporary copy could take
    // its place. Opening a pipe waits for its reader. Anything else is left to SaveFile,
    // which replaces a regular file and refuses the rest.
    Stream openStream()
    {
#ifdef Q_OS_UNIX
        const QByteArray native = nativePath(path_);
        struct stat st {};
        const auto isStream = [](const struct stat &s) { return S_ISCHR(s.st_mode) || S_ISFIFO(s.st_mode); };
        if (::stat(native.constData(), &st) != 0 || !isStream(st))
            return Stream::None;
        int fd;
        do
            fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            error_ = errorText(errno);
            return Stream::Failed;
        }
        // What was opened is what was looked at: a file put in its place meanwhile is not
        // written to unseen, but left to SaveFile like any other.
        if (::fstat(fd, &st) != 0 || !isStream(st)) {
            ::close(fd);
            return Stream::None;
        }
        stream_ = fd;
        widenPipe(fd);
        return Stream::Opened;
#else
        return Stream::None;
#endif
    }

    // A pipe takes a piece in one write where it has room for one, rather than waking its
    // reader and waiting for it a sixteenth of a piece at a time. Where the system allows it:
    // the pipe works as it did where not.
    static void widenPipe(int fd)
    {
#ifdef F_SETPIPE_SZ
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < kPiece)
            (void)::fcntl(fd, F_SETPIPE_SZ, int(kPiece));
#else
        Q_UNUSED(fd);
#endif
    }

    // Standard output as a regular file: a descriptor to read it by, and where the export
    // began in it, so that what it wrote can be read back and written again from there.
    void openStandardOutputForReadingBack()
    {
#ifdef Q_OS_LINUX
        struct stat out, err;
        if (::fstat(1, &out) != 0)
            return;
        if (!S_ISREG(out.st_mode)) {
            widenPipe(1);
            return;
        }
        if (::fstat(2, &err) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino)
            return; // messages go into it too: what was written is not the export's alone
        // The link names the very file standard output writes to, opened anew for reading.
        const int fd = ::open("/proc/self/fd/1", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return;
        readBack_ = fd;
        // Appended to, it is written at its end, wherever the offset stands.
        start_ = (::fcntl(1, F_GETFL) & O_APPEND) ? out.st_size : ::lseek(1, 0, SEEK_CUR);
#endif
    }

    // Copies what the export wrote to standard output into a scratch file, cuts it off there
    // and hands it to `sink`, which writes it again from where the export began.
    bool takeBackStandardOutput(const std::function<void(const char *, qsizetype)> &sink)
    {
#ifdef Q_OS_UNIX
        int error = 0;
        const int scratch = openScratchFile(error);
        if (scratch < 0) {
            fail(error);
            return false;
        }
        QByteArray piece(kPiece, Qt::Uninitialized);
        const auto copy = [&](int from, off_t at, qint64 length, int to) {
            while (length > 0) {
                const ssize_t n = ::pread(from, piece.data(), std::size_t(std::min<qint64>(length, kPiece)), at);
                if (n <= 0)
                    return n == 0 ? ENODATA : errno;
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = to >= 0 ? ::write(to, piece.constData() + done, std::size_t(n - done)) : n - done;
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0)
                        return w < 0 ? errno : ENOSPC;
                    if (to < 0)
                        sink(piece.constData() + done, qsizetype(w));
                    done += w;
                }
                at += n;
                length -= n;
            }
            return 0;
        };
        const qint64 written = written_;
        int failed = copy(readBack_, start_, written, scratch);
        if (failed == 0 && (::ftruncate(1, start_) != 0 || ::lseek(1, start_, SEEK_SET) < 0))
            failed = errno;
        written_ = 0;
        if (failed == 0)
            failed = copy(scratch, 0, written, -1);
        ::close(scratch);
        if (failed != 0) {
            fail(failed);
            return false;
        }
        return true;
#else
        Q_UNUSED(sink);
        return false;
#endif
    }

    // Hands what the scratch file holds to `sink`, which writes it again into a fresh one.
    bool takeBackHeld(const std::function<void(const char *, qsizetype)> &sink)
    {
#ifdef Q_OS_UNIX
        int error = 0;
        const int fresh = openScratchFile(error);
        if (fresh < 0) {
            failScratch(error);
            return false;
        }
        const int old = std::exchange(held_, fresh);
        const qint64 length = std::exchange(heldBytes_, 0);
        written_ = 0;
        QByteArray piece(kPiece, Qt::Uninitialized);
        int failed = 0;
        for (off_t at = 0; at < length && ok_;) {
            const ssize_t n = ::pread(old, piece.data(), std::size_t(std::min<qint64>(length - at, kPiece)), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0 ? errno : ENODATA;
                break;
            }
            sink(piece.constData(), qsizetype(n));
            at += n;
        }
        ::close(old);
        if (failed != 0)
            failScratch(failed);
        return ok_;
#else
        Q_UNUSED(sink);
        return false;
#endif
    }

    // Sends what the scratch file holds on to the stream, the system copying it where it can,
    // and closes the scratch file.
    bool sendHeld()
    {
#ifdef Q_OS_UNIX
        const int from = std::exchange(held_, -1);
        const qint64 length = heldBytes_;
        off_t at = 0;
#ifdef Q_OS_LINUX
        while (ok_ && at < length) {
            const ssize_t n = ::sendfile(stream_, from, &at, std::size_t(std::min<qint64>(length - at, 1 << 30)));
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n < 0 && (errno == EINVAL || errno == ENOSYS))
                break; // not between these two: copied by hand below
            if (n == 0)
                failScratch(ENODATA);
            else
                fail(errno);
        }
#endif
        QByteArray piece;
        while (ok_ && at < length) {
            if (piece.isEmpty())
                piece.resize(kPiece);
            const ssize_t n = ::pread(from, piece.data(), std::size_t(std::min<qint64>(length - at, kPiece)), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failScratch(n < 0 ? errno : ENODATA);
                break;
            }
            put(piece.constData(), qsizetype(n));
            at += n;
        }
        ::close(from);
        return ok_;
#else
        return false;
#endif
    }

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
    void failScratch(int error)
    {
        if (ok_)
            scratchError_ = errorText(error);
        fail(error);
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
            const int to = held_ >= 0 ? held_ : stream_;
            const ssize_t n = ::write(to, data, std::size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return to == held_ ? failScratch(n < 0 ? errno : ENOSPC) : fail(n < 0 ? errno : ENOSPC);
            if (to == held_)
                heldBytes_ += n;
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
    const bool streams_;
    std::unique_ptr<SaveFile> file_;
    int stream_ = 1;        ///< where the output goes when it is no file replaced: standard output, or the device or pipe named
    int readBack_ = -1;     ///< standard output, read again; -1 when it cannot be
    int held_ = -1;         ///< the scratch file that holds what goes to the stream at the end, when one does
    qint64 heldBytes_ = 0;  ///< what it holds
    qint64 start_ = 0;      ///< where the export began in it
    QByteArray buffer_;
    qsizetype peakBuffered_ = 0;
    qint64 written_ = 0;
    bool ok_ = true;
    QString error_;
    QString scratchError_;
};

} // namespace velquor::exporting
