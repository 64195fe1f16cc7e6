#pragma once

#include "columnlayout.h"

#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>



namespace velquor {

class FileList;
class FolderTable;

/// The table's columns as the user chooses them: the headings' menu (a right click on the
/// header) shows or hides each, and a heading dragged moves its column. Both are kept per
/// folder, for the last folders, in a file of their own (ColumnLayouts), and come back when
/// the table shows that folder again, in this run or a later one.
class TableColumns : public QObject {
    Q_OBJECT
public:
    /// `layoutFile`: where the layouts are kept; the directory is made when first written.
    TableColumns(FolderTable &table, QString layoutFile);

    /// `$XDG_STATE_HOME/velquor/columns`, `~/.local/state/velquor/columns` without it: the
    /// columns are what a user left, not a setting, and stay out of the settings' store.
    static QString defaultLayoutFile();
    /// The headings' menu while it is open; null otherwise.
    QMenu *menu() const { return menu_; }

private:
    void openMenu(const QPoint &at);
    void apply(); // the layout kept for the table's folder, onto its header
    void keep();  // the header as it is now, for its folder, into the file
    QByteArray keyOf(int column) const;
    ColumnLayouts readLayouts() const;

    FolderTable &table_;
    QString file_;
    QString folder_;    ///< the folder whose layout kept_ is
    ColumnLayout kept_; ///< what the file holds for folder_, with what this run changed
    bool applying_ = false;
    QPointer<QMenu> menu_;
};

/// "117 of 2,000 files": the rows the table shows, of the files in its folder, in the words
/// and the digit grouping of the filter's count.
class TableCount : public QLabel {
    Q_OBJECT
public:
    TableCount(FolderTable &table, FileList &files, QWidget *parent);

private:
    void update();
    FolderTable &table_;
    FileList &files_;
};

} // namespace velquor
