#include "settingsstore.h"

#include "files.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace velquor {
namespace {

// The store's names. QSettings escapes the `=` that ends every key.
const QString kApplication = QStringLiteral("Vqv12_32");
const QString kSection = QStringLiteral("SystemSettings");
const QString kDisplayKey = QStringLiteral("vq12_display=");
const QString kUpperKey = QStringLiteral("vq12_ucas=");
const QString kLowerKey = QStringLiteral("vq12_lcas=");
const QString kBackColorKey = QStringLiteral("vq12_backcolor=");
const QString kForeColorKey = QStringLiteral("vq12_forecolor=");
const QString kDirectoryKey = QStringLiteral("vq12_directorydefault=");

// Flags are kept as the numbers -1 and 0; any other number reads as true.
Flag readFlag(QSettings &s, const QString &key, Flag fallback)
{
    bool ok = false;
    const qlonglong value = s.value(key).toString().toLongLong(&ok);
    if (!ok)
        return fallback;
    return value != 0 ? kTrue : kFalse;
}

ColourValue readColour(QSettings &s, const QString &key, ColourValue fallback)
{
    bool ok = false;
    const qlonglong value = s.value(key).toString().toLongLong(&ok);
    if (!ok || value < 0 || value > 0xFFFFFF)
        return fallback;
    return ColourValue(value);
}

} // namespace

SettingsStore::SettingsStore()
{
#ifndef Q_OS_WIN
    // Where the native store of a user keeps it; named here so that it can be checked
    // before QSettings opens it, which it does as soon as it is made.
    file_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QLatin1Char('/') + kApplication + QStringLiteral(".conf");
#endif
}

SettingsStore::SettingsStore(const QString &iniFile) : file_(iniFile) {}

QSettings *SettingsStore::open()
{
    if (!file_.isEmpty() && isSpecialFile(file_))
        return nullptr;
    if (!settings_) {
        settings_ = file_.isEmpty()
            ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kApplication)
            : std::make_unique<QSettings>(file_, QSettings::IniFormat);
    }
    return settings_.get();
}

SettingsStore::~SettingsStore() = default;

StoredSettings SettingsStore::defaults()
{
    StoredSettings s;
    s.DirectoryDefault = QDir::rootPath();
    return s;
}

StoredSettings SettingsStore::read()
{
    StoredSettings s = defaults();
    QSettings *const store = open();
    if (!store)
        return s;
    store->sync();
    if (store->status() != QSettings::NoError)
        return s; // a damaged store: start as a new user would
    store->beginGroup(kSection);
    s.AnswersOnly = readFlag(*store, kDisplayKey, s.AnswersOnly);
    s.UpperCaseOnly = readFlag(*store, kUpperKey, s.UpperCaseOnly);
    s.LowerCaseOnly = readFlag(*store, kLowerKey, s.LowerCaseOnly);
    s.BackColorSetting = readColour(*store, kBackColorKey, s.BackColorSetting);
    s.ForeColorSetting = readColour(*store, kForeColorKey, s.ForeColorSetting);
    const QVariant directory = store->value(kDirectoryKey);
    if (directory.canConvert<QString>() && !directory.toString().isEmpty())
        s.DirectoryDefault = directory.toString();
    store->endGroup();
    return s;
}

bool SettingsStore::write(const StoredSettings &s)
{
    // Checked again: the file may have been swapped for a device since it was read.
    QSettings *const store = open();
    if (!store)
        return false;
    store->beginGroup(kSection);
    store->setValue(kDisplayKey, int(s.AnswersOnly));
    store->setValue(kUpperKey, int(s.UpperCaseOnly));
    store->setValue(kLowerKey, int(s.LowerCaseOnly));
    store->setValue(kBackColorKey, qlonglong(s.BackColorSetting));
    store->setValue(kForeColorKey, qlonglong(s.ForeColorSetting));
    store->setValue(kDirectoryKey, s.DirectoryDefault);
    store->endGroup();
    store->sync();
    return store->status() == QSettings::NoError;
}

} // namespace velquor
