/*
 * Builds the table that describes the command line's options and renders the help text from it.
 * The table is made once, on first use, and then shared read-only: optionTable hands out the whole
 * of it, definitionOf searches it by id, and helpText walks it in order. A row begins with an id
 * and names, and chained setters add its value, limits and description. Row order therefore
 * decides the order of the help, while lookups depend on the ids alone.
 */
#include "optiontable.h"

#include "conversion.h"
#include "export.h"

namespace velquor {
namespace {

// The help's column for what an option does; a name that reaches past two short of it
// stands on a line of its own.
constexpr qsizetype kHelpColumn = 27;

// Starts a row for one of the program's own options. Its id is the enumerator's number, so Export,
// third in the enum, gets 2. The cast is written out because Option is a scoped enum, while
// OptionDef keeps a plain int that can also hold the toolkit rows' -1.
OptionDef row(Option option, const char *name, const char *letters = "")
{
    return OptionDef(int(option), name, letters);
}

// Rows stand in the order the help prints them, which need not be the enum's. A new Option needs a
// row here, or definitionOf ends the program when asked for it. The toolkit's rows are appended
// last.
std::vector<OptionDef> makeTable()
{
    // Each setter returns the row it was called on, so a chain ends in a reference to a temporary
    // that is copied into the vector before the temporary goes. Leaving out ofExport() leaves
    // exportOnly false, as for export itself, help and version. A choice's meaning is an
    // enumerator's number where an enum exists, and otherwise 0 or 1 answering the "Whether"
    // comment above the row.
    std::vector<OptionDef> table = {
        row(Option::Export, "export").takes("FORMAT").oneOf({
            {QStringLiteral("text"), int(ExportFormat::Text)},
            {QStringLiteral("csv"), int(ExportFormat::Csv)},
            {QStringLiteral("jsonl"), int(ExportFormat::JsonLines)},
            {QStringLiteral("names"), int(ExportFormat::Names)},
        }).described("text: each result as the window copies it, a heading\n"
                     "  before each when there are several\n"
                     "csv: a header of 'file' and every question, then one\n"
                     "  row per valid file (RFC 4180); a question asked\n"
                     "  again is QUESTION_2, QUESTION_3, ...\n"
                     "jsonl: one line per valid file:\n"
                     "  {\"file\": ..., \"fields\": [[question, answer], ...]}\n"
                     "names: each kept file's path on a line, as grep -l"),
        row(Option::Match, "match").takes("TEXT").again().ofExport()
            .described("keep the files whose questions or answers hold TEXT,\n"
                       "  ignoring letter case"),
        row(Option::Where, "where").takes("TERM").again().ofExport()
            .described("keep the files in which TERM holds, its QUESTION\n"
                       "  whole and ignoring case: QUESTION=TEXT, an answer\n"
                       "  holds TEXT; QUESTION==TEXT, an answer is TEXT;\n"
                       "  QUESTION>NUMBER, QUESTION<NUMBER, an answer is a\n"
                       "  number ([+-]DIGITS[.DIGITS]) above or below it;\n"
                       "  !QUESTION, no such question; --match and --where\n"
                       "  may be given again: a file is kept when all hold"),
        row(Option::Fields, "fields").takes("QUESTION,...").again().ofExport()
            .described("write these questions alone, in this order, split at\n"
                       "  commas; a question no file has is an empty csv\n"
                       "  column; a repeated one gives all its answers"),
        row(Option::Field, "field").takes("QUESTION").again().ofExport()
            .described("one question more, named whole, commas and all;\n"
                       "  with --fields, in the order given on the line"),
        // Whether a repeated question's answers share one cell.
        row(Option::Repeated, "repeated").takes("MODE").oneOf({
            {QStringLiteral("columns"), 0},
            {QStringLiteral("lines"), 1},
        }).ofExport().described("csv: a question asked again fills QUESTION_2, ...\n"
                                "  (columns, the default), or one cell with an answer\n"
                                "  a line (lines); taken and ignored by the others"),
        row(Option::Count, "count").takes("QUESTION").again().ofExport()
            .described("count instead: the files that gave each answer to\n"
                       "  QUESTION (named whole, letter case ignored in the\n"
                       "  answers), most first; text as uniq -c, csv as\n"
                       "  question,answer,files,share, jsonl an object a line"),
        row(Option::Attachments, "attachments").takes("DIR").paths().ofExport()
            .described("save the file parts of the files kept, each as\n"
                       "  DIR/FORM/NAME (FORM the form file's name, NAME the\n"
                       "  part's, each made safe; a name taken already gets\n"
                       "  -2, -3, ...); DIR must exist; jsonl gives each the\n"
                       "  path written"),
        row(Option::Sort, "sort").takes("QUESTION").ofExport()
            .described("order the files by their answers to QUESTION as\n"
                       "  the window's table sorts: numbers by value, then\n"
                       "  text by the locale, empty and missing last;\n"
                       "  -QUESTION in reverse"),
        row(Option::Label, "label").takes("TEXT").ofExport()
            .described("say where the files were read: csv, a first column\n"
                       "  'label'; jsonl, a member \"label\"; text, a heading\n"
                       "  ==> TEXT:PATH <== before each file, even one; @host\n"
                       "  is this machine's name up to its first dot, @@X the\n"
                       "  text @X; not with names"),
        row(Option::FileBytes, "file-bytes").ofExport()
            .described("csv and jsonl: give every file's path as its bytes,\n"
                       "  base64, in file_bytes after file, as they are given\n"
                       "  anyway for a path that is no UTF-8 (shown in file\n"
                       "  with \\xHH)"),
        row(Option::Newer, "newer").takes("FILE").paths().ofExport()
            .described("export only the files modified after FILE was, as\n"
                       "  find -newer"),
        row(Option::Since, "since").takes("STATE").paths().ofExport()
            .described("export only the files added or changed since the last\n"
                       "  run of this command line with STATE, a file that\n"
                       "  keeps each file's identity and a hash of its bytes;\n"
                       "  jsonl adds {\"file\": ..., \"removed\": true} for each\n"
                       "  file gone since; STATE is replaced once the export\n"
                       "  is whole"),
        row(Option::Null, "null", "0").ofExport().described("names: end each with a NUL, for xargs -0"),
        row(Option::Output, "output", "o").takes("OUT").paths().ofExport()
            .described("write to OUT, replaced once complete; - for standard\n"
                       "  output"),
        // Whether the answers alone are written.
        row(Option::Layout, "layout").takes("LAYOUT").oneOf({
            {QStringLiteral("both"), 0},
            {QStringLiteral("answers"), 1},
        }).ofExport().described("text: both (questions and answers) or answers"),
        row(Option::Case, "case").takes("CASE").oneOf({
            {QStringLiteral("mixed"), int(LetterCase::Mixed)},
            {QStringLiteral("upper"), int(LetterCase::Upper)},
            {QStringLiteral("lower"), int(LetterCase::Lower)},
        }).ofExport().described("letter case: mixed, upper or lower"),
        row(Option::Recursive, "recursive", "r").ofExport().described("export the subdirectories of directories too"),
        row(Option::Jobs, "jobs", "j").takes("N").ofExport().described("decode on N threads (default: one per core)"),
        row(Option::FilesFrom, "files-from").takes("FILE").withEquals().paths().ofExport()
            .described("read the paths to export from FILE, one per line"),
        row(Option::Files0From, "files0-from").takes("FILE").withEquals().paths().ofExport()
            .described("read them from FILE, each ended by a NUL, as\n"
                       "  find -print0 writes them; - for standard input"),
        // Whether such cells are escaped.
        row(Option::CsvFormulas, "csv-formulas").takes("MODE").withEquals().oneOf({
            {QStringLiteral("escape"), 1},
            {QStringLiteral("keep"), 0},
        }).ofExport().described("escape (the default): a cell a spreadsheet would run\n"
                                "  as a formula is written after a '; keep: as it is"),
        row(Option::Help, "help", "h").described("show this help and end"),
        // -V as jq and ripgrep take it.
        row(Option::Version, "version", "vV").described("show the version and end"),
    };
    // The window toolkit's own, which it reads itself: passed over, a value with the next word.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowtitle", "qwindowicon", "display", "geometry", "style", "stylesheet", "session"})
        table.push_back(OptionDef(-1, name).takes("VALUE").toolkit());
    // These two are flags: without takes() their value kind stays None. Given a value like the
    // names above, they would claim the word after them, so in "-reverse FILE" the file would be
    // lost as an operand.
    for (const char *name : {"reverse", "widgetcount"})
        table.push_back(OptionDef(-1, name).toolkit());
    return table;
}

} // namespace

// The table is const and lives until the program ends, so callers may keep references and pointers
// to its rows.
const std::vector<OptionDef> &optionTable()
{
    // A local static is initialized on the first call, and the language makes that happen once
    // even when several threads arrive together. Later calls return the same vector.
    static const std::vector<OptionDef> table = makeTable();
    return table;
}

// Searches the rows from the top and returns a reference into the shared table, not a copy. The
// toolkit's rows cannot match: their id is -1, and the Option values start at 0.
const OptionDef &definitionOf(Option option)
{
    for (const OptionDef &definition : optionTable())
        if (definition.id == int(option))
            return definition;
    // Reached only when an enumerator has no row. qFatal does not return, so no value is needed
    // after it. The number printed is the enumerator's position counted from 0: 5 would be Case.
    qFatal("no row of the option table defines option %d", int(option));
}

// Joins a fixed introduction, one entry per option and a fixed ending. The entries follow the
// table, but the introduction and the exit statuses are plain text, to be changed by hand along
// with the behaviour they describe.
QString helpText()
{
    QString help = QStringLiteral(
        "Usage: velquor [FILE | DIRECTORY]\n"
        "  or:  velquor --export FORMAT [OPTION]... PATH...\n"
        "Read form-result files, the bodies of web-form submissions, as questions and\n"
        "answers.\n"
        "\n"
        "With FILE, the window opens on FILE's directory with FILE decoded; with\n"
        "DIRECTORY, on that directory. With --export, each PATH (a file, a directory,\n"
        "or - for standard input) is decoded without a window and written to standard\n"
        "output or to OUT.\n"
        "\n");
    for (const OptionDef &option : optionTable()) {
        // Toolkit rows carry no description and are left out of the help.
        if (option.windowToolkit)
            continue;
        QString term = QStringLiteral("  ");
        for (const QChar letter : option.letters)
            term += QLatin1Char('-') + letter + QLatin1String(", ");
        // Four spaces take the place of "-o, ", so long names line up whether or not an option has
        // one letter. An option with two letters, such as version, starts its long name four
        // columns further right.
        if (option.letters.isEmpty())
            term += QStringLiteral("    ");
        term += QLatin1String("--") + option.name;
        // The parentheses keep the value's name joined to either separator; without them it would
        // belong to the space alone.
        if (option.value != ValueKind::None)
            term += (option.shownWithEquals ? QLatin1Char('=') : QLatin1Char(' ')) + option.valueName;
        // At least two spaces must separate term and description. "      --csv-formulas=MODE" is
        // 25 characters, just fits and is padded to 27. "      --fields QUESTION,..." is 27, so
        // its description begins on the next line, indented to the column.
        if (term.size() > kHelpColumn - 2)
            term += QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' '));
        else
            term = term.leftJustified(kHelpColumn);
        // replace() changes the string it is called on, so it works on a copy and the shared row
        // stays as it is. Every line break in the description is followed by 27 spaces, and a
        // line's own two leading spaces then set it at 29.
        help += term + QString(option.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' ')))
              + QLatin1Char('\n');
    }
    // Each entry already ended its line, so the leading line break here makes an empty line after
    // the list.
    help += QStringLiteral(
        "\n"
        "A file that is not valid is named on standard error (but in names) and\n"
        "skipped; one that cannot be read is named with the reason, in every format.\n"
        "Exit status: 0 when every file was valid, 1 when any was not or a path or\n"
        "file could not be read. With --match or --where, grep's: 0 when a file was\n"
        "kept, 1 when none was, 2 when a path or file could not be read. 2 when\n"
        "nothing given could be read (nothing is written then), on a usage error, or\n"
        "when the export could not be written.\n");
    return help;
}

} // namespace velquor
