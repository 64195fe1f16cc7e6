#pragma once

#include "foldersearch.h"
#include "lists.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QWidget>
#include <list>
#include <memory>

namespace velquor {

/// The filter over the file list: typing narrows the list to the files whose decoded questions
/// or answers hold the text (FilterMatcher's rule), searched on the folder engine off the
/// window's thread. Matches show as they are found and a bar shows the search; each keystroke
/// cancels the search before it. While the list follows its folder, a file that arrives is
/// searched before it shows. An empty field, or Escape in it, shows every file again. One
/// widget: the field, the count inside it and the bar under it; what it finds it hands to the
/// file list, which keeps what it shows.
class FolderFilter : public QWidget {
    Q_OBJECT
public:
    FolderFilter(FileList &files, QWidget *window);
    ~FolderFilter() override;

    QLineEdit *FilterText;        // what the files must say
    QPointer<QLabel> FilterCount; // "117 of 2000 files", inside the field at its right end; null while no filter
    QProgressBar *FilterProgress; // the search, while it runs
    QAction *filterCommand;       // Ctrl+Shift+F: the focus to the field

    /// Whether a search for the text in the field is under way.
    bool searching() const;
    /// The window's searches of its folder, on which other readings of the folder run in turn
    /// with the filter's; made anew by setThreads, which cancels what runs on them.
    FolderSearches &searches() { return *searches_; }
    /// Threads the searches run on: FolderSearches::windowThreads(), unless set; a search under
    /// way starts again on them.
    void setThreads(int threads);

Q_SIGNALS:
    /// A search ended, with the files the list shows now.
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override; // the field over its whole width, the bar under it

private:
    struct Running;
    void start();                                          // the text changed: the folder searched afresh
    void listed(const QString &path, const QStringList &arrivals); // the list read its folder again
    void search(const QStringList &names);                 // names of the folder, or all when empty
    void take(quint64 id, FolderSearches::Progress progress); // a report, on the window's thread
    void told();       // the files shown, of the folder's: on screen and for a screen reader
    void placeCount(); // the count at the field's right end, the text kept clear of it

    FileList &files_;
    QString folder_;       // the folder searched, with the text
    QString text_;         // the text searched for; empty when every file shows
    int generation_ = 0;   // of the text: reports of searches for an earlier one are dropped
    qint64 tested_ = 0;    // files searched for the text
    qint64 expected_ = 0;  // files the searches for the text go through
    std::list<std::unique_ptr<Running>> running_; // searches not yet told done, cancelled ones too
    quint64 searchesStarted_ = 0;
    std::unique_ptr<FolderSearches> searches_;    // last: ended first, while what its reports reach is there
};

} // namespace velquor
