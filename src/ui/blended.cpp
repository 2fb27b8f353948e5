#include "blended.h"

#include "assetpicturecache.h"
#include "assets.h"
#include "zoomeffect.h"

#include <QPainter>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A mask that cannot be had is never delivered.
void loadImage(const QString &key, AssetPictureCache *pictures, QObject *context,
               std::function<void(const QImage &)> done)
{
    auto deliver = [done = std::move(done)](const std::optional<QImage> &image) {
        if (image)
            done(*image);
    };
    if (pictures)
        pictures->read(key, context, std::move(deliver));
    else
        readAssetImage(key, context, std::move(deliver));
}

// The rows [first, second) of the mask that hold anything visible, none when it is wholly
// transparent. The masks shipped are mostly or wholly clear, and blending clear pixels over
// the whole meteogram at every frame would cost as much as drawing the meteogram itself.
std::optional<std::pair<int, int>> visibleRows(const QImage &mask)
{
    const int height = mask.height();
    if (!mask.hasAlphaChannel() || (mask.format() != QImage::Format_ARGB32 &&
                                    mask.format() != QImage::Format_ARGB32_Premultiplied))
        return std::pair(0, height);
    const auto rowShows = [&mask](int y) {
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        return std::any_of(line, line + mask.width(), [](QRgb pixel) { return qAlpha(pixel); });
    };
    int top = 0;
    while (top < height && !rowShows(top))
        ++top;
    if (top == height)
        return std::nullopt;
    int bottom = height;
    while (!rowShows(bottom - 1))
        --bottom;
    return std::pair(top, bottom);
}

} // namespace

BlendModePainter::BlendModePainter(QImage maskPicture)
    : mask(std::move(maskPicture))
{}

void BlendModePainter::paint(QPainter &canvas, QSizeF size) const
{
    QRectF source(0, 0, mask.width(), mask.height());
    QRectF destination(QPointF(0, size.height() / 6.4), QPointF(size.width(), size.height()));
    if (destination.isEmpty())
        return;
    const std::optional<std::pair<int, int>> rows = visibleRows(mask);
    // Clear pixels drawn source-over leave the canvas as it is.
    if (!rows)
        return;
    // Only the band that shows, at the place and scale it has in the whole mask. Two clear rows
    // on each side give the smooth filter the same neighbours at the band's edges.
    const int top = std::max(0, rows->first - 2);
    const int bottom = std::min(mask.height(), rows->second + 2);
    if (top > 0 || bottom < mask.height()) {
        const double rowHeight = destination.height() / mask.height();
        destination = QRectF(destination.left(), destination.top() + top * rowHeight,
                             destination.width(), (bottom - top) * rowHeight);
        source = QRectF(0, top, mask.width(), bottom - top);
    }
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setOpacity(1.0);
    canvas.drawImage(destination, mask, source);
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
    QImage maskPicture;
};

BlendModeWidget::BlendModeWidget(QString maskAsset, QWidget *child, QWidget *parent,
                                 AssetPictureCache *pictures)
    : QWidget(parent)
    , asset(std::move(maskAsset))
    , childWidget(child)
    , layer(new MaskLayer(this))
    , state(std::make_unique<BlendModeWidgetState>())
{
    if (childWidget) {
        childWidget->setParent(this);
        childWidget->hide();
    }
    layer->hide();
    loadImage(asset, pictures, this, [this](const QImage &mask) {
        state->maskPicture = mask;
        if (childWidget) {
            childWidget->setGeometry(rect());
            childWidget->show();
        }
        layer->setGeometry(rect());
        layer->raise();
        layer->show();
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
