// Rebuilds in quick succession, by key and by resizing the window, against a service that sends
// each page a byte at a time: the sockets the program holds stay within its client's bound however
// many retrievals are still open, no failure of a superseded retrieval shows, and once the service
// is well again the next rebuild shows the picture.
#include "core/net/connectionbudget.h"
#include "homefixture.h"
#include "serviceprocess.h"
#include "testsupport.h"
#include "ui/forecast/forecastview.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

using Shown = ForecastView::Shown;

// What the program may have open in passing beside its sockets, such as a file being read.
constexpr int descriptorSlack = 4;
// The page's headers come at once, then a byte of its body every 20 s: well inside the client's
// silence limit, so no request of the storm ends by itself.
constexpr int dripMs = 20000;
// Between two rebuilds, time for each retrieval to connect and take the page's headers before
// the next one supersedes it, about as often as a key held down repeats.
constexpr int rebuildIntervalMs = 10;
// The limit on open descriptors that a desktop session gives its programs unless told otherwise,
// whatever the machine running the test allows: past it the program aborts in the event loop's
// next wake-up pipe.
constexpr int desktopDescriptorLimit = 1024;

enum class Rebuild { F5, Resize };

} // namespace

class TestRefreshStorm final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(!firstframehold::isHeld()); }

    void socketsStayBoundedAndTheLatestRetrievalShows_data();
    void socketsStayBoundedAndTheLatestRetrievalShows();
};

void TestRefreshStorm::socketsStayBoundedAndTheLatestRetrievalShows_data()
{
    QTest::addColumn<Rebuild>("rebuild");
    QTest::addColumn<int>("count");
    // A connection for each retrieval open once took the program to its limit of descriptors:
    // the latest retrievals failed "Out of resources", and with the service well again the
    // picture never came, or the program aborted.
    QTest::newRow("F5 held down: 1100 retrievals open") << Rebuild::F5 << 1100;
    QTest::newRow("window edge dragged: 300 retrievals open") << Rebuild::Resize << 300;
}

void TestRefreshStorm::socketsStayBoundedAndTheLatestRetrievalShows()
{
    QFETCH(Rebuild, rebuild);
    QFETCH(int, count);
    if (!openDescriptorCount())
        QSKIP("the open descriptors are counted where Linux tells them, in /proc/self/fd");

    // In a process of its own, so that the descriptors counted here are the program's alone.
    ServiceProcess service({QStringLiteral("--drip"), QStringLiteral("page=%1").arg(dripMs),
                            QStringLiteral("--commands")});
    QVERIFY2(service.started(), "the fake service starts");
    // Only now: the service keeps the machine's limit for the connections it serves.
    const ProcessLimit limit(ProcessLimit::OpenDescriptors, desktopDescriptorLimit);
    const QSize size(1100, 760);
    HomeFixture home(size, true, service.baseUrl());
    QVERIFY(home.settle());
    // The page at rest, the connections of its first retrievals among them.
    const int before = *openDescriptorCount();
    // Every change of what the forecast area shows, not only what the samples happen to see.
    ForecastView *view = home.view();
    int rebuilds = 0;
    int errorAfter = 0;
    QObject::connect(view, &ForecastView::shownPictureChanged, view, [&] {
        if (!errorAfter && view->shown() == Shown::ErrorMark)
            errorAfter = rebuilds;
    });
    const auto errorSeen = [&] {
        return QStringLiteral("the error showed after rebuild %1, its retrieval the latest")
            .arg(errorAfter);
    };

    int most = before;
    int mostAfter = 0;
    QElapsedTimer storm;
    storm.start();
    while (rebuilds < count) {
        const int builds = home.home().buildCount();
        ++rebuilds;
        if (rebuild == Rebuild::F5)
            HomeFixture::pressKey(Qt::Key_F5);
        else
            home.window.resize(size.width() + rebuilds, size.height());
        QVERIFY2(QTest::qWaitFor([&] { return home.home().buildCount() > builds; }),
                 qPrintable(QStringLiteral("rebuild %1 happens").arg(rebuilds)));
        QTest::qWait(rebuildIntervalMs);
        if (const int open = *openDescriptorCount(); open > most) {
            most = open;
            mostAfter = rebuilds;
        }
    }
    qInfo("%d rebuilds in %lld ms: %d descriptors open before, at most %d (after rebuild %d)",
          count, storm.elapsed(), before, most, mostAfter);
    // The window stayed landscape: the same forecast area was watched throughout.
    QCOMPARE(home.view(), view);
    QVERIFY2(most <= before + ConnectionBudget::maxSockets + descriptorSlack,
             qPrintable(QStringLiteral("%1 descriptors open after rebuild %2, %3 before")
                            .arg(most)
                            .arg(mostAfter)
                            .arg(before)));
    QVERIFY2(!errorAfter, qPrintable(errorSeen()));

    QVERIFY2(service.turnHealthy(), "the service is well again");
    QElapsedTimer latest;
    latest.start();
    ++rebuilds;
    HomeFixture::pressKey(Qt::Key_F5);
    // Within a second is the aim; a machine busy with other work gets more.
    const bool shown = QTest::qWaitFor([&] { return view->hasShownPicture(); }, 10000);
    qInfo(shown ? "the picture showed %lld ms after F5" : "no picture %lld ms after F5",
          latest.elapsed());
    QVERIFY2(!errorAfter, qPrintable(errorSeen()));
    QVERIFY2(shown, "the picture shows");
    // The superseded retrievals still open end as they may, unseen, and the program lives on.
    QVERIFY2(!QTest::qWaitFor([&] { return view->shown() != Shown::Picture; }, 500),
             "the picture stays");
    QVERIFY2(!errorAfter, qPrintable(errorSeen()));
}

QTEST_MAIN(TestRefreshStorm)
#include "tst_refreshstorm.moc"
