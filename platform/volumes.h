#pragma once

#include <QList>
#include <QString>

namespace velquor {

/// A mounted volume as the drive list shows it.
struct Volume {
    QString root;  ///< its root directory, ending in a separator
    QString label; ///< its name, possibly empty
};

/// The volumes of the machine. Abstract so tests can offer volumes that are not ready.
class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    /// The volumes a file manager would show, the system volume first.
    virtual QList<Volume> volumes() = 0;
    /// Whether the volume at `root` is ready and its root can be listed.
    virtual bool isReadable(const QString &root) = 0;
};

/// The volumes of QStorageInfo, without pseudo, snap and boot file systems.
class QtVolumeSource : public VolumeSource {
public:
    QList<Volume> volumes() override;
    bool isReadable(const QString &root) override;
};

/// The root of the system volume: where the window opens when nothing else can be shown.
QString systemRootPath();

/// The root, among `volumes`, of the volume that holds `path` (the longest root it starts with).
QString volumeRootOf(const QList<Volume> &volumes, const QString &path);

} // namespace velquor
