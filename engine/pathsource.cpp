/*
 * Hands out paths one at a time, from a fixed list of names or from a file or stream cut at a
 * separator. For a stream, open() must succeed first; readEntry() then looks for the next
 * separator in the buffer and has fill() bring more when there is none. single() may read up to
 * two entries ahead, which next() gives out before reading on. A bad entry or a failed read takes
 * the place of an entry as a problem, so the paths before it still come through.
 */
#include "pathsource.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velquor::engine {
namespace {

#ifdef PATH_MAX
constexpr qsizetype kLongestPath = PATH_MAX - 1; // without its NUL
#else
constexpr qsizetype kLongestPath = 32767;
#endif
constexpr qsizetype kPiece = 1 << 16;

} // namespace

bool NamedPaths::next(SourcedPath &entry)
{
    if (next_ >= paths_.size())
        return false;
    entry = {paths_[next_++], QString()};
    return true;
}

ListedPaths::~ListedPaths()
{
#ifdef Q_OS_UNIX
    // 0 is standard input, which is not this object's to close, and -1 means nothing was opened.
    if (fd_ > 0)
        ::close(fd_);
#endif
}

bool ListedPaths::open()
{
#ifdef Q_OS_UNIX
    if (list_ == kStandardInputPath) {
        fd_ = 0;
    } else {
        fd_ = ::open(nativePath(list_).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = list_ + QStringLiteral(": ") + errorText(errno);
            return false;
        }
    }
    struct stat st {};
    // Opening a directory for reading succeeds on Unix and only the read fails, so it is refused
    // here.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        error_ = list_ + QStringLiteral(": ") + errorText(EISDIR);
        return false;
    }
    identity_ = identityOfDescriptor(fd_);
    return true;
#else
    const bool opened = list_ == kStandardInputPath ? file_.open(stdin, QIODevice::ReadOnly)
                                                     : (file_.setFileName(list_), file_.open(QIODevice::ReadOnly));
    if (!opened)
        error_ = list_ + QStringLiteral(": ") + file_.errorString();
    return opened;
#endif
}

// Reads a piece more of the list; false at its end or on an error.
bool ListedPaths::fill()
{
#ifdef Q_OS_UNIX
    if (ended_)
        return false;
    // Drops what was already given out, so the buffer holds at most one unfinished name and one
    // piece. This moves the bytes: pointers taken into the buffer before the call are stale.
    buffer_.remove(0, at_);
    at_ = 0;
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kPiece);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + had, std::size_t(kPiece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = list_ + QStringLiteral(": ") + errorText(errno);
        buffer_.resize(had + std::max<qsizetype>(n, 0));
        // An error ends the list as its end does; only `error_` tells them apart, and bytes read
        // earlier are still served.
        ended_ = n <= 0;
        return n > 0;
    }
#else
    if (ended_)
        return false;
    buffer_.remove(0, at_);
    at_ = 0;
    const QByteArray more = file_.read(kPiece);
    if (file_.error() != QFileDevice::NoError)
        error_ = list_ + QStringLiteral(": ") + file_.errorString();
    buffer_ += more;
    ended_ = more.isEmpty();
    return !more.isEmpty();
#endif
}

bool ListedPaths::readEntry(SourcedPath &entry)
{
    for (;;) {
        const char *begin = buffer_.constData() + at_;
        const qsizetype left = buffer_.size() - at_;
        const auto *end = static_cast<const char *>(std::memchr(begin, separator_, std::size_t(left)));
        // A name of exactly the longest length may lack only its separator, so more is asked for;
        // one byte longer is too long whatever follows.
        if (!end && !ended_ && left <= kLongestPath) {
            fill();
            continue;
        }
        const qsizetype length = end ? qsizetype(end - begin) : left;
        if (!end && left == 0 && !skipping_) {
            // The separator that ends the last entry ends no entry of its own. A list that
            // could not be read to its end says so in its last entry.
            if (error_.isEmpty() || errorTold_)
                return false;
            errorTold_ = true;
            entry = {QString(), error_};
            return true;
        }
        // Once skipping, the tail that is left may be short, so its length alone would let it pass
        // as a name.
        const bool tooLong = skipping_ || length > kLongestPath;
        if (!end && !ended_) {
            // Past the bound with no end in sight: the rest of this name is skipped as it comes.
            skipping_ = true;
            at_ = buffer_.size();
            continue;
        }
        at_ += length + (end ? 1 : 0);
        skipping_ = false;
        // Counted before empty lines are passed over: with a path, an empty line and a second
        // path, the second is LIST:3.
        ++number_;
        const QString place = list_ + QLatin1Char(':') + QString::number(number_);
        if (tooLong) {
            entry = {QString(), place + QStringLiteral(": ") + errorText(ENAMETOOLONG)};
            return true;
        }
        if (length == 0) {
            if (separator_ == '\n')
                continue; // an empty line
            entry = {QString(), place + QStringLiteral(": invalid zero-length file name")};
            return true;
        }
        entry = {pathFromNative(begin, length), QString()};
        if (entry.path == kStandardInputPath && list_ == kStandardInputPath)
            entry = {QString(), place + QStringLiteral(": a list read from standard input cannot name standard input as '-'")};
        return true;
    }
}

bool ListedPaths::next(SourcedPath &entry)
{
    if (!ahead_.empty()) {
        entry = std::move(ahead_.front());
        ahead_.pop_front();
        return true;
    }
    return readEntry(entry);
}

bool ListedPaths::atHand() const
{
    // An entry read ahead, or one whole in what was read, or the end, which answers at once.
    return !ahead_.empty() || ended_ || std::memchr(buffer_.constData() + at_, separator_, std::size_t(buffer_.size() - at_));
}

bool ListedPaths::single(QString &only)
{
    SourcedPath entry;
    // Two entries settle it, so an endless list is not read on. A problem counts as an entry: one
    // path followed by a read error is not single.
    while (ahead_.size() < 2 && readEntry(entry))
        ahead_.push_back(std::move(entry));
    only = ahead_.empty() ? QString() : ahead_.front().path;
    return ahead_.size() == 1 && ahead_.front().problem.isEmpty();
}

} // namespace velquor::engine
