/*
 * Turns paths into the file system's bytes and back, and reads, identifies, removes and replaces
 * files by them. On Unix, readRegularFile and OpenDirectory::read both open first and hand the
 * descriptor to readOpened, so the checks and the bytes concern one and the same file. A save goes
 * through open(), write() as often as needed and then commit(); the first failure stays in ok_,
 * and commit() then gives up and leaves the target alone. Elsewhere the same calls rest on
 * QFileInfo, QFile and QSaveFile.
 */
#include "files.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace velquor {
namespace {

// The path of `name` in the directory `directory`.
QString inDirectory(const QString &directory, const QString &name)
{
    // A root keeps its one separator: `/` and `a` give `/a`, not `//a`.
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

} // namespace
namespace {

constexpr char16_t kEscapeBase = 0xDC00; // a byte that is no UTF-8 becomes U+DC80..U+DCFF

bool isEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The length of the well-formed UTF-8 sequence at `p` (no overlongs, no surrogates, nothing
// past U+10FFFF), with its code point; 0 when the bytes there are no such sequence.
int utf8Sequence(const unsigned char *p, qsizetype left, char32_t &point)
{
    // Needs at least one byte at `p`: the first is read without a look at `left`.
    const unsigned c = p[0];
    int length;
    unsigned low = 0x80, high = 0xBF; // bounds of the second byte
    if (c < 0x80) {
        point = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 are left out because they could only start an overlong form of an ASCII
        // character.
        length = 2;
        point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        point = c & 0x0F;
        // After E0 a second byte below A0 would spell a point that fits in two bytes. After ED one
        // above 9F would spell a surrogate: ED B2 80 would become U+DC80, which nativePath would
        // write back as the single byte 80, and the name would be lost.
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        point = c & 0x07;
        // F0 followed by less than 90 would be a point below U+10000, and F4 followed by more than
        // 8F one past U+10FFFF.
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so that p[1] is not read past the end when a name stops inside a
    // sequence.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        point = (point << 6) | (p[i] & 0x3F);
    }
    return length;
}

} // namespace

QString pathFromNative(const char *native, qsizetype size)
{
    QString path;
    // Enough for any name: a byte yields at most one UTF-16 unit, and a four-byte sequence only
    // two.
    path.reserve(size);
    const auto *p = reinterpret_cast<const unsigned char *>(native);
    for (qsizetype i = 0; i < size;) {
        char32_t point = 0;
        const int length = utf8Sequence(p + i, size - i, point);
        if (length == 0) {
            // Only this one byte is consumed, and decoding starts afresh at the next: 61 FF 62
            // becomes `a`, U+DCFF, `b`. Bytes below 0x80 always decode, so what is added here lies
            // in 0x80..0xFF and isEscapedByte recognises the result.
            path += QChar(char16_t(kEscapeBase + p[i]));
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            path += QChar(QChar::highSurrogate(point));
            path += QChar(QChar::lowSurrogate(point));
        } else {
            path += QChar(char16_t(point));
        }
        i += length;
    }
    return path;
}

QString pathFromNative(const QByteArray &native)
{
    return pathFromNative(native.constData(), native.size());
}

QByteArray nativePath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        char32_t point = c;
        // Pairs are looked for before escaped bytes, because the low half of a pair can lie in the
        // same range: U+1F480 is D83D DC80 and must come out as F0 9F 92 80, not as a stray byte
        // 80.
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
            point = QChar::surrogateToUcs4(c, path[++i].unicode());
        } else if (isEscapedByte(c)) {
            out += char(c - kEscapeBase);
            continue;
        } else if (QChar::isSurrogate(c)) {
            out += '?'; // a lone surrogate no name read from the disk holds
            continue;
        }
        if (point < 0x80) {
            out += char(point);
        } else if (point < 0x800) {
            out += char(0xC0 | (point >> 6));
            out += char(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += char(0xE0 | (point >> 12));
            out += char(0x80 | ((point >> 6) & 0x3F));
            out += char(0x80 | (point & 0x3F));
        } else {
            out += char(0xF0 | (point >> 18));
            out += char(0x80 | ((point >> 12) & 0x3F));
            out += char(0x80 | ((point >> 6) & 0x3F));
            out += char(0x80 | (point & 0x3F));
        }
    }
    return out;
}

QString shownPath(const QString &path)
{
    if (std::none_of(path.begin(), path.end(), [](QChar c) { return isEscapedByte(c.unicode()); }))
        return path;
    QString shown;
    for (const QChar c : path) {
        if (isEscapedByte(c.unicode()))
            shown += QStringLiteral("\\x") +
                     QString::number(unsigned(c.unicode() - kEscapeBase), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString errorText(int error)
{
    // Copied into a QString at once, since a later strerror call may overwrite the text.
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_UNIX
namespace {

FileIdentity identityOfStat(const struct stat &st)
{
    FileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    // Seconds and nanoseconds in one count, so that two rewrites within the same second can still
    // be told apart: 2 s and 5 ns give 2000000005.
    id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    // Takes ownership of `fd`. The -1 of a failed open may be passed in as it is: it is never
    // closed, and readOpened tests for it.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, and by the second time it may belong to a file
    // another thread has opened.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The process's file creation mask. Linux tells it without changing it; elsewhere it is read
// by setting it and back, which another thread creating a file meanwhile would feel.
mode_t creationMask()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The number after the six characters of `Umask:` is octal: 0022 is 18, not 22.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    }
#endif
    // Linux comes here too when /proc cannot be read or has no such line. A file another thread
    // creates between the two calls gets its permissions by 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

FileKind kindOf(const QString &path)
{
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0)
        return FileKind::Missing; // nothing there, or a link to nothing
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
}

bool isListableDirectory(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st {};
    // The read right lets the names be listed, the execute right lets the entries be reached. The
    // answer holds for this moment only, so opening the directory can still fail afterwards.
    return !path.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.constData(), R_OK | X_OK) == 0;
}

FileIdentity identityOf(const QString &path)
{
    struct stat st {};
    // The empty identity returned here has size -1 and compares unequal to everything, another
    // empty one included, so a file that is gone never passes for unchanged.
    if (::stat(nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return identityOfStat(st);
}

namespace {

// Non-blocking, so that opening a pipe or a device returns at once; the check that it is a
// regular file comes after opening, on what was opened.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The whole of the file open as `fd`, when it is a regular file of at most `maxBytes`.
ReadStatus readOpened(const Descriptor &fd, std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity)
{
    // Callers pass the result of open unchecked; a failed one ends here.
    if (fd.get() < 0)
        return ReadStatus::CannotOpen;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return ReadStatus::CannotOpen;
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotRegular;
    // Refuses by the measured size before any room is made for the bytes.
    if (st.st_size > maxBytes)
        return ReadStatus::TooLarge;

    // The file may have grown since it was measured: one byte more than allowed tells.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // A full buffer means the file is longer than it was when measured, since the buffer has
        // one byte to spare.
        if (got == data.size()) {
            if (got > maxBytes)
                return ReadStatus::TooLarge;
            // Grows to twice the size and a little more, but never past one byte over the limit.
            // With a limit of 1000 and 101 bytes read, the new size is the smaller of 4298 and
            // 1001; should all 1001 fill, the test above refuses the file. Because `got` is at
            // most `maxBytes` here, the buffer does grow each time, and read is never asked for
            // zero bytes, which would look like the end.
            data.resize(qsizetype(std::min<std::int64_t>(2 * std::int64_t(got) + 4096, maxBytes + 1)));
        }
        const std::size_t asked = std::size_t(data.size() - got);
        const ssize_t n = ::read(fd.get(), data.data() + got, asked);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadStatus::CannotOpen; // EAGAIN too: a "file" that would make us wait
        if (n == 0)
            break;
        got += qsizetype(n);
        // A regular file read short, just at the size it was measured at, is at its end: the
        // read that would say so is spared.
        if (std::size_t(n) < asked && got == qsizetype(st.st_size))
            break;
    }
    if (got > maxBytes)
        return ReadStatus::TooLarge;
    // The caller's `bytes` and `identity` are set from here on only, so a refused or failed read
    // leaves them as they were.
    data.resize(got);
    bytes = std::move(data);
    // This is the state from before the first read, so a write that came during the reading can
    // show up as a change when the identity is compared later.
    identity = identityOfStat(st);
    return ReadStatus::Ok;
}

} // namespace

ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity)
{
    // The temporary Descriptor lives until the whole expression is done, so the file is closed
    // only after readOpened has returned.
    return readOpened(Descriptor(::open(nativePath(path).constData(), kReadFlags)), maxBytes, bytes, identity);
}

// O_DIRECTORY makes the open fail on anything but a directory. A failure is not reported: fd_
// stays -1, and read() then goes by the path.
OpenDirectory::OpenDirectory(const QString &path)
    : path_(path), fd_(::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

OpenDirectory::~OpenDirectory()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The source is left with -1, so that its destructor does not close the descriptor now held here.
OpenDirectory::OpenDirectory(OpenDirectory &&other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

OpenDirectory &OpenDirectory::operator=(OpenDirectory &&other) noexcept
{
    // Without this test, moving an object onto itself would close the very descriptor it goes on
    // holding.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ReadStatus OpenDirectory::read(const QString &name, std::int64_t maxBytes, QByteArray &bytes,
                               FileIdentity &identity) const
{
    if (fd_ < 0)
        return readRegularFile(inDirectory(path_, name), maxBytes, bytes, identity);
    // `name` has to be relative: for an absolute path openat takes no notice of the directory
    // descriptor.
    return readOpened(Descriptor(::openat(fd_, nativePath(name).constData(), kReadFlags)), maxBytes, bytes, identity);
}

namespace {

// Reads `fd` to its end, blocking; at most `limit` bytes (-1: no limit). 0, or the error.
int readAll(int fd, std::int64_t limit, QByteArray &bytes)
{
    QByteArray data;
    char piece[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        data.append(piece, qsizetype(n));
        // Going over the limit is no error here: reading stops and 0 is returned with the surplus
        // in `bytes`. With a limit of 10, a first piece of 20 bytes gives back all 20, and the
        // caller has to compare the size itself.
        if (limit >= 0 && data.size() > limit)
            break;
    }
    bytes = std::move(data);
    return 0;
}

} // namespace

ReadStatus readStandardInput(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity)
{
    struct stat st {};
    if (::fstat(0, &st) != 0)
        return ReadStatus::CannotOpen;
    // Only a directory is refused; pipes and terminals are read like files, and readAll waits for
    // them.
    if (S_ISDIR(st.st_mode))
        return ReadStatus::NotRegular;
    QByteArray data;
    if (readAll(0, maxBytes, data) != 0)
        return ReadStatus::CannotOpen;
    // This is where readAll having stopped over the limit is noticed.
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge;
    bytes = std::move(data);
    // A pipe or a terminal gets the empty identity, which no later check can match.
    identity = S_ISREG(st.st_mode) ? identityOfStat(st) : FileIdentity();
    return ReadStatus::Ok;
}

bool readWholeStream(const QString &path, QByteArray &bytes, int &error)
{
    // A file really named `-` has to be given as `./-`.
    if (path == QLatin1String("-")) {
        error = readAll(0, -1, bytes);
        return error == 0;
    }
    // Unlike kReadFlags this has no O_NONBLOCK, so opening a named pipe waits for a writer, and
    // the read goes on to the end whatever the length.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const Descriptor closing(fd);
    struct stat st {};
    // Opening a directory for reading succeeds, so it is caught here and given an error of its
    // own.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return false;
    }
    error = readAll(fd, -1, bytes);
    return error == 0;
}

RemoveOutcome removeIfUnchanged(const QString &path, const FileIdentity &identity)
{
    const QByteArray native = nativePath(path);
    struct stat st {};
    // The name itself, not what a link points to: removing a link removes the link.
    if (::lstat(native.constData(), &st) != 0)
        return RemoveOutcome::Failed;
    // Two states are needed: `st` tells whether the name is a link, `target` is what was read
    // through it and what the identity has to match.
    struct stat target = st;
    // A link that leads nowhere any more no longer names the file that was read, so the link is
    // kept.
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &target) != 0)
        return RemoveOutcome::Changed;
    // An empty `identity` equals nothing and therefore ends here too, with nothing deleted.
    if (!S_ISREG(target.st_mode) || identityOfStat(target) != identity)
        return RemoveOutcome::Changed;
    return ::unlink(native.constData()) == 0 ? RemoveOutcome::Removed : RemoveOutcome::Failed;
}

SaveFile::SaveFile(const QString &path) : path_(path) {}

SaveFile::~SaveFile()
{
    // After a successful commit() there is neither a descriptor nor a temporary name left, and
    // this does nothing.
    discard();
}

void SaveFile::fail(int error)
{
    // Only the first error is kept for the message, as later ones tend to follow from it.
    if (ok_)
        error_ = errorText(error);
    ok_ = false;
}

void SaveFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Both members are reset, so that discard() can run in commit() and again in the destructor.
    fd_ = -1;
    if (!temporary_.isEmpty())
        ::unlink(nativePath(temporary_).constData());
    temporary_.clear();
}

bool SaveFile::open()
{
    QByteArray target = nativePath(path_);
    struct stat st {};
    bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        ok_ = false;
        error_ = QStringLiteral("Not a regular file");
        return false;
    }
    // A link is followed: the file it points to is the one replaced, and the link stays.
    if (exists) {
        if (char *real = ::realpath(target.constData(), nullptr)) {
            // The assignment copies the string, which is why it may be freed right after.
            target = real;
            ::free(real);
        }
    }
    target_ = pathFromNative(target);
    const qsizetype slash = target.lastIndexOf('/');
    // The temporary goes into the target's own directory because rename cannot cross file systems.
    // A bare name gives `.`, `/tmp/a` gives `/tmp`, and for `/a` the minimum of one character
    // keeps the `/`.
    const QByteArray directory = slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
    const QByteArray name = target.mid(slash + 1);
    // Hidden, so that a listing of the folder (the export's own, say) passes it by.
    QByteArray temporary = directory + "/." + name + ".velquor-XXXXXX";
    // mkstemp fills in the X's in place and creates a new file, never opening an existing one. It
    // gives permissions for the owner alone, so the final ones are set by hand below: with a mask
    // of 022 a new file gets 0644.
    fd_ = ::mkstemp(temporary.data());
    if (fd_ < 0) {
        fail(errno);
        return false;
    }
    // Set only once the file exists, so that discard() never unlinks a name this object did not
    // create.
    temporary_ = pathFromNative(temporary);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // The replacement keeps the permissions of what it replaces; a new file gets the usual ones.
    ::fchmod(fd_, exists ? st.st_mode & 07777 : 0666 & ~creationMask());
    return true;
}

bool SaveFile::write(const char *data, qsizetype size)
{
    // The system may take fewer bytes than offered, so the rest is offered again. After an earlier
    // failure nothing more is written.
    while (ok_ && size > 0) {
        const ssize_t n = ::write(fd_, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk instead of with a
            // stale number.
            fail(n < 0 ? errno : ENOSPC);
            break;
        }
        data += n;
        size -= n;
    }
    return ok_;
}

bool SaveFile::canReadBack() { return true; }

bool SaveFile::readBack(const std::function<void(const char *, qsizetype)> &sink)
{
    if (!ok_ || fd_ < 0)
        return false;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    // pread keeps its own position and leaves the one of the descriptor alone, so write() can go
    // on at the end afterwards.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, piece.data(), std::size_t(piece.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // This also marks the save as failed, so a later commit() will not put the file in
            // place.
            fail(errno);
            return false;
        }
        if (n == 0)
            break;
        // The buffer is used again for the next piece: `sink` must copy what it wants to keep.
        sink(piece.constData(), qsizetype(n));
        at += n;
    }
    return true;
}

bool SaveFile::commit()
{
    // Also the answer to a second commit() and to one without a successful open().
    if (fd_ < 0)
        return false;
    // The bytes go to disk before the rename; the other way round, a crash could leave the
    // target's name on a file whose contents never arrived.
    if (ok_ && ::fsync(fd_) != 0)
        fail(errno);
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd_) != 0)
        fail(errno);
    // Given up even when close failed: closing the number again in discard() could hit a file
    // opened since by another thread.
    fd_ = -1;
    // The rename swaps the name in one step: whoever opens the target gets the old file or the new
    // one, never a part.
    if (ok_ && ::rename(nativePath(temporary_).constData(), nativePath(target_).constData()) != 0)
        fail(errno);
    if (!ok_) {
        discard();
        return false;
    }
    // The temporary now is the target; forgetting its old name keeps the destructor from unlinking
    // whatever may stand there later.
    temporary_.clear();
    return true;
}

#else

FileKind kindOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    return info.isFile() ? FileKind::Regular : info.isDir() ? FileKind::Directory : FileKind::Other;
}

bool isListableDirectory(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable();
}

FileIdentity identityOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    FileIdentity id;
    // A hash of the canonical path stands in for the inode, so two spellings of one path agree. A
    // file replaced under the same path is told apart by size and time alone.
    id.inode = qHash(info.canonicalFilePath());
    id.size = info.size();
    id.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return id;
}

ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity)
{
    const QFileInfo info(path);
    if (!info.exists())
        return ReadStatus::CannotOpen;
    if (!info.isFile())
        return ReadStatus::NotRegular;
    if (info.size() > maxBytes)
        return ReadStatus::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::CannotOpen;
    // Asks for one byte over the limit, so that a file of exactly `maxBytes` passes and a longer
    // one is noticed.
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::CannotOpen;
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge; // it grew since it was measured
    bytes = std::move(data);
    identity = identityOf(path);
    return ReadStatus::Ok;
}

OpenDirectory::OpenDirectory(const QString &path) : path_(path) {}
OpenDirectory::~OpenDirectory() = default;
// fd_ stays -1 in this branch, so moving member by member leaves nothing to be closed twice.
OpenDirectory::OpenDirectory(OpenDirectory &&other) noexcept = default;
OpenDirectory &OpenDirectory::operator=(OpenDirectory &&other) noexcept = default;

ReadStatus OpenDirectory::read(const QString &name, std::int64_t maxBytes, QByteArray &bytes,
                               FileIdentity &identity) const
{
    return readRegularFile(inDirectory(path_, name), maxBytes, bytes, identity);
}

ReadStatus readStandardInput(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ReadStatus::CannotOpen;
    QByteArray data = in.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge;
    bytes = std::move(data);
    identity = {};
    return ReadStatus::Ok;
}

bool readWholeStream(const QString &path, QByteArray &bytes, int &error)
{
    QFile in(path);
    const bool opened = path == QLatin1String("-") ? in.open(stdin, QIODevice::ReadOnly) : in.open(QIODevice::ReadOnly);
    if (!opened) {
        error = ENOENT;
        return false;
    }
    bytes = in.readAll();
    error = 0;
    return true;
}

RemoveOutcome removeIfUnchanged(const QString &path, const FileIdentity &identity)
{
    // A file that is gone has the empty identity, which equals nothing, so it counts as Changed
    // and not as Failed.
    if (identityOf(path) != identity)
        return RemoveOutcome::Changed;
    return QFile::remove(path) ? RemoveOutcome::Removed : RemoveOutcome::Failed;
}

SaveFile::SaveFile(const QString &path) : path_(path) {}
SaveFile::~SaveFile()
{
    // A QSaveFile destroyed before its commit drops what was written and leaves the target as it
    // was.
    delete qt_;
}
void SaveFile::fail(int) { ok_ = false; }
void SaveFile::discard() {}

bool SaveFile::open()
{
    if (isSpecialFile(path_)) {
        error_ = QStringLiteral("Not a regular file");
        return false;
    }
    qt_ = new QSaveFile(path_);
    if (!qt_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = qt_->errorString();
        return false;
    }
    return true;
}

bool SaveFile::write(const char *data, qsizetype size)
{
    // A short write counts as a failure, and once ok_ is false the && keeps QSaveFile from being
    // written to again.
    ok_ = ok_ && qt_ && qt_->write(data, size) == size;
    if (!ok_ && qt_)
        error_ = qt_->errorString();
    return ok_;
}

// Qt's save file is written only.
bool SaveFile::canReadBack() { return false; }
bool SaveFile::readBack(const std::function<void(const char *, qsizetype)> &) { return false; }

bool SaveFile::commit()
{
    if (!qt_)
        return false;
    if (!ok_) {
        qt_->cancelWriting();
        return false;
    }
    const bool done = qt_->commit();
    if (!done)
        error_ = qt_->errorString();
    return done;
}

#endif

bool replaceFile(const QString &path, const QByteArray &contents)
{
    SaveFile file(path);
    // Stops at the first step that fails; the destructor of `file` then clears up, and the old
    // contents stay.
    return file.open() && file.write(contents) && file.commit();
}

// The thread gets a copy of the table: descriptors open at that moment work on in it, those opened
// later by other threads do not exist here, and closing one here leaves it open for the others. On
// systems other than Linux nothing happens.
void useOwnDescriptorTable()
{
#ifdef Q_OS_LINUX
    (void)::unshare(CLONE_FILES); // when refused, the shared table serves as before
#endif
}

} // namespace velquor
