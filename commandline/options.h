#pragma once

// Reading a command line as GNU getopt_long reads it, with its words for what it refuses, on
// every system: long options with their unambiguous abbreviations, `--name=value` and
// `--name value`, short options grouped (`-rj4`), options among the operands, `--` ending
// them. Written here rather than taken from getopt_long so that Windows says the same words.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace velquor {

/// An option the command line knows; two of one name are one option with two letters.
struct KnownOption {
    QString name;            ///< long name, without its dashes
    QChar letter;            ///< the short option, or null for none
    bool takesValue = false;
};

struct ParsedOptions {
    std::vector<std::pair<QString, QString>> given; ///< long name and value, in the order given
    QStringList operands;
    QString error; ///< as getopt_long words it ("unrecognized option '--x'"); empty when none

    bool isSet(const QString &name) const;
    /// The last value given for `name`, as a repeated option's last one wins.
    QString value(const QString &name) const;
    QStringList values(const QString &name) const;
};

/// The long name of the known option that `word` names (`--name`, `--name=value` or an
/// unambiguous abbreviation); empty when it names none.
QString longOptionNamed(const QString &word, const std::vector<KnownOption> &known);

/// Reads `arguments` (without the program's name) as the `known` options take them. Words in `toolkitFlags` and
/// `toolkitValues` (with one dash or two, and the next word for the latter) are the window
/// toolkit's own and are passed over.
ParsedOptions parseOptions(const QStringList &arguments, const std::vector<KnownOption> &known,
                           const QStringList &toolkitFlags = {}, const QStringList &toolkitValues = {});

} // namespace velquor
