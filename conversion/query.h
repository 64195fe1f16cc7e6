#pragma once

// Whether a decoded file says what a search asks: the one rule of the command line's --match
// and --where, and of the window's filter.

#include "conversion.h"
#include "textsearch.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace velquor {

/// What a search asks of a file; all of it must hold, each text ignoring letter case.
struct Query {
    std::vector<QString> anywhere;                  ///< each held by a question or an answer
    std::vector<std::pair<QString, QString>> where; ///< a question, whole, whose answer holds the text
    bool isEmpty() const { return anywhere.empty() && where.empty(); }
};

/// A question and the text its answer is to hold, as --where and the window's filter spell it.
template <typename Text>
struct QuestionText {
    Text question; ///< the question, whole
    Text text;     ///< what its answer holds
};

/// `asked` read as QUESTION=TEXT, split at its first `=` (a question holds none, a text may);
/// nothing when it holds no `=`. The text is the window filter's; the bytes are for --where,
/// whose question and text are each read on their own from the argument's bytes, as a
/// field's name and value are.
std::optional<QuestionText<QString>> questionAndText(const QString &asked);
std::optional<QuestionText<QByteArray>> questionAndText(const QByteArray &asked);

/// A query made ready to be asked of many files: its texts folded once.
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

    std::vector<Needle> anywhere_;
    std::vector<std::pair<Needle, Needle>> where_;
};

/// What the window's folder filter asks of a file: that a question or an answer hold `text`,
/// or, when `text` holds `=`, that the question before its first `=` (whole) have an answer
/// holding the rest, as --where asks; either will do, so nothing literal is lost.
class FilterMatcher {
public:
    explicit FilterMatcher(const QString &text);
    bool matches(const Pairs &pairs) const;

private:
    Matcher anywhere_;
    std::optional<Matcher> where_;
};

} // namespace velquor
