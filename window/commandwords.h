#pragma once

// The words of the window's commands, each spelled once, in English as windowText() takes
// them. A command's action, the buttons that press it, their tool tips and its caption read
// its words here, so that no two of them drift apart, nor from the translation, which is
// looked up by the English.

namespace velquor::commandwords {

inline constexpr char kCopy[] = "Copy to clipboard";
inline constexpr char kCopyButton[] = "&Copy to clipboard"; // the push button, its mnemonic marked
// The view command says where it leads: to the file's own text, or back to the decoded one.
inline constexpr char kViewUnconverted[] = "View unconverted";
inline constexpr char kViewConverted[] = "View converted";
inline constexpr char kRemove[] = "Remove form disk";
inline constexpr char kSave[] = "Save as";
inline constexpr char kPrint[] = "Print";
inline constexpr char kSaveAttachment[] = "Save attachment"; // the columns' menu, on a file part's row
// The settings command: to the panel, or back from it. Once the panel has been opened, its
// caption says the same in lower case.
inline constexpr char kShowSettings[] = "Show settings";
inline constexpr char kHideSettings[] = "Hide settings";
inline constexpr char kShowSettingsCaption[] = "show settings";
inline constexpr char kHideSettingsCaption[] = "hide settings";
inline constexpr char kHelp[] = "Need help ?";
inline constexpr char kExit[] = "Exit to Windows";
inline constexpr char kExitButton[] = "&Exit to Windows"; // the push button, its mnemonic marked

} // namespace velquor::commandwords
