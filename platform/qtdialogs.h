#pragma once

#include "windowdialogs.h"

#include <QPointer>
#include <QStringList>

class QWidget;
class QTextBrowser;

namespace velquor {

/// The dialogs of Qt, opened over `parent`.
class QtDialogs : public WindowDialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    MessageResult messageBox(const QString &text, MessageButtons buttons,
                             const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    std::optional<ColourValue> chooseColour(ColourValue initial) override;
    bool choosePrinter(QPrinter &printer) override;
    void showHelp(const QString &helpFile) override;
    /// The folders the help document is looked for in, before the one built in: by default
    /// beside the program, and where it is installed.
    void setHelpFolders(const QStringList &folders) { helpFolders_ = folders; }

private:
    QWidget *parent_;
    QStringList helpFolders_;
    QPointer<QTextBrowser> help_;
};

} // namespace velquor
