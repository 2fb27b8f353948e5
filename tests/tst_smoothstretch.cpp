// The cheap smooth stretch draws what QPainter::drawImage draws: the same pixels covered, the
// same samples taken, whatever the zoom, the display scale, the clip or the blending.
#include "pixeldifference.h"
#include "ui/picture/smoothstretch.h"

#include <QPainter>
#include <QTest>

namespace {

// Sharp edges in every direction and colours far from the device's, so that a sample taken from
// the wrong place or a pixel covered that should not be shows as a large difference.
QImage picture(QImage::Format format)
{
    QImage image(60, 44, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QColor colour = (x / 3 + y / 2) % 2 ? QColor(250, 20, x * 4) : QColor(10, 200, y * 5);
            if (image.hasAlphaChannel())
                colour.setAlpha((x * 37 + y * 11) % 256);
            image.setPixelColor(x, y, colour);
        }
    }
    return image;
}

struct Scene
{
    QSize devicePixels;
    qreal ratio = 1.0;
    QTransform transform;
    QRectF target;
    QImage::Format pictureFormat = QImage::Format_RGB32;
    QImage::Format deviceFormat = QImage::Format_ARGB32_Premultiplied;
    qreal opacity = 1.0;
    QRect clip = {};
};

QImage paint(const Scene &scene, bool cheap)
{
    QImage device(scene.devicePixels, scene.deviceFormat);
    device.setDevicePixelRatio(scene.ratio);
    device.fill(QColor(30, 60, 255, 200));
    const QImage source = picture(scene.pictureFormat);
    QPainter painter(&device);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(scene.opacity);
    if (!scene.clip.isNull())
        painter.setClipRect(scene.clip);
    painter.setTransform(scene.transform);
    if (cheap)
        drawStretched(painter, scene.target, source);
    else
        painter.drawImage(scene.target, source);
    painter.end();
    return device;
}

} // namespace

class TestSmoothStretch final : public QObject
{
    Q_OBJECT

private slots:
    void drawsAsDrawImage_data();
    void drawsAsDrawImage();
};

void TestSmoothStretch::drawsAsDrawImage_data()
{
    QTest::addColumn<Scene>("scene");

    const QRectF window(0, 0, 400, 300);
    QTest::newRow("stretched unevenly over the window") << Scene{{400, 300}, 1.0, {}, window};
    QTest::newRow("zoomed five times about a point between pixels")
        << Scene{{400, 300}, 1.0, QTransform(5, 0, 0, 5, -803.37, -611.61), window};
    QTest::newRow("moved by parts of a pixel")
        << Scene{{400, 300}, 1.0, QTransform::fromTranslate(0.37, 0.61), window};
    QTest::newRow("at a display scale of 1.5")
        << Scene{{600, 450}, 1.5, QTransform(2.5, 0, 0, 2.5, -170.2, -95.7), window};
    QTest::newRow("at a display scale of 2") << Scene{{800, 600}, 2.0, {}, window};
    QTest::newRow("just enlarged enough") << Scene{{400, 300}, 1.0, {}, QRectF(3.5, 1, 80, 66)};
    QTest::newRow("reaching past the device")
        << Scene{{400, 300}, 1.0, {}, QRectF(-50.5, -30.25, 520, 380)};
    QTest::newRow("clipped by the painter") << Scene{{400, 300},
                                                     1.0,
                                                     QTransform::fromScale(3, 3),
                                                     window,
                                                     QImage::Format_RGB32,
                                                     QImage::Format_ARGB32_Premultiplied,
                                                     1.0,
                                                     QRect(33, 17, 120, 211)};
    QTest::newRow("a picture with clear parts blended over the device") << Scene{
        {400, 300}, 1.0, QTransform::fromScale(2, 2), window, QImage::Format_ARGB32_Premultiplied};
    QTest::newRow("at half opacity") << Scene{
        {400, 300}, 1.0, {}, window, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
        0.5};
    QTest::newRow("onto an opaque device")
        << Scene{{400, 300}, 1.0, {}, window, QImage::Format_RGB32, QImage::Format_RGB32};
    QTest::newRow("turned, which only Qt draws")
        << Scene{{400, 300}, 1.0, QTransform().rotate(10), window};
}

void TestSmoothStretch::drawsAsDrawImage()
{
    QFETCH(Scene, scene);

    const QImage expected = paint(scene, false);
    const QImage drawn = paint(scene, true);
    // Qt's own filters round differently on different processors by a level or two.
    QVERIFY2(largestDifference(expected, drawn) <= 4,
             qPrintable(QStringLiteral("differs by %1").arg(largestDifference(expected, drawn))));
}

QTEST_MAIN(TestSmoothStretch)
#include "tst_smoothstretch.moc"
