#include "files.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace velquor {

#ifdef Q_OS_UNIX
namespace {

FileIdentity identityOfStat(const struct stat &st)
{
    FileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    id.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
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

private:
    int fd_;
};

} // namespace

ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity)
{
    // Non-blocking, so that opening a pipe or a device returns at once; the check that it is
    // a regular file comes after opening, on what was opened.
    const Descriptor fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return ReadStatus::CannotOpen;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadStatus::CannotOpen;
    if (st.st_size > maxBytes)
        return ReadStatus::TooLarge;

    // The file may have grown since it was measured: one byte more than allowed tells.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > maxBytes)
                return ReadStatus::TooLarge;
            data.resize(qsizetype(std::min<std::int64_t>(2 * std::int64_t(got) + 4096, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd.get(), data.data() + got, std::size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadStatus::CannotOpen; // EAGAIN too: a "file" that would make us wait
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    if (got > maxBytes)
        return ReadStatus::TooLarge;
    data.resize(got);
    bytes = std::move(data);
    identity = identityOfStat(st);
    return ReadStatus::Ok;
}

FileIdentity identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return identityOfStat(st);
}

bool isSpecialFile(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false; // nothing there, or a link to nothing: writing creates a file
    return !S_ISREG(st.st_mode);
}

#else

ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return ReadStatus::CannotOpen;
    if (info.size() > maxBytes)
        return ReadStatus::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::CannotOpen;
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::CannotOpen;
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge; // it grew since it was measured
    bytes = std::move(data);
    identity = identityOf(path);
    return ReadStatus::Ok;
}

FileIdentity identityOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    FileIdentity id;
    id.size = info.size();
    id.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return id;
}

bool isSpecialFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

#endif

bool replaceFile(const QString &path, const QByteArray &contents)
{
    if (isSpecialFile(path))
        return false;
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk) shows in what write() returns: the
    // buffered path lets it pass unreported to commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return file.write(contents) == contents.size() && file.commit();
}

void useOwnDescriptorTable()
{
#ifdef Q_OS_LINUX
    (void)::unshare(CLONE_FILES); // when refused, the shared table serves as before
#endif
}

} // namespace velquor
