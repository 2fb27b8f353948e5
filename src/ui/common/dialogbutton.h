#pragma once

#include <QString>

class QPushButton;
class QWidget;

// A dialog's closing button: a flat text button in the theme's accent, which Enter and Return
// press when it has the focus. Its accessible name is its text.
QPushButton *makeDialogButton(const QString &text, QWidget *parent = nullptr);
