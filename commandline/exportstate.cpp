#include "exportstate.h"

#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velquor::exporting {
namespace {

// A state of millions of files stays far below this; anything larger is not one.
constexpr qint64 kMaxStateBytes = qint64(1) << 30;
const QByteArray kStateHeader = QByteArrayLiteral("velquor export state 1");

QByteArray hex(std::uint64_t value)
{
    return QByteArray::number(qulonglong(value), 16).rightJustified(16, '0');
}

std::optional<std::uint64_t> fromHex(const QByteArray &text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    return ok && text.size() == 16 ? std::optional<std::uint64_t>(value) : std::nullopt;
}

std::optional<std::int64_t> number(const QByteArray &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// One file's line: its path's bytes in base64, its identity, and its hash.
QByteArray lineOf(const StateEntry &entry)
{
    const FileIdentity &id = entry.identity;
    return nativePath(entry.path).toBase64() + ' ' + QByteArray::number(qulonglong(id.device)) + ' ' +
           QByteArray::number(qulonglong(id.inode)) + ' ' + QByteArray::number(qlonglong(id.size)) + ' ' +
           QByteArray::number(qlonglong(id.modifiedNs)) + ' ' + QByteArray::number(qlonglong(id.changedNs)) + ' ' +
           hex(entry.contents.high) + hex(entry.contents.low) + '\n';
}

std::optional<StateEntry> entryOf(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 7 || parts[6].size() != 32)
        return std::nullopt;
    const auto path = QByteArray::fromBase64Encoding(parts[0], QByteArray::AbortOnBase64DecodingErrors);
    const auto device = number(parts[1]), inode = number(parts[2]), size = number(parts[3]);
    const auto modified = number(parts[4]), changed = number(parts[5]);
    const auto high = fromHex(parts[6].left(16)), low = fromHex(parts[6].mid(16));
    if (!path || (*path).isEmpty() || !device || !inode || !size || *size < 0 || !modified || !changed || !high || !low)
        return std::nullopt;
    StateEntry entry;
    entry.path = pathFromNative(*path);
    entry.identity.device = std::uint64_t(*device);
    entry.identity.inode = std::uint64_t(*inode);
    entry.identity.size = *size;
    entry.identity.modifiedNs = *modified;
    entry.identity.changedNs = *changed;
    entry.contents = {*low, *high};
    return entry;
}

} // namespace

ExportState::ExportState(QString path) : path_(std::move(path)) {}

ExportState::~ExportState()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_); // and with it the lock
#endif
}

bool ExportState::open(const QByteArray &signature)
{
    signature_ = signature;
    QByteArray text;
#ifdef Q_OS_UNIX
    const QByteArray native = nativePath(path_);
    // The lock is on the file that stands at the path: a run that locked one that the run
    // before it has replaced since tries again on the new one.
    for (int attempt = 0;; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = path_ + QStringLiteral(": ") + errorText(errno);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            error_ = path_ + QStringLiteral(": is not a regular file");
            ::close(fd);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            error_ = path_ + (why == EWOULDBLOCK ? QStringLiteral(": held by another run of the export")
                                                 : QStringLiteral(": ") + errorText(why));
            return false;
        }
        if (::stat(native.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            fd_ = fd;
            identity_ = identityOfDescriptor(fd);
            if (held.st_size > kMaxStateBytes) {
                error_ = path_ + QStringLiteral(": is too large to be an export's state");
                return false;
            }
            break;
        }
        ::close(fd);
        if (attempt == 8) {
            error_ = path_ + QStringLiteral(": replaced while it was taken");
            return false;
        }
    }
    for (;;) {
        char buffer[1 << 16];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = path_ + QStringLiteral(": ") + errorText(errno);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, qsizetype(n));
        if (text.size() > kMaxStateBytes) {
            error_ = path_ + QStringLiteral(": is too large to be an export's state");
            return false;
        }
    }
#endif
    // An empty file is a state made by a run that did not end: there is nothing to compare.
    QList<QByteArray> lines = text.split('\n');
    const bool whole = text.endsWith('\n') && lines.size() >= 4 && lines[0] == kStateHeader &&
                       lines[1].startsWith("seed ") && fromHex(lines[1].mid(5)) &&
                       lines[2].startsWith("signature ");
    if (whole && lines[2].mid(10) == signature_.toBase64()) {
        seed_ = *fromHex(lines[1].mid(5));
        for (qsizetype i = 3; i + 1 < lines.size(); ++i) {
            std::optional<StateEntry> entry = entryOf(lines[i]);
            if (!entry || lastPlaces_.contains(entry->path)) {
                // A line this program did not write: the state is nobody's to trust.
                lastEntries_.clear();
                lastPlaces_.clear();
                otherRun_ = true;
                break;
            }
            lastPlaces_.insert(entry->path, qsizetype(lastEntries_.size()));
            lastEntries_.push_back(std::move(*entry));
        }
    } else {
        otherRun_ = !text.isEmpty();
    }
    if (otherRun_ || lastEntries_.empty())
        seed_ = QRandomGenerator::system()->generate64(); // a new state, a new seed
    return true;
}

const StateEntry *ExportState::last(const QString &path) const
{
    const auto found = lastPlaces_.constFind(path);
    return found == lastPlaces_.cend() ? nullptr : &lastEntries_[std::size_t(*found)];
}

ContentHash ExportState::hashOf(const QByteArray &bytes) const
{
    return velquor::hashOf(bytes.constData(), bytes.size(), seed_);
}

void ExportState::seen(StateEntry entry)
{
    if (seenNow_.contains(entry.path))
        return; // a path given twice is one file
    seenNow_.insert(entry.path, true);
    now_.push_back(std::move(entry));
}

QStringList ExportState::removed() const
{
    QStringList gone;
    for (const StateEntry &entry : lastEntries_)
        if (!seenNow_.contains(entry.path))
            gone.append(entry.path);
    return gone;
}

bool ExportState::commit()
{
    QByteArray text = kStateHeader + "\nseed " + hex(seed_) + "\nsignature " + signature_.toBase64() + '\n';
    for (const StateEntry &entry : now_)
        text += lineOf(entry);
    SaveFile file(path_);
    if (!file.open() || !file.write(text) || !file.commit()) {
        error_ = path_ + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace velquor::exporting
