// The gestures help's picture, heading, lines and button, laid out in a column.
#include "ui/dialogs/gestureshelp.h"

#include "core/base/assetkeys.h"
#include "ui/common/assetpicture.h"
#include "ui/common/dialogbutton.h"
#include "ui/common/wrappinglabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GesturesHelp::GesturesHelp(QWidget *parent)
    : QWidget(parent)
    , pictureBox(makeAssetPicture(assetkeys::gesturesPicture, 64, this))
    , headingLabel(new QLabel(QStringLiteral("Справка по жестам"), this))
    , ok(makeDialogButton(QStringLiteral("OK"), this))
{
    setAccessibleName(QStringLiteral("Справка по жестам"));
    pictureBox->setAccessibleName(QStringLiteral("Жесты"));
    QFont headingFont = headingLabel->font();
    headingFont.setBold(true);
    headingLabel->setFont(headingFont);
    connect(ok, &QAbstractButton::clicked, this, &GesturesHelp::closeRequested);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(20);
    column->addWidget(pictureBox, 0, Qt::AlignHCenter);
    column->addSpacing(5);
    column->addWidget(headingLabel, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    const QString texts[] = {
        QStringLiteral("Двойной тап по графику прогноза погоды - убрать/показать легенду"),
        QStringLiteral("Свайп вниз - обновить прогноз погоды"),
        QStringLiteral("Щипок двумя пальцами - увеличить/уменьшить график прогноза погоды"),
    };
    for (const QString &text : texts) {
        if (!gestureLines.isEmpty())
            column->addSpacing(5);
        auto *line = new WrappingLabel(text, this);
        column->addWidget(line);
        gestureLines.append(line);
    }
    column->addSpacing(20);
    column->addWidget(ok, 0, Qt::AlignRight);
}

GesturesHelp::~GesturesHelp() = default;
