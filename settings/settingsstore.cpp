#include "settingsstore.h"

#include <QDir>
#include <QSettings>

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
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kApplication))
{
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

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
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        return s; // a damaged store: start as a new user would
    settings_->beginGroup(kSection);
    s.AnswersOnly = readFlag(*settings_, kDisplayKey, s.AnswersOnly);
    s.UpperCaseOnly = readFlag(*settings_, kUpperKey, s.UpperCaseOnly);
    s.LowerCaseOnly = readFlag(*settings_, kLowerKey, s.LowerCaseOnly);
    s.BackColorSetting = readColour(*settings_, kBackColorKey, s.BackColorSetting);
    s.ForeColorSetting = readColour(*settings_, kForeColorKey, s.ForeColorSetting);
    const QVariant directory = settings_->value(kDirectoryKey);
    if (directory.canConvert<QString>() && !directory.toString().isEmpty())
        s.DirectoryDefault = directory.toString();
    settings_->endGroup();
    return s;
}

bool SettingsStore::write(const StoredSettings &s)
{
    settings_->beginGroup(kSection);
    settings_->setValue(kDisplayKey, int(s.AnswersOnly));
    settings_->setValue(kUpperKey, int(s.UpperCaseOnly));
    settings_->setValue(kLowerKey, int(s.LowerCaseOnly));
    settings_->setValue(kBackColorKey, qlonglong(s.BackColorSetting));
    settings_->setValue(kForeColorKey, qlonglong(s.ForeColorSetting));
    settings_->setValue(kDirectoryKey, s.DirectoryDefault);
    settings_->endGroup();
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace velquor
