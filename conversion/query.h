#pragma once

// Whether a decoded file says what a search asks: the one rule of the command line's --match
// and --where, and of the window's filter.

#include "conversion.h"
#include "decimal.h"
#include "textsearch.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velquor {

/// What a term asks of a question, by the operator that follows the question.
enum class Asks {
    Holds, ///< QUESTION=TEXT: an answer holds TEXT
    Is,    ///< QUESTION==TEXT: an answer is TEXT, whole
    Above, ///< QUESTION>NUMBER: an answer is a number above NUMBER
    Below, ///< QUESTION<NUMBER: an answer is a number below NUMBER
    Lacks, ///< !QUESTION: no pair has the question
};

/// A term as --where and the window's filter spell it.
template <typename Text>
struct Term {
    Asks asks = Asks::Holds;
    Text question; ///< the question, whole
    Text text;     ///< what follows the operator; empty for Lacks
};

/// `asked` read as a term: the question runs to its first `=`, `<` or `>` (a question holds
/// none of them, a text may), and `==` is one operator; with none of the three, a `!` at the
/// start makes the rest a question the file is to lack. Nothing when it is no term. The text
/// is the window filter's; the bytes are for --where, whose question and text are each read
/// on their own from the argument's bytes, as a field's name and value are.
std::optional<Term<QString>> termOf(const QString &asked);
std::optional<Term<QByteArray>> termOf(const QByteArray &asked);

/// A term ready to be asked. A comparison carries its number, read by Decimal's rule, so no
/// condition compares with a text that is no number.
class Condition {
public:
    /// The term's condition; nothing when it compares with a text that is not a number.
    static std::optional<Condition> of(Term<QString> term);

    const Term<QString> &term() const { return term_; }
    /// The number of an Above or Below term.
    const std::optional<Decimal> &number() const { return number_; }

private:
    Condition(Term<QString> term, std::optional<Decimal> number) : term_(std::move(term)), number_(std::move(number)) {}

    Term<QString> term_;
    std::optional<Decimal> number_;
};

/// What a search asks of a file; all of it must hold, each text ignoring letter case.
struct Query {
    std::vector<QString> anywhere; ///< each held by a question or an answer
    std::vector<Condition> where;  ///< each held by the pairs of its question, whole
    bool isEmpty() const { return anywhere.empty() && where.empty(); }
};

/// A query made ready to be asked of many files: its texts folded once.
///
/// A question may come more than once (a checkbox group gives a pair for each box ticked):
/// a term holds when any one of its answers satisfies it, and `!QUESTION` when no pair has
/// the question. A question matches whole, ignoring letter case.
class Matcher {
public:
    explicit Matcher(const Query &query);
    /// Whether the decoded `pairs` (UTF-8, as the columns show them before a letter case is
    /// applied) hold all that the query asks. Letter case is ignored as Unicode folds it, one
    /// character to one, each text folded to UTF-8 and searched as bytes.
    bool matches(const Pairs &pairs) const;
    /// The same, every text folded whole first: what the byte comparison is held to.
    bool matchesSimple(const Pairs &pairs) const;

private:
    using Needle = CaselessNeedle;
    struct Asked {
        Asks asks;
        Needle question;
        Needle text;
        std::optional<Decimal> number;
    };
    static bool answers(const Asked &asked, const QByteArray &answer, bool simple);

    std::vector<Needle> anywhere_;
    std::vector<Asked> where_;
};

/// What the window's folder filter asks of a file: that a question or an answer hold `text`,
/// or, when `text` is a term (termOf), that the term hold, as --where asks; either will do,
/// so nothing literal is lost (`a==b` keeps a file saying `a==b` as well). A comparison with a
/// text that is no number is no term here: the text is searched for, and that alone.
class FilterMatcher {
public:
    explicit FilterMatcher(const QString &text);
    bool matches(const Pairs &pairs) const;

private:
    Matcher anywhere_;
    std::optional<Matcher> where_;
};

} // namespace velquor
