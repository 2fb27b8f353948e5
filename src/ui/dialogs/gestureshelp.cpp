// The gestures help's picture, heading, lines and button, laid out in a column.
#include "ui/dialogs/gestureshelp.h"

#include "core/base/assetkeys.h"
#include "ui/common/dialogbutton.h"
#include "ui/common/wrappinglabel.h"
#include "ui/dialogs/picturecolumn.h"

#include <QLabel>
#include <QPushButton>

// Every child gets this widget as its parent, so Qt deletes them with it. Their places come from
// layOut at the end, not from the order of creation here.
GesturesHelp::GesturesHelp(QWidget *parent)
    : QWidget(parent)
    , pictureBox(picturecolumn::makePicture(assetkeys::gesturesPicture, this))
    , headingLabel(new QLabel(QStringLiteral("Справка по жестам"), this))
    , ok(makeDialogButton(QStringLiteral("OK"), this))
{
    setAccessibleName(QStringLiteral("Справка по жестам"));
    pictureBox->setAccessibleName(QStringLiteral("Жесты"));
    // font() hands out a copy, so the bold weight shows after setFont puts it back.
    QFont headingFont = headingLabel->font();
    headingFont.setBold(true);
    headingLabel->setFont(headingFont);
    connect(ok, &QAbstractButton::clicked, this, &GesturesHelp::closeRequested);

    const QString texts[] = {
        QStringLiteral("Двойной тап по графику прогноза погоды - убрать/показать легенду"),
        QStringLiteral("Свайп вниз - обновить прогноз погоды"),
        QStringLiteral("Щипок двумя пальцами - увеличить/уменьшить график прогноза погоды"),
    };
    // The list has to be filled before layOut, which walks it once: these three lines get gaps of
    // 20, 5 and 5 above them.
    for (const QString &text : texts)
        gestureLines.append(new WrappingLabel(text, this));
    picturecolumn::layOut(this, pictureBox, headingLabel, gestureLines, ok);
}

GesturesHelp::~GesturesHelp() = default;
