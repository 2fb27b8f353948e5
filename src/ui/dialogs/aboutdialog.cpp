// The About box's column of picture, text and button, and its text with the version put in.
#include "ui/dialogs/aboutdialog.h"

#include "core/base/assetkeys.h"
#include "ui/common/dialogbutton.h"
#include "ui/common/wrappinglabel.h"
#include "ui/dialogs/picturecolumn.h"

#include <QPushButton>

AboutDialog::AboutDialog(const QString &text, QWidget *parent)
    : QWidget(parent)
    , pictureBox(picturecolumn::makePicture(assetkeys::appPicture, this))
    , textBlock(new WrappingLabel(text, this))
    , ok(makeDialogButton(QStringLiteral("OK"), this))
{
    setAccessibleName(QStringLiteral("О программе"));
    pictureBox->setAccessibleName(QStringLiteral("Прогноз погоды"));
    textBlock->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textBlock->setCursor(Qt::IBeamCursor);
    connect(ok, &QAbstractButton::clicked, this, &AboutDialog::closeRequested);

    picturecolumn::layOut(this, pictureBox, textBlock, {}, ok);
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::aboutText(const QString &serviceSiteName, const QString &version)
{
    // Only this line's "%s" is the placeholder: a "%s" in the site's name stays as it is, and
    // the version is put in once, never read again for placeholders of its own.
    QString versionLine = QStringLiteral("Версия %s");
    versionLine.replace(versionLine.indexOf(QLatin1String("%s")), 2, version);

    return QStringList{
        QStringLiteral("Прогноз погоды в Калининградской области РФ,"),
        QStringLiteral("республике Беларусь и республике Польша"),
        QStringLiteral("по данным сайта ") + serviceSiteName,
        QString(),
        versionLine,
        QString(),
        QStringLiteral("Программа «Прогноз погоды»."),
        QStringLiteral("Прогнозы и графики метеограмм предоставляет сайт ") + serviceSiteName +
            u'.',
        QStringLiteral("Распространяется по лицензии MIT."),
    }
        .join(u'\n');
}
