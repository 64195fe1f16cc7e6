#pragma once

#include <QLabel>

namespace velquor {

/// A label that a screen reader passes over: a caption that repeats the name of the control
/// beside it, which the reader already announces.
class DecorativeLabel : public QLabel {
    Q_OBJECT
public:
    explicit DecorativeLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace velquor
