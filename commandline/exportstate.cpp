/*
 * Keeps a text file that carries the identity and content hash of files from one export run to the
 * next. On Unix, open() locks and reads it, and then last() finds a path's former entry, seen()
 * collects the current run's entries, removed() lists the former paths that were not seen, and
 * commit() writes the collected entries as the new state. So open() comes first, and removed() and
 * commit() follow the last seen(). Lookup keys and copied lines are views into lastText_, which
 * must stay unchanged once it is parsed.
 */
#include "exportstate.h"

#include <QRandomGenerator>

#include <cerrno>
#include <charconv>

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
// Compared with the whole first line. A change to the line format needs a new text here, or
// entryOf() would be given lines of the old format.
const QByteArray kStateHeader = QByteArrayLiteral("velquor export state 1");

// Padded to 16 digits so that two values can stand side by side and be split by position: 255
// becomes 00000000000000ff.
QByteArray hex(std::uint64_t value)
{
    return QByteArray::number(qulonglong(value), 16).rightJustified(16, '0');
}

// Takes exactly 16 hex digits, which cannot overflow 64 bits. Shorter text or a stray character
// gives nullopt.
std::optional<std::uint64_t> fromHex(QByteArrayView text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && text.size() == 16
               ? std::optional<std::uint64_t>(value)
               : std::nullopt;
}

// The number must fill the whole text: "12" passes, while "12x", an empty text or a value out of
// range for the type fails.
template <typename Number> bool numberOf(QByteArrayView text, Number &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.isEmpty();
}

template <typename Number> void appendNumber(QByteArray &out, Number value, int base = 10)
{
    // The longest 64-bit decimal, sign included, takes 20 characters.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, base);
    out.append(digits, end - digits);
}

// One file's line: its path's bytes in base64, its identity, and its hash.
void appendLine(QByteArray &out, const StateEntry &entry)
{
    const FileIdentity &id = entry.identity;
    out += nativePath(entry.path).toBase64();
    // Device and inode are cast to signed so that one loop writes all five numbers. A value above
    // the signed range is written as negative, and entryOf() casts it back to the same bits.
    for (const std::int64_t number : {std::int64_t(id.device), std::int64_t(id.inode), id.size, id.modifiedNs,
                                      id.changedNs}) {
        out += ' ';
        appendNumber(out, number);
    }
    out += ' ';
    out += hex(entry.contents.high);
    out += hex(entry.contents.low);
    out += '\n';
}

// A line as appendLine writes it, without its line end; its path's base64 in `key`.
std::optional<StateEntry> entryOf(QByteArrayView line, QByteArrayView &key)
{
    QByteArrayView parts[7];
    qsizetype count = 0;
    // Stops at seven fields. An eighth would leave the seventh ending before the line does, which
    // the check below refuses.
    for (qsizetype from = 0; from <= line.size() && count < 7;) {
        qsizetype space = line.indexOf(' ', from);
        if (space < 0)
            space = line.size();
        parts[count++] = line.sliced(from, space - from);
        from = space + 1;
    }
    if (count != 7 || parts[6].size() != 32 || parts[0].isEmpty() || parts[6].data() + 32 != line.data() + line.size())
        return std::nullopt;
    StateEntry entry;
    FileIdentity &id = entry.identity;
    std::int64_t device = 0, inode = 0;
    const auto high = fromHex(parts[6].first(16)), low = fromHex(parts[6].sliced(16));
    if (!numberOf(parts[1], device) || !numberOf(parts[2], inode) || !numberOf(parts[3], id.size) || id.size < 0 ||
        !numberOf(parts[4], id.modifiedNs) || !numberOf(parts[5], id.changedNs) || !high || !low)
        return std::nullopt;
    id.device = std::uint64_t(device);
    id.inode = std::uint64_t(inode);
    // The text has the high half first, the braces take the low half first.
    entry.contents = {*low, *high};
    // The key is a view into `line`, not a copy. The entry's path stays empty until last() fills
    // it in.
    key = parts[0];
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
        // Creates an empty file on a first run, so there is something to lock, and does not
        // truncate an earlier state. O_CLOEXEC keeps a program started from this one from
        // inheriting the descriptor, and the lock with it.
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
            // Saved first, since close() may change errno.
            const int why = errno;
            ::close(fd);
            error_ = path_ + (why == EWOULDBLOCK ? QStringLiteral(": held by another run of the export")
                                                 : QStringLiteral(": ") + errorText(why));
            return false;
        }
        if (::stat(native.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            // From here the destructor closes the descriptor, so the later error returns do not.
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
        // Checked again while reading, since the file may have grown after fstat().
        if (text.size() > kMaxStateBytes) {
            error_ = path_ + QStringLiteral(": is too large to be an export's state");
            return false;
        }
    }
#endif
    // An empty file is a state made by a run that did not end: there is nothing to compare.
    lastText_ = std::move(text);
    const QByteArrayView all(lastText_);
    qsizetype at = 0;
    const auto nextLine = [&](QByteArrayView &line) {
        const qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            return false;
        line = all.sliced(at, end - at);
        at = end + 1;
        return true;
    };
    QByteArrayView header, seed, signed_;
    const QByteArray ours = "signature " + signature_.toBase64();
    // The final line end matters: nextLine() would silently pass over a last line cut short. A
    // different signature means that none of the old entries are used.
    if (nextLine(header) && header == kStateHeader && nextLine(seed) && seed.startsWith("seed ") &&
        fromHex(seed.sliced(5)) && nextLine(signed_) && signed_ == ours && all.endsWith('\n')) {
        seed_ = *fromHex(seed.sliced(5));
        const qsizetype lines = all.count('\n') - 3;
        lastEntries_.reserve(std::size_t(lines));
        lastLines_.reserve(std::size_t(lines));
        lastPlaces_.reserve(lines);
        for (QByteArrayView line; nextLine(line);) {
            QByteArrayView key;
            std::optional<StateEntry> entry = entryOf(line, key);
            if (!entry || lastPlaces_.contains(key)) {
                // A line this program did not write: the state is nobody's to trust.
                lastEntries_.clear();
                lastLines_.clear();
                lastPlaces_.clear();
                otherRun_ = true;
                break;
            }
            entry->place = qsizetype(lastEntries_.size());
            // Marks the entry as equal to its old line, which commit() then copies. An entry with
            // new identity or contents must reach seen() with this cleared, or the old line is
            // written again.
            entry->asLast = true;
            lastPlaces_.insert(key, entry->place);
            // One byte more takes in the line end, so commit() can append the view as it is.
            lastLines_.push_back(QByteArrayView(line.data(), line.size() + 1));
            lastEntries_.push_back(std::move(*entry));
        }
        seenLast_.assign(lastEntries_.size(), false);
    } else {
        otherRun_ = !lastText_.isEmpty();
    }
    // Otherwise the old seed stays, because hashes are comparable only when made with the same
    // seed.
    if (otherRun_ || lastEntries_.empty())
        seed_ = QRandomGenerator::system()->generate64(); // a new state, a new seed
    return true;
}

std::optional<StateEntry> ExportState::last(const QString &path) const
{
    if (lastPlaces_.isEmpty())
        return std::nullopt;
    // The key must be built just as appendLine() writes the path, since the lookup compares base64
    // text.
    const QByteArray key = nativePath(path).toBase64();
    const auto found = lastPlaces_.constFind(QByteArrayView(key));
    if (found == lastPlaces_.cend())
        return std::nullopt;
    StateEntry entry = lastEntries_[std::size_t(*found)];
    entry.path = path; // the name is decoded only where it is needed
    return entry;
}

ContentHash ExportState::hashOf(const QByteArray &bytes) const
{
    return velquor::hashOf(bytes.constData(), bytes.size(), seed_);
}

// An entry from last() carries its place and is checked by index; others are checked by path. The
// first entry for a path wins, and the order of calls becomes the order of lines.
void ExportState::seen(StateEntry entry)
{
    // A path given twice is one file.
    if (entry.place >= 0) {
        if (seenLast_[std::size_t(entry.place)])
            return;
        seenLast_[std::size_t(entry.place)] = true;
    } else {
        if (seenNew_.contains(entry.path))
            return;
        seenNew_.insert(entry.path, true);
    }
    now_.push_back(std::move(entry));
}

QStringList ExportState::removed() const
{
    QStringList gone;
    for (std::size_t i = 0; i < lastEntries_.size(); ++i) {
        if (seenLast_[i])
            continue;
        const QByteArrayView line = lastLines_[i];
        // The path is decoded from the old line, as entries read by open() hold none.
        const auto native = QByteArray::fromBase64Encoding(line.first(line.indexOf(' ')).toByteArray());
        gone.append(pathFromNative(*native));
    }
    return gone;
}

bool ExportState::commit()
{
    QByteArray text = kStateHeader + "\nseed " + hex(seed_) + "\nsignature " + signature_.toBase64() + '\n';
    text.reserve(lastText_.size() + qsizetype(now_.size()) * 16 + 4096);
    // Only entries given to seen() are written, so removed files drop out of the state.
    for (const StateEntry &entry : now_) {
        if (entry.asLast && entry.place >= 0)
            text.append(lastLines_[std::size_t(entry.place)]);
        else
            appendLine(text, entry);
    }
    SaveFile file(path_);
    if (!file.open() || !file.write(text) || !file.commit()) {
        error_ = path_ + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace velquor::exporting
