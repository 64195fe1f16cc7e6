#pragma once

#include "columnsearch.h"
#include "pairview.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <vector>

namespace velquor {

/// Find in the decoded file: a field beside the columns' headings and its count of places.
/// Ctrl+F, or F3 while it is closed, opens it with the focus in it. Typing finds as it goes,
/// ignoring letter case, in the text the columns show; the first place at or below the top of
/// the view becomes the current one. Enter or F3 goes to the next place, Shift with either to
/// the one before, round from the last to the first; Escape closes the field and gives the
/// focus back to the columns, the current row kept. Over a long answer the places are found
/// off the window's thread, each key cancelling the search before it, the count rising in grey
/// as they come.
class ColumnFind : public QWidget {
    Q_OBJECT
public:
    ColumnFind(PairView &columns, QWidget *window);
    ~ColumnFind() override;

    QLineEdit *FindText;  // what to find
    QLabel *FindCount;    // "k of n", or that nothing matches
    QAction *findCommand; // Ctrl+F: opens the field
    QAction *nextCommand; // F3, and Enter in the field
    QAction *previousCommand; // Shift+F3, and Shift+Enter in the field

    /// Whether the field can be opened: only while the columns are shown.
    void setAvailable(bool available);
    /// Places found.
    qsizetype foundCount() const { return found_ ? qsizetype(found_->size()) : 0; }
    /// Whether the places of the field's text are still being found, off the window's thread.
    bool searching() const { return searching_ != 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();
    void search();    // the field's text, or what the columns show, changed: found afresh
    void find();      // the places of the field's text, the current one from the top of the view
    void take(ColumnSearch::Report report); // what a search off the window's thread found
    void go(int step); // to the next (1) or the one before (-1)
    void showCurrent(); // the current place in view, highlighted and counted
    void showCount(); // "k of n", grey while the places are still being found

    PairView &columns_; // known by its find's face alone (pairview.h) and the texts of its pairs
    std::shared_ptr<std::vector<FoundText>> found_;
    qsizetype current_ = -1;
    std::shared_ptr<const Pairs> shown_; // the columns' rows as a search reads them; null once they change
    quint64 searching_ = 0; // the search under way off the window's thread, whose reports are taken
    bool greyCount_ = false; // the count shown grey, as still rising
    std::unique_ptr<ColumnSearch> searches_; // last: ended first, while what its reports reach is there
};

} // namespace velquor
