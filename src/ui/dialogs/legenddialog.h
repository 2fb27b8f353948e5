// The dialog that shows the legend of the forecast picture, zoomable.
#pragma once

#include "core/forecast/sizedpicture.h"
#include "ui/dialogs/dialoghost.h"

#include <QWidget>
#include <memory>

class PictureView;
class ZoomController;
class ZoomView;

// The legend of the forecast picture, stretched over a zoomable view kept between 0.8 and 2.0
// times its fitted size. Dragging pans it and the wheel or a pinch zooms it; a click or tap
// without a drag asks to close. It asks to be as large as the window allows, in the legend's
// own shape, on a card of its own look.
class LegendDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegendDialog)

public:
    // A null legend is read from the shipped picture.
    LegendDialog(const SizedPicture &legend, std::shared_ptr<ZoomController> controller,
                 QWidget *parent = nullptr);
    ~LegendDialog() override;

    static constexpr double minimumScale = 0.8;
    static constexpr double maximumScale = 2.0;

    // Inner spacing 5, the legend's paper colour, a square black line one pixel wide.
    static DialogOptions options();

    ZoomView *zoomView() const { return zoom; }
    // The legend's own size: it gives the dialog its shape.
    QSize sizeHint() const override;

signals:
    void closeRequested();

private:
    void setLegend(const SizedPicture &legend);

    ZoomView *zoom;
    PictureView *picture;
    QSize legendSize;
};
