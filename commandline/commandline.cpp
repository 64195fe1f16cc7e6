#include "commandline.h"

#include "files.h"
#include "options.h"
#include "textcodec.h"

#include <algorithm>

namespace velquor {
namespace {

const QString kVersion = QStringLiteral(VELQUOR_VERSION);

// The help, as the options are read below; every line within 80 columns.
const char *const kHelp =
    "Usage: velquor [FILE | DIRECTORY]\n"
    "  or:  velquor --export FORMAT [OPTION]... PATH...\n"
    "Read form-result files, the bodies of web-form submissions, as questions and\n"
    "answers.\n"
    "\n"
    "With FILE, the window opens on FILE's directory with FILE decoded; with\n"
    "DIRECTORY, on that directory. With --export, each PATH (a file, a directory,\n"
    "or - for standard input) is decoded without a window and written to standard\n"
    "output or to OUT.\n"
    "\n"
    "      --export FORMAT      text: each result as the window copies it, a heading\n"
    "                             before each when there are several\n"
    "                           csv: a header of 'file' and every question, then one\n"
    "                             row per valid file (RFC 4180); a question asked\n"
    "                             again is QUESTION_2, QUESTION_3, ...\n"
    "                           jsonl: one line per valid file:\n"
    "                             {\"file\": ..., \"fields\": [[question, answer], ...]}\n"
    "                           names: each kept file's path on a line, as grep -l\n"
    "      --match TEXT         keep the files whose questions or answers hold TEXT,\n"
    "                             ignoring letter case\n"
    "      --where QUESTION=TEXT\n"
    "                           keep the files in which QUESTION (ignoring case)\n"
    "                             has an answer holding TEXT; --match and --where\n"
    "                             may be given again: a file is kept when all hold\n"
    "  -0, --null               names: end each with a NUL, for xargs -0\n"
    "  -o, --output OUT         write to OUT, replaced once complete; - for standard\n"
    "                             output\n"
    "      --layout LAYOUT      text: both (questions and answers) or answers\n"
    "      --case CASE          letter case: mixed, upper or lower\n"
    "  -r, --recursive          export the subdirectories of directories too\n"
    "  -j, --jobs N             decode on N threads (default: one per core)\n"
    "      --files-from=FILE    read the paths to export from FILE, one per line\n"
    "      --files0-from=FILE   read them from FILE, each ended by a NUL, as\n"
    "                             find -print0 writes them; - for standard input\n"
    "      --csv-formulas=MODE  escape (the default): a cell a spreadsheet would run\n"
    "                             as a formula is written after a '; keep: as it is\n"
    "  -h, --help               show this help and end\n"
    "  -v, -V, --version        show the version and end\n"
    "\n"
    "A file that is not valid is named on standard error (but in names) and\n"
    "skipped; one that cannot be read is named with the reason, in every format.\n"
    "Exit status: 0 when every file was valid, 1 when any was not or a path or\n"
    "file could not be read. With --match or --where, grep's: 0 when a file was\n"
    "kept, 1 when none was, 2 when a path or file could not be read. 2 when\n"
    "nothing given could be read (nothing is written then), on a usage error, or\n"
    "when the export could not be written.\n";

// The options the window's toolkit reads itself; those with a value take the next argument.
const QStringList kToolkitValueOptions = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"), QStringLiteral("display"), QStringLiteral("geometry"),
    QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("session"),
};
const QStringList kToolkitFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount")};

// A text to search for, read from the argument's own bytes as a field of a form is read:
// UTF-8, else Windows-1252, so that a text typed in a Latin-1 terminal finds what it says.
QString searchedText(const QByteArray &bytes)
{
    return QString::fromUtf8(textFromBytes(bytes));
}

// A command line that cannot be carried out; `usage` when it is the way it is written.
CommandLine failure(const QString &message, bool usage = true)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.text = message;
    line.usageError = usage;
    return line;
}

} // namespace

void applyStoredSettings(CommandLine &line, const RunSettings &stored)
{
    ExportOptions &options = line.exportOptions;
    options.answersOnly = line.answersOnly.value_or(stored.AnswersOnly != kFalse);
    const LetterCase storedCase = options.format == ExportFormat::Text ? stored.letterCase() : LetterCase::Mixed;
    options.letterCase = line.letterCase.value_or(storedCase);
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    // Each option by its long name; the toolkit's own options come with one dash.
    const std::vector<KnownOption> known = {
        {QStringLiteral("help"), QLatin1Char('h'), false},
        {QStringLiteral("version"), QLatin1Char('v'), false},
        {QStringLiteral("export"), QChar(), true},
        {QStringLiteral("output"), QLatin1Char('o'), true},
        {QStringLiteral("layout"), QChar(), true},
        {QStringLiteral("case"), QChar(), true},
        {QStringLiteral("recursive"), QLatin1Char('r'), false},
        {QStringLiteral("jobs"), QLatin1Char('j'), true},
        {QStringLiteral("files-from"), QChar(), true},
        {QStringLiteral("files0-from"), QChar(), true},
        {QStringLiteral("csv-formulas"), QChar(), true},
        {QStringLiteral("match"), QChar(), true},
        {QStringLiteral("where"), QChar(), true},
        {QStringLiteral("null"), QLatin1Char('0'), false},
        {QStringLiteral("version"), QLatin1Char('V'), false}, // as jq and ripgrep take it
    };
    // A command line that asks for an export anywhere is read without the toolkit's options:
    // there is no window to take them, and one would swallow the path after it.
    const QStringList words = arguments.mid(1); // past the program's name
    const qsizetype optionsEnd = words.indexOf(QStringLiteral("--"));
    const bool exporting = std::any_of(words.begin(), optionsEnd < 0 ? words.end() : words.begin() + optionsEnd,
                                       [&](const QString &word) { return longOptionNamed(word, known) == QLatin1String("export"); });
    const ParsedOptions parser = exporting ? parseOptions(words, known)
                                           : parseOptions(words, known, kToolkitFlags, kToolkitValueOptions);
    if (!parser.error.isEmpty())
        return failure(parser.error);
    const QString help = QStringLiteral("help"), version = QStringLiteral("version"),
                  exportFormat = QStringLiteral("export"), output = QStringLiteral("output"),
                  layout = QStringLiteral("layout"), letterCase = QStringLiteral("case"),
                  recursive = QStringLiteral("recursive"), jobs = QStringLiteral("jobs"),
                  filesFrom = QStringLiteral("files-from"), files0From = QStringLiteral("files0-from"),
                  csvFormulas = QStringLiteral("csv-formulas"), match = QStringLiteral("match"),
                  where = QStringLiteral("where"), null = QStringLiteral("null");

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = QString::fromUtf8(kHelp);
        return line;
    }
    if (parser.isSet(version)) {
        if (!parser.operands.isEmpty())
            return failure(QStringLiteral("extra operand '%1'").arg(parser.operands.first()));
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("velquor ") + kVersion + QLatin1Char('\n');
        return line;
    }
    const QStringList positional = parser.operands;

    if (parser.isSet(layout)) {
        const QString value = parser.value(layout);
        if (value != QLatin1String("both") && value != QLatin1String("answers"))
            return failure(QStringLiteral("--layout takes both or answers, not '%1'").arg(value));
        line.answersOnly = value == QLatin1String("answers");
    }
    if (parser.isSet(letterCase)) {
        const QString value = parser.value(letterCase);
        if (value == QLatin1String("mixed"))
            line.letterCase = LetterCase::Mixed;
        else if (value == QLatin1String("upper"))
            line.letterCase = LetterCase::Upper;
        else if (value == QLatin1String("lower"))
            line.letterCase = LetterCase::Lower;
        else
            return failure(QStringLiteral("--case takes mixed, upper or lower, not '%1'").arg(value));
    }

    if (!parser.isSet(exportFormat)) {
        for (const QString &exportOnly :
             {output, layout, letterCase, recursive, jobs, filesFrom, files0From, csvFormulas, match, where, null})
            if (parser.isSet(exportOnly))
                return failure(QStringLiteral("--%1 is an option of --export").arg(exportOnly));
        if (positional.size() > 1)
            return failure(QStringLiteral("the window opens one file at a time"));
        if (!positional.isEmpty()) {
            if (kindOf(positional.first()) == FileKind::Missing)
                return failure(positional.first() + QStringLiteral(": No such file or directory"), false);
            line.file = positional.first();
        }
        return line;
    }

    ExportOptions &options = line.exportOptions;
    const QString format = parser.value(exportFormat);
    if (format == QLatin1String("text"))
        options.format = ExportFormat::Text;
    else if (format == QLatin1String("csv"))
        options.format = ExportFormat::Csv;
    else if (format == QLatin1String("jsonl"))
        options.format = ExportFormat::JsonLines;
    else if (format == QLatin1String("names"))
        options.format = ExportFormat::Names;
    else
        return failure(QStringLiteral("--export takes text, csv, jsonl or names, not '%1'").arg(format));
    if (parser.isSet(layout) && options.format != ExportFormat::Text)
        return failure(QStringLiteral("--layout applies to --export text only"));
    for (const QString &text : parser.values(match))
        options.query.anywhere.push_back(searchedText(nativePath(text)));
    for (const QString &pair : parser.values(where)) {
        // Split as bytes: the question and the text are read each on its own, as a field's
        // name and value are.
        const QByteArray bytes = nativePath(pair);
        const qsizetype equals = bytes.indexOf('=');
        if (equals < 0)
            return failure(QStringLiteral("--where takes QUESTION=TEXT, not '%1'").arg(pair));
        options.query.where.emplace_back(searchedText(bytes.left(equals)), searchedText(bytes.mid(equals + 1)));
    }
    if (parser.isSet(null) && options.format != ExportFormat::Names)
        return failure(QStringLiteral("--null is an option of --export names"));
    options.nullSeparated = parser.isSet(null);
    const bool listed = parser.isSet(filesFrom) || parser.isSet(files0From);
    if (parser.isSet(filesFrom) && parser.isSet(files0From))
        return failure(QStringLiteral("--files-from and --files0-from cannot be given together"));
    if (listed && !positional.isEmpty())
        return failure(QStringLiteral("paths to export cannot be named beside a list of them: '%1'")
                           .arg(positional.first()));
    if (positional.isEmpty() && !listed)
        return failure(QStringLiteral("--export needs a file or a directory"));
    if (listed) {
        options.list = parser.isSet(files0From) ? parser.value(files0From) : parser.value(filesFrom);
        options.listSeparator = parser.isSet(files0From) ? '\0' : '\n';
    }
    if (parser.isSet(csvFormulas)) {
        const QString value = parser.value(csvFormulas);
        if (value != QLatin1String("escape") && value != QLatin1String("keep"))
            return failure(QStringLiteral("--csv-formulas takes escape or keep, not '%1'").arg(value));
        options.escapeFormulas = value == QLatin1String("escape");
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.threads = parser.value(jobs).toInt(&ok);
        if (!ok || options.threads < 1)
            return failure(QStringLiteral("--jobs takes a number of threads, not '%1'").arg(parser.value(jobs)));
    }
    options.output = parser.value(output);
    if (options.output == QLatin1String("-"))
        options.output.clear(); // standard output
    options.recursive = parser.isSet(recursive);
    options.paths = positional;
    line.action = CommandLine::Action::Export;
    return line;
}

} // namespace velquor
