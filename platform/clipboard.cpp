/*
 * Passes clearing and copying text on to the clipboard of the running Qt application.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velquor {

void QtClipboard::clear()
{
    QGuiApplication::clipboard()->clear();
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace velquor
