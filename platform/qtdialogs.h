#pragma once

#include "windowdialogs.h"

#include <QPointer>
#include <QStringList>

class QWidget;
class QTextBrowser;

namespace velquor {

/// The dialogs of Qt, opened over `parent`.
/// Where a window of `size` goes beside a main window whose frame is `main`, on a screen whose
/// free room is `room`: to its right where the screen has room for it, else to its left, else
/// on the side with more room, narrowed to it down to `narrowest`; only past that over the
/// main window, kept on the screen.
QRect placeBeside(const QRect &main, const QSize &size, const QRect &room, int narrowest = 400);

class QtDialogs : public WindowDialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    MessageResult messageBox(const QString &text, MessageButtons buttons,
                             const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title) override;
    std::optional<ColourValue> chooseColour(ColourValue initial) override;
    QString chooseFolder(const QString &start, const QString &title) override;
    SaveChoice chooseSaveFile(const QString &start, const QStringList &filters, const QString &title) override;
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
