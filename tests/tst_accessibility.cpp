// What assistive technology and the keyboard find in the program: every control named, the
// picture's keys, the Tab order, Esc in every dialog, colour contrast, the error mark's text, the
// focus shown, and what the tooltips and the announcements say of the forecast shown.
#include "core/catalogue/catalogue.h"
#include "core/zoom/zoomcontroller.h"
#include "deeppng.h"
#include "homefixture.h"
#include "testsupport.h"
#include "ui/common/accessibleroles.h"
#include "ui/common/announcer.h"
#include "ui/common/focusring.h"
#include "ui/common/theme.h"
#include "ui/dialogs/mainmenu.h"
#include "ui/dialogs/menulabel.h"
#include "ui/forecast/forecastview.h"
#include "ui/forecast/indicators.h"
#include "ui/zoom/zoomview.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QToolButton>
#include <QToolTip>

namespace {

// Every accessible object under root that a user can reach: visible, named or not.
void collect(QAccessibleInterface *node, QList<QAccessibleInterface *> &into)
{
    if (!node || node->state().invisible)
        return;
    into.append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), into);
}

QList<QAccessibleInterface *> walk(QWidget *root)
{
    QList<QAccessibleInterface *> nodes;
    collect(QAccessible::queryAccessibleInterface(root), nodes);
    return nodes;
}

// Controls the keyboard or a pointer acts on.
bool isControl(QAccessible::Role role)
{
    return role == QAccessible::Button || role == QAccessible::PushButton ||
           role == QAccessible::Graphic || role == QAccessible::Dialog;
}

QString describe(QAccessibleInterface *node)
{
    return QStringLiteral("%1 (role %2) named \"%3\"")
        .arg(QString::fromLatin1(node->object()->metaObject()->className()))
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name));
}

QAccessibleInterface *find(const QList<QAccessibleInterface *> &nodes, QAccessible::Role role,
                           const QString &name)
{
    for (QAccessibleInterface *node : nodes) {
        if (node->role() == role && node->text(QAccessible::Name) == name)
            return node;
    }
    return nullptr;
}

QWidget *focused(const HomeFixture &home)
{
    return home.window.focusWidget();
}

// What the error mark says for a failure of the given reason, at a time of day; none: it names no
// reason.
QRegularExpression explanationOf(const QString &why)
{
    const QString reason = why.isEmpty() ? QString() : QStringLiteral(": ") + why;
    return QRegularExpression(
        QStringLiteral("^Не удалось загрузить прогноз в [0-2][0-9]:[0-5][0-9]%1\\. Нажмите F5, "
                       "чтобы попробовать снова\\.$")
            .arg(QRegularExpression::escape(reason)));
}

bool matches(const QRegularExpression &expected, const QString &text)
{
    return expected.match(text).hasMatch();
}

QString localTime(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch)
        .toLocalTime()
        .toString(QStringLiteral("HH:mm"));
}

// The two cities of the list, in its order.
void giveCatalogue(HomeFixture &home)
{
    home.state.citiesData = decodeCatalogue(QByteArray(R"({"cities": [
        {"name": "Калининград", "row": "339", "col": "241"},
        {"name": "Минск", "row": "351", "col": "355"}]})"))
                                .document;
}

// Chooses the list's second city with the keys a user presses.
void chooseMinsk(HomeFixture &home)
{
    for (const Qt::Key key : {Qt::Key_F10, Qt::Key_Return})
        QTest::keyClick(focused(home), key);
    QTRY_VERIFY(home.frame()->dialog());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(focused(home), key);
}

// What the forecast area last told a screen reader, or nothing while it says nothing.
QString announced(const HomeFixture &home)
{
    const auto *announcer = home.view()->findChild<Announcer *>();
    return announcer && announcer->isVisible() ? announcer->accessibleName() : QString();
}

const FocusRing *pictureRing(const HomeFixture &home)
{
    for (const FocusRing *ring : home.view()->findChildren<FocusRing *>()) {
        if (ring->geometry() == home.view()->rect())
            return ring;
    }
    return nullptr;
}

// How a retrieval of errorMarkSaysWhy fails.
enum class Failure {
    Refused,
    PageNotText,
    Picture500,
    PictureStalls,
    NotAPicture,
    PictureOverBodyCap,
    PictureOverDecodedLimit,
};

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestAccessibility final : public QObject
{
    Q_OBJECT

private slots:
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void pictureHasTheKeyboardFromTheStart();
    void tabGoesFromPictureToMenuButtonAndBack();
    void keysZoomAndPanThePicture_data();
    void keysZoomAndPanThePicture();
    void escClosesEveryDialog_data();
    void escClosesEveryDialog();
    void coloursStandOut_data();
    void coloursStandOut();
    void disabledTextLooksDisabled();
    void windowKeepsRoomForEverything();
    void errorMarkExplainsItself();
    void errorMarkSaysWhy_data();
    void errorMarkSaysWhy();
    void forecastAgeIsInTheTooltips_data();
    void forecastAgeIsInTheTooltips();
    void tooltipsDescribeWhatShows();
    void errorMarkTakesTheKeyboardAndShowsIt();
    void failuresAndNewForecastsAreAnnounced();
};

void TestAccessibility::everyControlIsNamed_data()
{
    // The keys that open a screen from the page, and the controls that screen must name.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("expected");

    const QString dialog = QString::number(int(QAccessible::Dialog));
    const QString button = QString::number(int(QAccessible::Button));
    const QString push = QString::number(int(QAccessible::PushButton));
    const QString graphic = QString::number(int(QAccessible::Graphic));
    QTest::newRow("the window: picture with its city, menu button")
        << QList<int>{}
        << QStringList{graphic + QStringLiteral(":Метеограмма"), button + QStringLiteral(":Меню")};
    QTest::newRow("the menu: a dialog, its commands and its button")
        << QList<int>{Qt::Key_F10}
        << QStringList{dialog + QStringLiteral(":Меню"),
                       button + QStringLiteral(":Выбрать город"),
                       button + QStringLiteral(":Показать легенду"),
                       button + QStringLiteral(":Обновить прогноз"),
                       button + QStringLiteral(":Справка по жестам"),
                       button + QStringLiteral(":О программе"),
                       push + QStringLiteral(":ОК")};
    QTest::newRow("the city list: a dialog, its cities and OK")
        << QList<int>{Qt::Key_F10, Qt::Key_Return}
        << QStringList{dialog + QStringLiteral(":Выбрать город"),
                       button + QStringLiteral(":Калининград"), push + QStringLiteral(":OK")};
    QTest::newRow("the legend: a dialog holding the legend picture")
        << QList<int>{Qt::Key_F10, Qt::Key_Down, Qt::Key_Return}
        << QStringList{dialog + QStringLiteral(":Легенда"), graphic + QStringLiteral(":Легенда")};
    QTest::newRow("the gestures help: a dialog and OK")
        << QList<int>{Qt::Key_F10, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}
        << QStringList{dialog + QStringLiteral(":Справка по жестам"), push + QStringLiteral(":OK")};
    QTest::newRow("the About box: a dialog and OK")
        << QList<int>{Qt::Key_F10, Qt::Key_Up, Qt::Key_Return}
        << QStringList{dialog + QStringLiteral(":О программе"), push + QStringLiteral(":OK")};
}

void TestAccessibility::everyControlIsNamed()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, expected);

    HomeFixture home;
    QVERIFY(home.ok);
    QVERIFY(home.settle());
    // The city list needs the catalogue.
    home.state.citiesData =
        decodeCatalogue(
            QByteArray(R"({"cities": [{"name": "Калининград", "row": "339", "col": "241"}]})"))
            .document;
    for (const int key : keys)
        QTest::keyClick(focused(home), Qt::Key(key));
    if (!keys.isEmpty())
        QTRY_VERIFY(home.frame()->dialog());

    const QList<QAccessibleInterface *> nodes = walk(&home.window);
    for (const QString &item : expected) {
        const QStringList parts = item.split(u':');
        QVERIFY2(find(nodes, QAccessible::Role(parts.at(0).toInt()), parts.at(1)),
                 qPrintable(QStringLiteral("not found: ") + item));
    }
    for (QAccessibleInterface *node : nodes) {
        if (isControl(node->role()))
            QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(describe(node)));
    }
    QAccessibleInterface *picture =
        find(nodes, QAccessible::Graphic, QStringLiteral("Метеограмма"));
    QVERIFY(picture);
    QVERIFY2(picture->text(QAccessible::Description).contains(home.state.location().cityName),
             qPrintable(picture->text(QAccessible::Description)));
}

void TestAccessibility::pictureHasTheKeyboardFromTheStart()
{
    HomeFixture home;
    QVERIFY(home.ok);
    QVERIFY(home.settle());
    QCOMPARE(focused(home), home.home().forecastView());

    // A change of orientation makes a new forecast view; the keyboard follows it.
    home.window.resize(600, 900);
    QTRY_VERIFY(home.home().forecastView() && !home.home().isLandscape);
    QTRY_COMPARE(focused(home), home.home().forecastView());
}

void TestAccessibility::tabGoesFromPictureToMenuButtonAndBack()
{
    HomeFixture home;
    QVERIFY(home.ok);
    QVERIFY(home.settle());
    QTest::keyClick(focused(home), Qt::Key_Tab);
    QCOMPARE(focused(home), home.home().menuButton());
    QTest::keyClick(focused(home), Qt::Key_Tab);
    QCOMPARE(focused(home), home.home().forecastView());

    // The menu opened from the button gives the keyboard back to it.
    QTest::keyClick(focused(home), Qt::Key_Tab);
    QTest::keyClick(focused(home), Qt::Key_Space);
    QTRY_VERIFY(home.frame()->dialog());
    QTest::keyClick(focused(home), Qt::Key_Escape);
    QTRY_VERIFY(!home.frame()->dialog());
    QCOMPARE(focused(home), home.home().menuButton());
}

void TestAccessibility::keysZoomAndPanThePicture_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("moved");

    QTest::newRow("+ zooms in without a click first") << QList<int>{Qt::Key_Plus} << 1.25 << true;
    QTest::newRow("- after + comes back")
        << QList<int>{Qt::Key_Plus, Qt::Key_Minus} << 1.0 << false;
    QTest::newRow("0 returns to the fitted view")
        << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_0} << 1.0 << false;
    QTest::newRow("Right pans a zoomed picture")
        << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Right} << 1.5625 << true;
    QTest::newRow("arrows cannot move a fitted picture off its place")
        << QList<int>{Qt::Key_Left, Qt::Key_Up} << 1.0 << false;
}

void TestAccessibility::keysZoomAndPanThePicture()
{
    QFETCH(QList<int>, keys);
    QFETCH(double, scale);
    QFETCH(bool, moved);

    HomeFixture home;
    QVERIFY(home.ok);
    QVERIFY(home.settle());
    ForecastView *view = home.home().forecastView();
    QTRY_COMPARE(view->shown(), ForecastView::Shown::Picture);
    ZoomController *controller = view->zoomView()->controller();
    const QPointF fittedOffset = controller->transform().offset();
    for (const int key : keys)
        QTest::keyClick(focused(home), Qt::Key(key));
    QVERIFY(qAbs(controller->transform().scale() - scale) < 1e-9);
    QCOMPARE(controller->transform().offset() != fittedOffset, moved);
    if (keys.last() == Qt::Key_Right) {
        // Right shows what lies to the right: the content moves left.
        const QPointF before = controller->transform().offset();
        QTest::keyClick(focused(home), Qt::Key_Right);
        QVERIFY(controller->transform().offset().x() < before.x());
    }
}

void TestAccessibility::escClosesEveryDialog_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::newRow("menu") << QList<int>{Qt::Key_F10};
    QTest::newRow("city list") << QList<int>{Qt::Key_F10, Qt::Key_Return};
    QTest::newRow("legend") << QList<int>{Qt::Key_F10, Qt::Key_Down, Qt::Key_Return};
    QTest::newRow("gestures help")
        << QList<int>{Qt::Key_F10, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return};
    QTest::newRow("About box") << QList<int>{Qt::Key_F10, Qt::Key_Up, Qt::Key_Return};
}

void TestAccessibility::escClosesEveryDialog()
{
    QFETCH(QList<int>, keys);
    HomeFixture home;
    QVERIFY(home.ok);
    QVERIFY(home.settle());
    for (const int key : keys)
        QTest::keyClick(focused(home), Qt::Key(key));
    QTRY_VERIFY(home.frame()->dialog());
    QTest::keyClick(focused(home), Qt::Key_Escape);
    QTRY_VERIFY(!home.frame()->dialog());
    QCOMPARE(focused(home), home.home().forecastView());
}

void TestAccessibility::coloursStandOut_data()
{
    QTest::addColumn<QRgb>("front");
    QTest::addColumn<QRgb>("back");
    QTest::addColumn<double>("least");

    const QRgb buttonSurface =
        theme::paletteFromSeed(QColor::fromRgba(theme::seed)).color(QPalette::Button).rgba();
    QTest::newRow("header text on the body, as body text")
        << QRgb(0xFFFFFFFF) << theme::bodyBackground << 4.5;
    QTest::newRow("error mark on its disc") << theme::errorRed << theme::errorDisc << 3.0;
    QTest::newRow("error disc on the body") << theme::errorDisc << theme::bodyBackground << 3.0;
    QTest::newRow("spinner on the body") << QRgb(0xFFFFFFFF) << theme::bodyBackground << 3.0;
    QTest::newRow("focus ring on the body") << theme::focusRing << theme::bodyBackground << 3.0;
    QTest::newRow("focus ring on the button") << theme::focusRing << buttonSurface << 3.0;
}

void TestAccessibility::coloursStandOut()
{
    QFETCH(QRgb, front);
    QFETCH(QRgb, back);
    QFETCH(double, least);
    const double ratio = theme::contrastRatio(QColor::fromRgba(front), QColor::fromRgba(back));
    QVERIFY2(ratio >= least, qPrintable(QString::number(ratio)));
}

void TestAccessibility::disabledTextLooksDisabled()
{
    // A greyed command, such as copying while no picture shows, is told from one that works,
    // and can still be read.
    const QPalette palette = theme::paletteFromSeed(QColor::fromRgba(theme::seed));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        const QColor active = palette.color(QPalette::Active, role);
        const QColor disabled = palette.color(QPalette::Disabled, role);
        QVERIFY2(theme::contrastRatio(active, disabled) >= 2.0,
                 qPrintable(QString::number(theme::contrastRatio(active, disabled))));
        QVERIFY(theme::contrastRatio(disabled, palette.color(QPalette::Base)) >= 2.0);
    }
}

void TestAccessibility::windowKeepsRoomForEverything()
{
    HomeFixture home(QSize(200, 150));
    QVERIFY(home.ok);
    QVERIFY(home.settle());
    QVERIFY(home.page->width() >= MyHomePage::minimumSize.width());
    QVERIFY(home.page->height() >= MyHomePage::minimumSize.height());

    // At the smallest size the header is whole, the picture has room under it, and the menu
    // button covers neither the header nor most of the picture.
    const QLabel *header = home.home().header();
    const QRect headerArea(header->mapTo(home.page, QPoint()), header->size());
    const ForecastView *view = home.home().forecastView();
    const QRect pictureArea(view->mapTo(home.page, QPoint()), view->size());
    const QToolButton *button = home.home().menuButton();
    const QRect buttonArea(button->mapTo(home.page, QPoint()), button->size());
    QVERIFY(header->heightForWidth(header->width()) <= header->height());
    QVERIFY2(pictureArea.height() >= 150, qPrintable(QString::number(pictureArea.height())));
    QVERIFY(!buttonArea.intersects(headerArea));
    QVERIFY(home.page->rect().contains(buttonArea));
    QVERIFY(buttonArea.width() * buttonArea.height() * 4 <
            pictureArea.width() * pictureArea.height());
}

void TestAccessibility::errorMarkExplainsItself()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(ForecastView::Shown::ErrorMark));

    // The first page answered 500: there is no earlier forecast to show instead.
    const QRegularExpression explanation =
        explanationOf(QStringLiteral("сервер ответил кодом 500"));
    QAccessibleInterface *mark =
        find(walk(&home.window), QAccessible::Graphic, QStringLiteral("Ошибка"));
    QVERIFY(mark);
    QVERIFY2(matches(explanation, mark->text(QAccessible::Description)),
             qPrintable(mark->text(QAccessible::Description)));
    // A keyboard reaches it.
    QVERIFY(mark->state().focusable);
    // The pointer over the mark finds it, and its tooltip.
    auto *widget = qobject_cast<QWidget *>(mark->object());
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), mark->text(QAccessible::Description));
    const QPoint centre = widget->mapTo(&home.window, widget->rect().center());
    QCOMPARE(home.window.childAt(centre), widget);
}

void TestAccessibility::errorMarkSaysWhy_data()
{
    QTest::addColumn<Failure>("failure");
    // The reason the mark gives; empty: none, only that the forecast could not be loaded.
    QTest::addColumn<QString>("why");

    QTest::newRow("a refused connection is no connection")
        << Failure::Refused << QStringLiteral("нет связи с сервером");
    QTest::newRow("a page that is not text in its charset names no reason")
        << Failure::PageNotText << QString();
    QTest::newRow("a picture answered 500 gives the status")
        << Failure::Picture500 << QStringLiteral("сервер ответил кодом 500");
    QTest::newRow("a picture that never comes is no answer in time")
        << Failure::PictureStalls << QStringLiteral("сервер не ответил вовремя");
    QTest::newRow("a captive portal's page is not a picture")
        << Failure::NotAPicture << QStringLiteral("сервер прислал не картинку");
    QTest::newRow("a body past the picture's cap is too large")
        << Failure::PictureOverBodyCap << QStringLiteral("ответ сервера слишком велик");
    QTest::newRow("a small PNG that decodes past the limit is too large")
        << Failure::PictureOverDecodedLimit << QStringLiteral("ответ сервера слишком велик");
}

void TestAccessibility::errorMarkSaysWhy()
{
    QFETCH(Failure, failure);
    QFETCH(QString, why);

    QString serviceBaseUrl;
    if (failure == Failure::Refused) {
        // A port that was free a moment ago and has nothing behind it now.
        QTcpServer vacated;
        QVERIFY(vacated.listen(QHostAddress::LocalHost));
        serviceBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(vacated.serverPort());
    }
    // Only the stalled picture meets short limits: a busy machine must not fail the others.
    const HttpTimeLimits times = failure == Failure::PictureStalls
                                     ? HttpTimeLimits{.silence = std::chrono::milliseconds(500),
                                                      .head = std::chrono::milliseconds(500)}
                                     : HttpTimeLimits{};
    HomeFixture home(QSize(1100, 760), true, serviceBaseUrl, times);
    QVERIFY(home.ok);
    FakeMeteoService::Fault page;
    FakeMeteoService::Fault picture;
    switch (failure) {
    case Failure::Refused:
        break;
    case Failure::PageNotText:
        page.contentType = "text/html; charset=utf-8";
        page.body = QByteArray("<script language='javascript'>\xff\xfe");
        break;
    case Failure::Picture500:
        picture.status = 500;
        break;
    case Failure::PictureStalls:
        picture.hold = true;
        break;
    case Failure::NotAPicture:
        picture.notPicture = true;
        break;
    case Failure::PictureOverBodyCap:
        picture.bodyBytes = pictureBodyLimit + 1;
        break;
    case Failure::PictureOverDecodedLimit:
        // 130 KB on the wire, 128 MiB decoded.
        picture.body = deepBlankPng(QSize(4096, 4096));
        break;
    }
    home.fake.setFault(FakeMeteoService::Resource::Page, page);
    home.fake.setFault(FakeMeteoService::Resource::Picture, picture);
    QVERIFY(home.settle());
    QTRY_COMPARE_WITH_TIMEOUT(home.view()->shown(), ForecastView::Shown::ErrorMark, 10000);

    const auto *mark = home.view()->findChild<ErrorMark *>();
    QVERIFY(mark);
    QVERIFY2(matches(explanationOf(why), mark->toolTip()), qPrintable(mark->toolTip()));
    QCOMPARE(mark->accessibleDescription(), mark->toolTip());
}

void TestAccessibility::forecastAgeIsInTheTooltips_data()
{
    QTest::addColumn<QString>("stamp");
    // The run as the tooltip names it; empty: the load time alone.
    QTest::addColumn<QString>("run");

    QTest::newRow("ten digits name the run in UTC")
        << QStringLiteral("2026121718") << QStringLiteral("17.12.2026, 18 UTC");
    QTest::newRow("eight digits give the load time alone")
        << QStringLiteral("20261217") << QString();
    QTest::newRow("ten digits of no real day give the load time alone")
        << QStringLiteral("2026023106") << QString();
    QTest::newRow("ten digits of hour 24 give the load time alone")
        << QStringLiteral("2026121724") << QString();
    QTest::newRow("no stamp gives the load time alone") << QString() << QString();
}

void TestAccessibility::forecastAgeIsInTheTooltips()
{
    QFETCH(QString, stamp);
    QFETCH(QString, run);

    HomeFixture home;
    const QLabel *header = home.home().header();
    // What the header and the picture say of the forecast loaded last.
    const auto age = [&home](const QString &runText) {
        const QString loaded = QDateTime::fromMSecsSinceEpoch(home.home().lastLoadMs)
                                   .toLocalTime()
                                   .toString(QStringLiteral("HH:mm"));
        return runText.isEmpty()
                   ? QStringLiteral("Загружен в ") + loaded
                   : QStringLiteral("Прогноз модели от %1 · загружен в %2").arg(runText, loaded);
    };
    const auto says = [&](const QString &expected) {
        return header->toolTip() == expected && header->accessibleDescription() == expected &&
               home.view()->toolTip() == expected &&
               home.view()->accessibleDescription() ==
                   header->text() + QStringLiteral(". ") + expected;
    };

    // Nothing loaded yet, nothing to say.
    FakeMeteoService::Fault held;
    held.hold = true;
    home.fake.setFault(FakeMeteoService::Resource::Page, held);
    QVERIFY(home.settle());
    QVERIFY(header->toolTip().isEmpty());
    QVERIFY(home.view()->toolTip().isEmpty());

    // The fake service's own run first, then the row's after a refresh.
    home.fake.clearFaults();
    home.fake.releaseHeld(FakeMeteoService::Resource::Page);
    QTRY_VERIFY(home.view()->hasShownPicture());
    QTRY_VERIFY2(says(age(QStringLiteral("16.12.2026, 06 UTC"))), qPrintable(header->toolTip()));
    const qint64 firstLoad = home.home().lastLoadMs;
    QVERIFY(firstLoad > 0);

    home.fake.setStamp(stamp);
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.home().lastLoadMs > firstLoad && !home.view()->isPending());
    QTRY_VERIFY2(says(age(run)), qPrintable(header->toolTip()));

    // A refresh whose picture fails, an hour later, claims no forecast: it says when it failed.
    home.nowMicros += Q_INT64_C(3600000000);
    FakeMeteoService::Fault broken;
    broken.status = 500;
    home.fake.setFault(FakeMeteoService::Resource::Picture, broken);
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_COMPARE(home.view()->shown(), ForecastView::Shown::ErrorMark);
    QVERIFY2(matches(explanationOf(QStringLiteral("сервер ответил кодом 500")), header->toolTip()),
             qPrintable(header->toolTip()));
    QCOMPARE(home.view()->toolTip(), header->toolTip());
}

void TestAccessibility::tooltipsDescribeWhatShows()
{
    HomeFixture home;
    giveCatalogue(home);
    QVERIFY(home.settleShowing(ForecastView::Shown::Picture));
    const QLabel *header = home.home().header();
    const qint64 loadedAt = home.home().lastLoadMs;
    const QString age =
        QStringLiteral("Прогноз модели от 16.12.2026, 06 UTC · загружен в ") + localTime(loadedAt);
    QTRY_COMPARE(header->toolTip(), age);

    // A refresh of the same place answered 503 shows the forecast that was there, and says so.
    home.fake.setFault(FakeMeteoService::Resource::Page, status(503));
    const int builds = home.home().buildCount();
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.home().buildCount() > builds && !home.view()->isPending() &&
                home.view()->hasShownPicture());
    const QRegularExpression notRefreshed(
        QStringLiteral("^Прогноз не обновлён в [0-2][0-9]:[0-5][0-9]: сервер ответил кодом 503\\. "
                       "Показан прежний прогноз модели от 16\\.12\\.2026, 06 UTC, загруженный в "
                       "%1\\.$")
            .arg(localTime(loadedAt)));
    QVERIFY2(matches(notRefreshed, header->toolTip()), qPrintable(header->toolTip()));
    QCOMPARE(home.view()->toolTip(), header->toolTip());
    QVERIFY(home.view()->accessibleDescription().endsWith(header->toolTip()));

    // Another city: nothing is said of its forecast while it loads, then its own age.
    home.fake.setFault(FakeMeteoService::Resource::Page, held());
    chooseMinsk(home);
    QTRY_VERIFY(header->text().endsWith(QStringLiteral("г. Минск")));
    QTRY_VERIFY(home.view()->isPending());
    QVERIFY2(header->toolTip().isEmpty(), qPrintable(header->toolTip()));
    QVERIFY(home.view()->toolTip().isEmpty());
    home.fake.clearFaults();
    home.fake.releaseHeld(FakeMeteoService::Resource::Page);
    QTRY_VERIFY(home.view()->hasShownPicture());
    QCOMPARE(home.view()->shownOrigin().cityName, QStringLiteral("Минск"));
    QVERIFY(home.home().lastLoadMs > loadedAt);
    QTRY_COMPARE(header->toolTip(),
                 QStringLiteral("Прогноз модели от 16.12.2026, 06 UTC · загружен в ") +
                     localTime(home.home().lastLoadMs));
}

void TestAccessibility::errorMarkTakesTheKeyboardAndShowsIt()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(ForecastView::Shown::Picture));
    QCOMPARE(focused(home), home.view());
    // The program's own choice of focus shows no ring.
    QVERIFY(pictureRing(home));
    QVERIFY(!pictureRing(home)->isVisible());

    // The keyboard was on the picture: it goes to the mark that takes its place.
    home.fake.setFault(FakeMeteoService::Resource::Picture, status(500));
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_COMPARE(home.view()->shown(), ForecastView::Shown::ErrorMark);
    ErrorMark *mark = home.view()->errorIndicator();
    QCOMPARE(focused(home), mark);

    // Tab to the menu button and back: one stop for the forecast area, the mark, with its ring
    // and its tooltip.
    QTest::keyClick(focused(home), Qt::Key_Tab);
    QCOMPARE(focused(home), home.home().menuButton());
    QVERIFY(!QToolTip::isVisible());
    // Through the window, as the keyboard sends it: the key's release reaches the mark.
    QTest::keyClick(home.window.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(home), mark);
    const FocusRing *ring = nullptr;
    for (const FocusRing *each : home.view()->findChildren<FocusRing *>()) {
        if (each->geometry().contains(mark->geometry()) && each->geometry() != home.view()->rect())
            ring = each;
    }
    QVERIFY(ring);
    QVERIFY(ring->isVisible());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), mark->toolTip());

    // The picture that comes back has the keyboard, not the button next in the Tab chain, and
    // shows it, the keyboard having moved last.
    home.fake.clearFaults();
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.view()->hasShownPicture());
    QCOMPARE(focused(home), home.view());
    QVERIFY(!mark->isVisible());
    QVERIFY(pictureRing(home)->isVisible());
    const QImage shown = home.view()->grab().toImage();
    QCOMPARE(shown.pixelColor(1, shown.height() / 2), QColor::fromRgba(theme::focusRing));
    // The ring goes with the keyboard.
    QTest::keyClick(home.window.windowHandle(), Qt::Key_Tab);
    QCOMPARE(focused(home), home.home().menuButton());
    QVERIFY(!pictureRing(home)->isVisible());
}

void TestAccessibility::failuresAndNewForecastsAreAnnounced()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(ForecastView::Shown::Picture));
    // The first forecast of a window is no news.
    QVERIFY(announced(home).isEmpty());

    home.fake.setFault(FakeMeteoService::Resource::Picture, status(500));
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_COMPARE(home.view()->shown(), ForecastView::Shown::ErrorMark);
    QTRY_VERIFY(!announced(home).isEmpty());
    QCOMPARE(announced(home), home.view()->errorIndicator()->toolTip());
    QAccessibleInterface *notification =
        QAccessible::queryAccessibleInterface(home.view()->findChild<Announcer *>());
    QCOMPARE(notification->role(), QAccessible::Notification);
    QCOMPARE(notification->text(QAccessible::Name), announced(home));

    home.fake.clearFaults();
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.view()->hasShownPicture());
    QTRY_COMPARE(announced(home), QStringLiteral("Прогноз обновлён. ") + home.view()->toolTip());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
