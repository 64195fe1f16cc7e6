#pragma once

// Reading a command line as GNU getopt_long reads it, with its words for what it refuses, on
// every system: long options with their unambiguous abbreviations, `--name=value` and
// `--name value`, short options grouped (`-rj4`), options among the operands, `--` ending
// them. Written here rather than taken from getopt_long so that Windows says the same words.
// The options come as a table of OptionDef, which also holds what the help and the shells'
// completions say of each.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace velquor {

/// How an option takes its value.
enum class ValueKind {
    None,     ///< a flag: `--name=x` is refused
    Required, ///< after `=`, attached to its letter, or as the next word
    Optional, ///< only after `=` or attached to its letter (`--label=@host`); alone it has none
};

/// What the shells' completions offer for an option's value.
enum class Completion {
    None,  ///< a flag: the next word is completed as if the option were not there
    Words, ///< the option's choices
    Paths, ///< the file system's names
    Text,  ///< nothing: the user types it
};

/// One of the values an option allows, and what it stands for.
struct Choice {
    QString word;
    int meaning = 0;
};

/// An option, once: what the parser, the value checks, the help and the completions know of
/// it. Built with the setters below, so that a row of the table reads as a sentence.
struct OptionDef {
    int id = -1;     ///< what the caller knows the option by; the parser reports it by this
    QString name;    ///< long name, without its dashes
    QString letters; ///< its short options, in the order the help shows them
    ValueKind value = ValueKind::None;
    QString valueName;           ///< as the help names the value ("FORMAT")
    bool shownWithEquals = false; ///< the help and the manual write it `--name=VALUE`
    std::vector<Choice> choices; ///< the values allowed; empty when any is
    bool repeatable = false;     ///< every value given counts, not only the last
    bool exportOnly = false;     ///< refused without --export
    bool windowToolkit = false;  ///< the window toolkit's own (-platform): one dash or two
    Completion completion = Completion::None;
    QString help; ///< the help's lines, each as it stands from the help's column on

    OptionDef(int known, const char *longName, const char *shortLetters = "")
        : id(known), name(QString::fromLatin1(longName)), letters(QString::fromLatin1(shortLetters)) {}
    OptionDef &takes(const char *shownName, ValueKind kind = ValueKind::Required);
    OptionDef &withEquals() { shownWithEquals = true; return *this; }
    OptionDef &oneOf(std::vector<Choice> allowed);
    OptionDef &paths() { completion = Completion::Paths; return *this; }
    OptionDef &again() { repeatable = true; return *this; }
    OptionDef &ofExport() { exportOnly = true; return *this; }
    OptionDef &toolkit() { windowToolkit = true; return *this; }
    OptionDef &described(const char *lines) { help = QString::fromUtf8(lines); return *this; }

    /// The meaning of `given` among the choices; none when it is not one of them.
    std::optional<int> meaningOf(const QString &given) const;
    /// The choices as a sentence names them: "mixed, upper or lower".
    QString choicesText() const;
};

struct ParsedOptions {
    /// The option's id and the value, in the order given; a flag's value and an optional
    /// value not given are null.
    std::vector<std::pair<int, QString>> given;
    QStringList operands;
    QString error; ///< as getopt_long words it ("unrecognized option '--x'"); empty when none

    bool isSet(int id) const;
    /// The last value given for the option `id`, as a repeated option's last one wins.
    QString value(int id) const;
    QStringList values(int id) const;
};

/// The id of the option of `known` that `word` names (`--name`, `--name=value` or an
/// unambiguous abbreviation) when it is a long option; none otherwise. The toolkit's are left out.
std::optional<int> longOptionNamed(const QString &word, const std::vector<OptionDef> &known);

/// Reads `arguments` (without the program's name) as the `known` options take them. With
/// `toolkit`, the rows of the window toolkit's options (with one dash or two, and the next
/// word for one that takes a value) are passed over; without it they are unknown.
ParsedOptions parseOptions(const QStringList &arguments, const std::vector<OptionDef> &known, bool toolkit);

} // namespace velquor
