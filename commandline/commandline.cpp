#include "commandline.h"

#include "files.h"
#include "optiontable.h"
#include "query.h"
#include "textcodec.h"

#include <QDir>
#include <QSysInfo>

#include <algorithm>

namespace velquor {
namespace {

// VELQUOR_VERSION has to be a macro that expands to a string literal, since QStringLiteral builds
// its data at compile time.
const QString kVersion = QStringLiteral(VELQUOR_VERSION);

// A text to search for, read from the argument's own bytes as a field of a form is read:
// UTF-8, else Windows-1252, so that a text typed in a Latin-1 terminal finds what it says.
QString searchedText(const QByteArray &bytes)
{
    return QString::fromUtf8(textFromBytes(bytes));
}

// The label `given` stands for: the text itself; @host, this machine's name up to its first
// dot, as a gathered table names the machines; @@TEXT, the text @TEXT. Any other word after an
// @ is none, so that more such words can come without changing what a label says.
std::optional<QByteArray> labelOf(const QByteArray &given)
{
    if (given == "@host") {
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        return host.left(host.indexOf('.') < 0 ? host.size() : host.indexOf('.'));
    }
    if (given.startsWith("@@"))
        return given.mid(1);
    if (given.startsWith('@'))
        return std::nullopt;
    return given;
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
    options.answersOnly = line.answersOnly.value_or(stored.AnswersOnly);
    const LetterCase storedCase = options.format == ExportFormat::Text ? stored.letterCase : LetterCase::Mixed;
    options.letterCase = line.letterCase.value_or(storedCase);
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    const std::vector<OptionDef> &known = optionTable();
    // A command line that asks for an export anywhere is read without the toolkit's options:
    // there is no window to take them, and one would swallow the path after it.
    const QStringList words = arguments.mid(1); // past the program's name
    const qsizetype optionsEnd = words.indexOf(QStringLiteral("--"));
    const bool exporting = std::any_of(words.begin(), optionsEnd < 0 ? words.end() : words.begin() + optionsEnd,
                                       [&](const QString &word) {
                                           return longOptionNamed(word, known) == int(Option::Export);
                                       });
    const ParsedOptions parser = parseOptions(words, known, !exporting);
    if (!parser.error.isEmpty())
        return failure(parser.error);
    const auto isSet = [&parser](Option option) { return parser.isSet(int(option)); };
    const auto value = [&parser](Option option) { return parser.value(int(option)); };
    // The meaning of the option's value among the values the table allows it.
    const auto chosen = [&](Option option) { return definitionOf(option).meaningOf(value(option)); };
    // As GNU's argmatch refuses a word that is none of an option's.
    const auto refused = [&](Option option) {
        const OptionDef &definition = definitionOf(option);
        CommandLine line = failure(QStringLiteral("invalid argument '%1' for '--%2'").arg(value(option), definition.name));
        line.more = QStringLiteral("Valid arguments are:\n");
        for (const Choice &choice : definition.choices)
            line.more += QStringLiteral("  - '%1'\n").arg(choice.word);
        return line;
    };

    CommandLine line;
    if (isSet(Option::Help)) {
        line.action = CommandLine::Action::Help;
        line.text = helpText();
        return line;
    }
    if (isSet(Option::Version)) {
        if (!parser.operands.isEmpty())
            return failure(QStringLiteral("extra operand '%1'").arg(parser.operands.first()));
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("velquor ") + kVersion + QLatin1Char('\n');
        return line;
    }
    const QStringList positional = parser.operands;

    if (isSet(Option::Layout)) {
        const std::optional<int> answersOnly = chosen(Option::Layout);
        if (!answersOnly)
            return refused(Option::Layout);
        line.answersOnly = bool(*answersOnly);
    }
    if (isSet(Option::Case)) {
        const std::optional<int> letterCase = chosen(Option::Case);
        if (!letterCase)
            return refused(Option::Case);
        line.letterCase = LetterCase(*letterCase);
    }

    if (!isSet(Option::Export)) {
        std::optional<Option> exportOnly;
        for (const auto &given : parser.given)
            if (definitionOf(Option(given.first)).exportOnly && (!exportOnly || Option(given.first) < *exportOnly))
                exportOnly = Option(given.first);
        if (exportOnly)
            return failure(QStringLiteral("--%1 is an option of --export").arg(definitionOf(*exportOnly).name));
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
    const std::optional<int> format = chosen(Option::Export);
    if (!format)
        return refused(Option::Export);
    options.format = ExportFormat(*format);
    if (isSet(Option::Layout) && options.format != ExportFormat::Text)
        return failure(QStringLiteral("--layout applies to --export text only"));
    for (const QString &text : parser.values(int(Option::Match)))
        options.query.anywhere.push_back(searchedText(nativePath(text)));
    for (const QString &given : parser.values(int(Option::Where))) {
        // Split as bytes: the question and the text are read each on its own, as a field's
        // name and value are.
        const auto term = termOf(nativePath(given));
        if (!term)
            return failure(QStringLiteral("--where takes QUESTION=TEXT, QUESTION==TEXT, QUESTION<NUMBER, "
                                          "QUESTION>NUMBER or !QUESTION, not '%1'")
                               .arg(given));
        const QString text = searchedText(term->text);
        // Unlike the window's filter, which then searches for the whole text, a comparison
        // with no number is a mistake here, and a silent empty result would hide it.
        auto condition = Condition::of({term->asks, searchedText(term->question), text});
        if (!condition)
            return failure(QStringLiteral("--where takes a number after '%1' ([+-]DIGITS[.DIGITS]), not '%2'")
                               .arg(term->asks == Asks::Above ? QStringLiteral(">") : QStringLiteral("<"), text));
        options.query.where.push_back(std::move(*condition));
    }
    for (const QString &question : parser.values(int(Option::Count)))
        options.counted.append(textFromBytes(nativePath(question))); // as a field's name is read
    if (isSet(Option::Sort)) {
        // A question may begin with a dash itself: --sort=--x orders by "-x" in reverse.
        QByteArray question = textFromBytes(nativePath(value(Option::Sort))); // as a field's name is read
        options.sortDescending = question.startsWith('-');
        if (options.sortDescending)
            question.remove(0, 1);
        if (question.isEmpty())
            return failure(QStringLiteral("--sort takes a QUESTION, not '%1'").arg(value(Option::Sort)));
        if (!options.counted.isEmpty())
            return failure(QStringLiteral("--sort and --count cannot be given together"));
        if (positional.contains(QStringLiteral("-")))
            return failure(QStringLiteral("--sort reads the files twice, and standard input can be read once"));
        options.sortQuestion = question;
    }
    if (!options.counted.isEmpty() && options.format == ExportFormat::Names)
        return failure(QStringLiteral("--count applies to --export text, csv and jsonl"));
    if (isSet(Option::Null) && options.format != ExportFormat::Names)
        return failure(QStringLiteral("--null is an option of --export names"));
    options.nullSeparated = isSet(Option::Null);
    if (isSet(Option::Label)) {
        if (options.format == ExportFormat::Names)
            return failure(QStringLiteral("--label applies to --export text, csv and jsonl"));
        if (!options.counted.isEmpty())
            return failure(QStringLiteral("--label and --count cannot be given together"));
        options.label = labelOf(nativePath(value(Option::Label)));
        if (!options.label)
            return failure(QStringLiteral("--label takes TEXT, @host or @@TEXT (the text @TEXT), not '%1'")
                               .arg(value(Option::Label)));
    }
    if (isSet(Option::FileBytes)) {
        if (options.format != ExportFormat::Csv && options.format != ExportFormat::JsonLines)
            return failure(QStringLiteral("--file-bytes applies to --export csv and jsonl"));
        if (!options.counted.isEmpty())
            return failure(QStringLiteral("--file-bytes and --count cannot be given together"));
        options.fileBytes = true;
    }
    if (isSet(Option::Since)) {
        if (isSet(Option::Sort))
            return failure(QStringLiteral("--since and --sort cannot be given together"));
        options.since = value(Option::Since);
        // What the run is: its paths, where they are looked for, and every option that
        // chooses or shapes what is written; not where it goes, nor how many threads.
        QByteArray &signature = options.sinceSignature;
        signature = nativePath(QDir::currentPath()) + '\0';
        for (const auto &[id, given] : parser.given) {
            if (id == int(Option::Since) || id == int(Option::Output) || id == int(Option::Jobs))
                continue;
            signature += "--" + definitionOf(Option(id)).name.toLatin1() + '=' + nativePath(given) + '\0';
        }
        for (const QString &operand : positional)
            signature += nativePath(operand) + '\0';
    }
    if (isSet(Option::Newer)) {
        // Read once, before any file: the files are held to the time FILE had when the run began.
        int error = 0;
        options.newerThanNs = modifiedNsOf(value(Option::Newer), &error);
        if (!options.newerThanNs)
            return failure(value(Option::Newer) + QStringLiteral(": ") + errorText(error), false);
    }
    const bool listed = isSet(Option::FilesFrom) || isSet(Option::Files0From);
    if (isSet(Option::FilesFrom) && isSet(Option::Files0From))
        return failure(QStringLiteral("--files-from and --files0-from cannot be given together"));
    if (listed && !positional.isEmpty())
        return failure(QStringLiteral("paths to export cannot be named beside a list of them: '%1'")
                           .arg(positional.first()));
    if (positional.isEmpty() && !listed)
        return failure(QStringLiteral("--export needs a file or a directory"));
    if (listed) {
        options.list = isSet(Option::Files0From) ? value(Option::Files0From) : value(Option::FilesFrom);
        options.listSeparator = isSet(Option::Files0From) ? '\0' : '\n';
    }
    if (isSet(Option::CsvFormulas)) {
        const std::optional<int> escape = chosen(Option::CsvFormulas);
        if (!escape)
            return refused(Option::CsvFormulas);
        options.escapeFormulas = bool(*escape);
    }
    // The questions chosen, --fields and --field in the order given, each read from the
    // argument's bytes as a field's name is read.
    std::vector<QByteArray> fields;
    std::optional<Option> choosing;
    for (const auto &[id, given] : parser.given) {
        if (id != int(Option::Fields) && id != int(Option::Field))
            continue;
        choosing = choosing.value_or(Option(id));
        if (id == int(Option::Field)) {
            fields.push_back(textFromBytes(nativePath(given)));
            continue;
        }
        for (const QByteArray &question : nativePath(given).split(',')) {
            if (question.isEmpty())
                return failure(QStringLiteral("--fields takes questions split at commas, not '%1' "
                                              "(--field '' names a question without a name)")
                                   .arg(given));
            fields.push_back(textFromBytes(question));
        }
    }
    if (choosing && options.format == ExportFormat::Names)
        return failure(QStringLiteral("--%1 applies to --export csv, jsonl and text").arg(definitionOf(*choosing).name));
    options.fields = FieldChoice(fields);
    if (isSet(Option::Repeated)) {
        // Taken by every format, so that one command line serves csv and jsonl; only csv
        // ever has more than one answer to a cell.
        const std::optional<int> lines = chosen(Option::Repeated);
        if (!lines)
            return refused(Option::Repeated);
        options.repeatedLines = bool(*lines);
    }
    if (isSet(Option::Jobs)) {
        bool ok = false;
        options.threads = value(Option::Jobs).toInt(&ok);
        if (!ok || options.threads < 1)
            return failure(QStringLiteral("--jobs takes a number of threads, not '%1'").arg(value(Option::Jobs)));
    }
    if (isSet(Option::Attachments)) {
        options.attachments = value(Option::Attachments);
        if (kindOf(options.attachments) != FileKind::Directory)
            return failure(QStringLiteral("--attachments takes an existing directory, not '%1'").arg(options.attachments));
    }
    options.output = value(Option::Output);
    if (options.output == QLatin1String("-"))
        options.output.clear(); // standard output
    options.recursive = isSet(Option::Recursive);
    options.paths = positional;
    line.action = CommandLine::Action::Export;
    return line;
}

} // namespace velquor
