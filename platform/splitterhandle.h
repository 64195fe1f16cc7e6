#pragma once

#include <QWidget>

namespace velquor {

/// A handle that the user drags sideways to move the edge between two parts of a window that
/// places its controls itself: it tells how far it has been dragged, and the window moves
/// the edge (and the handle with it). A screen reader meets it as a splitter, named by its
/// accessible name.
class SplitterHandle : public QWidget {
    Q_OBJECT
public:
    explicit SplitterHandle(QWidget *parent = nullptr);

Q_SIGNALS:
    /// A drag began with the left button.
    void dragStarted();
    /// The drag is `dx` pixels right of where it began (left when negative).
    void dragged(int dx);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int startX_ = 0;       ///< where the drag began, in global coordinates
    bool dragging_ = false;
};

} // namespace velquor
