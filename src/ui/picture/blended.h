#pragma once

// The forecast's overlay: BlendModePainter draws the mask; BlendModeWidget is a QWidget that holds
// the picture as its child under a layer widget painting the mask source-over (no other blend
// mode). Which mask fits a width and its rows: maskpicture.h; the masks kept: maskcache.h.
#include "core/forecast/maskpicture.h"

#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <memory>

class MaskCache;
class QPainter;

// Draws the mask picture over the lower part of an area: from a 6.4th of
// its height down, across its full width, stretched to fill.
class BlendModePainter final
{
public:
    explicit BlendModePainter(MaskPicture maskPicture);
    explicit BlendModePainter(const QImage &maskPicture);

    void paint(QPainter &canvas, QSizeF size) const;
    // A painter of this kind never asks for a repaint by being replaced.
    bool shouldRepaint(const BlendModePainter &oldDelegate) const;

    const MaskPicture &maskPicture() const { return mask; }

private:
    MaskPicture mask;
};

// Shows its child with a mask picture from the assets over it. The mask is
// read once, when the overlay is made; until it is decoded neither the child
// nor the mask shows, and a mask that cannot be read keeps it so.
class BlendModeWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlendModeWidget)

public:
    // Takes ownership of the child. With a picture cache the mask file is read
    // only by the first overlay of the run that shows it.
    BlendModeWidget(QString maskAsset, QWidget *child, QWidget *parent = nullptr,
                    MaskCache *pictures = nullptr);
    ~BlendModeWidget() override;

    const QString &maskAsset() const { return asset; }
    QWidget *child() const { return childWidget; }
    bool isReady() const;

    // A replacement that does not ask for a repaint is not drawn until
    // something else repaints the overlay.
    void setForegroundPainter(std::unique_ptr<BlendModePainter> painter);
    const BlendModePainter *foregroundPainter() const;

signals:
    void maskReady();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class BlendModeWidgetState;
    class MaskLayer;

    const QString asset;
    QWidget *childWidget;
    MaskLayer *layer;
    std::unique_ptr<BlendModeWidgetState> state;
};
