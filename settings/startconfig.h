#pragma once

#include "settingsstore.h"

namespace velquor {

/// What the start configuration does to the window.
class StartTarget {
public:
    virtual ~StartTarget() = default;
    /// Moves the drive list to the volume of `path` (its handler may report it unreadable).
    virtual void setDrive(const QString &path) = 0;
    /// Moves the directory list to `path`; false when it cannot be shown.
    virtual bool setDirectory(const QString &path) = 0;
    /// Presses "View Answers... only" (true) or "View both ..." (false), enabled or not.
    virtual void pressLayout(bool answersOnly) = 0;
    /// Presses the button of a letter case, enabled or not.
    virtual void pressCase(LetterCase letterCase) = 0;
    /// Colours the two columns and the swatches.
    virtual void applyColours(ColourValue back, ColourValue fore) = 0;
    /// Last resort: the system root with empty lists.
    virtual void showEmptyRoot(const QString &root) = 0;
};

/// Applies the stored settings at start: drive and directory, layout, letter case, colours.
/// When the directory cannot be shown it tries once more at `root`, which becomes the
/// directory of `settings`.
void applyStartConfiguration(StartTarget &target, StoredSettings &settings, const QString &root);

} // namespace velquor
