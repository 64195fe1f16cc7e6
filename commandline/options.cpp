/*
 * Parses command-line words against a table of option rows, much as getopt_long does. parseOptions
 * walks the words once, recording options with their values in the order met and the other words
 * as operands, and stops at the first mistake; options of the window toolkit are stepped over
 * unrecorded. isSet, value and values then search that record by id. Whether a value is among an
 * option's choices is not checked while parsing: meaningOf answers that for the caller.
 */
#include "options.h"

#include <algorithm>

namespace velquor {

OptionDef &OptionDef::takes(const char *shownName, ValueKind kind)
{
    value = kind;
    valueName = QString::fromLatin1(shownName);
    // The Words set by an earlier oneOf() is kept, so the two may be called in either order.
    if (completion == Completion::None)
        completion = Completion::Text;
    return *this;
}

OptionDef &OptionDef::oneOf(std::vector<Choice> allowed)
{
    choices = std::move(allowed);
    completion = Completion::Words;
    return *this;
}

std::optional<int> OptionDef::meaningOf(const QString &given) const
{
    for (const Choice &choice : choices)
        if (choice.word == given)
            return choice.meaning;
    return std::nullopt;
}

QString OptionDef::choicesText() const
{
    QString text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            text += i + 1 == choices.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        text += choices[i].word;
    }
    return text;
}

bool ParsedOptions::isSet(int id) const
{
    return std::any_of(given.begin(), given.end(), [&](const auto &option) { return option.first == id; });
}

// The last one given wins. An option given without a value and one not given both yield an empty
// string; isSet() tells them apart.
QString ParsedOptions::value(int id) const
{
    const QStringList all = values(id);
    return all.isEmpty() ? QString() : all.last();
}

QStringList ParsedOptions::values(int id) const
{
    QStringList all;
    for (const auto &[option, value] : given)
        if (option == id)
            all.append(value);
    return all;
}

namespace {

// The row of the toolkit's option that `word` is (-platform or --platform), when it is one.
std::optional<std::size_t> toolkitWord(const QString &word, const std::vector<OptionDef> &known)
{
    if (!word.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QString bare = word.startsWith(QLatin1String("--")) ? word.mid(2) : word.mid(1);
    for (std::size_t row = 0; row < known.size(); ++row)
        if (known[row].windowToolkit && known[row].name == bare)
            return row;
    return std::nullopt;
}

// The row of the option whose long name is `name` whole, or else of the one it begins: one,
// or none when ambiguous or unknown, with `begun` filled in then. The toolkit's options are
// only ever named whole, and elsewhere.
std::optional<std::size_t> findLong(const QString &name, const std::vector<OptionDef> &known,
                                    std::vector<std::size_t> &begun)
{
    begun.clear();
    for (std::size_t row = 0; row < known.size(); ++row) {
        if (known[row].windowToolkit)
            continue;
        // A whole name wins at once even when it also begins others: "in" is found beside "input".
        // The list begun may then hold rows met earlier, so it means something only when no row is
        // returned.
        if (known[row].name == name)
            return row;
        if (known[row].name.startsWith(name))
            begun.push_back(row);
    }
    return begun.size() == 1 ? std::optional<std::size_t>(begun.front()) : std::nullopt;
}

} // namespace

std::optional<int> longOptionNamed(const QString &word, const std::vector<OptionDef> &known)
{
    if (!word.startsWith(QLatin1String("--")) || word.size() < 3)
        return std::nullopt;
    // For --in=x the = is at 4, so two characters are taken, "in"; without an = the length -1
    // takes the rest of the word.
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    std::vector<std::size_t> begun;
    const std::optional<std::size_t> row = findLong(word.mid(2, equals < 0 ? -1 : equals - 2), known, begun);
    return row ? std::optional<int>(known[*row].id) : std::nullopt;
}

// Reading starts at the first word, so a program name has to be taken off by the caller or it
// becomes an operand. A failed result may still hold the options and operands read before the
// mistake: error has to be looked at first.
ParsedOptions parseOptions(const QStringList &arguments, const std::vector<OptionDef> &known, bool toolkit)
{
    ParsedOptions parsed;
    const auto fail = [&parsed](const QString &message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (word == QLatin1String("--")) {
            parsed.operands += arguments.mid(i + 1);
            break;
        }
        if (word.size() < 2 || word[0] != QLatin1Char('-')) {
            parsed.operands.append(word); // an operand, - among them
            continue;
        }
        // Comes before the other forms, or -platform would be read as a group of letters. A value
        // is the next word and is skipped too; past the last word this only ends the loop.
        if (const auto row = toolkit ? toolkitWord(word, known) : std::nullopt) {
            if (known[*row].value != ValueKind::None)
                ++i;
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            // The option named whole, or the only one that it begins.
            std::vector<std::size_t> begun;
            const std::optional<std::size_t> row = findLong(name, known, begun);
            if (!row && begun.empty())
                return fail(QStringLiteral("unrecognized option '%1'").arg(word));
            if (!row) {
                QString possibilities;
                for (const std::size_t candidate : begun)
                    possibilities += QStringLiteral(" '--%1'").arg(known[candidate].name);
                return fail(QStringLiteral("option '%1' is ambiguous; possibilities:%2").arg(word, possibilities));
            }
            const OptionDef &option = known[*row];
            if (equals >= 0 && option.value == ValueKind::None)
                return fail(QStringLiteral("option '--%1' doesn't allow an argument").arg(option.name));
            // Writing --name= records an empty value. An optional value is taken only after an =,
            // while a required one takes the next word whatever it looks like, even --.
            if (equals >= 0)
                parsed.given.emplace_back(option.id, word.mid(equals + 1));
            else if (option.value != ValueKind::Required)
                parsed.given.emplace_back(option.id, QString());
            else if (i + 1 < arguments.size())
                parsed.given.emplace_back(option.id, arguments[++i]);
            else
                return fail(QStringLiteral("option '--%1' requires an argument").arg(option.name));
            continue;
        }
        // Short options, grouped: each letter a flag, until one that takes the rest (or, for a
        // value that is not optional, the next word) as its value.
        for (qsizetype k = 1; k < word.size(); ++k) {
            const QChar letter = word[k];
            std::size_t row = 0;
            while (row < known.size() && (known[row].windowToolkit || !known[row].letters.contains(letter)))
                ++row;
            if (row == known.size()) {
                // A character outside the basic plane is two QChars; both are shown, so that the
                // message does not hold half of it.
                const qsizetype length = letter.isHighSurrogate() && k + 1 < word.size() ? 2 : 1;
                return fail(QStringLiteral("invalid option -- '%1'").arg(word.mid(k, length)));
            }
            const OptionDef &option = known[row];
            if (option.value == ValueKind::None || (option.value == ValueKind::Optional && k + 1 == word.size())) {
                parsed.given.emplace_back(option.id, QString());
                continue;
            }
            // With a flag v and an option o that requires a value, -vofile gives o the value
            // "file", and -vo takes the next word. An = is kept as part of the value: -o=x gives
            // "=x".
            if (k + 1 < word.size())
                parsed.given.emplace_back(option.id, word.mid(k + 1));
            else if (i + 1 < arguments.size())
                parsed.given.emplace_back(option.id, arguments[++i]);
            else
                return fail(QStringLiteral("option requires an argument -- '%1'").arg(letter));
            break;
        }
    }
    return parsed;
}

} // namespace velquor
