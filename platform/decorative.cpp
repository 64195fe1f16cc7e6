#include "decorative.h"

#include <QAccessibleWidget>

namespace velquor {
namespace {

// Held in the accessibility tree as invisible, which screen readers pass over.
class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Asked for the most derived class first, before Qt's own factory meets a QLabel.
QAccessibleInterface *decorativeFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(DecorativeLabel::staticMetaObject.className()) && object->isWidgetType())
        return new DecorativeAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

DecorativeLabel::DecorativeLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    static const bool installed = (QAccessible::installFactory(decorativeFactory), true);
    (void)installed;
}

} // namespace velquor
