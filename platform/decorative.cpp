/*
 * Shapes what a screen reader meets for three kinds of widget by answering Qt's requests for
 * accessible interfaces. The three public entry points install one shared factory, and two of them
 * also mark a widget with a dynamic property. When Qt later asks for the widget's interface, the
 * factory reads the class name or the property and returns a matching wrapper, or null to let Qt's
 * own factory answer. Qt keeps the interface it first gets, so a widget has to be marked before
 * anything asks for its interface.
 */
#include "decorative.h"

#include <QAccessibleWidget>
#include <algorithm>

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
    // Counted afresh on every call, so an index holds only until a control is shown or hidden.
    int childCount() const override { return int(shown().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = shown();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface without a widget casts to null, which `shown()` never holds, so the answer
        // is -1.
        return child ? int(shown().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> shown() const
    {
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            // `isVisibleTo` asks whether the child would show once `widget()` does, so the
            // children count even before the window is on screen. Child dialogs are windows of
            // their own and are left out.
            if (child && !child->isWindow() && child->isVisibleTo(widget()) && !qobject_cast<DecorativeLabel *>(child) &&
                !child->testAttribute(Qt::WA_TransparentForMouseEvents))
                children.append(child);
        }
        return children;
    }
};

constexpr const char *kTableWithoutCorner = "velquorTableWithoutCorner";

// Qt's own table, all but its first child, the corner: the table is made by Qt's factory and
// kept beside this one, which takes its place for the view.
class TableWithoutCornerAccessible : public QAccessibleInterface {
public:
    explicit TableWithoutCornerAccessible(QAccessibleInterface *table) : table_(table), tableId_(QAccessible::uniqueId(table)) {}
    // The table is registered with Qt under its id; deleting it by that id also drops the
    // registration.
    ~TableWithoutCornerAccessible() override { QAccessible::deleteAccessibleInterface(tableId_); }
    bool isValid() const override { return table_->isValid(); }
    QObject *object() const override { return table_->object(); }
    QWindow *window() const override { return table_->window(); }
    QAccessibleInterface *focusChild() const override { return table_->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return table_->childAt(x, y); }
    QAccessibleInterface *parent() const override { return table_->parent(); }
    // Indices here run one below the table's: child 0 is its child 1, and its child 3 is index 2
    // here. An empty table gives 0, not -1.
    int childCount() const override { return std::max(0, table_->childCount() - 1); }
    QAccessibleInterface *child(int index) const override { return index >= 0 ? table_->child(index + 1) : nullptr; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int index = table_->indexOfChild(child);
        // Both the corner (0) and a stranger (-1) come out as -1.
        return index > 0 ? index - 1 : -1;
    }
    QString text(QAccessible::Text t) const override { return table_->text(t); }
    void setText(QAccessible::Text t, const QString &text) override { table_->setText(t, text); }
    QRect rect() const override { return table_->rect(); }
    QAccessible::Role role() const override { return table_->role(); }
    QAccessible::State state() const override { return table_->state(); }
    void *interface_cast(QAccessible::InterfaceType type) override { return table_->interface_cast(type); }

private:
    QAccessibleInterface *table_;
    QAccessible::Id tableId_;
};

bool makingQtsTable = false; // while Qt's factory makes the table a TableWithoutCorner shows

// Asked for the most derived class first, before Qt's own factory meets a QLabel.
QAccessibleInterface *decorativeFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // The query below comes back into this factory for the same object. With the flag set, this
    // branch is skipped and Qt's factory makes the table; without it the calls would recurse
    // endlessly.
    if (object->property(kTableWithoutCorner).toBool() && !makingQtsTable) {
        makingQtsTable = true;
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(object);
        makingQtsTable = false;
        return table ? new TableWithoutCornerAccessible(table) : nullptr;
    }
    if (className == QLatin1String(DecorativeLabel::staticMetaObject.className()))
        return new DecorativeAccessible(static_cast<QWidget *>(object));
    const QVariant role = object->property(kShownChildrenOnly);
    // Tested for being set, not for its value, since a role may be 0.
    if (role.isValid())
        return new ShownChildrenAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    return nullptr;
}

void installFactory()
{
    // A static's initialiser runs once, however many widgets call this, so the factory is not
    // installed twice.
    static const bool installed = (QAccessible::installFactory(decorativeFactory), true);
    (void)installed;
}

} // namespace

DecorativeLabel::DecorativeLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    installFactory();
}

void hideTableCornerFromScreenReaders(QWidget *view)
{
    installFactory();
    view->setProperty(kTableWithoutCorner, true);
}

void showOnlyShownChildrenToScreenReaders(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(kShownChildrenOnly, int(role));
}

} // namespace velquor
