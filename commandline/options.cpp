#include "options.h"

#include <algorithm>

namespace velquor {

bool ParsedOptions::isSet(const QString &name) const
{
    return std::any_of(given.begin(), given.end(), [&](const auto &option) { return option.first == name; });
}

QString ParsedOptions::value(const QString &name) const
{
    const QStringList all = values(name);
    return all.isEmpty() ? QString() : all.last();
}

QStringList ParsedOptions::values(const QString &name) const
{
    QStringList all;
    for (const auto &[option, value] : given)
        if (option == name)
            all.append(value);
    return all;
}

namespace {

// The toolkit's word `word` (-platform or --platform), without its dashes, when it is one.
QString toolkitWord(const QString &word, const QStringList &flags, const QStringList &values)
{
    const QString bare = word.startsWith(QLatin1String("--")) ? word.mid(2) : word.mid(1);
    return word.startsWith(QLatin1Char('-')) && (flags.contains(bare) || values.contains(bare)) ? bare : QString();
}

// The known options whose long name is `name` whole, or else those it begins: one, or none
// when ambiguous or unknown, with `begun` filled in then. A name with two letters is one option.
const KnownOption *findLong(const QString &name, const std::vector<KnownOption> &known,
                            std::vector<const KnownOption *> &begun)
{
    begun.clear();
    for (const KnownOption &candidate : known) {
        if (candidate.name == name)
            return &candidate;
        const bool named = std::any_of(begun.begin(), begun.end(),
                                       [&](const KnownOption *other) { return other->name == candidate.name; });
        if (candidate.name.startsWith(name) && !named)
            begun.push_back(&candidate);
    }
    return begun.size() == 1 ? begun.front() : nullptr;
}

} // namespace

QString longOptionNamed(const QString &word, const std::vector<KnownOption> &known)
{
    if (!word.startsWith(QLatin1String("--")) || word.size() < 3)
        return {};
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    std::vector<const KnownOption *> begun;
    const KnownOption *option = findLong(word.mid(2, equals < 0 ? -1 : equals - 2), known, begun);
    return option ? option->name : QString();
}

ParsedOptions parseOptions(const QStringList &arguments, const std::vector<KnownOption> &known,
                           const QStringList &toolkitFlags, const QStringList &toolkitValues)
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
        const QString toolkit = toolkitWord(word, toolkitFlags, toolkitValues);
        if (!toolkit.isEmpty()) {
            if (toolkitValues.contains(toolkit))
                ++i;
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            // The option named whole, or the only one that it begins.
            std::vector<const KnownOption *> begun;
            const KnownOption *option = findLong(name, known, begun);
            if (!option && begun.empty())
                return fail(QStringLiteral("unrecognized option '%1'").arg(word));
            if (!option) {
                QString possibilities;
                for (const KnownOption *candidate : begun)
                    possibilities += QStringLiteral(" '--%1'").arg(candidate->name);
                return fail(QStringLiteral("option '%1' is ambiguous; possibilities:%2").arg(word, possibilities));
            }
            if (!option->takesValue) {
                if (equals >= 0)
                    return fail(QStringLiteral("option '--%1' doesn't allow an argument").arg(option->name));
                parsed.given.emplace_back(option->name, QString());
            } else if (equals >= 0) {
                parsed.given.emplace_back(option->name, word.mid(equals + 1));
            } else if (i + 1 < arguments.size()) {
                parsed.given.emplace_back(option->name, arguments[++i]);
            } else {
                return fail(QStringLiteral("option '--%1' requires an argument").arg(option->name));
            }
            continue;
        }
        // Short options, grouped: each letter a flag, until one that takes the rest, or the
        // next word, as its value.
        for (qsizetype k = 1; k < word.size(); ++k) {
            const QChar letter = word[k];
            const auto option = std::find_if(known.begin(), known.end(),
                                           [&](const KnownOption &candidate) { return candidate.letter == letter; });
            if (option == known.end()) {
                const qsizetype length = letter.isHighSurrogate() && k + 1 < word.size() ? 2 : 1;
                return fail(QStringLiteral("invalid option -- '%1'").arg(word.mid(k, length)));
            }
            if (!option->takesValue) {
                parsed.given.emplace_back(option->name, QString());
                continue;
            }
            if (k + 1 < word.size())
                parsed.given.emplace_back(option->name, word.mid(k + 1));
            else if (i + 1 < arguments.size())
                parsed.given.emplace_back(option->name, arguments[++i]);
            else
                return fail(QStringLiteral("option requires an argument -- '%1'").arg(letter));
            break;
        }
    }
    return parsed;
}

} // namespace velquor
