#pragma once

#include "colourvalue.h"
#include "messagedialog.h"

#include <optional>

class QPrinter;

namespace velquor {

/// The window's modal dialogs and the help viewer, beside the core's message box.
class WindowDialogs : public MessageDialog {
public:
    /// Asks for a line of text; the empty text when the user cancels.
    virtual QString inputBox(const QString &prompt, const QString &title) = 0;
    /// Lets the user pick a colour starting at `initial`; nothing when cancelled.
    virtual std::optional<ColourValue> chooseColour(ColourValue initial) = 0;
    /// Asks for an existing folder with the desktop's folder dialog, opened at `start`; the
    /// empty path when the user cancels.
    virtual QString chooseFolder(const QString &start, const QString &title) = 0;
    /// Lets the user set up `printer`; false when cancelled.
    virtual bool choosePrinter(QPrinter &printer) = 0;
    /// Shows the help document `helpFile` at its contents, without waiting for it.
    virtual void showHelp(const QString &helpFile) = 0;
};

} // namespace velquor
