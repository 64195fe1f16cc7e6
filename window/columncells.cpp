#include "columncells.h"

namespace velquor {

ColumnCells::ColumnCells(PairView &columns, UnconvertedView &display, QProgressBar &progress,
                         Commands commands)
    : columns_(columns), display_(display), progress_(progress), commands_(std::move(commands))
{
}

void ColumnCells::setPairs(std::vector<ShownPair> pairs)
{
    columns_.setPairs(std::move(pairs));
}

void ColumnCells::setDisplayText(const QByteArray &utf8)
{
    // Laying out a long unconverted text is slow, and it is seldom looked at: it goes into
    // the box when the box is shown.
    displayPending_ = utf8;
    displayStale_ = true;
    if (display_.isVisible())
        showDisplayText();
}

void ColumnCells::showDisplayText()
{
    if (!displayStale_)
        return;
    display_.setJoinedText(QString::fromUtf8(displayPending_));
    displayPending_ = QByteArray();
    displayStale_ = false;
}

void ColumnCells::setProgress(int percent)
{
    // A long run shows its progress without returning to the event loop. A short one is over
    // before anything could be seen, and the bar repaints the window's pending changes each
    // time its value moves: so the value is passed on only every few tens of milliseconds.
    if (percent == 0 || !progressPainted_.isValid()) {
        progressPainted_.start(); // a run begins
    } else if (progressPainted_.hasExpired(kProgressRepaintMs)) {
        progress_.setValue(percent);
        progress_.repaint();
        progressPainted_.start();
    }
}

} // namespace velquor
