#include "listing.h"

#include "files.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace velquor {
namespace {

// The names of a directory as the file list sorts them: each name's bytes and its sort key
// (in one letter case, as UTF-8) in two buffers, so that sorting moves small entries and
// compares bytes. Names in one folder often share a long start ("form-2026-..."): past the
// start that all keys share, sixteen bytes in two integers decide most comparisons.
class NameTable {
public:
    void add(const char *name)
    {
        const std::size_t length = std::strlen(name);
        Entry entry;
        entry.name = std::uint32_t(names_.size());
        entry.nameLength = std::uint32_t(length);
        entry.key = std::uint32_t(keys_.size());
        names_.append(name, length);
        entry.ascii = true;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = name[i];
            entry.ascii = entry.ascii && static_cast<unsigned char>(c) < 0x80;
            keys_ += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        if (!entry.ascii) {
            keys_.resize(entry.key);
            keys_ += pathFromNative(name, qsizetype(length)).toCaseFolded().toStdString();
        }
        entry.keyLength = std::uint32_t(keys_.size() - entry.key);
        entry.order = std::uint32_t(entries_.size());
        entries_.push_back(entry);
    }

    QStringList sorted()
    {
        sort();
        QStringList names;
        names.reserve(qsizetype(entries_.size()));
        for (const Entry &entry : entries_)
            names.append(name(entry));
        return names;
    }

    /// The names in order, as their bytes; the keys are let go first, so that their room is
    /// given back before the list grows.
    NameList sortedBytes(std::vector<std::uint32_t> *listedAt = nullptr)
    {
        sort();
        std::string().swap(keys_);
        NameList names;
        names.reserve(qsizetype(entries_.size()), qsizetype(names_.size()));
        for (const Entry &entry : entries_)
            names.append(QByteArrayView(names_.data() + entry.name, qsizetype(entry.nameLength)));
        if (listedAt) {
            listedAt->clear();
            listedAt->reserve(entries_.size());
            for (const Entry &entry : entries_)
                listedAt->push_back(entry.order);
        }
        return names;
    }

private:
    void sort()
    {
        const std::size_t shared = sharedStart();
        for (Entry &entry : entries_) {
            entry.high = keyBytes(entry, shared);
            entry.low = keyBytes(entry, shared + 8);
        }
        std::sort(entries_.begin(), entries_.end(), [this](const Entry &a, const Entry &b) {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            const int c = key(a).compare(key(b));
            return c != 0 ? c < 0 : name(a) < name(b); // names in another case: as Qt orders them
        });
    }

    struct Entry {
        std::uint64_t high = 0, low = 0; ///< key bytes past the shared start, most significant first
        std::uint32_t name = 0, nameLength = 0, key = 0, keyLength = 0;
        std::uint32_t order = 0; ///< its place in the order of adding
        bool ascii = true;
    };

    // How many bytes every key starts with alike.
    std::size_t sharedStart() const
    {
        if (entries_.empty())
            return 0;
        std::string_view shared = key(entries_.front());
        for (const Entry &entry : entries_) {
            const std::string_view k = key(entry);
            std::size_t n = 0;
            while (n < shared.size() && n < k.size() && shared[n] == k[n])
                ++n;
            shared = shared.substr(0, n);
        }
        return shared.size();
    }

    // Eight key bytes from `from` as an integer that orders as the bytes do; zeros past the end.
    std::uint64_t keyBytes(const Entry &e, std::size_t from) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = from; i < from + 8; ++i)
            value = (value << 8) | (i < e.keyLength ? static_cast<unsigned char>(keys_[e.key + i]) : 0u);
        return value;
    }

    std::string_view key(const Entry &e) const { return {keys_.data() + e.key, e.keyLength}; }
    QString name(const Entry &e) const
    {
        const char *const bytes = names_.data() + e.name;
        return e.ascii ? QString::fromLatin1(bytes, qsizetype(e.nameLength))
                       : pathFromNative(bytes, qsizetype(e.nameLength));
    }

    std::string names_;
    std::string keys_;
    std::vector<Entry> entries_;
};

#ifdef Q_OS_UNIX
// Whether an entry is of `kind`: from the directory's own record of its kind when it has one
// (`recorded`), else from the modes looked up, its own (`link` or not) and what it leads to.
bool isOfKind(Entries kind, bool recorded, unsigned char type, bool link, mode_t mode)
{
    if (recorded) {
        const bool directories = kind == Entries::Directories || kind == Entries::Folders;
        return directories ? type == DT_DIR : type == DT_REG;
    }
    switch (kind) {
    case Entries::Listed:
        return S_ISREG(mode) || (link && !S_ISDIR(mode));
    case Entries::RegularFiles:
        return S_ISREG(mode);
    case Entries::Directories:
        return !link && S_ISDIR(mode);
    case Entries::Folders:
        return S_ISDIR(mode);
    }
    return false;
}
#endif

// One reading of `path`: the names of its entries, hidden ones left out, into the table of
// each kind wanted that they are of.
void readEntries(const QString &path, const std::vector<std::pair<Entries, NameTable *>> &wanted, int &error,
                 const std::function<void(QByteArrayView name)> &listed = {})
{
    // Told of each entry that the first table takes, as it takes it.
    const auto add = [&](std::size_t table, const char *name) {
        wanted[table].second->add(name);
        if (table == 0 && listed)
            listed(QByteArrayView(name));
    };
    error = 0;
#ifdef Q_OS_UNIX
    // The directory's own record of each entry's kind spares a stat of every file; only
    // links, and entries of a kind the file system does not record, are looked up.
    DIR *const dir = ::opendir(nativePath(path).constData());
    if (!dir) {
        error = errno;
        return;
    }
    const int dirFd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *const entry = ::readdir(dir);
        if (!entry) {
            error = errno; // 0 at the end of the directory
            break;
        }
        if (entry->d_name[0] == '.')
            continue; // hidden, and the directory itself and its parent
        const bool recorded = entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN;
        bool link = false;
        mode_t mode = 0;
        if (!recorded) {
            struct stat st {};
            struct stat own {};
            if (::fstatat(dirFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            link = S_ISLNK(own.st_mode);
            if (link && ::fstatat(dirFd, entry->d_name, &st, 0) != 0)
                continue; // a dangling link
            mode = link ? st.st_mode : own.st_mode;
        }
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (isOfKind(wanted[i].first, recorded, entry->d_type, link, mode))
                add(i, entry->d_name);
    }
    ::closedir(dir);
#else
    QDirIterator it(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const Entries kind = wanted[i].first;
            const bool kept = kind == Entries::Directories ? info.isDir() && !info.isSymLink()
                              : kind == Entries::Folders   ? info.isDir()
                              : kind == Entries::RegularFiles ? info.isFile()
                                                              : !info.isDir();
            if (kept)
                add(i, it.fileName().toUtf8().constData());
        }
    }
#endif
}

} // namespace

QStringList sortedNames(const QString &path, Entries kind, int *error)
{
    NameTable table;
    int failure = 0;
    readEntries(path, {{kind, &table}}, failure);
    if (error)
        *error = failure;
    return failure ? QStringList() : table.sorted();
}

FolderNames listFolderNames(const QString &path, bool withFolders, int *error,
                            const std::function<void(QByteArrayView name)> &listed)
{
    NameTable files;
    NameTable folders;
    int failure = 0;
    std::vector<std::pair<Entries, NameTable *>> wanted = {{Entries::Listed, &files}};
    if (withFolders)
        wanted.push_back({Entries::Directories, &folders});
    readEntries(path, wanted, failure, listed);
    if (error)
        *error = failure;
    if (failure)
        return {};
    FolderNames names;
    names.files = files.sortedBytes(&names.listedAt);
    if (withFolders)
        names.folders = folders.sorted();
    return names;
}

FolderListing listFolder(const QString &path, int *error, Entries folderKind)
{
    NameTable files;
    NameTable folders;
    int failure = 0;
    readEntries(path, {{Entries::Listed, &files}, {folderKind, &folders}}, failure);
    if (error)
        *error = failure;
    if (failure)
        return {};
    return {files.sorted(), folders.sorted()};
}

} // namespace velquor
