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

/// Makes `widget`'s accessible children the controls it shows: a control hidden, or a
/// decorative label, is not in the tree a screen reader walks. `role` is the widget's own.
void showOnlyShownChildrenToScreenReaders(QWidget *widget, QAccessible::Role role = QAccessible::Window);

} // namespace velquor
