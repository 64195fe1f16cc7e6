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

constexpr const char *kShownChildrenOnly = "velquorShownChildrenOnly";

// A window whose children are the controls it shows.
class ShownChildrenAccessible : public QAccessibleWidget {
public:
    ShownChildrenAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shown();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(shown().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> shown() const
    {
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && child->isVisibleTo(widget()) && !qobject_cast<DecorativeLabel *>(child) &&
                !child->testAttribute(Qt::WA_TransparentForMouseEvents))
                children.append(child);
        }
        return children;
    }
};

// Asked for the most derived class first, before Qt's own factory meets a QLabel.
QAccessibleInterface *decorativeFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String(DecorativeLabel::staticMetaObject.className()))
        return new DecorativeAccessible(static_cast<QWidget *>(object));
    const QVariant role = object->property(kShownChildrenOnly);
    if (role.isValid())
        return new ShownChildrenAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    return nullptr;
}

void installFactory()
{
    static const bool installed = (QAccessible::installFactory(decorativeFactory), true);
    (void)installed;
}

} // namespace

DecorativeLabel::DecorativeLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    installFactory();
}

void showOnlyShownChildrenToScreenReaders(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(kShownChildrenOnly, int(role));
}

} // namespace velquor
