#pragma once

#include "interfaces.h"
#include "pairview.h"
#include "unconvertedview.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <functional>

namespace velquor {

/// The window's cells that a decoding run writes: the rows of the two columns, the unconverted
/// text and the progress bar, and the result commands it switches on and off.
class ColumnCells : public ViewCells {
public:
    /// What switches the result commands.
    struct Commands {
        std::function<void()> enable;
        std::function<void()> disable; ///< and empties the columns
    };
    ColumnCells(PairView &columns, UnconvertedView &display, QProgressBar &progress, Commands commands);

    void setPairs(std::vector<ShownPair> pairs) override;
    void setDisplayText(const QByteArray &utf8) override;
    void setProgress(int percent) override;
    void EnableIcon() override { commands_.enable(); }
    void DisableIcon() override { commands_.disable(); }

    /// Puts the unconverted text into its view if it waits there: as the view is shown.
    void showDisplayText();

private:
    PairView &columns_;
    UnconvertedView &display_;
    QProgressBar &progress_;
    Commands commands_;
    QByteArray displayPending_;     // unconverted text not yet put into `display_`
    bool displayStale_ = false;     // `display_` waits for displayPending_
    QElapsedTimer progressPainted_; // since the progress bar was last repainted
    static constexpr int kProgressRepaintMs = 40;
};

} // namespace velquor
