#include "zoomview.h"

#include "zoomcontroller.h"

ZoomView::ZoomView(QWidget *parent)
    : QWidget(parent)
    , zoomController(std::make_shared<ZoomController>())
{}

ZoomView::~ZoomView() = default;

void ZoomView::setContent(QWidget *content)
{
    delete contentWidget;
    contentWidget = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    applyTransform();
}

void ZoomView::setController(std::shared_ptr<ZoomController> controller)
{
    if (zoomController)
        disconnect(zoomController.get(), nullptr, this, nullptr);
    zoomController = controller ? std::move(controller) : std::make_shared<ZoomController>();
    connect(zoomController.get(), &ZoomController::transformChanged, this,
            &ZoomView::applyTransform);
    applyTransform();
}

void ZoomView::setScaleRange(double minimum, double maximum)
{
    minScale = minimum;
    maxScale = maximum;
}

void ZoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyTransform();
}

void ZoomView::applyTransform()
{
    if (contentWidget)
        contentWidget->setGeometry(rect());
}
