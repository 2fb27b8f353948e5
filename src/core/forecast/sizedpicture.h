#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// A picture kept as its encoded bytes and decoded at the size it is shown at. A tall legend
// shown in a narrow pane needs a fraction of the pixels it has; its full size is decoded only
// when it is shown that large.
class SizedPicture
{
public:
    SizedPicture() = default;
    // Reads only the header; bytes that do not start a picture give a null one.
    explicit SizedPicture(QByteArray encoded);

    bool isNull() const { return own.isEmpty(); }
    // The picture's own size in pixels.
    QSize size() const { return own; }
    // The size that shows the picture as sharp as it gets when stretched over a box of that
    // many device pixels: the box, but no more pixels than the picture has in either direction.
    QSize sizeFor(QSize box) const;
    // The picture decoded and stretched to size, smoothly; null when it cannot be decoded.
    QImage decode(QSize size) const;

private:
    static QImage stretched(const QImage &whole, QSize size);

    QByteArray bytes;
    QSize own;
};
