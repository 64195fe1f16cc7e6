#pragma once

#include "colourvalue.h"
#include "messagedialog.h"

#include <QStringList>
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
    /// A file to write, and which of the filters offered was chosen.
    struct SaveChoice {
        QString path; ///< empty when the user cancels
        int filter = 0;
    };
    /// Asks for a file to write with the desktop's save dialog, opened at `start`, offering
    /// `filters` ("CSV (*.csv)"), the first chosen at first.
    virtual SaveChoice chooseSaveFile(const QString &start, const QStringList &filters, const QString &title) = 0;
    /// Lets the user set up `printer`; false when cancelled.
    virtual bool choosePrinter(QPrinter &printer) = 0;
    /// Shows the help document `helpFile` at its contents, without waiting for it.
    virtual void showHelp(const QString &helpFile) = 0;
};

} // namespace velquor
