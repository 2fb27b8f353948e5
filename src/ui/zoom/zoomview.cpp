// The zoomable view: shows its content through the controller's transform, keeps frames while
// the content moves, and hands its input events to ZoomInput.
#include "ui/zoom/zoomview.h"

#include "core/zoom/zoomcontroller.h"
#include "ui/zoom/zoomeffect.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>

ZoomView::ZoomView(QWidget *parent)
    : QWidget(parent)
    , zoomController(std::make_shared<ZoomController>())
    , input([this] { return devicePixelRatioF(); })
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);

    connect(&input, &ZoomInput::aboutToMove, this, &ZoomView::keepFrames);
    // The cursor first, so that whoever hears of the interaction sees it already.
    connect(&input, &ZoomInput::interactionStarted, this, &ZoomView::updateCursor);
    connect(&input, &ZoomInput::interactionEnded, this, &ZoomView::updateCursor);
    connect(&input, &ZoomInput::interactionStarted, this, &ZoomView::interactionStarted);
    connect(&input, &ZoomInput::interactionUpdated, this, &ZoomView::interactionUpdated);
    connect(&input, &ZoomInput::interactionEnded, this, &ZoomView::interactionEnded);
    connect(&input, &ZoomInput::tapped, this, &ZoomView::tapped);
    connect(&input, &ZoomInput::doubleTapped, this, &ZoomView::doubleTapped);
    setController(nullptr);
}

ZoomView::~ZoomView() = default;

void ZoomView::setContent(QWidget *content)
{
    if (content == contentWidget)
        return;
    input.stopGlide();
    delete contentWidget;
    contentWidget = content;
    contentEffect = nullptr;
    if (content) {
        content->setParent(this);
        // The view takes every pointer event, wherever the content is under it.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->setGeometry(rect());
        contentEffect = new ZoomEffect(content);
        content->show();
    }
    applyToContent();
}

void ZoomView::setController(std::shared_ptr<ZoomController> controller)
{
    if (zoomController)
        disconnect(zoomController.get(), nullptr, this, nullptr);
    input.stopGlide();
    zoomController = controller ? std::move(controller) : std::make_shared<ZoomController>();
    input.setController(zoomController.get());
    connect(zoomController.get(), &ZoomController::transformChanged, this, [this] {
        applyToContent();
        updateCursor();
    });
    // The controller's transform is bounded by this view's range and size; before the view is
    // laid out it keeps the transform it holds, to be bounded once there is a size.
    zoomController->change([this](ZoomTransform &transform) {
        transform.setScaleRange(minScale, maxScale);
        if (!laidOut.isEmpty())
            transform.resize(laidOut, laidOut);
    });
    applyToContent();
    updateCursor();
}

void ZoomView::setScaleRange(double minimum, double maximum)
{
    minScale = minimum;
    maxScale = maximum;
    changeTransform([minimum, maximum](ZoomTransform &transform) {
        transform.setScaleRange(minimum, maximum);
    });
    applyToContent();
    updateCursor();
}

void ZoomView::setPanEnabled(bool enabled)
{
    input.setPanEnabled(enabled);
    updateCursor();
}

void ZoomView::zoomTo(double scale, QPointF anchor)
{
    input.stopGlide();
    keepFrames();
    changeTransform([scale, anchor](ZoomTransform &transform) {
        transform.zoom(scale / transform.scale(), anchor);
    });
}

QPointF ZoomView::mapToContent(QPointF viewPoint) const
{
    // The content has the view's size, so its own units are the view's pixels at scale 1.
    return model().mapToContent(viewPoint);
}

// The controller holds the transform; the view only shows it and asks it to change, as the
// input does.

const ZoomTransform &ZoomView::model() const
{
    return zoomController->transform();
}

void ZoomView::changeTransform(const std::function<void(ZoomTransform &)> &step)
{
    zoomController->change(step);
}

void ZoomView::keepFrames()
{
    // Drawing the frames that follow from the last is cheaper.
    if (contentEffect && keepsFrames)
        contentEffect->keepFrames();
}

void ZoomView::applyToContent()
{
    if (!contentEffect)
        return;
    const QRectF shown = model().contentRect();
    QTransform transform;
    if (!shown.isEmpty() && width() > 0 && height() > 0) {
        transform.translate(shown.x(), shown.y());
        transform.scale(shown.width() / width(), shown.height() / height());
    }
    contentEffect->setTransform(transform);
}

void ZoomView::updateCursor()
{
    // Hands only where there is something to move; it runs on every step of a pan, so the
    // cursor is set only when its shape changes.
    if (!input.isPanEnabled() || !model().canPan()) {
        if (testAttribute(Qt::WA_SetCursor))
            unsetCursor();
        return;
    }
    const Qt::CursorShape shape = input.isDragging() ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != shape)
        setCursor(shape);
}

void ZoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (contentWidget)
        contentWidget->setGeometry(rect());
    laidOut = size();
    changeTransform([this](ZoomTransform &transform) { transform.resize(laidOut, laidOut); });
    applyToContent();
    updateCursor();
}

void ZoomView::hideEvent(QHideEvent *event)
{
    input.cancel();
    QWidget::hideEvent(event);
}

// Input: the view takes every event the recogniser takes, and leaves the rest to QWidget.

bool ZoomView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        input.touch(static_cast<QTouchEvent *>(event));
        return event->isAccepted();
    case QEvent::NativeGesture:
        if (input.nativeGesture(static_cast<QNativeGestureEvent *>(event)))
            return event->isAccepted();
        return QWidget::event(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // QWidget leaves a disabled widget's mouse to its parent, and its own handlers leave
        // whatever the recogniser leaves there too.
        if (isEnabled() && input.mouse(static_cast<QMouseEvent *>(event)))
            return true;
        return QWidget::event(event);
    case QEvent::Wheel:
        if (!isEnabled())
            return QWidget::event(event);
        input.wheel(static_cast<QWheelEvent *>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void ZoomView::keyPressEvent(QKeyEvent *event)
{
    if (!input.keyPress(event))
        QWidget::keyPressEvent(event);
}
