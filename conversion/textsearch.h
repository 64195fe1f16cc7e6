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
    template <typename Found> void search(QByteArrayView text, Found &&found) const;
    qsizetype findAscii(QByteArrayView text, qsizetype from) const;
    bool isAsciiAt(const char *text) const;

    QString folded_;
    QByteArray utf8_; ///< folded_ in UTF-8, as the folded text is searched
    /// utf8_ is ASCII: the folded text holds it only where the text's own ASCII bytes do, but
    /// for the two characters beyond ASCII that fold to ASCII, so the text is searched as it is.
    bool ascii_ = true;
    bool foldedInto_ = false; ///< it holds k or s, what those two characters fold to
    QByteArray caseBits_;     ///< for each byte of utf8_, 0x20 where it is a letter: what upper case lacks
};

} // namespace velquor
