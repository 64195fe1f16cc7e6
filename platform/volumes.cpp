/*
 * Lists the mounted volumes and finds which one holds a path. The listing puts the system volume
 * first and ends other roots in a separator. The lookup is a plain prefix comparison that relies
 * on both.
 */
#include "volumes.h"

#include <QDir>
#include <QStorageInfo>

namespace velquor {
namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

QString withSeparator(QString root)
{
    if (!root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char('\\')))
        root += QLatin1Char('/');
    return root;
}

bool isShownToUsers(const QStorageInfo &volume)
{
    if (!volume.isValid())
        return false;
    const QString root = volume.rootPath();
    if (root == QDir::rootPath())
        return true;
#ifdef Q_OS_WIN
    return true;
#else
    // Real devices only: no proc, tmpfs or overlay, no snap images, nothing under /boot.
    return volume.device().startsWith("/dev/") && volume.fileSystemType() != "squashfs" &&
           !root.startsWith(QLatin1String("/snap/")) && !root.startsWith(QLatin1String("/boot"));
#endif
}

} // namespace

QString systemRootPath()
{
    return QDir::rootPath();
}

QList<Volume> QtVolumeSource::volumes()
{
    QList<Volume> result;
    result.append({systemRootPath(), QStorageInfo::root().name()});
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = withSeparator(volume.rootPath());
        // The system root was added above, so it is skipped here to avoid listing it twice.
        if (root == systemRootPath() || !isShownToUsers(volume))
            continue;
        result.append({root, volume.name()});
    }
    return result;
}

bool QtVolumeSource::isReadable(const QString &root)
{
    const QStorageInfo volume(root);
    return volume.isValid() && volume.isReady() && QDir(root).isReadable();
}

QString volumeRootOf(const QList<Volume> &volumes, const QString &path)
{
    QString best;
    // The added separator lets a volume's own root match, and keeps /mnt/data/ from claiming
    // /mnt/database.
    const QString inside = withSeparator(QDir::fromNativeSeparators(path));
    for (const Volume &volume : volumes) {
        const QString root = QDir::fromNativeSeparators(volume.root);
        // The longest root wins: for /mnt/data/x, "/mnt/data/" (10 characters) replaces "/" (1),
        // whatever the list order.
        if (inside.startsWith(root, kPathCase) && root.size() > best.size())
            best = volume.root;
    }
    // With no match the first volume is returned; the result is empty only for an empty list.
    return best.isEmpty() && !volumes.isEmpty() ? volumes.first().root : best;
}

} // namespace velquor
