#pragma once

#include "conversion.h"
#include "colourvalue.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace velquor {

/// The six settings that live from one start to the next, at their defaults: those a
/// decoding run keeps and the window's colours. The directory is the system root if none.
struct StoredSettings : RunSettings, ColumnColours {
    QString DirectoryDefault; ///< directory of the last decoded file
    /// Both case keys were found true, a case no button chooses: it reads as mixed, presses no
    /// case button at start, and is written back as found while the case stays mixed, so that
    /// a store is left as it was until the user chooses a case.
    bool caseKeysBothSet = false;

    /// The case keys are both true, and are to be kept so.
    bool keepsBothCaseKeys() const { return caseKeysBothSet && letterCase == LetterCase::Mixed; }
};

/// The view of the folder the window shows beside its lists: one file's questions and
/// answers, or every shown file as a table.
enum class FolderView { OneFile, AllFiles, Summary };

/// The per-user settings store: the one place that knows the keys and their defaults.
/// A store whose file is no regular file (a device, a pipe, a directory, or a link to one),
/// or is larger than any store can be, is neither read nor written: reading could wait for
/// ever or fill the memory, writing would replace what is no store.
class SettingsStore {
public:
    /// The user's store of the native kind.
    SettingsStore();
    /// A store kept in the INI file `iniFile` (tests use one in a temporary folder).
    explicit SettingsStore(const QString &iniFile);
    ~SettingsStore();

    /// The stored settings; a missing, unreadable or damaged value gives its default.
    StoredSettings read();
    /// Stores all six settings, and the left panel's width and the view when they are given
    /// (what was stored before stays otherwise); false when the store could not be written.
    bool write(const StoredSettings &settings, std::optional<int> leftPanelWidth = std::nullopt,
               std::optional<FolderView> view = std::nullopt);

    /// The width, in pixels, that the window's left panel was last given, kept apart from the
    /// six settings; `designWidth` when none is stored or what is stored is no whole number
    /// from `designWidth` to kMaxLeftPanelWidth.
    int leftPanelWidth(int designWidth);
    /// The view last shown, kept apart from the six settings; one file's when none is stored
    /// or what is stored names no view.
    FolderView folderView();
    /// Wider than any screen: a stored width past it is damaged.
    static constexpr int kMaxLeftPanelWidth = 8192;

    /// Defaults of a new user: the system volume's root as the directory.
    static StoredSettings defaults();

private:
    /// The store, opened on first use; null while its file is no regular file.
    QSettings *open();

    QString file_; ///< the INI file, or empty for the system's own store
    std::unique_ptr<QSettings> settings_;
    bool damaged_ = false; ///< the store could not be parsed when it was read
};

} // namespace velquor
