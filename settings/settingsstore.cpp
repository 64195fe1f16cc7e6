#include "settingsstore.h"

#include "files.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdint>

namespace velquor {
namespace {

// No settings file of Velquor's comes near this size: a larger one is damaged, or another
// file put in its place, and is neither read (it could be gigabytes) nor replaced.
constexpr std::int64_t kMaxSettingsBytes = 64 * 1024;

// The store's names. QSettings escapes the `=` that ends every key.
const QString kApplication = QStringLiteral("Vqv12_32");
const QString kSection = QStringLiteral("SystemSettings");

// A yes or no is kept as a flag: -1 for true and 0 for false.
using Flag = std::int16_t;
constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

// The layout is one flag; the letter case is two, upper and lower, of which at most one is
// true for a case a button chooses.
const QString kAnswersOnlyKey = QStringLiteral("vq12_display=");
const QString kUpperCaseKey = QStringLiteral("vq12_ucas=");
const QString kLowerCaseKey = QStringLiteral("vq12_lcas=");

// Each colour: its key, and the member of StoredSettings it is kept in.
struct ColourKey {
    const char *key;
    ColourValue StoredSettings::*member;
};
constexpr ColourKey kColourKeys[] = {
    {"vq12_backcolor=", &StoredSettings::BackColorSetting},
    {"vq12_forecolor=", &StoredSettings::ForeColorSetting},
};
const QString kDirectoryKey = QStringLiteral("vq12_directorydefault=");
// The window's own shape, in a section of its own: the six settings' section keeps exactly
// the six.
const QString kWindowSection = QStringLiteral("Window");
const QString kLeftPanelWidthKey = QStringLiteral("LeftPanelWidth");
const QString kViewKey = QStringLiteral("View");
// Each view as the store names it: words, so that a view added later reads as none before it.
struct ViewName {
    FolderView view;
    const char *name;
};
constexpr ViewName kViewNames[] = {
    {FolderView::OneFile, "OneFile"}, {FolderView::AllFiles, "AllFiles"}, {FolderView::Summary, "Summary"}};

// Any number but 0 reads as true; what is no number gives `fallback`.
bool readFlag(QSettings &s, const QString &key, bool fallback)
{
    bool ok = false;
    const qlonglong value = s.value(key).toString().toLongLong(&ok);
    if (!ok)
        return fallback;
    return value != 0;
}

void writeFlag(QSettings &s, const QString &key, bool value)
{
    s.setValue(key, int(value ? kTrue : kFalse));
}

// The case of the two flags: one of them true chooses its case, neither or both give mixed.
void readLetterCase(QSettings &store, StoredSettings &s)
{
    const bool upper = readFlag(store, kUpperCaseKey, s.letterCase == LetterCase::Upper);
    const bool lower = readFlag(store, kLowerCaseKey, s.letterCase == LetterCase::Lower);
    s.letterCase = upper && !lower ? LetterCase::Upper : lower && !upper ? LetterCase::Lower : LetterCase::Mixed;
    s.caseKeysBothSet = upper && lower;
}

void writeLetterCase(QSettings &store, const StoredSettings &s)
{
    const bool both = s.keepsBothCaseKeys();
    writeFlag(store, kUpperCaseKey, both || s.letterCase == LetterCase::Upper);
    writeFlag(store, kLowerCaseKey, both || s.letterCase == LetterCase::Lower);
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
    if (!file_.isEmpty() && (isSpecialFile(file_) || identityOf(file_).size > kMaxSettingsBytes))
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
    (void)store->allKeys(); // sections are parsed only when asked for: a damaged one shows now
    if (store->status() != QSettings::NoError) {
        damaged_ = true; // a damaged store: start as a new user would
        return s;
    }
    store->beginGroup(kSection);
    s.AnswersOnly = readFlag(*store, kAnswersOnlyKey, s.AnswersOnly);
    readLetterCase(*store, s);
    for (const ColourKey &k : kColourKeys)
        s.*k.member = readColour(*store, QString::fromLatin1(k.key), s.*k.member);
    const QVariant directory = store->value(kDirectoryKey);
    if (directory.canConvert<QString>() && !directory.toString().isEmpty())
        s.DirectoryDefault = directory.toString();
    store->endGroup();
    return s;
}

int SettingsStore::leftPanelWidth(int designWidth)
{
    QSettings *const store = open();
    if (!store)
        return designWidth;
    store->sync();
    (void)store->allKeys();
    if (store->status() != QSettings::NoError)
        return designWidth;
    bool ok = false;
    const qlonglong width = store->value(kWindowSection + QLatin1Char('/') + kLeftPanelWidthKey).toString().toLongLong(&ok);
    return ok && width >= designWidth && width <= kMaxLeftPanelWidth ? int(width) : designWidth;
}

FolderView SettingsStore::folderView()
{
    QSettings *const store = open();
    if (!store)
        return FolderView::OneFile;
    store->sync();
    (void)store->allKeys();
    if (store->status() != QSettings::NoError)
        return FolderView::OneFile;
    const QString stored = store->value(kWindowSection + QLatin1Char('/') + kViewKey).toString();
    for (const ViewName &v : kViewNames) {
        if (stored == QLatin1String(v.name))
            return v.view;
    }
    return FolderView::OneFile;
}

namespace {

void writeKeys(QSettings &store, const StoredSettings &s, std::optional<int> leftPanelWidth,
               std::optional<FolderView> view)
{
    store.beginGroup(kSection);
    writeFlag(store, kAnswersOnlyKey, s.AnswersOnly);
    writeLetterCase(store, s);
    for (const ColourKey &k : kColourKeys)
        store.setValue(QString::fromLatin1(k.key), qlonglong(s.*k.member));
    store.setValue(kDirectoryKey, s.DirectoryDefault);
    store.endGroup();
    if (leftPanelWidth)
        store.setValue(kWindowSection + QLatin1Char('/') + kLeftPanelWidthKey, *leftPanelWidth);
    for (const ViewName &v : kViewNames) {
        if (view && v.view == *view)
            store.setValue(kWindowSection + QLatin1Char('/') + kViewKey, QLatin1String(v.name));
    }
}

} // namespace

bool SettingsStore::write(const StoredSettings &s, std::optional<int> leftPanelWidth, std::optional<FolderView> view)
{
    // Checked again: the file may have been swapped for a device since it was read.
    QSettings *const store = open();
    if (!store)
        return false;
    if (damaged_ && !file_.isEmpty()) {
        // QSettings would merge the settings into the damaged text and keep the error of
        // reading it for good: the store is written afresh in a file of its own, which then
        // takes the damaged one's place whole.
        QTemporaryFile fresh;
        if (!fresh.open())
            return false;
        QSettings written(fresh.fileName(), QSettings::IniFormat);
        writeKeys(written, s, leftPanelWidth, view);
        written.sync();
        QByteArray bytes;
        FileIdentity identity;
        return written.status() == QSettings::NoError &&
               readRegularFile(fresh.fileName(), kMaxSettingsBytes, bytes, identity) == ReadStatus::Ok &&
               replaceFile(file_, bytes);
    }
    writeKeys(*store, s, leftPanelWidth, view);
    store->sync();
    return store->status() == QSettings::NoError;
}

} // namespace velquor
