#include "listing.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace velquor {
namespace {

// A name as the file list sorts it: in one letter case, as UTF-8 bytes, so that the sort
// compares bytes; the name itself breaks ties.
struct SortedName {
    std::string key;
    QString name;
    bool operator<(const SortedName &o) const
    {
        const int c = key.compare(o.key);
        return c != 0 ? c < 0 : name < o.name;
    }
};

SortedName sortedName(const char *bytes, QString name)
{
    std::string key(bytes);
    bool ascii = true;
    for (char &c : key) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (!ascii)
        key = name.toCaseFolded().toStdString();
    return {std::move(key), std::move(name)};
}

// The names of the entries of `path` of the kind asked, hidden ones left out.
std::vector<SortedName> entriesOf(const QString &path, Entries kind)
{
    std::vector<SortedName> sorted;
#ifdef Q_OS_UNIX
    // The directory's own record of each entry's kind spares a stat of every file; only
    // links, and entries of a kind the file system does not record, are looked up.
    DIR *const dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return {};
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden, and the directory itself and its parent
        const bool recorded = entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN;
        bool kept = kind == Entries::Directories ? entry->d_type == DT_DIR : entry->d_type == DT_REG;
        if (!recorded) {
            struct stat st {};
            struct stat own {};
            if (::fstatat(dirFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const bool link = S_ISLNK(own.st_mode);
            if (link && ::fstatat(dirFd, entry->d_name, &st, 0) != 0)
                continue; // a dangling link
            const mode_t mode = link ? st.st_mode : own.st_mode;
            switch (kind) {
            case Entries::Listed:
                kept = S_ISREG(mode) || (link && !S_ISDIR(mode));
                break;
            case Entries::RegularFiles:
                kept = S_ISREG(mode);
                break;
            case Entries::Directories:
                kept = !link && S_ISDIR(mode);
                break;
            }
        }
        if (kept)
            sorted.push_back(sortedName(entry->d_name, QFile::decodeName(entry->d_name)));
    }
    ::closedir(dir);
#else
    QDir::Filters filters = kind == Entries::Directories ? QDir::Dirs | QDir::NoDotAndDotDot
                                                         : QDir::Files;
    QDirIterator it(path, filters);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if ((kind == Entries::RegularFiles && !info.isFile()) ||
            (kind == Entries::Directories && info.isSymLink()))
            continue;
        const QString name = it.fileName();
        sorted.push_back(sortedName(name.toUtf8().constData(), name));
    }
#endif
    return sorted;
}

} // namespace

QStringList sortedNames(const QString &path, Entries kind)
{
    std::vector<SortedName> sorted = entriesOf(path, kind);
    std::sort(sorted.begin(), sorted.end());
    QStringList names;
    names.reserve(qsizetype(sorted.size()));
    for (SortedName &entry : sorted)
        names.append(std::move(entry.name));
    return names;
}

} // namespace velquor
