// The legend dialog's zoomable view, its card options and the size it asks for.
#include "ui/dialogs/legenddialog.h"

#include "core/base/assetkeys.h"
#include "core/base/assets.h"
#include "core/zoom/zoomcontroller.h"
#include "ui/common/accessibleroles.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QVBoxLayout>

namespace {

// The legend's own paper, so that the card and the picture read as one sheet.
constexpr QRgb legendPaper = 0xFFFDF9EE;
constexpr int legendPadding = 5;

} // namespace

LegendDialog::LegendDialog(const SizedPicture &legend, std::shared_ptr<ZoomController> controller,
                           QWidget *parent)
    : QWidget(parent)
    , zoom(new ZoomView(this))
    , picture(new PictureView)
{
    setAccessibleName(QStringLiteral("Легенда"));
    accessibleroles::setRole(zoom, QAccessible::Graphic);
    zoom->setAccessibleName(QStringLiteral("Легенда"));
    zoom->setScaleRange(minimumScale, maximumScale);
    zoom->setPanEnabled(true);
    zoom->setZoomEnabled(true);
    zoom->setController(std::move(controller));
    zoom->setContent(picture);
    // Only a tap is heard: the legend's zoom and pan concern nobody else.
    connect(zoom, &ZoomView::tapped, this, &LegendDialog::closeRequested);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zoom);

    if (!legend.isNull()) {
        setLegend(legend);
        return;
    }
    readAsset(assetkeys::legend, this, [this](const std::optional<QByteArray> &bytes) {
        if (bytes)
            setLegend(SizedPicture(*bytes));
    });
}

LegendDialog::~LegendDialog() = default;

DialogOptions LegendDialog::options()
{
    DialogOptions options;
    options.look = DialogOptions::Look{QColor::fromRgba(legendPaper), legendPadding, Qt::black, 0};
    options.fillKeepingAspect = true;
    return options;
}

QSize LegendDialog::sizeHint() const
{
    return legendSize;
}

void LegendDialog::setLegend(const SizedPicture &legend)
{
    legendSize = legend.size();
    picture->setSizedPicture(legend);
    updateGeometry();
}
