/*
 * Carries the stored settings to the window through StartTarget, directory first and looks last. A
 * directory that cannot be shown gives way to the root, then to empty lists. The looks are applied
 * whichever of these was reached.
 */
#include "startconfig.h"

namespace velquor {
namespace {

// Layout, letter case and colours.
void applyLooks(StartTarget &target, const StoredSettings &s)
{
    target.pressLayout(s.AnswersOnly != kFalse);
    // Both case flags set press nothing: the composition then shows mixed case.
    if (s.UpperCaseOnly == kFalse && s.LowerCaseOnly == kFalse)
        target.pressCase(LetterCase::Mixed);
    else if (s.UpperCaseOnly == kFalse && s.LowerCaseOnly == kTrue)
        target.pressCase(LetterCase::Lower);
    else if (s.UpperCaseOnly == kTrue && s.LowerCaseOnly == kFalse)
        target.pressCase(LetterCase::Upper);
    target.applyColours(s.BackColorSetting, s.ForeColorSetting);
}

// The result is setDirectory's alone, as setDrive returns nothing.
bool showDirectory(StartTarget &target, const StoredSettings &s)
{
    target.setDrive(s.DirectoryDefault);
    return target.setDirectory(s.DirectoryDefault);
}

} // namespace

void applyStartConfiguration(StartTarget &target, StoredSettings &settings, const QString &root)
{
    if (!showDirectory(target, settings)) {
        // Set before the retry, because showDirectory takes its path from the settings; the caller
        // keeps the root even if that fails too.
        settings.DirectoryDefault = root;
        if (!showDirectory(target, settings))
            target.showEmptyRoot(root);
    }
    applyLooks(target, settings);
}

} // namespace velquor
