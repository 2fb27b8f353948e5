// The sizes and gaps of the About box's and the gestures help's column.
#include "ui/dialogs/picturecolumn.h"

#include "ui/common/assetpicture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace picturecolumn {

namespace {

constexpr int pictureSide = 64;
// Above the picture, between the caption and the lines, and before "OK".
constexpr int sectionGap = 20;
// Between the picture and its caption, and between two lines.
constexpr int lineGap = 5;

} // namespace

QLabel *makePicture(const QString &assetKey, QWidget *dialog)
{
    return makeAssetPicture(assetKey, pictureSide, dialog);
}

void layOut(QWidget *dialog, QLabel *picture, QLabel *caption, const QList<QLabel *> &lines,
            QAbstractButton *ok)
{
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(sectionGap);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(lineGap);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        column->addSpacing(i == 0 ? sectionGap : lineGap);
        column->addWidget(lines.at(i));
    }
    column->addSpacing(sectionGap);
    column->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace picturecolumn
