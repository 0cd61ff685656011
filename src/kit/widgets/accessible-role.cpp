#include "accessible-role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

namespace talvix {

namespace {
const char *const kRoleProperty = "talvixAccessibleRole";

class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *view, QAccessible::Role role) : QAccessibleWidget(view, role) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString text = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && text.isEmpty()) {
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return label->text();
        }
        return text;
    }

    bool pressable() const { return role() == QAccessible::Button || role() == QAccessible::PageTab; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A tab is a checkable button: the checked one is the selected tab.
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget());
            button && role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = button->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction() || !pressable()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Painted buttons act on the space bar; pressing one for a screen reader goes the same way.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(widget(), &key);
        }
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    const QVariant role = object ? object->property(kRoleProperty) : QVariant();
    if (!role.isValid() || !object->isWidgetType())
        return nullptr;
    return new RoleAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}
} // namespace

void setAccessibleRole(QWidget *view, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    view->setProperty(kRoleProperty, int(role));
    // An interface made before (a label makes one as soon as it gets a text) would keep its old role.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(view);
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace talvix
