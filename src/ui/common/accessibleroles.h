#pragma once

#include <QAccessible>
#include <optional>

class QWidget;

namespace accessibleroles {

// Tells assistive technology that the widget is, say, a picture or a dialog, where its class
// alone would make it a plain container. Set before the widget is first asked about, and before
// its accessible name: naming it already makes its interface.
void setRole(QWidget *widget, QAccessible::Role role);

// The role set above, or none.
std::optional<QAccessible::Role> roleOf(const QWidget *widget);

} // namespace accessibleroles
