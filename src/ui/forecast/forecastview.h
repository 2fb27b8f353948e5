// The home page's forecast area: the spinner, the error mark or the zoomable picture with its mask.
#pragma once

#include "core/forecast/maskcache.h"
#include "core/forecast/retrieval.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

class AppState;
class BlendModeWidget;
class ErrorMark;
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
// picture: + - 0 and the arrow keys zoom and pan whichever picture it shows.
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

signals:
    // A fast downward swipe over the picture.
    void reloadRequested();
    void doubleTapped();
    // hasShownPicture() may have changed.
    void shownPictureChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finished(const RetrievalResult &result);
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
    NetworkPictureRef picture;
    int pictureWidth = 0;
    std::optional<QString> error;

    Shown current = Shown::Spinner;
    Spinner *spinner;
    ErrorMark *errorMark;
    ZoomView *zoom = nullptr;
    BlendModeWidget *maskOverlay = nullptr;
    PictureView *pictureView = nullptr;
    // Whether the interaction under way has had two pointers; one per
    // drawing of the picture.
    bool pinchActive = false;
    // A key handed to the zoomable view is coming back up through this view.
    bool forwardingKey = false;
};
