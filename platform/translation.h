#pragma once

// The window's texts in the desktop's language: English, as the window was written, is the
// source of every translation, and what shows where no translation has a text.

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace velquor {

/// `english` as the window shows it: translated where the language in force has it.
inline QString windowText(const char *english)
{
    return QCoreApplication::translate("Velquor", english);
}

/// The languages the desktop asks for, the first preferred, from LANGUAGE (a list, as GNU
/// gettext reads it), then LC_ALL, LC_MESSAGES and LANG: `de_DE.UTF-8` gives de_DE and de.
QStringList desktopLanguages();

/// Puts in force the first of `languages` that Velquor has a translation for (and Qt's own
/// texts in it, where they are installed), in the place of any put in force before; English
/// when none has one. The language put in force, or empty for English.
QString useTranslation(const QStringList &languages);

} // namespace velquor
