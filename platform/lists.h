#pragma once

#include "volumes.h"

#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QSet>
#include <QFileSystemWatcher>
#include <QStringListModel>
#include <QTimer>
#include <optional>

namespace velquor {

// The three browsing lists. Setting a drive or a path raises the list's change signal before
// the setter returns, also when the value is the one already shown; the window connects
// them directly, so its handlers run inside the assignment.

/// The drive list: the mounted volumes.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    DriveList(VolumeSource &volumes, QWidget *parent = nullptr);
    /// Root of the volume shown.
    QString drive() const;
    /// Shows the volume that holds `path`.
    void setDrive(const QString &path);
    /// Reads the volumes again, keeping the one shown.
    void refreshVolumes();
    VolumeSource &volumeSource() { return volumes_; }
    void showPopup() override;
    const QList<Volume> &volumes() const { return list_; }

Q_SIGNALS:
    void driveChanged();

private:
    VolumeSource &volumes_;
    QList<Volume> list_;
};

/// The directory list's picture of a folder, open (the path and its ancestors) or closed.
QIcon folderIcon(bool open);

/// The directory list: the path's ancestors from the root down, indented a step each, then
/// the subdirectories of the path. A click selects an entry; a double click or Enter opens it.
class DirectoryList : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryList(QWidget *parent = nullptr);
    QString path() const { return path_; }
    /// Shows `path`; false, with nothing changed, when it is no directory that can be listed.
    bool setPath(const QString &path);
    /// Shows `subdirectories` as those of the path, when `path` is the one shown, keeping the
    /// entry that is current, with no change signal: the path stays what it was.
    void showSubdirectories(const QString &path, const QStringList &subdirectories);

Q_SIGNALS:
    void pathChanged();
    void clicked();
    void gotFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void open(QListWidgetItem *item);
    void fill(const QString &path, const QStringList &subdirectories); // the entries for `path`
    QString path_;
    QStringList subdirectories_; ///< as last listed
    QIcon openIcon_, closedIcon_; ///< drawn once
};

/// A name as a list `width` pixels wide shows it, in `metrics`: whole when it fits; otherwise
/// its first four characters, "…", and its text from the first character where it differs
/// from both `above` and `below` (the names shown beside it, empty at the list's ends), from
/// the start of the number when that character is a digit of one, the end elided when that
/// is still too wide. Names of one folder often share a long start and a
/// long end and differ in the middle, which eliding the middle or the end would hide.
QString shortenedName(const QString &name, const QString &above, const QString &below, int width,
                      const QFontMetrics &metrics);

/// File names as a list shows them, each byte that is no UTF-8 made visible; the names
/// themselves, which open the files, are the model's strings.
class NameListModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;
    QVariant data(const QModelIndex &index, int role) const override;
};

class FileNameDelegate;

/// The file list: the files of a directory, sorted by name, without hidden files. It follows
/// the directory: files that arrive, leave or are renamed there show within a second, a burst
/// of changes costing a refresh every kFollowMs at most, and the selection is kept.
class FileList : public QListView {
    Q_OBJECT
public:
    /// How long the list waits after a change in its directory before it reads it again.
    static constexpr int kFollowMs = 200;

    explicit FileList(QWidget *parent = nullptr);
    QString path() const { return path_; }
    /// Lists the files of `path`, with none selected; false when it cannot be listed.
    bool setPath(const QString &path);
    /// Reads the directory again.
    bool refresh();
    /// Lists nothing.
    void clearList();
    /// Stops following the directory: its changes are no longer watched. A window that is
    /// closing calls it first, so that the system frees the watches while the rest is torn
    /// down instead of holding up the program's end.
    void stopFollowing();
    /// The selected file's name, or empty.
    QString fileName() const;
    QStringList fileNames() const { return model_.stringList(); }
    /// Selects the file at `row` as a click would.
    void selectRow(int row);
    /// Selects the file `name` without raising `clicked`: nothing is decoded.
    void selectQuietly(const QString &name);

    /// The text the list draws for the file at `row`: its name, shortened as shortenedName
    /// says where it is too wide for its row. The tool tip and a screen reader give it whole.
    QString drawnText(int row) const;

    /// Times the list has read its directory again after a change there.
    int followedChanges() const { return followed_; }

    /// Shows only the files whose names `kept` holds (a filter's finds), in the list's order,
    /// until showAll(); the list keeps them, and the selection stays on its file while that
    /// file is shown.
    void showOnly(QSet<QString> kept);
    /// Adds `found` to the files showOnly() shows; nothing while every file shows.
    void alsoShow(const QStringList &found);
    /// Every file again, as before showOnly().
    void showAll();
    /// Every file of the directory, the shown ones and those the kept set leaves out.
    const QStringList &listedNames() const { return listed_; }

Q_SIGNALS:
    /// The selection moved to a file, by mouse or by the arrow keys.
    void clicked();
    /// The selected file left the directory while the list followed it; `arrivals` are the
    /// names that came in the same reading, among them its new name if it was renamed.
    void selectedFileLeft(const QStringList &arrivals);
    /// The directory itself went away (deleted, or moved elsewhere) while the list followed it.
    void directoryGone();
    /// The list read its directory `path` again after a change there; `folders` are its
    /// subdirectories, from the same reading.
    void followed(const QString &path, const QStringList &folders);
    /// The list read the files of `path` again, while a kept set chose among them: `arrivals`
    /// are those that were not there before, all of them when the path is another.
    void listed(const QString &path, const QStringList &arrivals);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void follow();
    QStringList keptOf(const QStringList &names) const;
    /// Takes `names` as the files of `path`, telling which arrived while a kept set chooses.
    void takeListing(const QStringList &names);
    /// Shows `shown`, the selected file kept selected if it is among them, with no click.
    void showQuietly(const QStringList &shown);

    QString path_;
    NameListModel model_;
    QStringList listed_;                 ///< every file, as last read
    QString listedPath_;                 ///< where listed_ was read
    std::optional<QSet<QString>> kept_; ///< which are shown; none for all
    QFileSystemWatcher watcher_;
    QTimer followTimer_;
    bool following_ = false; ///< a refresh after a change: the kept selection is no click
    int followed_ = 0;
    FileNameDelegate *delegate_ = nullptr; ///< draws the names, shortened to fit
};

} // namespace velquor
