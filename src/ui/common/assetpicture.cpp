// A label that shows a shipped picture once it has been read.
#include "ui/common/assetpicture.h"

#include "core/base/assets.h"

#include <QLabel>
#include <QPixmap>

QLabel *makeAssetPicture(const QString &key, int side, QWidget *parent)
{
    auto *box = new QLabel(parent);
    box->setFixedSize(side, side);
    box->setScaledContents(true);
    readAssetImage(key, box, [box](const std::optional<QImage> &image) {
        if (image)
            box->setPixmap(QPixmap::fromImage(*image));
    });
    return box;
}
