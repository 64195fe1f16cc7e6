#pragma once

// What the program was asked to do on its command line.

#include "export.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velquor {

struct CommandLine {
    enum class Action {
        Window,  ///< open the window, with `file` decoded when one is named
        Export,  ///< export without a window
        Help,    ///< print `text` and end
        Version, ///< print `text` and end
        Error,   ///< print `text` (one line) on the error stream and end with kExitUsage
    };
    Action action = Action::Window;
    QString file;
    QString text;
    QString more; ///< an Error's lines after its message, shown as they are
    bool usageError = false; ///< an Error in the way the command line is written: the help is hinted at
    ExportOptions exportOptions;
    /// Given on the command line; otherwise the stored settings decide (text export).
    std::optional<bool> answersOnly;
    std::optional<LetterCase> letterCase;
};

/// Completes the export's options with `stored`, the settings the window keeps: the layout,
/// and for a text export the letter case, that the command line did not give. CSV and JSON
/// Lines carry the text as decoded unless a case is asked for.
void applyStoredSettings(CommandLine &line, const RunSettings &stored);

/// Reads `arguments` (the program's name first). The window's toolkit options (-platform,
/// -style and the like) are accepted and left for the toolkit, unless an export is asked for
/// anywhere on the line: then they are unknown options like any other.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace velquor
