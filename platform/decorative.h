#pragma once

#include <QAccessible>
#include <QLabel>

namespace velquor {

/// A label that a screen reader passes over: a caption that repeats the name of the control
/// beside it, which the reader already announces.
class DecorativeLabel : public QLabel {
    Q_OBJECT
public:
    explicit DecorativeLabel(const QString &text, QWidget *parent = nullptr);
};

/// Has a screen reader meet `view` as Qt presents a table, its cells and headers, without the
/// corner between the headers: an unnamed panel that a table whose headers are hidden has no
/// name for.
void hideTableCornerFromScreenReaders(QWidget *view);

/// Makes `widget`'s accessible children the controls it shows: a control hidden, or a
/// decorative label, is not in the tree a screen reader walks. `role` is the widget's own.
void showOnlyShownChildrenToScreenReaders(QWidget *widget, QAccessible::Role role = QAccessible::Window);

} // namespace velquor
