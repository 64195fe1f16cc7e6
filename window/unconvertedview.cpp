#include "unconvertedview.h"

#include <QMimeData>

namespace velquor {
namespace {

constexpr qsizetype kDisplayLine = 1024; // characters of a display line

} // namespace

UnconvertedView::UnconvertedView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setAcceptDrops(false);
}

void UnconvertedView::setJoinedText(const QString &text)
{
    QString shown;
    shown.reserve(text.size() + text.size() / kDisplayLine + 1);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + kDisplayLine);
        if (end < text.size() && text[end].isLowSurrogate())
            --end; // a character stays whole on its line
        if (at > 0)
            shown += QLatin1Char('\n');
        shown += QStringView(text).mid(at, end - at);
        at = end;
    }
    setPlainText(shown);
}

QMimeData *UnconvertedView::createMimeDataFromSelection() const
{
    // Display lines come back from the selection as paragraph separators.
    QString text = textCursor().selectedText();
    text.remove(QChar::ParagraphSeparator);
    auto *mime = new QMimeData;
    mime->setText(text);
    return mime;
}

} // namespace velquor
