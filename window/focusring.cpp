/*
 * Listens to the application's focus changes and keeps one child widget fitted around the focused
 * control. follow() picks the target and moves the event filter to it; surround() then sets
 * geometry, mask and visibility, again on each filtered move, resize, show or hide. Painting fills
 * the whole rectangle, as the mask cuts it to a ring.
 */
#include "focusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace velquor {

FocusRing::FocusRing(QWidget *window, const QColor &colour) : QWidget(window), colour_(colour)
{
    setObjectName(QStringLiteral("FocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusRing::follow(QWidget *focused)
{
    // Focus on the window itself or in another window counts as no target, which hides the ring.
    if (focused && (focused == parentWidget() || !parentWidget()->isAncestorOf(focused)))
        focused = nullptr;
    if (target_ == focused)
        return;
    if (target_)
        target_->removeEventFilter(this);
    target_ = focused;
    if (target_)
        target_->installEventFilter(this); // to move with it, and to leave when it is hidden
    surround();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            surround();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::surround()
{
    if (!target_ || !target_->isVisibleTo(parentWidget())) {
        hide();
        return;
    }
    const int out = kGap + kWidth;
    const QRect around(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
    // A 100x20 control at (10, 10) gives a 106x26 ring at (7, 7). This precedes the mask, which is
    // cut from the new rect().
    setGeometry(around.adjusted(-out, -out, out, out));
    // Only the ring itself covers the window, so the control inside is painted as ever.
    const QRect outer = rect();
    setMask(QRegion(outer).subtracted(QRegion(outer.adjusted(kWidth, kWidth, -kWidth, -kWidth))));
    raise();
    show();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

} // namespace velquor
