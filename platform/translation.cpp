/*
 * Works out which languages the environment asks for, and installs the first that a built-in
 * translation loads for. desktopLanguages() gives the list in order of preference, as
 * useTranslation() takes it. The translators are static, so each call replaces the choice of the
 * one before.
 */
#include "translation.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace velquor {

QStringList desktopLanguages()
{
    QStringList languages;
    const auto add = [&languages](QString name) {
        // ll_CC.codeset@modifier: the language with its country, then the language alone.
        name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
            return;
        // A name without a country gives the same candidate twice, and the check drops the second.
        // LANGUAGE=de:fr with LANG=de_DE.UTF-8 ends as de, fr, de_DE.
        for (const QString &candidate : {name, name.section(QLatin1Char('_'), 0, 0)})
            if (!languages.contains(candidate))
                languages.append(candidate);
    };
    for (const QString &name : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        add(name);
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            add(value);
            break; // the first set of these is the locale's messages
        }
    }
    return languages;
}

QString useTranslation(const QStringList &languages)
{
    static QTranslator ours;
    static QTranslator qts;
    QCoreApplication::removeTranslator(&ours);
    QCoreApplication::removeTranslator(&qts);
    for (const QString &language : languages) {
        if (!ours.load(QStringLiteral(":/i18n/velquor_") + language))
            continue;
        QCoreApplication::installTranslator(&ours);
        // Qt's texts are optional: when they fail to load, the language still counts as found.
        if (qts.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qts);
        return language;
    }
    return {};
}

} // namespace velquor
