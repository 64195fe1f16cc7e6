#include "columncells.h"

#include "textcodec.h"

#include <QTextDocument>

namespace velquor {

ColumnCells::ColumnCells(PairView &columns, UnconvertedView &display) : columns_(columns), display_(display) {}

void ColumnCells::setPairs(Pairs pairs)
{
    columns_.setPairs(std::move(pairs));
}

void ColumnCells::setDisplayText(const QByteArray &utf8)
{
    // Laying out a long unconverted text is slow, and it is seldom looked at: it goes into
    // the box when the box is shown.
    displayPending_ = utf8;
    displayStale_ = true;
    displayKnown_ = true;
    if (display_.isVisible())
        showDisplayText();
}

void ColumnCells::clearDisplayText()
{
    displayPending_ = QByteArray();
    displayStale_ = false;
    displayKnown_ = false;
    if (!display_.document()->isEmpty())
        display_.setJoinedText(QString()); // the text of the file before goes with its memory
}

void ColumnCells::showDisplayText()
{
    if (!displayStale_)
        return;
    display_.setJoinedText(textOf(displayPending_));
    displayPending_ = QByteArray();
    displayStale_ = false;
}

} // namespace velquor
