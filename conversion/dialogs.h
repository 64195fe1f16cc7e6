#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QPrinter;

namespace velquor {

/// A colour as the settings store keeps it: red in the lowest byte, then green, then blue.
using ColourValue = std::uint32_t;

/// Button sets of the message box, numbered as the stored dialogs number them.
enum class MessageButtons { Ok = 0, YesNo = 4 };

/// The button that closed a message box.
enum class MessageResult { Ok = 1, Yes = 6, No = 7 };

/// The application title that every message box carries unless it is given another.
inline const QString kAppTitle = QStringLiteral("Velquor");

/// The modal dialogs and the help viewer. The window hands in the Qt versions, tests a fake.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// Shows `text` (line breaks shown as lines) and waits for a button.
    virtual MessageResult messageBox(const QString &text, MessageButtons buttons,
                                     const QString &title) = 0;
    /// Asks for a line of text; the empty text when the user cancels.
    virtual QString inputBox(const QString &prompt, const QString &title) = 0;
    /// Lets the user pick a colour starting at `initial`; nothing when cancelled.
    virtual std::optional<ColourValue> chooseColour(ColourValue initial) = 0;
    /// Lets the user set up `printer`; false when cancelled.
    virtual bool choosePrinter(QPrinter &printer) = 0;
    /// Shows the help document `helpFile` at its contents, without waiting for it.
    virtual void showHelp(const QString &helpFile) = 0;
};

} // namespace velquor
