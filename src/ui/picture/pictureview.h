// The widget that shows a picture. Not a QLabel with scaled contents: a sized picture is decoded
// again at the size it is painted at, zoom included, and every picture is stretched by
// drawStretched(), cheaper than QPainter's own filter when it is enlarged a lot.
#pragma once

#include "core/forecast/networkpicture.h"
#include "core/forecast/sizedpicture.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

class ImageCache;
class PictureStream;

// Shows a picture stretched to fill its box in both directions; shows
// nothing while the picture has not arrived or could not be had.
class PictureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureView)

public:
    explicit PictureView(QWidget *parent = nullptr);
    ~PictureView() override;

    void setImage(const QImage &image);
    // Decodes the picture at the size it is painted at, in device pixels, zoom included. The
    // first paint decodes it at once; when the size changes it is shown stretched from the
    // last decode and decoded again once the size has held still for a moment.
    void setSizedPicture(SizedPicture sized);
    // Takes the picture through the shared cache: one that the cache holds
    // is there at once.
    void setNetworkPicture(NetworkPictureRef picture, ImageCache &cache);

    // What is painted: the decoded sized picture, and null until its first paint.
    const QImage &image() const { return picture; }
    const NetworkPictureRef &networkPicture() const { return source; }

signals:
    // image() changed outside a paint: a network picture arrived or went, or a sized picture
    // was decoded again at a new size.
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showChange();
    void stopListening();
    // Decodes the sized picture for a paint through transform, or asks for it later.
    void fitSizedPicture(const QTransform &transform);

    QImage picture;
    SizedPicture sized;
    QSize sizedWanted;
    QTimer redecode;
    NetworkPictureRef source;
    std::shared_ptr<PictureStream> stream;
    int listenerId = -1;
};
