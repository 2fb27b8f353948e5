// The home page's forecast area: the spinner, the error mark or the zoomable picture with its mask.
#pragma once

#include "core/forecast/maskcache.h"
#include "core/forecast/retrieval.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

class Announcer;
class AppState;
class BlendModeWidget;
class ErrorMark;
class FocusRing;
class ImageCache;
class PictureView;
class Spinner;
class ZoomController;
class ZoomView;
struct ZoomInteractionEnd;
struct ZoomInteractionUpdate;

// The forecast area: follows the retrieval of the latest rebuild and shows a
// spinner while it runs, the error mark when it failed, and the picture with
// its mask, zoomable, once it came. It holds the keyboard focus for the
// picture: + - 0 and the arrow keys zoom and pan whichever picture it shows;
// while the error mark shows, the mark holds it. It says what it shows in
// description(), and tells a screen reader of a failure and of a new forecast.
class ForecastView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForecastView)

public:
    enum class Shown { Spinner, ErrorMark, Picture };
    Q_ENUM(Shown)

    ForecastView(const AppState &state, ImageCache &cache, QWidget *parent = nullptr);
    ~ForecastView() override;

    // Stops following the previous retrieval; the picture and the error of
    // the last finished one stay until this one finishes.
    void follow(std::shared_ptr<Retrieval> retrieval, std::shared_ptr<ZoomController> controller);

    Shown shown() const { return current; }
    bool isPending() const { return pending; }
    ZoomView *zoomView() const { return zoom; }
    BlendModeWidget *overlay() const { return maskOverlay; }

    // Whether the picture shows now, its mask over it.
    bool hasShownPicture() const;
    // The forecast as it shows: the service's picture with its mask drawn over it, at the
    // picture's own size in pixels, whatever the zoom; null while hasShownPicture() is false.
    QImage shownPicture() const;
    // What the picture shown is of: its place, run and load time; empty while none shows.
    ForecastOrigin shownOrigin() const;

    // What the area says of what it shows, for its tooltip and the header's: the forecast's age,
    // that a refresh failed and the earlier forecast shows, or when and why the last attempt
    // failed; empty while the spinner shows.
    QString description() const;
    ErrorMark *errorIndicator() const { return errorMark; }

signals:
    // A fast downward swipe over the picture.
    void reloadRequested();
    void doubleTapped();
    // hasShownPicture() may have changed.
    void shownPictureChanged();
    // description() may have changed.
    void descriptionChanged();
    // A right click on the area, at position in its coordinates. The keyboard's menu keys are
    // the window's commands, not the picture's.
    void contextMenuWanted(QPoint position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finished(const RetrievalResult &result);
    // What a finished retrieval tells a screen reader: a failure, or a forecast that replaced
    // another.
    void announce(const RetrievalResult &result, const NetworkPictureRef &before);
    // The keyboard goes to the error mark while it shows, and back to the area after.
    void placeFocus();
    void showFocusRing();
    void redraw();
    void showPicture();
    void dropPicture();
    void layOut();
    void interactionStarted(int pointerCount);
    void interactionUpdated(const ZoomInteractionUpdate &update);
    void interactionEnded(const ZoomInteractionEnd &end);

    const AppState &appState;
    ImageCache &cache;
    // The masks, read once for all the forecasts this view shows.
    MaskCache masks;
    std::shared_ptr<Retrieval> followed;
    std::shared_ptr<ZoomController> controller;

    // What the last finished retrieval left, and whether a newer one runs.
    bool pending = false;
    std::optional<RetrievalResult> record;

    Shown current = Shown::Spinner;
    Spinner *spinner;
    ErrorMark *errorMark;
    FocusRing *pictureRing;
    FocusRing *errorRing;
    Announcer *announcer;
    ZoomView *zoom = nullptr;
    BlendModeWidget *maskOverlay = nullptr;
    PictureView *pictureView = nullptr;
    // Whether the interaction under way has had two pointers; one per
    // drawing of the picture.
    bool pinchActive = false;
    // A key handed to the zoomable view is coming back up through this view.
    bool forwardingKey = false;
};
