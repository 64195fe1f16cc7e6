#pragma once

// Velquor's options, each defined once: the parser, the value checks and the help read this
// table, and a test holds the manual page and the bash, zsh and fish completions to it.

#include "options.h"

#include <vector>

namespace velquor {

/// The program's own options, as the parser reports them (OptionDef::id). Where options of
/// an export are given without --export, the first of them in this order is the one named.
enum class Option {
    Help, Version, Export, Output, Layout, Case, Recursive, Jobs, FilesFrom, Files0From, CsvFormulas,
    Match, Where, Null, Fields, Field, Repeated, Count, Attachments, Sort, Label, FileBytes, Newer, Since,
};

/// Every option the command line knows, a row for each Option in the order of the help, then
/// the window toolkit's own (whose id is none of them).
const std::vector<OptionDef> &optionTable();

/// The definition of `option`.
const OptionDef &definitionOf(Option option);

/// What `velquor --help` prints.
QString helpText();

} // namespace velquor
