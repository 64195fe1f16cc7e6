// The file layer on Unix, with a plain Qt fallback elsewhere: paths to and from the file
// system's bytes, reads that take only regular files and never block, removals that leave
// alone what changed since it was read, saves that land whole, and the temporaries taken away
// when a signal ends the process.

#include "files.h"

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <atomic>
#include <mutex>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace velquor {

bool isRootPath(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

QString joinPath(const QString &directory, const QString &name)
{
    return isRootPath(directory) ? directory + name : directory + QLatin1Char('/') + name;
}

namespace {

// The path of `name` in the directory `directory`.
QString inDirectory(const QString &directory, const QString &name)
{
    return joinPath(directory, name);
}

} // namespace
namespace {

constexpr char16_t kEscapeBase = 0xDC00; // a byte that is no UTF-8 becomes U+DC80..U+DCFF

bool isEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The length of the well-formed UTF-8 sequence at `p` (no overlongs, no surrogates, nothing
// past U+10FFFF), with its code point; 0 when the bytes there are no such sequence.
int utf8Sequence(const unsigned char *p, qsizetype left, char32_t &point)
{
    const unsigned c = p[0];
    int length;
    unsigned low = 0x80, high = 0xBF; // bounds of the second byte
    if (c < 0x80) {
        point = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        point = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        point = c & 0x0F;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        point = c & 0x07;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (p[i] & 0x3F);
    }
    return length;
}

} // namespace

QString pathFromNative(const char *native, qsizetype size)
{
    QString path;
    path.reserve(size);
    const auto *p = reinterpret_cast<const unsigned char *>(native);
    for (qsizetype i = 0; i < size;) {
        char32_t point = 0;
        const int length = utf8Sequence(p + i, size - i, point);
        if (length == 0) {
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

QString shownOnTerminal(const QString &text)
{
    const auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return isControl(c.unicode()) || isEscapedByte(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isControl(u) || isEscapedByte(u))
            shown += QStringLiteral("\\x") +
                     QString::number(unsigned(isEscapedByte(u) ? u - kEscapeBase : u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

namespace {

// Room left in a name made safe for a `-NNNN` before its extension and for a named temporary
// (`.NAME.velquor-` and twelve letters) within the 255 bytes most file systems allow.
constexpr qsizetype kMaxSafeNameBytes = 200;
constexpr qsizetype kMaxKeptExtensionBytes = 16;

// A character that has no place in a name made safe: a control character, one that turns
// the direction of the text around it (which can make `exe.pdf` read as `fdp.exe`), a line
// or paragraph separator, or one of those Windows refuses.
bool isUnsafe(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F || c == 0x061C ||
           std::strchr("<>:\"|?*", int(c)) != nullptr;
}

// The bytes of `text` up to `limit`, a character never cut in two.
QByteArray utf8Prefix(const QByteArray &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

} // namespace

QByteArray safeFileName(QByteArrayView name)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i] == '/' || name[i] == '\\')
            start = i + 1;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data()) + start;
    const qsizetype size = name.size() - start;
    QByteArray safe;
    safe.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t point = 0;
        const int length = utf8Sequence(p + i, size - i, point);
        if (length == 0 || isUnsafe(point)) {
            safe += '_';
            i += std::max(length, 1);
        } else {
            safe.append(reinterpret_cast<const char *>(p + i), length);
            i += length;
        }
    }
    // No dot or space to end with, and short enough: the stem is cut and the extension, which
    // says what the file is, kept; the cut may leave the stem ending as no name may end.
    const auto shorten = [](QByteArray &name) {
        while (!name.isEmpty() && (name.endsWith('.') || name.endsWith(' ')))
            name.chop(1);
        if (name.size() <= kMaxSafeNameBytes)
            return;
        const qsizetype dot = name.lastIndexOf('.');
        const qsizetype extension = dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes ? name.size() - dot : 0;
        QByteArray cut = utf8Prefix(name.left(name.size() - extension), kMaxSafeNameBytes - extension);
        while (extension == 0 && !cut.isEmpty() && (cut.endsWith('.') || cut.endsWith(' ')))
            cut.chop(1);
        name = cut + name.right(extension);
    };
    shorten(safe);
    if (safe.startsWith('.') || safe.startsWith('-'))
        safe[0] = '_';
    if (safe.isEmpty())
        return QByteArrayLiteral("file");
    // Windows keeps these names for devices, whatever the extension.
    const QByteArray stem = safe.left(safe.indexOf('.') < 0 ? safe.size() : safe.indexOf('.')).toUpper();
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL"};
    if (std::any_of(std::begin(devices), std::end(devices), [&](const char *d) { return stem == d; }) ||
        (stem.size() == 4 && (stem.startsWith("COM") || stem.startsWith("LPT")) && stem[3] >= '1' && stem[3] <= '9')) {
        safe.prepend('_');
        shorten(safe); // a byte more than the longest
    }
    return safe;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ContentHash hashOf(const char *data, qsizetype size)
{
    // Seeded by chance, so that no rewrite can be made to hash as the bytes it replaces.
    static const std::uint64_t seed = QRandomGenerator::system()->generate64();
    const XXH128_hash_t hash = XXH3_128bits_withSeed(data, std::size_t(size), seed);
    return {hash.low64, hash.high64};
}

ContentHash hashOf(const char *data, qsizetype size, std::uint64_t seed)
{
    const XXH128_hash_t hash = XXH3_128bits_withSeed(data, std::size_t(size), seed);
    return {hash.low64, hash.high64};
}

ReadStatus OpenDirectory::read(const QString &name, std::int64_t maxBytes, QByteArray &bytes, FileStamp &stamp) const
{
    const ReadStatus status = read(name, maxBytes, bytes, stamp.identity);
    if (status == ReadStatus::Ok)
        stamp.contents = hashOf(bytes);
    return status;
}

namespace {

std::atomic<Temporaries> temporariesUsed{Temporaries::Unnamed};

// A name nobody else gives: `stem` and twelve letters by chance.
QByteArray nameByChance(const QByteArray &stem)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = stem;
    for (int i = 0; i < 12; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

} // namespace

void useTemporaries(Temporaries kind)
{
    temporariesUsed = kind;
}

QString scratchFolder()
{
    return QDir::tempPath();
}

#ifdef Q_OS_UNIX
namespace {

FileIdentity identityOfStat(const struct stat &st)
{
    FileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

// The named temporaries of the process's save files, which a signal that ends it removes
// first. The lock is held across every step that gives a temporary its name or takes it
// away, so that the signal's clean-up sees each name either before it exists or after it is
// tracked.
std::mutex &temporariesLock()
{
    static std::mutex lock;
    return lock;
}
std::vector<QByteArray> &temporaries()
{
    static std::vector<QByteArray> names;
    return names;
}
void untrack(const QByteArray &name)
{
    auto &names = temporaries();
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

// The files a removal has moved aside to be checked, which a signal that ends the process
// puts back under their names first; tracked under the same lock as the temporaries.
struct MovedAside {
    int directory;
    QByteArray aside;
    QByteArray name;
};
std::vector<MovedAside> &movedAside()
{
    static std::vector<MovedAside> files;
    return files;
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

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
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    }
#endif
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

FileKind kindOf(const QString &path, int *error)
{
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return FileKind::Missing; // nothing there, or a link to nothing
    }
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
}

bool isListableDirectory(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st {};
    return !path.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.constData(), R_OK | X_OK) == 0;
}

std::optional<std::int64_t> modifiedNsOf(const QString &path, int *error)
{
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FileIdentity identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return identityOfStat(st);
}

FileIdentity identityOfDescriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return identityOfStat(st);
}

namespace {

// Non-blocking, so that opening a pipe or a device returns at once; the check that it is a
// regular file comes after opening, on what was opened.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// CannotOpen, with the system's reason `why` given to whoever asked for it.
ReadStatus cannotOpen(int *error, int why)
{
    if (error)
        *error = why;
    return ReadStatus::CannotOpen;
}

// The whole of the file open as `fd`, when it is a regular file of at most `maxBytes`; called
// right after the open, so that when it failed, errno still says why.
ReadStatus readOpened(const Descriptor &fd, std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity,
                      const ReadAdmission &admit = {}, int *error = nullptr)
{
    if (fd.get() < 0)
        return cannotOpen(error, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return cannotOpen(error, errno);
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotRegular;
    if (st.st_size > maxBytes)
        return ReadStatus::TooLarge;
    if (admit && !admit(std::int64_t(st.st_size)))
        return ReadStatus::NotAdmitted;

    // The file may have grown since it was measured: one byte more than allowed tells.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > maxBytes)
                return ReadStatus::TooLarge;
            data.resize(qsizetype(std::min<std::int64_t>(2 * std::int64_t(got) + 4096, maxBytes + 1)));
        }
        const std::size_t asked = std::size_t(data.size() - got);
        const ssize_t n = ::read(fd.get(), data.data() + got, asked);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return cannotOpen(error, errno); // EAGAIN too: a "file" that would make us wait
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
    data.resize(got);
    bytes = std::move(data);
    identity = identityOfStat(st);
    return ReadStatus::Ok;
}

} // namespace

ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity, const ReadAdmission &admit, int *error)
{
    const QByteArray native = nativePath(path);
    return readOpened(Descriptor(::open(native.constData(), kReadFlags)), maxBytes, bytes, identity, admit, error);
}

OpenDirectory::OpenDirectory(const QString &path)
    : path_(path), fd_(::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

OpenDirectory::~OpenDirectory()
{
    if (fd_ >= 0)
        ::close(fd_);
}

OpenDirectory::OpenDirectory(OpenDirectory &&other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

OpenDirectory &OpenDirectory::operator=(OpenDirectory &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ReadStatus OpenDirectory::read(const QString &name, std::int64_t maxBytes, QByteArray &bytes,
                               FileIdentity &identity, const ReadAdmission &admit) const
{
    if (fd_ < 0)
        return readRegularFile(inDirectory(path_, name), maxBytes, bytes, identity, admit);
    return readOpened(Descriptor(::openat(fd_, nativePath(name).constData(), kReadFlags)), maxBytes, bytes, identity,
                      admit);
}

ReadStatus OpenDirectory::readNative(QByteArrayView native, std::int64_t maxBytes, QByteArray &bytes,
                                     FileIdentity &identity, const ReadAdmission &admit, int *error) const
{
    if (fd_ < 0)
        return readRegularFile(inDirectory(path_, pathFromNative(native.data(), native.size())), maxBytes, bytes,
                               identity, admit, error);
    // The name as a C string: on the stack when it fits, as names do.
    char name[256];
    if (std::size_t(native.size()) < sizeof name) {
        std::memcpy(name, native.data(), std::size_t(native.size()));
        name[native.size()] = '\0';
        return readOpened(Descriptor(::openat(fd_, name, kReadFlags)), maxBytes, bytes, identity, admit, error);
    }
    const QByteArray longer = native.toByteArray();
    return readOpened(Descriptor(::openat(fd_, longer.constData(), kReadFlags)), maxBytes, bytes, identity, admit,
                      error);
}

namespace {

// The status of `name` in the directory open as `fd` (its path `path` when none is open),
// links followed or not.
int statIn(int fd, const QString &path, const QByteArray &name, struct stat &st, bool follow)
{
    if (fd < 0) {
        const QByteArray full = nativePath(inDirectory(path, pathFromNative(name)));
        return follow ? ::stat(full.constData(), &st) : ::lstat(full.constData(), &st);
    }
    return ::fstatat(fd, name.constData(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

} // namespace

bool OpenDirectory::holds(const QString &name, const FileStamp &stamp) const
{
    struct stat st {};
    if (!stamp.isValid() || statIn(fd_, path_, nativePath(name), st, true) != 0 || !S_ISREG(st.st_mode))
        return false;
    const FileIdentity now = identityOfStat(st);
    if (now.isUntouched(stamp.identity))
        return true;
    if (now != stamp.identity)
        return false;
    // Renamed, touched, or rewritten with its size and modification time put back: only the
    // bytes tell.
    QByteArray bytes;
    FileIdentity read;
    return this->read(name, stamp.identity.size, bytes, read) == ReadStatus::Ok && read == stamp.identity &&
           hashOf(bytes) == stamp.contents;
}

#ifdef Q_OS_LINUX
namespace {

// Puts the file moved aside as `aside` back under `name`, or, when another file has taken
// that name meanwhile, beside it as NAME.kept (NAME.kept-2 ...): never left hidden, and
// never over anything.
void putBack(int directory, const QByteArray &aside, const QByteArray &name)
{
    if (::renameat2(directory, aside.constData(), directory, name.constData(), RENAME_NOREPLACE) == 0 ||
        errno != EEXIST)
        return;
    for (int n = 1; n < 1000; ++n) {
        const QByteArray beside = name + ".kept" + (n == 1 ? QByteArray() : "-" + QByteArray::number(n));
        if (::renameat2(directory, aside.constData(), directory, beside.constData(), RENAME_NOREPLACE) == 0 ||
            errno != EEXIST)
            return;
    }
}

enum class AsideCheck { Unchanged, Changed, Unreadable };

// Whether the file just moved aside as `aside` (the name `own` was the status of) still holds
// the bytes `stamp` was taken of, with `opened` left open on it until it is unlinked. Its
// change time is noted first, then its bytes are hashed, then the change time is looked at
// again: a write after the rename moves it, even one that puts the size and the
// modification time back.
AsideCheck checkAside(int directory, const QByteArray &aside, const struct stat &own, const FileStamp &stamp,
                      Descriptor &opened)
{
    struct stat moved {};
    if (::fstatat(directory, aside.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || moved.st_dev != own.st_dev ||
        moved.st_ino != own.st_ino)
        return AsideCheck::Changed;
    // A link is removed as itself, but what it was decoded from is what it points to.
    if (S_ISLNK(moved.st_mode) && ::fstatat(directory, aside.constData(), &moved, 0) != 0)
        return AsideCheck::Changed;
    const FileIdentity renamed = identityOfStat(moved);
    if (!S_ISREG(moved.st_mode) || renamed != stamp.identity)
        return AsideCheck::Changed;
    opened.reset(::openat(directory, aside.constData(), kReadFlags));
    // The change time cannot tell a write that lands between the last look and the unlink,
    // nor, where it is kept coarsely, one that lands within the same tick as the rename. A
    // read lease closes both: it is granted only while nobody has the file open for writing,
    // and whoever opens it to write meanwhile waits until it is let go, after the unlink.
    // Where none is granted for other reasons (a file of another owner, a file system
    // without leases) the change time and the bytes are all there is.
    // Whoever opens it to write meanwhile breaks the lease, which tells the holder with SIGIO,
    // whose default ends the process: told with SIGURG instead, which nothing here handles
    // and whose default is to be ignored. The opener waits for the lease all the same.
    if (opened.get() >= 0)
        (void)::fcntl(opened.get(), F_SETSIG, SIGURG);
    if (opened.get() >= 0 && ::fcntl(opened.get(), F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN)
        return AsideCheck::Changed; // a writer has it open: what it writes next nobody has seen
    QByteArray bytes;
    FileIdentity read;
    const ReadStatus status = readOpened(opened, stamp.identity.size, bytes, read);
    if (status == ReadStatus::TooLarge)
        return AsideCheck::Changed;
    if (status != ReadStatus::Ok)
        return AsideCheck::Unreadable;
    if (!read.isSameFile(renamed) || hashOf(bytes) != stamp.contents)
        return AsideCheck::Changed;
    struct stat after {};
    if (::fstatat(directory, aside.constData(), &after, 0) != 0 || !identityOfStat(after).isUntouched(renamed))
        return AsideCheck::Changed;
    return AsideCheck::Unchanged;
}

} // namespace
#endif

RemoveOutcome OpenDirectory::remove(const QString &name, const FileStamp &stamp) const
{
    const QByteArray native = nativePath(name);
    struct stat own {};
    // The name itself, not what a link points to: removing a link removes the link.
    if (statIn(fd_, path_, native, own, false) != 0)
        return RemoveOutcome::Failed;
    if (!holds(name, stamp))
        return RemoveOutcome::Changed;
    if (fd_ < 0)
        return ::unlink(nativePath(inDirectory(path_, name)).constData()) == 0 ? RemoveOutcome::Removed
                                                                                : RemoveOutcome::Failed;
#ifdef Q_OS_LINUX
    // Moved aside first, the file is checked once more as the very file that is unlinked:
    // nothing renamed over the name between the check and the unlink is taken for it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray aside = nameByChance(".velquor-removing-");
        {
            // Moved and tracked at once: a signal meanwhile finds the file under one of its
            // names, and puts it back if that is the hidden one.
            const std::lock_guard<std::mutex> lock(temporariesLock());
            if (::renameat2(fd_, native.constData(), fd_, aside.constData(), RENAME_NOREPLACE) != 0) {
                if (errno == EEXIST)
                    continue;
                if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
                    break; // a file system without such a rename: checked just before, unlinked by name
                return RemoveOutcome::Failed;
            }
            movedAside().push_back({fd_, aside, native});
        }
        Descriptor opened(-1);
        const AsideCheck check = checkAside(fd_, aside, own, stamp, opened);
        const std::lock_guard<std::mutex> lock(temporariesLock());
        auto &files = movedAside();
        files.erase(std::remove_if(files.begin(), files.end(), [&](const MovedAside &f) { return f.aside == aside; }),
                    files.end());
        if (check == AsideCheck::Unchanged && ::unlinkat(fd_, aside.constData(), 0) == 0)
            return RemoveOutcome::Removed;
        putBack(fd_, aside, native);
        return check == AsideCheck::Changed ? RemoveOutcome::Changed : RemoveOutcome::Failed;
    }
#endif
    return ::unlinkat(fd_, native.constData(), 0) == 0 ? RemoveOutcome::Removed : RemoveOutcome::Failed;
}

bool OpenDirectory::isAt(const QString &path) const
{
    struct stat here {}, there {};
    if (fd_ < 0)
        return isListableDirectory(path) && QFileInfo(path).canonicalFilePath() == QFileInfo(path_).canonicalFilePath();
    return ::fstat(fd_, &here) == 0 && ::stat(nativePath(path).constData(), &there) == 0 &&
           here.st_dev == there.st_dev && here.st_ino == there.st_ino;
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
        if (limit >= 0 && data.size() > limit)
            break;
    }
    bytes = std::move(data);
    return 0;
}

} // namespace

ReadStatus readStandardInput(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity, int *error)
{
    struct stat st {};
    if (::fstat(0, &st) != 0)
        return cannotOpen(error, errno);
    if (S_ISDIR(st.st_mode))
        return ReadStatus::NotRegular;
    QByteArray data;
    if (const int failed = readAll(0, maxBytes, data))
        return cannotOpen(error, failed);
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge;
    bytes = std::move(data);
    identity = S_ISREG(st.st_mode) ? identityOfStat(st) : FileIdentity();
    return ReadStatus::Ok;
}

SaveFile::SaveFile(const QString &path) : path_(path) {}

SaveFile::~SaveFile()
{
    discard();
}

void SaveFile::fail(int error)
{
    if (ok_)
        error_ = errorText(error);
    ok_ = false;
}

void SaveFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) {
        const std::lock_guard<std::mutex> lock(temporariesLock());
        const QByteArray name = nativePath(temporary_);
        ::unlink(name.constData());
        untrack(name);
    }
    temporary_.clear();
}

namespace {

// A hidden temporary named after `target` in `directory`, made and tracked at once. -1 with
// errno set when it cannot be made.
int makeNamedTemporary(const QByteArray &directory, const QByteArray &name, QByteArray &temporary)
{
    // Hidden, so that a listing of the folder (the export's own, say) passes it by.
    temporary = directory + "/." + name + ".velquor-XXXXXX";
    const std::lock_guard<std::mutex> lock(temporariesLock());
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0)
        temporaries().push_back(temporary);
    return fd;
}

// Gives the unnamed file open as `fd` the name `name`; false with errno set when it cannot.
bool linkUnnamed(int fd, const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Without /proc, the privilege to link a descriptor itself serves.
    return ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0;
}

// Copies the whole of `from` to `to` from their starts; 0, or the error.
int copyContents(int from, int to)
{
    char piece[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ::fsync(to) == 0 ? 0 : errno;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, piece + done, std::size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : ENOSPC;
            done += w;
        }
        at += n;
    }
}

} // namespace

bool SaveFile::open()
{
    QByteArray target = nativePath(path_);
    // A link is followed: the file it points to is the one replaced, and the link stays. What
    // is checked is what the links lead to now, resolved once: a link swapped after a look at
    // it could otherwise lead the replacement onto a device.
    struct stat st {};
    bool exists = false;
    if (char *real = ::realpath(target.constData(), nullptr)) {
        target = real;
        ::free(real);
        exists = ::lstat(target.constData(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        ok_ = false;
        error_ = QStringLiteral("Not a regular file");
        return false;
    }
    struct stat own {};
    if (!exists && ::lstat(target.constData(), &own) == 0) {
        // A link to nothing: writing through it would replace the link with a file.
        ok_ = false;
        error_ = QStringLiteral("a link to nothing, kept as it is");
        return false;
    }
    target_ = pathFromNative(target);
    const qsizetype slash = target.lastIndexOf('/');
    directory_ = slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
    const QByteArray name = target.mid(slash + 1);
    // The replacement keeps the permissions of what it replaces; a new file gets the usual ones.
    const mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~creationMask();
    mode_ = unsigned(mode);
#ifdef O_TMPFILE
    if (temporariesUsed != Temporaries::Named) {
        fd_ = ::open(directory_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        unnamed_ = fd_ >= 0;
    }
#endif
    if (fd_ < 0) {
        QByteArray temporary;
        fd_ = makeNamedTemporary(directory_, name, temporary);
        if (fd_ < 0) {
            fail(errno);
            return false;
        }
        temporary_ = pathFromNative(temporary);
    }
    ::fchmod(fd_, mode);
    return true;
}

bool SaveFile::write(const char *data, qsizetype size)
{
    while (ok_ && size > 0) {
        const ssize_t n = ::write(fd_, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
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
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, piece.data(), std::size_t(piece.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(errno);
            return false;
        }
        if (n == 0)
            break;
        sink(piece.constData(), qsizetype(n));
        at += n;
    }
    return true;
}

bool SaveFile::commit()
{
    if (fd_ < 0)
        return false;
    if (ok_ && ::fsync(fd_) != 0)
        fail(errno);
    const QByteArray target = nativePath(target_);
    const QByteArray stem = directory_ + "/." + target.mid(target.lastIndexOf('/') + 1) + ".velquor-";
    {
        // The name is given and taken by the rename under the lock: a signal meanwhile waits
        // for the rename, or finds the name to remove.
        const std::lock_guard<std::mutex> lock(temporariesLock());
        if (ok_ && unnamed_ && temporariesUsed != Temporaries::NeverLinkable) {
            QByteArray name;
            bool linked = false;
            for (int attempt = 0; attempt < 8 && !linked; ++attempt) {
                name = nameByChance(stem);
                linked = linkUnnamed(fd_, name);
                if (!linked && errno != EEXIST)
                    break;
            }
            if (linked) {
                temporaries().push_back(name);
                temporary_ = pathFromNative(name);
            }
        }
    }
    if (ok_ && unnamed_ && temporary_.isEmpty()) {
        // The system would not name the file: its bytes go to a named temporary instead.
        QByteArray name;
        const int copy = makeNamedTemporary(directory_, target.mid(target.lastIndexOf('/') + 1), name);
        if (copy < 0) {
            fail(errno);
        } else {
            temporary_ = pathFromNative(name);
            ::fchmod(copy, mode_t(mode_));
            if (const int error = copyContents(fd_, copy))
                fail(error);
            ::close(fd_);
            fd_ = copy;
        }
    }
    if (::close(fd_) != 0)
        fail(errno);
    fd_ = -1;
    if (ok_) {
        const std::lock_guard<std::mutex> lock(temporariesLock());
        const QByteArray temporary = nativePath(temporary_);
        if (::rename(temporary.constData(), target.constData()) != 0) {
            fail(errno);
        } else {
            untrack(temporary);
            temporary_.clear();
        }
    }
    if (!ok_) {
        discard();
        return false;
    }
    return true;
}

bool OpenDirectory::isOpen() const
{
    return fd_ >= 0;
}

namespace {

// A name the caller may create in a directory of its own: one component, not `.` or `..`.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// Writes the whole of `data` to `fd` and has it on disk; 0, or the error.
int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        size -= n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

OpenDirectory OpenDirectory::subdirectory(const QString &name, int *error) const
{
    const QByteArray native = nativePath(name);
    int why = fd_ < 0 ? EBADF : isPlainName(native) ? 0 : EINVAL;
    int fd = -1;
    if (why == 0 && ::mkdirat(fd_, native.constData(), 0777) != 0 && errno != EEXIST)
        why = errno;
    // Whatever stands there is entered only when it is a directory itself, not a link to one:
    // a link could lead anywhere.
    if (why == 0 && (fd = ::openat(fd_, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0)
        why = errno == ELOOP ? ENOTDIR : errno;
    if (error)
        *error = why;
    return OpenDirectory(joinPath(path_, name), fd);
}

QString OpenDirectory::createExclusive(const QString &name, const char *data, qsizetype size, int *error) const
{
    const QByteArray native = nativePath(name);
    const auto failed = [error](int why) {
        if (error)
            *error = why;
        return QString();
    };
    if (fd_ < 0)
        return failed(EBADF);
    if (!isPlainName(native))
        return failed(EINVAL);
    Descriptor file(-1);
#ifdef O_TMPFILE
    if (temporariesUsed != Temporaries::Named)
        file.reset(::openat(fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
#endif
    bool unnamed = file.get() >= 0;
    QByteArray temporary; // the named temporary in this directory, once there is one
    const QByteArray directory = nativePath(path_);
    const auto dropTemporary = [&] {
        if (temporary.isEmpty())
            return;
        const std::lock_guard<std::mutex> lock(temporariesLock());
        ::unlinkat(fd_, temporary.constData(), 0);
        untrack(directory + '/' + temporary);
        temporary.clear();
    };
    // A hidden temporary that the signals' clean-up knows, under a name of its own.
    const auto makeNamed = [&]() -> int {
        const std::lock_guard<std::mutex> lock(temporariesLock());
        for (int attempt = 0; attempt < 16; ++attempt) {
            const QByteArray chosen = nameByChance("." + native.left(64) + ".velquor-");
            const int fd = ::openat(fd_, chosen.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                temporary = chosen;
                temporaries().push_back(directory + '/' + chosen);
                return fd;
            }
            if (errno != EEXIST)
                return -1;
        }
        return -1;
    };
    if (!unnamed) {
        file.reset(makeNamed());
        if (file.get() < 0)
            return failed(errno);
    }
    if (const int why = writeAll(file.get(), data, size)) {
        dropTemporary();
        return failed(why);
    }
    QByteArray taken;
    for (int number = 1; taken.isEmpty();) {
        // `cv.pdf`, then `cv-2.pdf`, `cv-3.pdf`: the number before the extension.
        const qsizetype dot = native.lastIndexOf('.');
        const qsizetype at = dot > 0 ? dot : native.size();
        const QByteArray candidate =
            number == 1 ? native : native.left(at) + '-' + QByteArray::number(number) + native.mid(at);
        // A link never replaces what has the name, whatever it is (a file, a link, a link to
        // nothing): it fails with EEXIST, and the next name is tried.
        int linked = -1;
        if (unnamed && temporariesUsed != Temporaries::NeverLinkable) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
            linked = ::linkat(AT_FDCWD, self.constData(), fd_, candidate.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) // without /proc, the privilege to link a descriptor serves
                linked = ::linkat(file.get(), "", fd_, candidate.constData(), AT_EMPTY_PATH);
        } else if (!unnamed) {
            linked = ::linkat(fd_, temporary.constData(), fd_, candidate.constData(), 0);
        }
        if (linked == 0) {
            taken = candidate;
        } else if (unnamed && (temporariesUsed == Temporaries::NeverLinkable || errno != EEXIST)) {
            // The system will not name the unnamed file: its bytes go to a named one, which
            // tries the same name again.
            const int copy = makeNamed();
            if (copy < 0)
                return failed(errno);
            const int why = copyContents(file.get(), copy);
            file.reset(copy);
            unnamed = false;
            if (why) {
                dropTemporary();
                return failed(why);
            }
        } else if (errno == EEXIST) {
            ++number;
        } else {
            const int why = errno;
            dropTemporary();
            return failed(why);
        }
    }
    dropTemporary(); // its bytes have their name now
    if (error)
        *error = 0;
    return pathFromNative(taken);
}

int openScratchFile(int &error)
{
    const QByteArray folder = nativePath(scratchFolder());
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    QByteArray name = folder + "/velquor-scratch-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    ::unlink(name.constData()); // open, it stays; closed, it is gone
    return fd;
}

namespace {

// The thread that takes the temporaries away, and the process it belongs to: a child between
// fork and exec has a copy of these but no such thread.
pthread_t cleaner;
pid_t cleanerProcess = 0;

// Waits for one of the signals `set` points to, which only this thread keeps blocked, takes
// the temporaries away under their lock, then ends the process with that signal.
void *cleanUpOnSignal(void *set)
{
    const auto *waited = static_cast<const sigset_t *>(set);
    int number = 0;
    while (::sigwait(waited, &number) != 0) {
    }
    temporariesLock().lock(); // held to the end: no temporary is named after this
    for (const QByteArray &name : temporaries())
        ::unlink(name.constData());
#ifdef Q_OS_LINUX
    for (const MovedAside &file : movedAside())
        putBack(file.directory, file.aside, file.name);
#endif
    ::signal(number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

// Runs on whichever thread the signal lands on and hands it to the cleaner; nothing here
// takes a lock or allocates (getpid, pthread_kill, signal and raise may run in a handler).
void handToCleaner(int number)
{
    if (::getpid() == cleanerProcess) {
        const int error = errno; // the interrupted thread's, kept for it
        ::pthread_kill(cleaner, number);
        errno = error;
        return;
    }
    // A child that has not yet become its program: it ends as the signal would end it.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

} // namespace

void removeTemporariesOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Only the signals that would end the process: one ignored from the start (SIGHUP
        // under nohup, say) stays ignored.
        static sigset_t waited;
        sigemptyset(&waited);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            if (::sigaction(number, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
                sigaddset(&waited, number);
        }
        if (sigisemptyset(&waited))
            return;
        // Only the cleaner blocks the signals; it is made with them blocked, as threads take
        // the mask of the one that makes them. Every other thread, and every program started
        // from one, keeps the mask it had: a handler hands the signals on instead.
        sigset_t before;
        ::pthread_sigmask(SIG_BLOCK, &waited, &before);
        const bool started = ::pthread_create(&cleaner, nullptr, &cleanUpOnSignal, &waited) == 0;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (!started)
            return; // no thread to be had: the signals end the process as before
        ::pthread_detach(cleaner);
        cleanerProcess = ::getpid();
        struct sigaction handing {};
        handing.sa_handler = &handToCleaner;
        handing.sa_mask = waited;
        handing.sa_flags = SA_RESTART;
        for (const int number : {SIGINT, SIGTERM, SIGHUP})
            if (sigismember(&waited, number))
                ::sigaction(number, &handing, nullptr);
    });
}

#else

FileKind kindOf(const QString &path, int *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error)
            *error = ENOENT;
        return FileKind::Missing;
    }
    return info.isFile() ? FileKind::Regular : info.isDir() ? FileKind::Directory : FileKind::Other;
}

bool isListableDirectory(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable();
}

FileIdentity identityOfDescriptor(int)
{
    return {};
}

std::optional<std::int64_t> modifiedNsOf(const QString &path, int *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error)
            *error = ENOENT;
        return std::nullopt;
    }
    return info.lastModified().toMSecsSinceEpoch() * 1000000;
}

FileIdentity identityOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    FileIdentity id;
    id.inode = qHash(info.canonicalFilePath());
    id.size = info.size();
    id.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return id;
}

ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity, const ReadAdmission &admit, int *error)
{
    // Qt does not tell the system's reason: gone, or else a failure to read.
    const QFileInfo info(path);
    if (error)
        *error = info.exists() ? EIO : ENOENT;
    if (!info.exists())
        return ReadStatus::CannotOpen;
    if (!info.isFile())
        return ReadStatus::NotRegular;
    if (info.size() > maxBytes)
        return ReadStatus::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::CannotOpen;
    if (admit && !admit(info.size()))
        return ReadStatus::NotAdmitted;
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
OpenDirectory::OpenDirectory(OpenDirectory &&other) noexcept = default;
OpenDirectory &OpenDirectory::operator=(OpenDirectory &&other) noexcept = default;

ReadStatus OpenDirectory::read(const QString &name, std::int64_t maxBytes, QByteArray &bytes,
                               FileIdentity &identity, const ReadAdmission &admit) const
{
    return readRegularFile(inDirectory(path_, name), maxBytes, bytes, identity, admit);
}

ReadStatus OpenDirectory::readNative(QByteArrayView native, std::int64_t maxBytes, QByteArray &bytes,
                                     FileIdentity &identity, const ReadAdmission &admit, int *error) const
{
    return readRegularFile(inDirectory(path_, pathFromNative(native.data(), native.size())), maxBytes, bytes,
                           identity, admit, error);
}

bool OpenDirectory::holds(const QString &name, const FileStamp &stamp) const
{
    QByteArray bytes;
    FileIdentity read;
    return stamp.isValid() && identityOf(inDirectory(path_, name)) == stamp.identity &&
           this->read(name, stamp.identity.size, bytes, read) == ReadStatus::Ok && hashOf(bytes) == stamp.contents;
}

RemoveOutcome OpenDirectory::remove(const QString &name, const FileStamp &stamp) const
{
    if (!QFileInfo::exists(inDirectory(path_, name)))
        return RemoveOutcome::Failed;
    if (!holds(name, stamp))
        return RemoveOutcome::Changed;
    return QFile::remove(inDirectory(path_, name)) ? RemoveOutcome::Removed : RemoveOutcome::Failed;
}

bool OpenDirectory::isAt(const QString &path) const
{
    return QFileInfo(path).canonicalFilePath() == QFileInfo(path_).canonicalFilePath();
}

ReadStatus readStandardInput(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity, int *error)
{
    if (error)
        *error = EIO;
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

SaveFile::SaveFile(const QString &path) : path_(path) {}
SaveFile::~SaveFile()
{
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
    ok_ = ok_ && qt_ && qt_->write(data, size) == size;
    if (!ok_ && qt_)
        error_ = qt_->errorString();
    return ok_;
}

bool OpenDirectory::isOpen() const
{
    return true;
}

OpenDirectory OpenDirectory::subdirectory(const QString &name, int *error) const
{
    const QString path = inDirectory(path_, name);
    const bool made = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && QDir(path_).mkpath(name) &&
                      !QFileInfo(path).isSymLink();
    if (error)
        *error = made ? 0 : ENOTDIR;
    return OpenDirectory(path, -1);
}

QString OpenDirectory::createExclusive(const QString &name, const char *data, qsizetype size, int *error) const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > 0 ? dot : name.size();
    for (int number = 1;; ++number) {
        const QString candidate =
            number == 1 ? name : name.left(at) + QLatin1Char('-') + QString::number(number) + name.mid(at);
        QFile file(inDirectory(path_, candidate));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            if (error)
                *error = EACCES;
            return {};
        }
        if (file.write(data, size) != size || !file.flush()) {
            file.remove();
            if (error)
                *error = ENOSPC;
            return {};
        }
        if (error)
            *error = 0;
        return candidate;
    }
}

int openScratchFile(int &error)
{
    error = ENOSYS;
    return -1;
}

void removeTemporariesOnSignals() {}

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
    return file.open() && file.write(contents) && file.commit();
}

// Whether ThreadSanitizer watches this build, as GCC and clang tell it.
#if defined(__SANITIZE_THREAD__)
#define VELQUOR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELQUOR_THREAD_SANITIZER 1
#endif
#endif

void useOwnDescriptorTable()
{
    // ThreadSanitizer takes a descriptor for the same file in every thread, so it would see
    // races between tables that share no descriptor: under it, the threads share the table.
#if defined(Q_OS_LINUX) && !defined(VELQUOR_THREAD_SANITIZER)
    (void)::unshare(CLONE_FILES); // when refused, the shared table serves as before
#endif
}

} // namespace velquor
