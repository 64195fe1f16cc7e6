#pragma once

// Finding a text in decoded text, ignoring letter case: the one rule of the window's find,
// its folder filter and the command line's --match and --where.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace velquor {

/// A text to look for, ignoring letter case as Unicode folds it, one character to one
/// (`SÃO` finds `São`). It is folded once, and asked of many texts.
class CaselessNeedle {
public:
    CaselessNeedle() = default;
    explicit CaselessNeedle(const QString &text);

    bool isEmpty() const { return utf8_.isEmpty(); }
    /// The needle folded.
    const QString &folded() const { return folded_; }

    /// Calls `found(begin, end)` for the bytes of each match in the UTF-8 `text`, from its
    /// start, each match after the end of the one before; a false return stops the search.
    /// An empty needle matches nothing.
    void find(QByteArrayView text, const std::function<bool(qsizetype begin, qsizetype end)> &found) const;
    /// Whether `text` holds the needle; an empty needle is held by every text.
    bool isIn(QByteArrayView text) const;
    /// Whether `text`, folded, is the needle.
    bool isWhole(QByteArrayView text) const;

    /// The same as find for a valid UTF-8 `text`, the whole of it made a folded string first
    /// and searched as one: what the byte search is held to.
    void findSimple(QByteArrayView text, const std::function<bool(qsizetype begin, qsizetype end)> &found) const;

private:
    QString folded_;
    QByteArray utf8_; ///< folded_ in UTF-8, as the folded text is searched
};

} // namespace velquor
