// Roles kept as a widget property and handed to assistive technology through an accessible factory.
#include "ui/common/accessibleroles.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace accessibleroles {

namespace {

constexpr char roleProperty[] = "meteogramAccessibleRole";

// Consulted for every class of an object, the most derived first, ahead of Qt's own widget
// factory: a widget with a role of its own gets a plain widget interface with that role, and
// every other object is left to Qt.
QAccessibleInterface *interfaceWithRole(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const std::optional<QAccessible::Role> role = roleOf(widget);
    return role ? new QAccessibleWidget(widget, *role) : nullptr;
}

} // namespace

void setRole(QWidget *widget, QAccessible::Role role)
{
    // Installing the same factory again keeps the one already there.
    QAccessible::installFactory(interfaceWithRole);
    widget->setProperty(roleProperty, int(role));
}

std::optional<QAccessible::Role> roleOf(const QWidget *widget)
{
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid())
        return std::nullopt;
    return QAccessible::Role(role.toInt());
}

} // namespace accessibleroles
