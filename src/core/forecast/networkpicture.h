#pragma once

#include <QString>
#include <memory>

// A picture found at one URL, shown at its natural size times the scale and
// stretched to fill its box. Immutable: retrievals hand the very same one on.
class NetworkPicture final
{
public:
    explicit NetworkPicture(QString url, double scale = 1.0)
        : address(std::move(url))
        , pictureScale(scale)
    {}

    const QString &url() const { return address; }
    double scale() const { return pictureScale; }

private:
    QString address;
    double pictureScale;
};

using NetworkPictureRef = std::shared_ptr<const NetworkPicture>;
