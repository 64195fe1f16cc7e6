#pragma once

#include "windowdialogs.h"

#include <QPointer>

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

private:
    QWidget *parent_;
    QPointer<QTextBrowser> help_;
};

} // namespace velquor
