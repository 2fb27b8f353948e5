// The forecast area's spinner, error mark and zoomable picture, and its swipe to reload.
#include "ui/forecast/forecastview.h"

#include "core/base/global.h"
#include "core/forecast/maskpicture.h"
#include "core/state/appstate.h"
#include "core/zoom/zoomcontroller.h"
#include "ui/common/accessibleroles.h"
#include "ui/common/announcer.h"
#include "ui/common/focusring.h"
#include "ui/forecast/forecastage.h"
#include "ui/forecast/indicators.h"
#include "ui/picture/blended.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QContextMenuEvent>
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
// The picture's focus ring follows its area's corners, nearly square; the error mark's is round.
constexpr double pictureRingRadius = 2.0;
constexpr double roundRingRadius = 1000.0;

} // namespace

ForecastView::ForecastView(const AppState &state, ImageCache &cache, QWidget *parent)
    : QWidget(parent)
    , appState(state)
    , cache(cache)
    , spinner(new Spinner(this))
    , errorMark(new ErrorMark(this))
    , pictureRing(new FocusRing(pictureRingRadius, this))
    , errorRing(new FocusRing(roundRingRadius, this))
    , announcer(new Announcer(this))
{
    errorMark->hide();
    errorMark->installEventFilter(this);
    // The keyboard's place on the page from the start: it zooms and pans whatever picture is
    // shown, while the views that show one come and go.
    setFocusPolicy(Qt::StrongFocus);
    showToolTipOnKeyboardFocus(*this, ToolTipPlace::InsideTop);
    accessibleroles::setRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Метеограмма"));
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
    const NetworkPictureRef before = record ? record->picture : nullptr;
    const bool first = !record;
    pending = false;
    record = result;
    if (result.failed())
        errorMark->setExplanation(failureText(result.reason, result.failedAtMs));
    redraw();
    if (!first)
        announce(result, before);
}

void ForecastView::announce(const RetrievalResult &result, const NetworkPictureRef &before)
{
    if (result.failed())
        announcer->announce(failureText(result.reason, result.failedAtMs));
    else if (result.refreshFailure)
        announcer->announce(
            notRefreshedText(*result.refreshFailure, result.failedAtMs, result.picture->origin()));
    else if (result.picture != before)
        announcer->announce(QStringLiteral("Прогноз обновлён. ") +
                            forecastAgeText(result.picture->origin()));
}

void ForecastView::redraw()
{
    const bool delivered = record && !record->failed();
    if (!pending && delivered && appState.remoteConfig()) {
        showPicture();
    } else {
        dropPicture();
        current = record && record->failed() ? Shown::ErrorMark : Shown::Spinner;
        spinner->setVisible(current == Shown::Spinner);
    }
    placeFocus();
    emit shownPictureChanged();
    emit descriptionChanged();
}

void ForecastView::placeFocus()
{
    const bool markShown = current == Shown::ErrorMark;
    const bool hadFocus = hasFocus() || errorMark->hasFocus();
    // The keyboard moves before the mark hides, or Qt would hand it on along the Tab chain, and
    // once the mark shows, for it can take no keyboard before.
    if (markShown)
        errorMark->show();
    QWidget *holder = markShown ? static_cast<QWidget *>(errorMark) : this;
    // The area leaves the Tab chain to the mark while it shows: the two would be one stop.
    if (!markShown)
        setFocusPolicy(Qt::StrongFocus);
    if (hadFocus && !holder->hasFocus())
        holder->setFocus(Qt::OtherFocusReason);
    if (markShown)
        setFocusPolicy(Qt::NoFocus);
    else
        errorMark->hide();
    showFocusRing();
}

void ForecastView::showFocusRing()
{
    pictureRing->follow(this);
    errorRing->follow(errorMark);
}

QString ForecastView::description() const
{
    switch (current) {
    case Shown::Picture:
        return record->refreshFailure
                   ? notRefreshedText(*record->refreshFailure, record->failedAtMs, shownOrigin())
                   : forecastAgeText(shownOrigin());
    case Shown::ErrorMark:
        return failureText(record->reason, record->failedAtMs);
    case Shown::Spinner:
        break;
    }
    return {};
}

ForecastOrigin ForecastView::shownOrigin() const
{
    return current == Shown::Picture ? record->picture->origin() : ForecastOrigin{};
}

void ForecastView::showPicture()
{
    const QString mask = maskForWidth(record->width);
    debugPrintEx(QStringLiteral("-> Mask: ") + mask);
    spinner->hide();
    pinchActive = false;
    if (current == Shown::Picture)
        return;
    current = Shown::Picture;

    auto *view = new PictureView;
    view->setNetworkPicture(record->picture, cache);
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

bool ForecastView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == errorMark &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showFocusRing();
    return QWidget::eventFilter(watched, event);
}

void ForecastView::contextMenuEvent(QContextMenuEvent *event)
{
    // The Menu key and Shift+F10 come here too, as a context menu asked for by the keyboard:
    // those are the window's keys, for the main menu and for this same menu.
    if (event->reason() != QContextMenuEvent::Mouse) {
        event->ignore();
        return;
    }
    emit contextMenuWanted(event->pos());
}

void ForecastView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    showFocusRing();
}

void ForecastView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    showFocusRing();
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
    pictureRing->setGeometry(rect());
    // Clear of the mark's disc, as a ring around it.
    constexpr int ringGap = 4;
    const QRect around = errorMark->geometry().adjusted(-ringGap, -ringGap, ringGap, ringGap);
    errorRing->setGeometry(around);
    showFocusRing();
}
