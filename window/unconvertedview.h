#pragma once

#include <QPlainTextEdit>

namespace velquor {

/// The file's lines joined, read-only and unwrapped. A long text is shown in display lines of
/// a thousand-odd characters, so that only what is on screen is laid out: one line of 16 MiB
/// would be laid out whole. The joined text has no line ends of its own, so copying leaves out
/// those of the display lines and gives the text exactly.
class UnconvertedView : public QPlainTextEdit {
public:
    explicit UnconvertedView(QWidget *parent = nullptr);
    void setJoinedText(const QString &text);

protected:
    QMimeData *createMimeDataFromSelection() const override;
};

} // namespace velquor
