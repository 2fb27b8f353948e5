// Painting a widget through its transform, and keeping and reusing frames while it moves.
#include "ui/zoom/zoomeffect.h"

#include <QChildEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// How long a kept frame outlives the last move: past the end of a glide, and short enough
// that a view left alone holds no more than its picture.
constexpr int keepMs = 2000;

bool isWhole(double value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

// Moves the pixels by whole pixels, within the image; what comes into view keeps what was
// there before.
void shiftPixels(QImage &image, int dx, int dy)
{
    const int bytesPerPixel = image.depth() / 8;
    const qsizetype rowBytes = qsizetype(image.width() - std::abs(dx)) * bytesPerPixel;
    const qsizetype stride = image.bytesPerLine();
    uchar *bits = image.bits();
    const qsizetype from = qsizetype(std::max(0, -dx)) * bytesPerPixel;
    const qsizetype to = qsizetype(std::max(0, dx)) * bytesPerPixel;
    const auto moveRow = [&](int y) {
        std::memmove(bits + (y + dy) * stride + to, bits + y * stride + from, size_t(rowBytes));
    };
    // Rows are moved away from where they go, so none is overwritten before it moves.
    if (dy > 0) {
        for (int y = image.height() - 1 - dy; y >= 0; --y)
            moveRow(y);
    } else {
        for (int y = -dy; y < image.height(); ++y)
            moveRow(y);
    }
}

} // namespace

ZoomEffect::ZoomEffect(QWidget *target)
    : target(target)
{
    target->setGraphicsEffect(this);
    release.setSingleShot(true);
    release.setInterval(keepMs);
    connect(&release, &QTimer::timeout, this, [this] {
        keeping = false;
        dropFrame();
    });
    watch(target);
}

void ZoomEffect::setTransform(const QTransform &transform)
{
    if (transform == contentTransform)
        return;
    contentTransform = transform;
    updateBoundingRect();
}

void ZoomEffect::keepFrames()
{
    keeping = true;
    release.start();
}

void ZoomEffect::contentChanged()
{
    frameStale = true;
}

void ZoomEffect::contentChanged(QWidget *changed)
{
    for (QWidget *widget = changed; widget; widget = widget->parentWidget()) {
        if (auto *effect = qobject_cast<ZoomEffect *>(widget->graphicsEffect()))
            effect->contentChanged();
    }
}

QRectF ZoomEffect::boundingRectFor(const QRectF &rect) const
{
    return contentTransform.mapRect(rect);
}

void ZoomEffect::draw(QPainter *painter)
{
    if (keeping && drawFromFrame(painter))
        return;
    painter->save();
    // A picture stretched and then zoomed stays smooth unless the content says otherwise.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(contentTransform, true);
    // Rendering through the painter, rather than from a pixmap of the widget, has the widget
    // paint at the zoomed resolution: lines and text stay sharp.
    target->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
}

bool ZoomEffect::drawFromFrame(QPainter *painter)
{
    // Only where a frame of device pixels can be laid on the device as it is.
    if (!painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform outer = painter->deviceTransform();
    if (outer.type() > QTransform::TxScale || contentTransform.type() > QTransform::TxScale)
        return false;
    const QRect shown = outer.mapRect(QRectF(target->rect())).toAlignedRect();
    if (shown.isEmpty())
        return false;
    const QTransform toFrame =
        contentTransform * outer * QTransform::fromTranslate(-shown.x(), -shown.y());
    if (toFrame.m11() != frameTransform.m11() || toFrame.m22() != frameTransform.m22()) {
        // While the scale changes, as in a pinch, every frame is new and is painted as it is;
        // once the scale holds, the frames that follow are drawn from the one before.
        frameTransform = toFrame;
        frameStale = true;
        return false;
    }
    if (frame.size() != shown.size()) {
        frame = QImage(shown.size(), QImage::Format_ARGB32_Premultiplied);
        frameStale = true;
        if (frame.isNull())
            return false;
    }

    const QRect whole = frame.rect();
    const double dx = toFrame.dx() - frameTransform.dx();
    const double dy = toFrame.dy() - frameTransform.dy();
    if (!frameStale && (!isWhole(dx) || !isWhole(dy))) {
        // A move by a part of a pixel needs every pixel painted again anyway.
        frameTransform = toFrame;
        frameStale = true;
        return false;
    }
    const bool shiftable =
        !frameStale && std::abs(dx) < whole.width() && std::abs(dy) < whole.height();
    if (!shiftable) {
        renderFrame(toFrame, whole);
    } else if (dx != 0 || dy != 0) {
        const QPoint shift(int(std::lround(dx)), int(std::lround(dy)));
        shiftPixels(frame, shift.x(), shift.y());
        renderFrame(toFrame, QRegion(whole) - QRegion(whole.translated(shift)));
    }
    frameTransform = toFrame;
    frameStale = false;

    painter->save();
    // The frame's pixels on the device's pixels: what lies between the painter's own
    // coordinates and the device is undone.
    const QTransform toDevice = painter->worldTransform().inverted() * outer;
    painter->setWorldTransform(QTransform::fromTranslate(shown.x(), shown.y()) *
                               toDevice.inverted());
    painter->drawImage(QPoint(), frame);
    painter->restore();
    release.start();
    return true;
}

void ZoomEffect::renderFrame(const QTransform &toFrame, const QRegion &area)
{
    QPainter painter(&frame);
    painter.setClipRegion(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area.boundingRect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toFrame);
    target->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

void ZoomEffect::dropFrame()
{
    frame = QImage();
    frameStale = true;
}

void ZoomEffect::watch(QObject *object)
{
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool ZoomEffect::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
            watch(child);
        frameStale = true;
        break;
    case QEvent::Hide:
        if (watched == target)
            dropFrame();
        frameStale = true;
        break;
    // Whatever changes how the content looks, apart from its own update() calls.
    case QEvent::ChildRemoved:
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::UpdateLater:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ZOrderChange:
    case QEvent::LanguageChange:
    case QEvent::LayoutDirectionChange:
        frameStale = true;
        break;
    default:
        break;
    }
    return QGraphicsEffect::eventFilter(watched, event);
}
