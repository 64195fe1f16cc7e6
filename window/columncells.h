#pragma once

#include "conversion.h"
#include "pairview.h"
#include "unconvertedview.h"

namespace velquor {

/// The window's cells a decoding run fills: the rows of the two columns and the unconverted
/// text, which is laid out only when its view is shown.
class ColumnCells {
public:
    ColumnCells(PairView &columns, UnconvertedView &display);

    void setPairs(Pairs pairs);
    /// The unconverted text of the file decoded now, put into its view when the view is shown.
    void setDisplayText(const QByteArray &utf8);
    /// A file is decoded whose unconverted text nobody holds: the view is emptied, and waits
    /// for setDisplayText.
    void clearDisplayText();
    /// Whether the view holds, or waits with, the unconverted text of the file decoded now.
    bool hasDisplayText() const { return displayKnown_; }
    /// Puts the unconverted text into its view if it waits there: as the view is shown.
    void showDisplayText();

private:
    PairView &columns_;
    UnconvertedView &display_;
    QByteArray displayPending_; // unconverted text not yet put into `display_`
    bool displayStale_ = false; // `display_` waits for displayPending_
    bool displayKnown_ = false; // `display_` holds the text, or waits for it
};

} // namespace velquor
