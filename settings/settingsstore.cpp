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

// Each stored setting: its key, and the member of StoredSettings it is kept in by kind.
struct FlagKey {
    const char *key;
    Flag StoredSettings::*member;
};
struct ColourKey {
    const char *key;
    ColourValue StoredSettings::*member;
};
constexpr FlagKey kFlagKeys[] = {
    {"vq12_display=", &StoredSettings::AnswersOnly},
    {"vq12_ucas=", &StoredSettings::UpperCaseOnly},
    {"vq12_lcas=", &StoredSettings::LowerCaseOnly},
};
constexpr ColourKey kColourKeys[] = {
    {"vq12_backcolor=", &StoredSettings::BackColorSetting},
    {"vq12_forecolor=", &StoredSettings::ForeColorSetting},
};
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
    for (const FlagKey &k : kFlagKeys)
        s.*k.member = readFlag(*store, QString::fromLatin1(k.key), s.*k.member);
    for (const ColourKey &k : kColourKeys)
        s.*k.member = readColour(*store, QString::fromLatin1(k.key), s.*k.member);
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
    for (const FlagKey &k : kFlagKeys)
        store->setValue(QString::fromLatin1(k.key), int(s.*k.member));
    for (const ColourKey &k : kColourKeys)
        store->setValue(QString::fromLatin1(k.key), qlonglong(s.*k.member));
    store->setValue(kDirectoryKey, s.DirectoryDefault);
    store->endGroup();
    store->sync();
    return store->status() == QSettings::NoError;
}

} // namespace velquor
