#pragma once

#include <QString>

namespace velquor {

/// Button sets of the message box, numbered as the stored dialogs number them.
enum class MessageButtons { Ok = 0, YesNo = 4 };

/// The button that closed a message box.
enum class MessageResult { Ok = 1, Yes = 6, No = 7 };

/// The application title that every message box carries unless it is given another.
inline const QString kAppTitle = QStringLiteral("Velquor");

/// The message box, which every command of the window reports through. The window hands
/// in Qt's, tests a fake.
class MessageDialog {
public:
    virtual ~MessageDialog() = default;
    /// Shows `text` (line breaks shown as lines) and waits for a button.
    virtual MessageResult messageBox(const QString &text, MessageButtons buttons,
                                     const QString &title) = 0;
};

} // namespace velquor
