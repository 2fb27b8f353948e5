// The gestures' arithmetic: release velocity, the glide after it, and double taps.
#include "core/zoom/kineticglide.h"
#include "core/zoom/tapsequence.h"
#include "core/zoom/velocitytracker.h"

#include <QTest>
#include <cmath>

// Serves as a pointer sample and as a tap. The two list aliases name the same type, so the one
// metatype declaration below covers both; declaring it again for the second alias would not
// compile.
struct Sample
{
    qint64 timestampMs = 0;
    QPointF position;
};
using Samples = QList<Sample>;
Q_DECLARE_METATYPE(Samples)
using Taps = QList<Sample>;

// A pointer moving at velocity (pixels per second) for durationMs, one sample every
// intervalMs, on from the last sample of what came before.
static Samples moving(QPointF velocity, int durationMs, int intervalMs,
                      Samples before = {{1000, QPointF(100, 100)}})
{
    // A copy, since appending may reallocate the list and leave a reference dangling. The list
    // passed in must not be empty.
    const Sample start = before.last();
    // An interval that does not divide the duration ends early: 50 ms in steps of 7 stops at 49,
    // and a following segment carries on from there.
    for (int t = intervalMs; t <= durationMs; t += intervalMs)
        before.append({start.timestampMs + t, start.position + velocity * (t / 1000.0)});
    return before;
}

static Samples restingFor(int ms, Samples before)
{
    before.append({before.last().timestampMs + ms, before.last().position});
    return before;
}

// Allows 0.1 % of the expected length, about 2 for 2000, plus a tiny absolute part so that an
// expected zero can still match. A NaN in the actual value fails the comparison.
static bool near(QPointF actual, QPointF expected)
{
    const double tolerance = 1e-6 + 1e-3 * std::hypot(expected.x(), expected.y());
    return std::hypot(actual.x() - expected.x(), actual.y() - expected.y()) <= tolerance;
}

// Qt Test pairs each test with the function of the same name ending in _data and runs it once per
// row, so the trackers and sequences built inside start empty every time.
class TestZoomGestures final : public QObject
{
    Q_OBJECT

private slots:
    void releaseVelocity_data();
    void releaseVelocity();
    void estimateIsNotClampedForScale();
    void glide_data();
    void glide();
    void doubleTap_data();
    void doubleTap();
};

void TestZoomGestures::releaseVelocity_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("steady downward drag") << moving(QPointF(0, 2000), 200, 10) << QPointF(0, 2000);
    QTest::newRow("diagonal drag keeps its direction")
        << moving(QPointF(3000, -4000), 200, 8) << QPointF(3000, -4000);
    QTest::newRow("uneven event intervals")
        << moving(QPointF(-1500, 0), 60, 15, moving(QPointF(-1500, 0), 50, 7)) << QPointF(-1500, 0);
    // Averaged over the whole 400 ms, the 330 px travelled would give only 825 px/s.
    QTest::newRow("only the last 100 ms count")
        << moving(QPointF(0, 3000), 100, 10, moving(QPointF(0, 100), 300, 10)) << QPointF(0, 3000);
    // The last 100 ms still hold 80 px of movement, so the pause itself has to cancel the
    // velocity; an average would not give zero.
    QTest::newRow("a pointer that rested before release has none")
        << restingFor(60, moving(QPointF(0, 2000), 200, 10)) << QPointF();
    QTest::newRow("slower than 50 px/s is no fling")
        << moving(QPointF(0, 40), 200, 10) << QPointF();
    QTest::newRow("just faster than 50 px/s counts")
        << moving(QPointF(0, 60), 200, 10) << QPointF(0, 60);
    // The speed is 20000 px/s, so both components are scaled by 8000 / 20000 = 0.4.
    QTest::newRow("faster than 8000 px/s is clamped, direction kept")
        << moving(QPointF(12000, 16000), 100, 5) << QPointF(4800, 6400);
    QTest::newRow("a press and release in place")
        << Samples{{5, {10, 10}}, {90, {10, 10}}} << QPointF();
    QTest::newRow("a single sample") << Samples{{5, {10, 10}}} << QPointF();
    // No time passes between the samples, so distance over time would divide by zero.
    QTest::newRow("every sample at one instant")
        << Samples{{5, {10, 10}}, {5, {20, 40}}, {5, {30, 80}}} << QPointF();
}

void TestZoomGestures::releaseVelocity()
{
    QFETCH(Samples, samples);
    QFETCH(QPointF, expected);

    VelocityTracker tracker;
    for (const Sample &sample : samples)
        tracker.addSample(sample.timestampMs, sample.position);
    const QPointF velocity = tracker.releaseVelocity();
    QVERIFY2(near(velocity, expected),
             qPrintable(QStringLiteral("velocity %1,%2").arg(velocity.x()).arg(velocity.y())));
}

void TestZoomGestures::estimateIsNotClampedForScale()
{
    // A pinch's zoom factor changes by a few units per second: far below a fling's 50 px/s.
    VelocityTracker widening;
    for (int t = 0; t <= 100; t += 10)
        widening.addSample(t, QPointF(1.0 + t / 100.0, 0));
    // From 1.0 to 2.0 in 100 ms is 10 per second. The raw estimate keeps it, while the release
    // velocity drops it to zero.
    QVERIFY(near(widening.estimate(), QPointF(10, 0)));
    QCOMPARE(widening.releaseVelocity(), QPointF());

    VelocityTracker narrowingSlowly;
    for (int t = 0; t <= 100; t += 10)
        narrowingSlowly.addSample(t, QPointF(2.0 - t / 1000.0, 0));
    QVERIFY(near(narrowingSlowly.estimate(), QPointF(-1, 0)));
}

void TestZoomGestures::glide_data()
{
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<QPointF>("distance");

    // The speed decays as v·e^(-4t) until it falls to 10 px/s: the glide covers (v - 10·v/|v|)/4.
    QTest::newRow("downward fling") << QPointF(0, 4000) << QPointF(0, 997.5);
    // The speed is 5000, so the length is (5000 - 10) / 4 = 1247.5, split 0.6 to -0.8.
    QTest::newRow("diagonal fling keeps its direction")
        << QPointF(3000, -4000) << QPointF(748.5, -998.0);
    // Its speed is exactly 10 px/s, the speed at which a glide ends, so it covers no distance.
    QTest::newRow("too slow to glide") << QPointF(6, 8) << QPointF();
    QTest::newRow("no velocity") << QPointF() << QPointF();
    QTest::newRow("not a number") << QPointF(std::nan(""), 100) << QPointF();
}

void TestZoomGestures::glide()
{
    QFETCH(QPointF, velocity);
    QFETCH(QPointF, distance);

    const KineticGlide glide(velocity);
    QVERIFY(near(glide.displacement(glide.duration()), distance));
    // Asking past the end must hold the final position, not drift on.
    QVERIFY(near(glide.displacement(glide.duration() + 10), distance));
    QCOMPARE(glide.velocity(glide.duration()), QPointF());
    // Rows without a glide stop here: their velocity at time 0 need not match the input, and NaN
    // would match nothing.
    if (distance.isNull()) {
        QCOMPARE(glide.duration(), 0.0);
        return;
    }
    // It starts at the release velocity and only slows down.
    QVERIFY(near(glide.velocity(0), velocity));
    double previousSpeed = std::hypot(velocity.x(), velocity.y());
    // Starts after 0 because the comparison is strict. For 4000 px/s the glide lasts ln(400) / 4,
    // about 1.5 s.
    for (double t = 0.1; t < glide.duration(); t += 0.1) {
        const QPointF v = glide.velocity(t);
        const double speed = std::hypot(v.x(), v.y());
        QVERIFY(speed < previousSpeed);
        previousSpeed = speed;
    }
}

void TestZoomGestures::doubleTap_data()
{
    QTest::addColumn<Taps>("taps");
    QTest::addColumn<QList<bool>>("completes");

    // Within 400 ms and 20 px of the previous tap.
    const QPointF p(100, 100);
    QTest::newRow("two quick taps in place") << Taps{{0, p}, {200, p}} << QList<bool>{false, true};
    // The offset (12, 16) is exactly 20 px long, so both limits are inclusive.
    QTest::newRow("at the limits")
        << Taps{{0, p}, {400, p + QPointF(12, 16)}} << QList<bool>{false, true};
    QTest::newRow("the second too late") << Taps{{0, p}, {401, p}} << QList<bool>{false, false};
    QTest::newRow("the second too far")
        << Taps{{0, p}, {100, p + QPointF(21, 0)}} << QList<bool>{false, false};
    // The second tap completes a pair and is used up, so the third has no predecessor to pair
    // with.
    QTest::newRow("a third quick tap starts anew")
        << Taps{{0, p}, {100, p}, {200, p}} << QList<bool>{false, true, false};
    // The tap at 500 fails against the one at 0 but is remembered, so the tap at 600 completes
    // with it.
    QTest::newRow("a late tap starts a sequence of its own")
        << Taps{{0, p}, {500, p}, {600, p}} << QList<bool>{false, false, true};
}

void TestZoomGestures::doubleTap()
{
    QFETCH(Taps, taps);
    QFETCH(QList<bool>, completes);

    TapSequence sequence(400, 20);
    // Collects the answer to every tap, so a wrong completion in mid-sequence fails as well as a
    // wrong last one.
    QList<bool> actual;
    for (const Sample &tap : taps)
        actual.append(sequence.addTap(tap.timestampMs, tap.position));
    QCOMPARE(actual, completes);
}

QTEST_GUILESS_MAIN(TestZoomGestures)
#include "tst_zoomgestures.moc"
