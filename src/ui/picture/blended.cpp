// The mask overlay's painting, its mask layer over the child, and the loading of its mask.
#include "ui/picture/blended.h"

#include "core/base/assets.h"
#include "core/forecast/maskcache.h"
#include "ui/zoom/zoomeffect.h"

#include <QCoreApplication>
#include <QPainter>
#include <optional>
#include <utility>

namespace {

// The area's top 6.4th is left clear: the mask covers the rest.
constexpr double clearTopDivisor = 6.4;

// A mask that cannot be had is never delivered.
void loadMask(const QString &key, MaskCache *pictures, QObject *context,
              std::function<void(const MaskPicture &)> done)
{
    if (pictures) {
        pictures->read(key, context,
                       [done = std::move(done)](const std::optional<MaskPicture> &mask) {
                           if (mask)
                               done(*mask);
                       });
        return;
    }
    readAssetImage(key, context, [done = std::move(done)](const std::optional<QImage> &image) {
        if (image)
            done(MaskPicture(*image));
    });
}

} // namespace

BlendModePainter::BlendModePainter(MaskPicture maskPicture)
    : mask(std::move(maskPicture))
{}

BlendModePainter::BlendModePainter(const QImage &maskPicture)
    : mask(maskPicture)
{}

void BlendModePainter::paint(QPainter &canvas, QSizeF size) const
{
    // Clear pixels drawn source-over leave the canvas as it is.
    const QImage &band = mask.band();
    if (band.isNull())
        return;
    QRectF destination(QPointF(0, size.height() / clearTopDivisor),
                       QPointF(size.width(), size.height()));
    if (destination.isEmpty())
        return;
    // The band that shows, at the place and scale it has in the whole mask.
    const double rowHeight = destination.height() / mask.size().height();
    destination = QRectF(destination.left(), destination.top() + mask.top() * rowHeight,
                         destination.width(), band.height() * rowHeight);
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setOpacity(1.0);
    canvas.drawImage(destination, band);
    canvas.restore();
}

bool BlendModePainter::shouldRepaint(const BlendModePainter &) const
{
    return false;
}

// The foreground: paints after the child, on top of it, and lets every
// input event through to what lies below.
class BlendModeWidget::MaskLayer final : public QWidget
{
public:
    explicit MaskLayer(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    std::unique_ptr<BlendModePainter> painter;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!painter)
            return;
        QPainter canvas(this);
        painter->paint(canvas, QSizeF(size()));
    }
};

// What the overlay keeps while it lives: the mask, loaded once.
class BlendModeWidget::BlendModeWidgetState final
{
public:
    MaskPicture maskPicture;
};

BlendModeWidget::BlendModeWidget(QString maskAsset, QWidget *child, QWidget *parent,
                                 MaskCache *pictures)
    : QWidget(parent)
    , asset(std::move(maskAsset))
    , childWidget(child)
    , layer(new MaskLayer(this))
    , state(std::make_unique<BlendModeWidgetState>())
{
    // A zoom view renders its content as if on screen, which fills this widget's background at
    // every frame, a whole frame of pixels, with the colour that lies under it anyway.
    setAttribute(Qt::WA_NoSystemBackground);
    if (childWidget) {
        childWidget->setParent(this);
        childWidget->hide();
    }
    layer->hide();
    loadMask(asset, pictures, this, [this](const MaskPicture &mask) {
        state->maskPicture = mask;
        if (childWidget) {
            childWidget->setGeometry(rect());
            childWidget->show();
        }
        layer->setGeometry(rect());
        layer->raise();
        layer->show();
        // Showing them queued a repaint of each, which would come after the window's next
        // frame and paint the whole forecast again: taken now, they join that frame.
        if (childWidget)
            QCoreApplication::sendPostedEvents(childWidget, QEvent::UpdateLater);
        QCoreApplication::sendPostedEvents(layer, QEvent::UpdateLater);
        setForegroundPainter(std::make_unique<BlendModePainter>(mask));
        ZoomEffect::contentChanged(layer);
        layer->update();
        emit maskReady();
    });
}

BlendModeWidget::~BlendModeWidget() = default;

bool BlendModeWidget::isReady() const
{
    return !state->maskPicture.isNull();
}

void BlendModeWidget::setForegroundPainter(std::unique_ptr<BlendModePainter> painter)
{
    const bool repaint = !layer->painter || !painter || painter->shouldRepaint(*layer->painter);
    layer->painter = std::move(painter);
    if (repaint) {
        ZoomEffect::contentChanged(layer);
        layer->update();
    }
}

const BlendModePainter *BlendModeWidget::foregroundPainter() const
{
    return layer->painter.get();
}

void BlendModeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (childWidget)
        childWidget->setGeometry(rect());
    layer->setGeometry(rect());
}
