#pragma once

#include "networkpicture.h"

#include <QImage>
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
    // Takes the picture through the shared cache: one that the cache holds
    // is there at once.
    void setNetworkPicture(NetworkPictureRef picture, ImageCache &cache);

    const QImage &image() const { return picture; }
    const NetworkPictureRef &networkPicture() const { return source; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showChange();
    void stopListening();

    QImage picture;
    NetworkPictureRef source;
    std::shared_ptr<PictureStream> stream;
    int listenerId = -1;
};
