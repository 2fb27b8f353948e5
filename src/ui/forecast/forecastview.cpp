// The forecast area's spinner, error mark and zoomable picture, and its swipe to reload.
#include "ui/forecast/forecastview.h"

#include "core/base/global.h"
#include "core/forecast/maskpicture.h"
#include "core/state/appstate.h"
#include "core/zoom/zoomcontroller.h"
#include "ui/common/accessibleroles.h"
#include "ui/forecast/indicators.h"
#include "ui/picture/blended.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

// A downward drag that ends faster than this (logical pixels a second) is a
// swipe that reloads; a slower one only pans.
constexpr double swipeReloadSpeed = 1000.0;
// The picture's zoom range. Zooming out stops at the fitted size whatever the minimum; zooming in
// stops at five times it.
constexpr double minimumPictureScale = 0.8;
constexpr double maximumPictureScale = 5.0;

} // namespace

ForecastView::ForecastView(const AppState &state, ImageCache &cache, QWidget *parent)
    : QWidget(parent)
    , appState(state)
    , cache(cache)
    , spinner(new Spinner(this))
    , errorMark(new ErrorMark(this))
{
    errorMark->hide();
    // The keyboard's place on the page from the start: it zooms and pans whatever picture is
    // shown, while the views that show one come and go.
    setFocusPolicy(Qt::StrongFocus);
    accessibleroles::setRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Метеограмма"));
    // The page offers what can be done with the forecast where the right click was.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A picture that came before the configuration shows as soon as the
    // configuration does.
    connect(&appState, &AppState::remoteConfigArrived, this, &ForecastView::redraw);
}

ForecastView::~ForecastView() = default;

void ForecastView::follow(std::shared_ptr<Retrieval> retrieval,
                          std::shared_ptr<ZoomController> zoomController)
{
    if (followed)
        disconnect(followed.get(), nullptr, this, nullptr);
    followed = std::move(retrieval);
    controller = std::move(zoomController);
    pending = true;
    connect(followed.get(), &Retrieval::finished, this, &ForecastView::finished);
    redraw();
}

void ForecastView::finished(const RetrievalResult &result)
{
    pending = false;
    if (result.failed()) {
        picture.reset();
        error = result.error;
        errorMark->setReason(result.reason);
    } else {
        picture = result.picture;
        pictureWidth = result.width;
        error.reset();
    }
    redraw();
}

void ForecastView::redraw()
{
    if (!pending && picture && appState.remoteConfig()) {
        showPicture();
    } else {
        dropPicture();
        current = error ? Shown::ErrorMark : Shown::Spinner;
        spinner->setVisible(current == Shown::Spinner);
        errorMark->setVisible(current == Shown::ErrorMark);
    }
    emit shownPictureChanged();
}

void ForecastView::showPicture()
{
    const QString mask = maskForWidth(pictureWidth);
    debugPrintEx(QStringLiteral("-> Mask: ") + mask);
    spinner->hide();
    errorMark->hide();
    pinchActive = false;
    if (current == Shown::Picture)
        return;
    current = Shown::Picture;

    auto *view = new PictureView;
    view->setNetworkPicture(picture, cache);
    pictureView = view;
    connect(view, &PictureView::imageChanged, this, &ForecastView::shownPictureChanged);
    zoom = new ZoomView(this);
    zoom->setFocusPolicy(Qt::NoFocus);
    zoom->setScaleRange(minimumPictureScale, maximumPictureScale);
    zoom->setPanEnabled(true);
    zoom->setZoomEnabled(true);
    // No kept frames: the picture paints afresh in less time than a kept frame of the whole
    // view takes to shift and lay on the window.
    zoom->setController(controller);
    maskOverlay = new BlendModeWidget(mask, view, nullptr, &masks);
    connect(maskOverlay, &BlendModeWidget::maskReady, this, &ForecastView::shownPictureChanged);
    zoom->setContent(maskOverlay);
    connect(zoom, &ZoomView::interactionStarted, this, &ForecastView::interactionStarted);
    connect(zoom, &ZoomView::interactionUpdated, this, &ForecastView::interactionUpdated);
    connect(zoom, &ZoomView::interactionEnded, this, &ForecastView::interactionEnded);
    connect(zoom, &ZoomView::doubleTapped, this, &ForecastView::doubleTapped);
    layOut();
    zoom->show();
}

void ForecastView::dropPicture()
{
    // The overlay goes with the picture: the next one has its own mask, from
    // the view's decoded masks after the first.
    delete zoom;
    zoom = nullptr;
    maskOverlay = nullptr;
    pictureView = nullptr;
}

bool ForecastView::hasShownPicture() const
{
    return current == Shown::Picture && maskOverlay && maskOverlay->foregroundPainter() &&
           pictureView && !pictureView->image().isNull();
}

QImage ForecastView::shownPicture() const
{
    if (!hasShownPicture())
        return {};
    const QImage &source = pictureView->image();
    QImage shown = source.convertToFormat(
        source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The mask drawn the way the overlay draws it on the screen, only at the picture's size.
    QPainter canvas(&shown);
    maskOverlay->foregroundPainter()->paint(canvas, QSizeF(shown.size()));
    return shown;
}

void ForecastView::interactionStarted(int pointerCount)
{
    if (pointerCount == 2)
        pinchActive = true;
}

void ForecastView::interactionUpdated(const ZoomInteractionUpdate &update)
{
    if (update.pointerCount == 2)
        pinchActive = true;
}

void ForecastView::interactionEnded(const ZoomInteractionEnd &end)
{
    // A one-pointer drag has no scale velocity (not a number), which is not
    // 0.0; only a pure zoom step reports exactly 0.0.
    if (!pinchActive && !(end.scaleVelocity == 0.0)) {
        if (end.velocity.y() > swipeReloadSpeed) {
            emit reloadRequested();
            debugPrintEx(QStringLiteral(">>> Swipe Down (Reload) <<<"));
        } else {
            debugPrintEx(QStringLiteral(">>> Swipe Down <<<"));
        }
    }
    pinchActive = false;
}

void ForecastView::keyPressEvent(QKeyEvent *event)
{
    // A key that the zoomable view leaves comes back here on its way up to the page: it goes on
    // up from here, once.
    if (!zoom || forwardingKey) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The keys the zoomable view knows, for the picture shown now. Whatever it leaves has
    // travelled on up through the page by the time this returns, so it goes no further.
    forwardingKey = true;
    event->ignore();
    QCoreApplication::sendEvent(zoom, event);
    forwardingKey = false;
    event->accept();
}

void ForecastView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ForecastView::layOut()
{
    const QPoint centre = rect().center();
    spinner->move(centre - QPoint(spinner->width() / 2, spinner->height() / 2));
    errorMark->move(centre - QPoint(errorMark->width() / 2, errorMark->height() / 2));
    if (zoom)
        zoom->setGeometry(rect());
}
