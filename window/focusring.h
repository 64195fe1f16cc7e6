#pragma once

#include <QPointer>
#include <QWidget>

namespace velquor {

/// A ring drawn around whichever control of its window has the keyboard focus, so that the
/// focus can be seen on every control, whatever the style draws of its own. It lies above the
/// window's controls and lets every click through.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget *window, const QColor &colour);
    /// The control the ring surrounds, or null while the focus is elsewhere.
    QWidget *target() const { return target_; }
    /// Puts the ring around its control again, after the window moved the control's parents.
    void surround();

    static constexpr int kGap = 1;   ///< between the control's edge and the ring
    static constexpr int kWidth = 2; ///< of the ring's line

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QWidget *focused);

    QPointer<QWidget> target_;
    QColor colour_;
};

} // namespace velquor
