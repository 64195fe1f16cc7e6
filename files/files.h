#pragma once

// The one file layer under the window, the export and the settings: paths kept as the file
// system's bytes, only regular files read, a read that never blocks, a replacement that
// lands whole or not at all, and nothing deleted that changed since it was read. QtCore only.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace velquor {

// Paths are QStrings, which is what Windows names files with. On Unix a name is bytes that
// need not be UTF-8: each byte that is not part of valid UTF-8 is kept as the lone surrogate
// U+DC80 + byte, so that a name read from a directory or a command line opens again by its
// own bytes. Every call on a path goes through this layer, never through QFile's encoding,
// which would replace those bytes.

/// The path that stands for standard input, in the paths and in lists of them.
inline const QString kStandardInputPath = QStringLiteral("-");

/// True for a root directory, which already ends in its separator (`C:\`, `/`).
bool isRootPath(const QString &path);
/// `directory` and `name` joined with one separator.
QString joinPath(const QString &directory, const QString &name);

/// The bytes the file system knows `path` by.
QByteArray nativePath(const QString &path);
/// The path the file system's bytes `native` name, every byte kept.
QString pathFromNative(const char *native, qsizetype size);
QString pathFromNative(const QByteArray &native);
/// `path` for a person to read: each byte that is no UTF-8 shown as `\xHH`.
QString shownPath(const QString &path);
/// `text` for a terminal: as shownPath, and each control character (C0, DEL and C1) shown as
/// `\xHH` too, so that no name in a message can move the cursor, colour or retitle it.
QString shownOnTerminal(const QString &text);

/// `name`, a file name someone else chose (a form's file part), as a name that can be
/// created as it is in one folder, on any system: its last component alone after a `/` or a
/// `\` (a browser may send `C:\fakepath\cv.pdf`), without control characters, the characters
/// Windows refuses (`<>:"|?*`) or bytes that are no UTF-8 (each `_`), no dot or dash to begin
/// with (no hidden file, no option to a shell's tools), no dot or space to end with, and
/// short enough to take a `-NNNN` before its extension. UTF-8; `file` when nothing is left.
QByteArray safeFileName(QByteArrayView name);

/// What tells one version of a file on disk from another: a file that was replaced,
/// rewritten or touched since it was read no longer has the identity it was read with.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1; ///< -1: no file
    std::int64_t modifiedNs = 0;
    /// The status change time, which no program can set back: a file renamed, rewritten or
    /// touched has a new one, so an equal one means untouched, and another asks for a look
    /// at the contents.
    std::int64_t changedNs = 0;

    bool isValid() const { return size >= 0; }
    /// The same file: one device and one inode, however it is named or whatever it holds.
    bool isSameFile(const FileIdentity &o) const
    {
        return isValid() && o.isValid() && device == o.device && inode == o.inode;
    }
    /// The same file, unchanged since: what a command on a decoded file checks first.
    bool operator==(const FileIdentity &o) const
    {
        return isSameFile(o) && size == o.size && modifiedNs == o.modifiedNs;
    }
    bool operator!=(const FileIdentity &o) const { return !(*this == o); }
    /// Unchanged, and not even renamed or touched since.
    bool isUntouched(const FileIdentity &o) const { return *this == o && changedNs == o.changedNs; }
};

/// A hash of a file's bytes, seeded afresh in each process: what tells the contents a user
/// saw from another program's rewrite that kept the size and put the modification time back.
struct ContentHash {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const ContentHash &o) const { return low == o.low && high == o.high; }
    bool operator!=(const ContentHash &o) const { return !(*this == o); }
};
ContentHash hashOf(const char *data, qsizetype size);
inline ContentHash hashOf(const QByteArray &bytes) { return hashOf(bytes.constData(), bytes.size()); }
/// A hash of a file's bytes under `seed`, which a caller keeps to compare the hashes of one
/// run with another's.
ContentHash hashOf(const char *data, qsizetype size, std::uint64_t seed);

/// A file as it was read: its identity and a hash of the bytes read.
struct FileStamp {
    FileIdentity identity;
    ContentHash contents;
    bool isValid() const { return identity.isValid(); }
};

/// What a path names, links followed; Missing with `error`, when given, set to why.
enum class FileKind { Missing, Regular, Directory, Other };
FileKind kindOf(const QString &path, int *error = nullptr);
/// Whether `path` names something other than a regular file (through links): a directory, a
/// device, a pipe. False when nothing stands there, since writing would create a file.
inline bool isSpecialFile(const QString &path)
{
    const FileKind kind = kindOf(path);
    return kind == FileKind::Directory || kind == FileKind::Other;
}
/// A directory that can be listed and entered.
bool isListableDirectory(const QString &path);

/// When what `path` names (links followed, a directory too) was last modified, in
/// nanoseconds since the epoch; none, with `error` set when given, when nothing stands there.
std::optional<std::int64_t> modifiedNsOf(const QString &path, int *error = nullptr);
/// The identity of the regular file `path` names now, links followed; invalid when none.
FileIdentity identityOf(const QString &path);
/// The identity of the regular file open as `fd`; invalid when it is none. (Unix only.)
FileIdentity identityOfDescriptor(int fd);

/// Why a file could not be read. A reader given `error` sets it to the system's reason after
/// CannotOpen, for a message that names it as `cat` does.
enum class ReadStatus { Ok, CannotOpen, NotRegular, TooLarge, NotAdmitted };

/// Called with the size of a file once it is open and found to be one that may be read, before
/// any room is made for its bytes: where a caller that holds many files at once waits for
/// room. False: the file is not read now (ReadStatus::NotAdmitted). Empty: no wait.
using ReadAdmission = std::function<bool(std::int64_t size)>;

/// Reads the whole of `path` (links followed) when it is a regular file of at most `maxBytes`.
/// The file is opened without blocking and checked after opening, so a device, a pipe or a
/// file swapped in between is refused; `identity` is that of the file that was read.
ReadStatus readRegularFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                           FileIdentity &identity, const ReadAdmission &admit = {}, int *error = nullptr);

/// What removing a decoded file did.
enum class RemoveOutcome { Removed, Changed, Failed };

/// A directory held open, so that the files in it are opened by their names alone, without
/// walking the directory's path again for each of them. What is done through it stays in
/// that directory, whatever is renamed or linked in place of its path meanwhile.
class OpenDirectory {
public:
    OpenDirectory() = default;
    explicit OpenDirectory(const QString &path);
    ~OpenDirectory();
    OpenDirectory(const OpenDirectory &) = delete;
    OpenDirectory &operator=(const OpenDirectory &) = delete;
    OpenDirectory(OpenDirectory &&other) noexcept;
    OpenDirectory &operator=(OpenDirectory &&other) noexcept;

    const QString &path() const { return path_; }
    /// Reads the file `name` of this directory as readRegularFile reads a path.
    ReadStatus read(const QString &name, std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity,
                    const ReadAdmission &admit = {}) const;
    /// Reads the file of this directory that the file system's bytes `native` name.
    ReadStatus readNative(QByteArrayView native, std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity,
                          const ReadAdmission &admit = {}, int *error = nullptr) const;
    /// Reads the file `name` as read() does, with the stamp of what was read.
    ReadStatus read(const QString &name, std::int64_t maxBytes, QByteArray &bytes, FileStamp &stamp) const;
    /// Whether `name` still holds what `stamp` was taken of: the same file, and, when it was
    /// renamed or touched since, the same bytes.
    bool holds(const QString &name, const FileStamp &stamp) const;
    /// Removes `name` only while it holds what `stamp` was taken of; a file rewritten or
    /// replaced since holds contents nobody has seen, and is kept. The check is made on what
    /// is about to be unlinked: the file is first moved aside to a name of its own in this
    /// directory, its bytes compared there, and unlinked, or put back. A file that another
    /// program has open for writing is kept too, since what it writes next nobody has seen.
    RemoveOutcome remove(const QString &name, const FileStamp &stamp) const;
    /// Whether `path` names this directory still.
    bool isAt(const QString &path) const;
    /// Whether the directory could be opened (always true where the system gives no descriptor).
    bool isOpen() const;
    /// The directory `name` in this one, made when it is missing. A link in its place is not
    /// followed, and neither is anything but a directory taken: the result is then not open,
    /// with `error` set.
    OpenDirectory subdirectory(const QString &name, int *error = nullptr) const;
    /// Writes `size` bytes of `data` to a new file of this directory and returns the name it
    /// took: `name`, or where anything at all (a file, a link, a link to nothing) has that
    /// name, the first free of `stem-2.ext`, `stem-3.ext`, .... Nothing is ever replaced and
    /// no link followed: the bytes go to a temporary in this directory, unnamed where the
    /// system allows, which is linked to its name only once every byte is on disk, and a
    /// name already taken refuses the link. Empty, with `error` set and nothing left behind,
    /// when it cannot be written.
    QString createExclusive(const QString &name, const char *data, qsizetype size, int *error = nullptr) const;

private:
    OpenDirectory(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    QString path_;
    int fd_ = -1; ///< where the system gives one; otherwise the files are opened by path
};

/// Reads standard input to its end, as readRegularFile reads a file: refused beyond
/// `maxBytes`; `identity` is that of the file behind it when it is a regular file.
ReadStatus readStandardInput(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity,
                             int *error = nullptr);

/// A file written to a temporary beside its target, which takes the target's place only on
/// commit(), once every byte is on disk; destroyed uncommitted, it leaves the target as it
/// was. A link is followed to its target; a target that is no regular file is refused.
/// Where the file system allows, the temporary has no name until commit() links it in just
/// to rename it over the target, so that nothing is left of it whatever ends the process;
/// elsewhere it is a hidden file, which removeTemporariesOnSignals() takes away.
class SaveFile {
public:
    explicit SaveFile(const QString &path);
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    bool open();
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    /// Whether this system's temporary copy can be read back by readBack().
    static bool canReadBack();
    /// Hands what was written so far to `sink`, a piece at a time. False, with the file
    /// failed, when it could not be read.
    bool readBack(const std::function<void(const char *, qsizetype)> &sink);
    bool commit();
    /// Why the last step failed, for a message.
    QString errorString() const { return error_; }

private:
    void fail(int error);
    void discard();
    QString path_;
    QString target_; ///< the file replaced: `path_`, or what its link points to
    QString temporary_;    ///< the temporary's name, once it has one
    QByteArray directory_; ///< where the target and its temporary are
    int fd_ = -1;
    bool unnamed_ = false; ///< written as a file with no name yet
    unsigned mode_ = 0;    ///< the permissions the replacement takes
    bool ok_ = true;
    QString error_;
#ifndef Q_OS_UNIX
    class QSaveFile *qt_ = nullptr;
#endif
};

/// A file open for reading and writing in the temporary folder, which is gone when it is
/// closed and leaves nothing behind whatever ends the process: unnamed where the system
/// allows, and otherwise unlinked as soon as it is made. -1 with `error` set when there is
/// no room for it. (Unix only.)
int openScratchFile(int &error);
/// The folder scratch files are made in, as a message names it.
QString scratchFolder();

/// From now on, SIGINT, SIGTERM and SIGHUP first remove every named temporary of the
/// process's save files, then end it as the signal would, on whichever thread they land and
/// whatever it is doing. Signal masks are left as they were, so the programs the process
/// starts get the signals as usual. Call before the first save file, and before anything
/// else handles these signals.
void removeTemporariesOnSignals();
/// The temporaries save files use, for tests of the systems that allow less than this one.
enum class Temporaries {
    Unnamed,       ///< unnamed where the system has them (the default)
    Named,         ///< named, as where the system has no unnamed files
    NeverLinkable, ///< unnamed, but the system will not name one (no /proc, no privilege)
};
void useTemporaries(Temporaries kind);

/// Writes `contents` to `path` through a SaveFile.
bool replaceFile(const QString &path, const QByteArray &contents);

/// The system's text for the error number `error`.
QString errorText(int error);

/// Gives the calling thread a descriptor table of its own, where the system allows it. Every
/// open and close takes its table's lock, so threads that each open thousands of files would
/// otherwise queue on the one lock of the process. Only for a thread that closes every file
/// it opens and hands no descriptor to another.
void useOwnDescriptorTable();

} // namespace velquor
