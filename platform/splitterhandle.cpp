/*
 * Turns left-button drags into signals carrying the distance from the press, and leaves moving the
 * edge to the receiver. A press records the start, moves are measured against it while dragging_
 * holds, and the release reports once more and ends the drag. Mouse events outside a drag go on to
 * QWidget.
 */
#include "splitterhandle.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace velquor {
namespace {

QAccessibleInterface *splitterHandleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(SplitterHandle::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Splitter);
    return nullptr;
}

} // namespace

SplitterHandle::SplitterHandle(QWidget *parent) : QWidget(parent)
{
    // A static initialiser runs once, so further handles do not install the factory again.
    static const bool accessible = (QAccessible::installFactory(splitterHandleFactory), true);
    (void)accessible;
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SplitterHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    // Global, because the handle moves with the edge and its local x would shift under the
    // pointer: 300 then 340 gives 40.
    startX_ = qRound(event->globalPosition().x());
    Q_EMIT dragStarted();
}

void SplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_)
        return QWidget::mouseMoveEvent(event);
    Q_EMIT dragged(qRound(event->globalPosition().x()) - startX_);
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging_ && event->button() == Qt::LeftButton) {
        Q_EMIT dragged(qRound(event->globalPosition().x()) - startX_);
        dragging_ = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SplitterHandle::paintEvent(QPaintEvent *)
{
    // The style's own grip, as a splitter of the desktop draws it.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}

} // namespace velquor
