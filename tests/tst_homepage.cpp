// The home page against the fake service: spinner, picture or error mark for every answer,
// overlapping retrievals, rebuilds, refresh on return, pointer gestures and the legend pane.
#include "core/base/assetkeys.h"
#include "core/catalogue/catalogue.h"
#include "core/forecast/imagecache.h"
#include "core/forecast/maskpicture.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/zoom/zoomcontroller.h"
#include "framecounter.h"
#include "homefixture.h"
#include "testsupport.h"
#include "ui/common/firstframehold.h"
#include "ui/forecast/forecastview.h"
#include "ui/page/homepage.h"
#include "ui/page/windowactions.h"
#include "ui/picture/blended.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPointingDevice>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>

namespace {

using Resource = FakeMeteoService::Resource;
using Shown = ForecastView::Shown;

using Home = HomeFixture;
// Microseconds, while lastLoadMs is in milliseconds, so the tests put this through millisOf()
// before comparing the two.
constexpr qint64 startMicros = HomeFixture::startMicros;

// True once the picture state, an overlay and a ready overlay come together. The order of the
// tests matters: overlay() may be null while the spinner or the error mark shows, so it is checked
// before isReady() is called on it. Tests poll this with QTRY_VERIFY, because the picture arrives
// through the event loop.
bool pictureShown(const Home &home)
{
    return home.view()->shown() == Shown::Picture && home.view()->overlay() &&
           home.view()->overlay()->isReady();
}

} // namespace

// Each test builds a Home of its own, so faults, request counts, the clock and the page state
// never carry over from one test or data row to the next. Tests take counts after the first
// picture has settled and compare differences, which keeps them independent of how many requests
// the start itself needed.
class TestHomePage final : public QObject
{
    Q_OBJECT

private:
    // Calls the page's handler directly instead of changing the state of the real application, so
    // a test decides exactly which states are reported and in what order.
    static void lifecycle(Home &home, Qt::ApplicationState state)
    {
        home.home().didChangeAppLifecycleState(state);
    }

private slots:
    // Qt Test runs this before every test function and every data row. The hold belongs to the
    // process and not to a Home, so one left behind by an earlier test would reach into the next;
    // the check stops that test before its body runs.
    void init() { QVERIFY(!firstframehold::isHeld()); }

    void startShowsSpinnerThenPictureWithItsMask_data();
    void startShowsSpinnerThenPictureWithItsMask();
    void windowStaysHiddenUntilTheFirstShowing();
    void pageFailingAfterASuccessShowsThePreviousPicture();
    void cityChosenWhileThePageFailsShowsTheErrorMark_data();
    void cityChosenWhileThePageFailsShowsTheErrorMark();
    void everyPageStatusIsAnAnswer_data();
    void everyPageStatusIsAnAnswer();
    void refusedConnectionShowsTheErrorMark();
    void everyPictureStatusButOkFails_data();
    void everyPictureStatusButOkFails();
    void firstPageFailingShowsTheErrorMark_data();
    void firstPageFailingShowsTheErrorMark();
    void pictureFailingShowsTheErrorMark_data();
    void pictureFailingShowsTheErrorMark();
    void olderRetrievalFinishingLastIsIgnored();
    void refreshKeepsTheErrorMarkUntilItFinishes();
    void refreshPaintsTheNewForecastOnce();
    void orientationChangeStartsFromAnEmptyRecord();
    void legendPaneFollowsTheOrientation_data();
    void legendPaneFollowsTheOrientation();
    void resizeStartsARetrievalAndResetsBothZooms();
    void displayMetricsRebuildOnlyWhenTheyChange();
    void returningAfterAMinuteRefreshes_data();
    void returningAfterAMinuteRefreshes();
    void interactionEndRule_data();
    void interactionEndRule();
    void pointerSequencesOnThePicture_data();
    void pointerSequencesOnThePicture();
    void pictureWaitsForTheConfiguration();
    void doubleTapHidesTheLegendPane();
};

// The mask goes by the exact width: 541 is one pixel from 540 and still gets the clear mask, not
// that of its nearest neighbour.
void TestHomePage::startShowsSpinnerThenPictureWithItsMask_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("mask");

    QTest::newRow("540") << 540 << assetkeys::mask540;
    QTest::newRow("630") << 630 << assetkeys::mask630;
    QTest::newRow("541 has no mask of its own") << 541 << assetkeys::clearMask;
}

// Follows one whole start: spinner, second build, picture with mask, then the log lines those
// steps left behind.
void TestHomePage::startShowsSpinnerThenPictureWithItsMask()
{
    QFETCH(int, width);
    QFETCH(QString, mask);

    Home home;
    QVERIFY(home.ok);
    // The size and the log capture both come before start(), as the first retrieval begins there.
    home.fake.setPictureSize(width, 660);
    DebugCapture log;
    home.start();
    QCOMPARE(home.view()->shown(), Shown::Spinner);
    QCOMPARE(home.home().header()->text(),
             QStringLiteral("Прогноз погоды на 48 часов для г. Калининград"));
    // The first build comes from the start and the second from the version information, which is
    // why the version can be compared right after this wait.
    QTRY_COMPARE(home.home().buildCount(), 2);
    QCOMPARE(home.home().appInfo.version, QStringLiteral(METEOGRAM_VERSION));

    QTRY_VERIFY(pictureShown(home));
    BlendModeWidget *overlay = home.view()->overlay();
    QCOMPARE(overlay->maskAsset(), mask);
    auto *picture = qobject_cast<PictureView *>(overlay->child());
    QVERIFY(picture);
    // The view must show the very reference the page state holds, not merely a picture that looks
    // the same.
    QCOMPARE(picture->networkPicture(), home.home().forecastPicture);
    // Polled, since the decoded image may come later than the overlay that holds it.
    QTRY_COMPARE(picture->image().width(), width);
    // One retrieval for the first build, one for the version information.
    QCOMPARE(home.pageRequests(), 2);
    // The fixture's clock moves on with each reading, so a load stamped after the start is
    // strictly later than startMicros and no later than a reading taken now.
    QVERIFY(home.home().lastLoadMs > millisOf(startMicros));
    QVERIFY(home.home().lastLoadMs <= home.nowMs());

    const QStringList messages = log.messages();
    // filter() matches substrings, so this counts the lines that name the service's address, one
    // for each of the two page requests.
    QCOMPARE(
        messages.filter(QStringLiteral("-> getPage(mainpage):  ") + home.fake.baseUrl()).size(), 2);
    QVERIFY(messages.contains("-> getPage(forecast):  " + home.home().forecastPicture->url()));
    QVERIFY(messages.contains("-> Forecast width:  " + QString::number(width)));
    // Comparing the whole filtered list proves that the mask was reported once although two
    // retrievals were started. The next check adds that nothing was logged after it.
    QCOMPARE(messages.filter(QStringLiteral("-> Mask: ")), QStringList{"-> Mask: " + mask});
    QCOMPARE(messages.constLast(), "-> Mask: " + mask);
}

// Does the steps of a start by hand, without start() or settle(), so that the moment at which the
// window appears can be seen.
void TestHomePage::windowStaysHiddenUntilTheFirstShowing()
{
    Home home;
    // Hold first, then attach: the window must be tied to a hold that is already in force, or
    // there would be nothing to keep it hidden.
    firstframehold::hold();
    firstframehold::attach(&home.window);
    QVERIFY(!home.window.isVisible());
    home.home().initState();
    // No events are processed between initState() and this line, so the window was shown and the
    // hold released within that call.
    QVERIFY(home.window.isVisible());
    QVERIFY(!firstframehold::isHeld());
    QCOMPARE(home.home().buildCount(), 1);
    // Placeholder until the version information has been delivered by the event loop.
    QCOMPARE(home.home().appInfo.version, QStringLiteral("Unknown"));
    // The version information brings one more build; showing the window
    // brings none of its own.
    QTRY_COMPARE(home.home().buildCount(), 2);
    // Two rounds, so that a build queued while the first round runs would also be counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), 2);
}

// A page that fails leaves the last good forecast in place: the same reference, the same load time
// and no new download.
void TestHomePage::pageFailingAfterASuccessShowsThePreviousPicture()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    const NetworkPictureRef before = home.home().forecastPicture;
    const qint64 loadedAt = home.home().lastLoadMs;
    const int picturesBefore = home.fake.requestCount(Resource::Picture);

    // A pushed fault is used up by one request, whereas setFault() stays in force until
    // clearFaults().
    home.fake.pushFault(Resource::Page, status(500));
    DebugCapture log;
    home.home().reload();
    // Waiting for the retrieval to be under way comes first. Otherwise the next wait could be
    // satisfied by the old picture before the reload had done anything.
    QTRY_VERIFY(home.view()->isPending());
    QTRY_VERIFY(pictureShown(home));
    // The address after the two spaces is empty because the failed page named no picture. value()
    // gives an empty string when the list is too short, so a missing line fails the comparison
    // instead of stopping the program.
    QCOMPARE(log.messages().value(1), QStringLiteral("-> getPage(forecast):  "));
    // The width is that of the previous picture, which goes through the same steps as a new one
    // would.
    QCOMPARE(log.messages().value(2), QStringLiteral("-> Forecast width:  540"));
    // The load time moves with a page that succeeds, so a failed refresh must not make the old
    // forecast look recent.
    QCOMPARE(home.home().lastLoadMs, loadedAt);
    QCOMPARE(home.home().forecastPicture, before);
    auto *picture = qobject_cast<PictureView *>(home.view()->overlay()->child());
    QCOMPARE(picture->networkPicture(), before);
    // The cache still held it: no new download.
    QCOMPARE(home.fake.requestCount(Resource::Picture), picturesBefore);
}

void TestHomePage::cityChosenWhileThePageFailsShowsTheErrorMark_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

// The forecast at hand is the last city's: under the new city's name it would be a lie.
void TestHomePage::cityChosenWhileThePageFailsShowsTheErrorMark()
{
    QFETCH(int, code);

    Home home;
    // Set before the page starts. The first entry is the city the page starts with, so the second
    // is a real change of place.
    home.state.citiesData = decodeCatalogue(QByteArray(R"({"cities": [
        {"name": "Калининград", "row": "339", "col": "241"},
        {"name": "Минск", "row": "351", "col": "355"}]})"))
                                .document;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    const int pictures = home.fake.requestCount(Resource::Picture);
    // Whatever shows from the choice on is the chosen city's.
    QStringList wrongPlaces;
    // Collects instead of checking on the spot: a QVERIFY inside the lambda would leave the lambda
    // alone and not the test, and a wrong picture shown for just a moment would be missed by a
    // look at the final state.
    connect(home.view(), &ForecastView::shownPictureChanged, this, [&home, &wrongPlaces] {
        const ForecastOrigin shown = home.view()->shownOrigin();
        if (home.view()->shown() == Shown::Picture &&
            shown.cityName != home.state.location().cityName)
            wrongPlaces.append(shown.cityName + QStringLiteral(" as ") +
                               home.state.location().cityName);
    });

    // Set before the keys are pressed and kept in force, so that no page request for the new city
    // can succeed.
    home.fake.setFault(Resource::Page, status(code));
    // The list's second city, with the keys a user presses.
    for (const Qt::Key key : {Qt::Key_F10, Qt::Key_Return})
        Home::pressKey(key);
    // The arrow key must reach the city list, so the dialog has to exist before it is sent.
    QTRY_VERIFY(home.frame()->dialog());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return})
        Home::pressKey(key);
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    // The header already names the new city although its forecast failed; this is what makes the
    // old picture unfit to show beneath it.
    QCOMPARE(home.home().header()->text(),
             QStringLiteral("Прогноз погоды на 48 часов для г. Минск"));
    QVERIFY2(wrongPlaces.isEmpty(), qPrintable(wrongPlaces.join(u',')));
    QVERIFY2(home.home().header()->toolTip().contains(
                 QStringLiteral("сервер ответил кодом %1").arg(code)),
             qPrintable(home.home().header()->toolTip()));
    // Nothing to copy or save, and no picture fetched for the other place.
    QVERIFY(!home.home().windowActions()->copyAction()->isEnabled());
    QVERIFY(!home.home().windowActions()->saveAction()->isEnabled());
    QCOMPARE(home.fake.requestCount(Resource::Picture), pictures);
    // The page state still holds the last forecast loaded, for a return to its city.
    QCOMPARE(home.home().forecastPicture->origin().cityName, QStringLiteral("Калининград"));
}

namespace {

// Shared by the page and the picture test, and to be called from a _data function, since the
// column and rows go into the table Qt Test is filling at that moment. The codes cover the 2xx to
// 5xx classes without 200. Even 204, a success in HTTP terms, has to count as a failure here
// because it brings no content.
void addStatusRows()
{
    QTest::addColumn<int>("code");
    for (const int code : {204, 301, 304, 400, 401, 403, 404, 407, 410, 418, 429, 500, 502, 503}) {
        QTest::addRow("%d", code) << code;
    }
}

} // namespace

void TestHomePage::everyPageStatusIsAnAnswer_data()
{
    // Qt reports several of these as errors of the request; they are answers.
    addStatusRows();
}

void TestHomePage::everyPageStatusIsAnAnswer()
{
    QFETCH(int, code);
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    const NetworkPictureRef before = home.home().forecastPicture;
    const qint64 loadedAt = home.home().lastLoadMs;

    // Late enough that the spinner is seen: a kept connection answers within one turn of the
    // event loop.
    FakeMeteoService::Fault answer = status(code);
    answer.delayMs = 200;
    home.fake.pushFault(Resource::Page, answer);
    DebugCapture log;
    home.home().reload();
    // Start, end and result are awaited in that order. The picture from before is still valid at
    // the moment of reload(), so the last wait alone would prove nothing.
    QTRY_VERIFY(home.view()->isPending());
    QTRY_VERIFY(!home.view()->isPending());
    QTRY_VERIFY(pictureShown(home));
    const QStringList messages = log.messages();
    QCOMPARE(messages.value(1), QStringLiteral("-> getPage(forecast):  "));
    // Lines with this marker report a request that got no answer, as a refused connection does. A
    // status code of whatever kind must not produce one.
    QVERIFY2(messages.filter(QStringLiteral("<!>")).isEmpty(), qPrintable(messages.join(u'\n')));
    QCOMPARE(home.home().forecastPicture, before);
    QCOMPARE(home.home().lastLoadMs, loadedAt);
    auto *picture = qobject_cast<PictureView *>(home.view()->overlay()->child());
    QCOMPARE(picture->networkPicture(), before);
}

// The counterpart of the status tests: here no answer comes at all, and the page shows the error
// mark instead of going back to the previous picture.
void TestHomePage::refusedConnectionShowsTheErrorMark()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));

    // Closed after the first picture has been shown, so the failure meets a page that does have an
    // older forecast at hand.
    home.fake.close();
    DebugCapture log;
    home.home().reload();
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    const QStringList errors =
        log.messages().filter(QStringLiteral("<!> Error during HTTP request: "));
    QCOMPARE(errors.size(), 1);
    // The line must be longer than its prefix, that is, carry some description of the error, whose
    // wording is left open.
    QVERIFY(errors.first().size() > QStringLiteral("<!> Error during HTTP request: ").size());
    // The retrieval ends at the page and never gets as far as asking for a picture, unlike after
    // an error status, where this line appears with an empty address.
    QVERIFY(log.messages().filter(QStringLiteral("-> getPage(forecast):")).isEmpty());
}

void TestHomePage::everyPictureStatusButOkFails_data()
{
    addStatusRows();
}

// Unlike a failing page, a failing picture does not bring the previous one back: the page itself
// was answered, so the forecast is a new one and the old picture does not stand in for it.
void TestHomePage::everyPictureStatusButOkFails()
{
    QFETCH(int, code);
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));

    home.fake.setFault(Resource::Picture, status(code));
    DebugCapture log;
    home.home().reload();
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    // The width is logged for a picture that was decoded, so its absence shows that the body of an
    // error answer was not taken for one.
    QVERIFY(log.messages().filter(QStringLiteral("-> Forecast width:")).isEmpty());

    // The next refresh recovers once the fault is gone.
    home.fake.clearFaults();
    home.home().reload();
    QTRY_VERIFY(pictureShown(home));
}

void TestHomePage::firstPageFailingShowsTheErrorMark_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("204") << 204;
}

// With no earlier success there is nothing to fall back on, so the same page failure that
// elsewhere restores a picture ends in the error mark.
void TestHomePage::firstPageFailingShowsTheErrorMark()
{
    QFETCH(int, code);
    Home home;
    // Set for good and before the start, so that the retrievals of both the first build and the
    // version build fail.
    home.fake.setFault(Resource::Page, status(code));
    DebugCapture log;
    QVERIFY(home.settle());
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    QVERIFY(!home.view()->isPending());
    // Zero stands for no page loaded so far.
    QCOMPARE(home.home().lastLoadMs, 0);
    QVERIFY(log.messages().contains(QStringLiteral("-> getPage(forecast):  ")));
    // Without an address from the page, no picture request may go out.
    QCOMPARE(home.fake.requestCount(Resource::Picture), 0);
}

void TestHomePage::pictureFailingShowsTheErrorMark_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("notPicture");
    QTest::newRow("picture answered 404") << 404 << false;
    QTest::newRow("picture that does not decode") << 200 << true;
}

// Covers both ways a picture can fail: an error status, and status 200 with a body that is not an
// image.
void TestHomePage::pictureFailingShowsTheErrorMark()
{
    QFETCH(int, code);
    QFETCH(bool, notPicture);
    Home home;
    FakeMeteoService::Fault fault = status(code);
    fault.notPicture = notPicture;
    home.fake.setFault(Resource::Picture, fault);
    QVERIFY(home.settle());
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    // Stamped when the page came, before the picture failed.
    QVERIFY(home.home().lastLoadMs > millisOf(startMicros));
    QVERIFY(!home.home().forecastPicture->url().isEmpty());
}

// Two retrievals overlap and the older one ends last. Its result must leave the view alone,
// whatever it brings.
void TestHomePage::olderRetrievalFinishingLastIsIgnored()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    const int pictures = home.fake.requestCount(Resource::Picture);

    // Pushed, not set, so that the first picture request is held and the one from the second
    // reload goes through.
    home.fake.pushFault(Resource::Picture, held());
    home.home().reload();
    // The request has to have reached the service before the second reload starts, or the hold
    // could catch the newer retrieval instead.
    QTRY_COMPARE(home.fake.requestCount(Resource::Picture), pictures + 1);
    // A different width gives the newer picture a different mask, which tells the two results
    // apart.
    home.fake.setPictureSize(630, 660);
    home.home().reload();
    QTRY_VERIFY(pictureShown(home));
    const NetworkPictureRef latest = home.home().forecastPicture;
    QCOMPARE(home.view()->overlay()->maskAsset(), maskForWidth(630));

    // The overtaken one ends last with another width.
    DebugCapture log;
    home.fake.setPictureSize(540, 660);
    home.fake.releaseHeld(Resource::Picture);
    // Proof that the overtaken retrieval really ran to its end. Without this wait the checks below
    // would pass simply because nothing had arrived yet.
    QTRY_VERIFY(log.messages().contains(QStringLiteral("-> Forecast width:  540")));
    // One more turn of the event loop gives a wrongly accepted result the chance to show itself.
    QCoreApplication::processEvents();
    QCOMPARE(home.view()->overlay()->maskAsset(), maskForWidth(630));
    auto *picture = qobject_cast<PictureView *>(home.view()->overlay()->child());
    QCOMPARE(picture->networkPicture(), latest);
    QVERIFY(!home.view()->isPending());
}

// What a refresh shows while it runs depends on what was there before: the error mark stays, a
// picture gives way to the spinner.
void TestHomePage::refreshKeepsTheErrorMarkUntilItFinishes()
{
    Home home;
    home.fake.setFault(Resource::Page, status(404));
    QVERIFY(home.settle());
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    home.fake.clearFaults();
    const int requests = home.pageRequests();

    // Holding the answer freezes the refresh halfway, so the state in between can be checked
    // without racing against the service.
    home.fake.pushFault(Resource::Page, held());
    home.home().reload();
    QTRY_COMPARE(home.pageRequests(), requests + 1);
    // Pending and shown are separate: a retrieval is running here while the view still displays
    // the old outcome.
    QVERIFY(home.view()->isPending());
    QCOMPARE(home.view()->shown(), Shown::ErrorMark);
    home.fake.releaseHeld(Resource::Page);
    QTRY_VERIFY(pictureShown(home));

    // After a success a refresh shows the spinner.
    home.fake.pushFault(Resource::Page, held());
    home.home().reload();
    QTRY_COMPARE(home.pageRequests(), requests + 2);
    QCOMPARE(home.view()->shown(), Shown::Spinner);
    home.fake.releaseHeld(Resource::Page);
    QTRY_VERIFY(pictureShown(home));
}

void TestHomePage::refreshPaintsTheNewForecastOnce()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    // Lets paints left over from the first forecast pass before counting begins.
    settle();

    // Paints of the forecast picture, whichever view shows it.
    struct PicturePaints final : QObject
    {
        // Limits the count to picture views inside the forecast view. It must be set before the
        // filter is installed, as eventFilter() uses it without a null check.
        ForecastView *forecast = nullptr;
        int count = 0;
        // Installed on the application, so it sees the events of every widget, including a view
        // that is created during the reload and could not have been given a filter beforehand.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && qobject_cast<PictureView *>(watched) &&
                forecast->isAncestorOf(static_cast<QWidget *>(watched)))
                ++count;
            // False lets each event go on to its receiver. True would swallow the paint that is
            // being counted.
            return false;
        }
    } paints;
    paints.forecast = home.view();
    QCoreApplication::instance()->installEventFilter(&paints);

    home.home().reload();
    // The old picture still counts as shown when reload() is called, so the spinner is awaited
    // first to make the next wait mean the new one.
    QTRY_COMPARE(home.view()->shown(), Shown::Spinner);
    QTRY_VERIFY(pictureShown(home));
    settle();
    QCoreApplication::instance()->removeEventFilter(&paints);
    // Shown with its mask in one frame, and not painted again for nothing after it.
    QCOMPARE(paints.count, 1);
}

// A turn of the window replaces the forecast view and forgets the earlier failure, where a plain
// refresh would keep the error mark.
void TestHomePage::orientationChangeStartsFromAnEmptyRecord()
{
    Home home;
    home.fake.setFault(Resource::Page, status(500));
    QVERIFY(home.settle());
    QTRY_COMPARE(home.view()->shown(), Shown::ErrorMark);
    home.fake.clearFaults();
    const int requests = home.pageRequests();
    // A QPointer becomes null when its object is destroyed, which makes the replacement of the
    // view visible to the test.
    QPointer<ForecastView> landscapeView = home.view();

    // Held so that the new view can be looked at before its retrieval ends.
    home.fake.pushFault(Resource::Page, held());
    home.window.resize(600, 900);
    QTRY_COMPARE(home.pageRequests(), requests + 1);
    QVERIFY(!landscapeView);
    QCOMPARE(home.view()->shown(), Shown::Spinner);
    home.fake.releaseHeld(Resource::Page);
    QTRY_VERIFY(pictureShown(home));
}

// The legend needs a width strictly greater than the height: 801 by 800 has it, 800 by 800 does
// not.
void TestHomePage::legendPaneFollowsTheOrientation_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("legend");
    QTest::newRow("square window has none") << QSize(800, 800) << false;
    QTest::newRow("one pixel wider than tall") << QSize(801, 800) << true;
    QTest::newRow("portrait") << QSize(600, 900) << false;
    QTest::newRow("landscape") << QSize(1200, 700) << true;
}

void TestHomePage::legendPaneFollowsTheOrientation()
{
    QFETCH(QSize, size);
    QFETCH(bool, legend);
    Home home(size);
    QVERIFY(home.settle());
    // Geometry is compared below, and the layout has its final sizes once the window is on the
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&home.window));
    QCOMPARE(home.home().isLandscape, legend);
    QCOMPARE(home.home().legendPane()->isVisible(), legend);
    if (legend) {
        // The legend takes a quarter of the width, give or take a pixel for rounding: 300 of 1200,
        // and 200 of 801, where the integer division drops the rest.
        QTRY_VERIFY(qAbs(home.home().legendPane()->width() - size.width() / 4) <= 1);
        QCOMPARE(home.home().legendPane()->height(), size.height());
        // The header lies beside the legend and takes what it leaves: with a legend of 300, 900 of
        // 1200.
        QCOMPARE(home.home().header()->width(), size.width() - home.home().legendPane()->width());
    } else {
        QTRY_COMPARE(home.home().header()->width(), size.width());
    }
}

void TestHomePage::resizeStartsARetrievalAndResetsBothZooms()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    ZoomController *legendZoom = home.home().legendPane()->controller();
    ZoomController *pictureZoom = home.view()->zoomView()->controller();
    // Both zooms are moved away from scale 1 first, or the reset could not be told from doing
    // nothing.
    legendZoom->setTransform(1.5, QPointF(-20, -30));
    pictureZoom->setTransform(3.0, QPointF(-100, -100));

    const int requests = home.pageRequests();
    // Still wider than tall, so the reset is owed to the new size and not to a change of
    // orientation.
    home.window.resize(1200, 800);
    QTRY_COMPARE(home.pageRequests(), requests + 1);
    QTRY_VERIFY(pictureShown(home));
    // The controllers are fetched from the page again instead of through the pointers above, so
    // the check holds whether a rebuild resets them or puts new ones in their place.
    QCOMPARE(home.home().legendPane()->controller()->scale(), 1.0);
    QCOMPARE(home.view()->zoomView()->controller()->scale(), 1.0);
    QCOMPARE(home.view()->zoomView()->controller()->offset(), QPointF());
}

void TestHomePage::displayMetricsRebuildOnlyWhenTheyChange()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    QWindow *window = home.window.windowHandle();
    QScreen *screen = window->screen();
    const int builds = home.home().buildCount();

    // A move to a screen with the same scale and DPI is no change of the page.
    emit window->screenChanged(screen);
    emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds);

    // The screen's DPI, then the window's scale, are now other than the page was built for.
    home.logicalDpiFactor = 2.0;
    // The argument is the same DPI as before. The rebuild must therefore come from what the page
    // reads for itself, which the fixture now doubles.
    emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
    QTRY_COMPARE(home.home().buildCount(), builds + 1);
    home.devicePixelRatio = 3.0;
    emit window->screenChanged(screen);
    QTRY_COMPARE(home.home().buildCount(), builds + 2);
}

// The rows pin the limit as strict, with 60000 ms too short and 60001 ms enough, and show that
// leaving records the elapsed time without refreshing. A repeated state is no change and records
// nothing, and a clock set back gives a negative time that does not refresh.
void TestHomePage::returningAfterAMinuteRefreshes_data()
{
    // The states reported in turn; the clock is set for the last one.
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<qint64>("sinceLoadMs");
    QTest::addColumn<bool>("isChange");
    QTest::addColumn<bool>("refreshes");

    const int active = Qt::ApplicationActive;
    const int inactive = Qt::ApplicationInactive;
    QTest::newRow("first activation of the window is no return")
        << QList<int>{active} << 3600000LL << false << false;
    QTest::newRow("back after exactly a minute")
        << QList<int>{inactive, active} << 60000LL << true << false;
    QTest::newRow("back a millisecond later")
        << QList<int>{inactive, active} << 60001LL << true << true;
    QTest::newRow("inactive, long ago") << QList<int>{inactive} << 3600000LL << true << false;
    QTest::newRow("hidden, long ago")
        << QList<int>{int(Qt::ApplicationHidden)} << 3600000LL << true << false;
    QTest::newRow("suspended, long ago")
        << QList<int>{int(Qt::ApplicationSuspended)} << 3600000LL << true << false;
    QTest::newRow("inactive reported twice is one change")
        << QList<int>{inactive, inactive} << 3600000LL << false << false;
    QTest::newRow("clock set back") << QList<int>{inactive, active} << -5000LL << true << false;
}

void TestHomePage::returningAfterAMinuteRefreshes()
{
    QFETCH(QList<int>, states);
    QFETCH(qint64, sinceLoadMs);
    QFETCH(bool, isChange);
    QFETCH(bool, refreshes);

    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    const int builds = home.home().buildCount();
    const qint64 loadedAt = home.home().lastLoadMs;
    // Reports all states but the last; a row with a single state skips the loop.
    for (qsizetype i = 0; i + 1 < states.size(); ++i)
        lifecycle(home, Qt::ApplicationState(states.at(i)));
    // Read after the earlier states, since each real change among them has already altered
    // elapsedMs.
    const qint64 elapsedBefore = home.home().elapsedMs;
    // The next reading of the clock is one second on.
    home.nowMicros = (loadedAt + sinceLoadMs) * 1000 - 1'000'000;
    lifecycle(home, Qt::ApplicationState(states.constLast()));
    QCOMPARE(home.home().elapsedMs, isChange ? sinceLoadMs : elapsedBefore);
    QTRY_COMPARE(home.home().buildCount(), builds + (refreshes ? 1 : 0));
    // Where no refresh is expected the wait above succeeds at once, so the events are run and the
    // count compared again to catch a build that comes late.
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds + (refreshes ? 1 : 0));
}

// The rows pin the rule at its edges. The limit of 1000 is exclusive, and a slower or upward swipe
// is logged but does not reload. A scale velocity of exactly zero is no swipe, while "nan" is. Two
// pointers at any moment rule the interaction out until the next start, even if one is lifted
// before the end.
void TestHomePage::interactionEndRule_data()
{
    // Steps: "sN" start with N pointers, "uN" update, "e:VY:SV" end with
    // that vertical velocity and scale velocity ("nan" for none).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<int>("reloads");

    QTest::newRow("exactly 1000 downward")
        << "s1 u1 e:1000:nan" << QStringList{">>> Swipe Down <<<"} << 0;
    QTest::newRow("just above 1000")
        << "s1 u1 e:1000.01:nan" << QStringList{">>> Swipe Down (Reload) <<<"} << 1;
    QTest::newRow("fast upward") << "s1 e:-5000:nan" << QStringList{">>> Swipe Down <<<"} << 0;
    QTest::newRow("scale velocity exactly zero") << "s1 e:5000:0" << QStringList{} << 0;
    QTest::newRow("pinch, then a swipe judged afresh")
        << "s2 u2 e:5000:1.5 s1 u1 e:5000:nan" << QStringList{">>> Swipe Down (Reload) <<<"} << 1;
    QTest::newRow("pinch that starts with one finger")
        << "s1 u2 u1 e:5000:nan" << QStringList{} << 0;
    QTest::newRow("three pointers judged like one")
        << "s3 u3 e:5000:0.7" << QStringList{">>> Swipe Down (Reload) <<<"} << 1;
}

void TestHomePage::interactionEndRule()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, logged);
    QFETCH(int, reloads);

    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    ZoomView *zoom = home.view()->zoomView();
    const int builds = home.home().buildCount();
    DebugCapture log;
    // Plays the steps as signals of the zoom view, leaving out pointer recognition, so velocities
    // can be given exactly. "e:1000.01:nan" splits into "e", "1000.01" and "nan": a vertical
    // velocity of 1000.01 and no scale velocity.
    for (const QString &step : steps.split(u' ')) {
        if (step.startsWith(u's')) {
            emit zoom->interactionStarted(step.mid(1).toInt());
        } else if (step.startsWith(u'u')) {
            ZoomInteractionUpdate update;
            update.pointerCount = step.mid(1).toInt();
            emit zoom->interactionUpdated(update);
        } else {
            const QStringList values = step.split(u':');
            const double scaleVelocity = values.at(2) == QLatin1String("nan")
                                             ? std::numeric_limits<double>::quiet_NaN()
                                             : values.at(2).toDouble();
            // The pointer count at the end is 1 in all rows, so a pinch has to be remembered from
            // the start and the updates.
            emit zoom->interactionEnded(
                ZoomInteractionEnd{1, QPointF(0, values.at(1).toDouble()), scaleVelocity});
        }
    }
    // Compared before the event loop runs, since the retrieval of a reload adds lines of its own
    // to the log.
    QCOMPARE(log.messages(), logged);
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds + reloads);
}

// The same rule reached through real mouse and touch events, this time including how the zoom view
// tells a drag from a click.
void TestHomePage::pointerSequencesOnThePicture_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<int>("reloads");

    // Taken from the platform's style hints, so the two rows around the limit fit wherever the
    // test runs: a move of exactly this distance is still a click, one pixel more is a drag.
    const int slop = QGuiApplication::styleHints()->startDragDistance();
    QTest::newRow("click") << "click" << QStringList{} << 0;
    QTest::newRow("double click") << "double click" << QStringList{} << 0;
    QTest::newRow("jitter under the drag distance")
        << QStringLiteral("drag 0,%1 1 slow").arg(slop) << QStringList{} << 0;
    QTest::newRow("a slow drag just past it") << QStringLiteral("drag 0,%1 1 slow").arg(slop + 1)
                                              << QStringList{">>> Swipe Down <<<"} << 0;
    // The distance is per step: 40 pixels every 10 ms is about 4000 pixels a second, well above
    // the limit of 1000.
    QTest::newRow("fast downward drag")
        << "drag 0,40 8 fast" << QStringList{">>> Swipe Down (Reload) <<<"} << 1;
    QTest::newRow("two-finger pinch") << "pinch" << QStringList{} << 0;
}

void TestHomePage::pointerSequencesOnThePicture()
{
    QFETCH(QString, sequence);
    QFETCH(QStringList, logged);
    QFETCH(int, reloads);

    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    ZoomView *zoom = home.view()->zoomView();
    const int builds = home.home().buildCount();
    const QPoint at(200, 150);
    DebugCapture log;
    if (sequence == QLatin1String("click")) {
        QTest::mouseClick(zoom, Qt::LeftButton, {}, at);
    } else if (sequence == QLatin1String("double click")) {
        QTest::mouseClick(zoom, Qt::LeftButton, {}, at);
        QTest::mouseDClick(zoom, Qt::LeftButton, {}, at);
        QTest::mouseRelease(zoom, Qt::LeftButton, {}, at);
    } else if (sequence == QLatin1String("pinch")) {
        const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
        // Each of these statements sends one touch event with both points, as the sequence is
        // delivered when the temporary is destroyed at the end of the statement.
        QTest::touchEvent(zoom, screen.get()).press(0, {150, 150}).press(1, {250, 150});
        // The fingers move from 100 to 200 pixels apart while their centre drops from y 150 to
        // 300. The gesture thus also travels downward, and must still not be taken for a swipe.
        QTest::touchEvent(zoom, screen.get()).move(0, {100, 300}).move(1, {300, 300});
        QTest::touchEvent(zoom, screen.get()).release(0, {100, 300}).release(1, {300, 300});
    } else {
        // "drag DX,DY STEPS slow|fast": a move every 10 ms, or every 100 ms.
        const QStringList parts = sequence.split(u' ');
        const QStringList delta = parts.at(1).split(u',');
        const QPoint step(delta.at(0).toInt(), delta.at(1).toInt());
        const int interval = parts.at(3) == QLatin1String("fast") ? 10 : 100;
        QTest::mousePress(zoom, Qt::LeftButton, {}, at);
        QPoint to = at;
        for (int i = 0; i < parts.at(2).toInt(); ++i) {
            to += step;
            QTest::mouseMove(zoom, to, interval);
        }
        // The wait before the release decides the final speed: 1 ms keeps the motion of a fast
        // drag, while 200 ms lets the pointer come to rest after a slow one.
        QTest::mouseRelease(zoom, Qt::LeftButton, {}, to, interval == 10 ? 1 : 200);
    }
    QCOMPARE(log.messages(), logged);
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds + reloads);
}

// The retrieval and the configuration arrive independently, and the picture needs both. The
// fixture's second argument starts the page without the configuration.
void TestHomePage::pictureWaitsForTheConfiguration()
{
    Home home(QSize(1100, 760), false);
    QVERIFY(home.settle());
    // The retrieval is over and yet the spinner stays, so what is missing is the configuration and
    // not the forecast.
    QTRY_VERIFY(!home.view()->isPending());
    QCOMPARE(home.view()->shown(), Shown::Spinner);
    const int builds = home.home().buildCount();
    const int requests = home.pageRequests();

    // An empty configuration is enough: it is the arrival that counts. The picture at hand is then
    // shown with no further build or request.
    home.state.setRemoteConfig({});
    QTRY_VERIFY(pictureShown(home));
    QCOMPARE(home.home().buildCount(), builds);
    QCOMPARE(home.pageRequests(), requests);
}

void TestHomePage::doubleTapHidesTheLegendPane()
{
    Home home;
    QVERIFY(home.settle());
    QTRY_VERIFY(pictureShown(home));
    const int builds = home.home().buildCount();
    // Kept for comparison: the same controller afterwards means that hiding the legend did not
    // replace the picture's zoom.
    ZoomController *pictureZoom = home.view()->zoomView()->controller();
    // The signal is emitted directly, here with a point and below with a default one, as the
    // position makes no difference to the outcome.
    emit home.view()->zoomView()->doubleTapped(QPointF(10, 10));
    QVERIFY(!home.home().legendPane()->isVisible());
    QCOMPARE(home.view()->zoomView()->controller(), pictureZoom);
    // Runs whatever the double tap may have queued, so that a build asked for by it would be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds);

    // Later builds keep it hidden until the next double tap.
    home.home().reload();
    // The rebuild must have taken place before the legend is checked, or the check would merely
    // repeat the one above.
    QTRY_COMPARE(home.home().buildCount(), builds + 1);
    QVERIFY(!home.home().legendPane()->isVisible());
    QTRY_VERIFY(pictureShown(home));
    emit home.view()->zoomView()->doubleTapped(QPointF());
    QVERIFY(home.home().legendPane()->isVisible());
}

QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
