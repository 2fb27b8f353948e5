// The zoomable view: a content widget shown through a zoom controller's transform.
//
// Not a QScrollArea, which lays its content out at a larger size and scrolls over it, nor a
// QGraphicsView, which would put the content in a scene through a proxy: the content here lays
// itself out at the view's size, and only its painting is scaled.
#pragma once

#include "ui/zoom/zoominput.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class ZoomController;
class ZoomEffect;

// Shows one content widget, given exactly the view's size, zoomed and panned by mouse, wheel,
// touchpad, touch screen and keyboard (with focus), as ZoomInput reads them.
//
// The content lays itself out and paints at the view's size; the view scales its painting as a
// whole and clips it to the view, and the content's own repaints show where they belong. The
// content gets no pointer input: the view takes it all and reports what it recognises.
class ZoomView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomView)

public:
    // The zoom factor of one wheel notch or key press.
    static constexpr double wheelStep = ZoomInput::wheelStep;

    explicit ZoomView(QWidget *parent = nullptr);
    ~ZoomView() override;

    // Takes ownership of the content; the previous one is deleted. The content gets a
    // graphics effect of the view's own, replacing any it had.
    void setContent(QWidget *content);
    QWidget *content() const { return contentWidget; }

    // A new controller shows the content at the controller's transform; a null one stands for
    // a fresh controller.
    void setController(std::shared_ptr<ZoomController> controller);
    ZoomController *controller() const { return zoomController.get(); }

    // The range this view gives every controller it shows. Zooming out stops at the fitted size
    // even when minimum is lower: the content is bounded by its own edges.
    void setScaleRange(double minimum, double maximum);
    double minimumScale() const { return minScale; }
    double maximumScale() const { return maxScale; }
    void setPanEnabled(bool enabled);
    // For content that reports every change of its looks, through its events or
    // ZoomEffect::contentChanged(), and not by update() alone: while the user moves it, each
    // frame is drawn from the one before, shifted, rather than painted afresh.
    void setKeepsFrames(bool keep) { keepsFrames = keep; }
    void setZoomEnabled(bool enabled) { input.setZoomEnabled(enabled); }
    bool isPanEnabled() const { return input.isPanEnabled(); }
    bool isZoomEnabled() const { return input.isZoomEnabled(); }

    // Zooms to scale (within the range) keeping the content point under anchor in place; not
    // reported as an interaction.
    void zoomTo(double scale, QPointF anchor);
    // Where a point of the view lies in the content, in the content's own coordinates.
    QPointF mapToContent(QPointF viewPoint) const;
    // Whether a released pan is still gliding.
    bool isGliding() const { return input.isGliding(); }

signals:
    // What ZoomInput recognises, passed on as it reports it; its signals of the same names tell
    // what each means.
    void tapped(QPointF position);
    void doubleTapped(QPointF position);
    void interactionStarted(int pointerCount);
    void interactionUpdated(const ZoomInteractionUpdate &update);
    void interactionEnded(const ZoomInteractionEnd &end);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The input, for ZoomInput: every pointer event comes through event(); keys come after
    // QWidget has taken Tab for the focus.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    const ZoomTransform &model() const;
    void changeTransform(const std::function<void(ZoomTransform &)> &step);
    // The user moves the content, or it moves on the user's behalf: more frames like this one
    // are likely to follow.
    void keepFrames();
    void applyToContent();
    void updateCursor();

    QPointer<QWidget> contentWidget;
    QPointer<ZoomEffect> contentEffect;
    std::shared_ptr<ZoomController> zoomController;
    // The size the view was last laid out at; empty until it is.
    QSizeF laidOut;
    double minScale = 1.0;
    double maxScale = 1.0;
    bool keepsFrames = false;
    ZoomInput input;
};
