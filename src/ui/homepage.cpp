/*
 * Lays out the home page, a legend pane beside a forecast column with a menu button floating over
 * both, and drives the loading of the forecast. Requests for a rebuild are gathered into a single
 * build() on a later turn of the event loop, and each build fetches the forecast anew, so
 * rebuilding and reloading are the same thing. The fetch finishes a Retrieval, which the forecast
 * view follows and draws from. City and grid position live in the shared application state, which
 * the stored preferences fill and a chosen city changes. Nothing is fetched until initState() has
 * run.
 */
#include "homepage.h"

#include "appstate.h"
#include "assets.h"
#include "catalogue.h"
#include "firstframehold.h"
#include "forecastview.h"
#include "global.h"
#include "imagecache.h"
#include "pictureview.h"
#include "preferences.h"
#include "retrieval.h"
#include "theme.h"
#include "zoomcontroller.h"
#include "zoomview.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString legendAsset = QStringLiteral("assets/images/leg_um_ru_cbase_256.png");
constexpr int menuButtonSize = 56;
constexpr int menuButtonMargin = 16;

// Three horizontal bars.
QIcon menuIcon()
{
    // Drawn at twice the 24 x 24 size it is shown at, so that it stays sharp on a display scaled
    // to 200%.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QGuiApplication::palette().color(QPalette::ButtonText));
    for (const int y : {12, 22, 32})
        painter.drawRoundedRect(QRectF(8, y, 32, 4), 1, 1);
    return QIcon(pixmap);
}

} // namespace

MyHomePage::MyHomePage(QString title, HomePageDependencies dependencies, QWidget *parent)
    : QWidget(parent)
    , pageTitle(std::move(title))
    , pageState(std::make_unique<MyHomePageState>(*this, std::move(dependencies)))
{}

// The state goes first, and its signal connections with it; the widgets follow with the QWidget
// base that parents them.
MyHomePage::~MyHomePage() = default;

void MyHomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button is in no layout, so nothing else moves it when the page changes size.
    pageState->layOutMenuButton();
    // The first build is made by the first showing, with the size it found.
    if (pageState->builds > 0 && window()->size() != pageState->builtWindowSize)
        pageState->markNeedsBuild();
}

bool MyHomePage::event(QEvent *event)
{
    // A move to another screen can leave the window's size as it was, which resizeEvent() would
    // not take for a change.
    if (event->type() == QEvent::ScreenChangeInternal)
        pageState->markNeedsBuild();
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (event->type() == QEvent::DevicePixelRatioChange)
        pageState->markNeedsBuild();
#endif
    return QWidget::event(event);
}

MyHomePageState::MyHomePageState(MyHomePage &page, HomePageDependencies dependencies)
    : page(page)
    , appState(dependencies.state)
    , images(dependencies.images)
    , clock(dependencies.clock)
    , preferences(dependencies.preferences)
    , meteoService(dependencies.http, dependencies.settings.serviceBaseUrl, dependencies.state,
                   dependencies.clock)
    , body(new QWidget(&page))
    , legend(new ZoomView(body))
    , forecastColumn(new QWidget(body))
    , headerLine(new QLabel(forecastColumn))
    , menu(new QToolButton(&page))
{
    auto *pageLayout = new QVBoxLayout(&page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(body);

    // Without this a plain child widget leaves its background unpainted and the blue would not
    // show. The header inherits the white text from this palette.
    body->setAutoFillBackground(true);
    QPalette blue = body->palette();
    blue.setColor(QPalette::Window, QColor::fromRgba(theme::bodyBackground));
    blue.setColor(QPalette::WindowText, Qt::white);
    body->setPalette(blue);

    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // With both panes shown, a width of 1200 gives the legend about 300 and the forecast 900. A
    // hidden legend takes no room, and the forecast has the whole row.
    row->addWidget(legend, 1);
    row->addWidget(forecastColumn, 3);

    legend->setScaleRange(0.8, 2.0);
    legend->setPanEnabled(true);
    legend->setZoomEnabled(true);
    auto *legendView = new PictureView;
    legend->setContent(legendView);
    legend->hide();

    auto *column = new QVBoxLayout(forecastColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    headerLine->setAlignment(Qt::AlignCenter);
    headerLine->setWordWrap(true);
    QFont headerFont = headerLine->font();
    headerFont.setBold(true);
    headerLine->setFont(headerFont);
    headerLine->setContentsMargins(4, 4, 4, 4);
    column->addWidget(headerLine);

    menu->setIcon(menuIcon());
    menu->setIconSize(QSize(24, 24));
    menu->setToolTip(QStringLiteral("Меню"));
    menu->setFixedSize(menuButtonSize, menuButtonSize);
    menu->setCursor(Qt::PointingHandCursor);
    // The radius is half the side, 28 of 56, which makes the square button a circle.
    menu->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px;"
                                       " background: palette(button); }"
                                       "QToolButton:hover { background: palette(midlight); }"
                                       "QToolButton:pressed { background: palette(mid); }")
                            .arg(menuButtonSize / 2));
    connect(menu, &QToolButton::clicked, this, &MyHomePageState::menuMain);

    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_F5), QKeySequence(QStringLiteral("Ctrl+R"))}) {
        auto *shortcut = new QShortcut(keys, &page);
        connect(shortcut, &QShortcut::activated, this, &MyHomePageState::reload);
    }

    // Made once; shown again at every build.
    readAssetImage(legendAsset, this, [this, legendView](const std::optional<QImage> &image) {
        // If the asset gives no image, the legend pane holds a null one.
        legendPicture = image.value_or(QImage());
        legendView->setImage(legendPicture);
    });
}

MyHomePageState::~MyHomePageState() = default;

void MyHomePageState::initState()
{
    initPackageInfo();
    loadPreferences();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &MyHomePageState::didChangeAppLifecycleState);
    firstframehold::release();
    // Built directly, not scheduled: the first fetch uses the city the application state holds
    // now, and preferences that arrive later bring another build with the stored one.
    build();
}

void MyHomePageState::markNeedsBuild()
{
    // Several requests before the timer fires make one build, and so one fetch. The flag is
    // cleared before build() runs, so a request made during the build schedules another instead of
    // being lost.
    if (buildScheduled)
        return;
    buildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        buildScheduled = false;
        build();
    });
}

void MyHomePageState::setState(const std::function<void()> &step)
{
    // The step runs before this returns and is not kept, so it may capture its caller's locals by
    // reference.
    step();
    markNeedsBuild();
}

void MyHomePageState::build()
{
    ++builds;
    // A new controller each time, so the legend's zoom does not carry over from one build to the
    // next.
    legend->setController(std::make_shared<ZoomController>());

    // The window's size, not the page's, because resizeEvent() compares against the same. A square
    // window, say 800 x 800, counts as portrait.
    builtWindowSize = page.window()->size();
    isLandscape = builtWindowSize.width() > builtWindowSize.height();
    legend->setVisible(isLandscape && !spareFlag);

    headerLine->setText(QStringLiteral("Прогноз погоды на 48 часов для г. ") + appState.cityName);
    forecast();
    layOutMenuButton();
}

ForecastView *MyHomePageState::forecast()
{
    // The result view lives from one build to the next; a change of the
    // orientation starts it afresh.
    if (!resultView || resultViewLandscape != isLandscape) {
        // reload() only schedules a build, so the view is not deleted while it is still emitting
        // reloadRequested().
        delete resultView;
        resultView = new ForecastView(appState, images, forecastColumn);
        resultViewLandscape = isLandscape;
        forecastColumn->layout()->addWidget(resultView);
        static_cast<QVBoxLayout *>(forecastColumn->layout())->setStretchFactor(resultView, 1);
        connect(resultView, &ForecastView::reloadRequested, this, &MyHomePageState::reload);
        connect(resultView, &ForecastView::doubleTapped, this, &MyHomePageState::toggleLegend);
        resultView->show();
    }
    auto controller = std::make_shared<ZoomController>();
    // The view stops following the earlier retrieval here, so an older fetch that ends late cannot
    // replace the newer forecast.
    resultView->follow(getPage(), std::move(controller));
    return resultView;
}

// Loads in two steps, first the page that names the picture, then the picture itself. The
// callbacks share ownership of the retrieval, which keeps it alive until one of them finishes it,
// even when the view has moved on to another.
std::shared_ptr<Retrieval> MyHomePageState::getPage()
{
    auto retrieval = std::make_shared<Retrieval>();
    meteoService.fetchPage(this, [this, retrieval](const PageOutcome &outcome) {
        if (outcome.failed) {
            retrieval->finish(RetrievalResult{{}, 0, outcome.error});
            return;
        }
        if (outcome.status == 200) {
            forecastPicture = std::make_shared<NetworkPicture>(outcome.pictureUrl);
            // Any other status leaves the time of the last good answer, from which
            // didChangeAppLifecycleState() measures the forecast's age.
            lastLoadMs = millisOf(clock());
        }
        debugPrintEx(QStringLiteral("-> getPage(forecast):  ") + outcome.pictureUrl);
        // A copy for this retrieval alone: a later fetch may replace forecastPicture before this
        // picture has arrived.
        const NetworkPictureRef resolved = forecastPicture;
        // The cache outlives the page: a late picture must find it gone.
        QPointer<MyHomePageState> self(this);
        images.resolve(resolved->url(), resolved->scale())
            ->addListener([self, retrieval, resolved](const PictureOutcome &picture) {
                if (!self)
                    return;
                if (picture.failed()) {
                    retrieval->finish(RetrievalResult{{}, 0, picture.error});
                    return;
                }
                const int width = picture.image.width();
                self->appState.forecastWidth = width;
                debugPrintEx(QStringLiteral("-> Forecast width:  ") + QString::number(width));
                self->appState.forecastWidth = width;
                // The width goes along because the forecast view chooses the mask by it.
                retrieval->finish(RetrievalResult{resolved, width, {}});
            });
    });
    return retrieval;
}

void MyHomePageState::initPackageInfo()
{
    readPackageInfo(this, [this](const std::optional<AppInfo> &info) {
        if (info)
            setState([this, info] { appInfo = *info; });
    });
}

void MyHomePageState::loadPreferences()
{
    if (!preferences)
        return;
    preferences->request(this, [this](PreferencesStore *store) {
        if (!store)
            return;
        setState([this, store] {
            // Each key falls back on its own, so a missing one keeps the value in use. The rebuild
            // that follows fetches the forecast for what was loaded.
            appState.cityName = store->getString(PreferenceKey::City).value_or(appState.cityName);
            appState.gridRow = store->getString(PreferenceKey::Row).value_or(appState.gridRow);
            appState.gridCol = store->getString(PreferenceKey::Col).value_or(appState.gridCol);
            const auto stored = [store](PreferenceKey key) {
                return store->getString(key).value_or(QStringLiteral("null"));
            };
            debugPrintEx(QStringLiteral("_loadPreferences(): ") + stored(PreferenceKey::City) +
                         QStringLiteral(", ") + stored(PreferenceKey::Row) + QStringLiteral(", ") +
                         stored(PreferenceKey::Col));
        });
    });
}

void MyHomePageState::savePreferences()
{
    if (!preferences)
        return;
    preferences->request(this, [this](PreferencesStore *store) {
        if (!store)
            return;
        // The values are read when the store is handed over, not when the save was asked for, so a
        // city chosen in between is the one written.
        store->setString(PreferenceKey::City, appState.cityName);
        store->setString(PreferenceKey::Row, appState.gridRow);
        store->setString(PreferenceKey::Col, appState.gridCol);
        debugPrintEx(QStringLiteral("_savePreferences(): ") + appState.cityName +
                     QStringLiteral(", ") + appState.gridRow + QStringLiteral(", ") +
                     appState.gridCol);
    });
}

void MyHomePageState::chooseCity(const CityEntry &entry)
{
    setState([this, &entry] {
        appState.cityName = entry.name;
        appState.gridRow = entry.row;
        appState.gridCol = entry.col;
        // Comes after the three assignments, since savePreferences() takes its values from the
        // application state.
        savePreferences();
    });
}

void MyHomePageState::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    const qint64 nowMs = millisOf(clock());
    elapsedMs = nowMs - lastLoadMs;
    // Strictly more than a minute: coming back 60000 ms after the last load keeps the forecast,
    // 60001 ms reloads it.
    if (state == Qt::ApplicationActive && elapsedMs > 60000)
        reload();
}

void MyHomePageState::reload()
{
    // The step is empty because the build it schedules does the fetching.
    setState([] {});
}

void MyHomePageState::menuMain() {}

void MyHomePageState::toggleLegend()
{
    // Only a landscape window has a legend pane to hide; the forecast and
    // its zoom stay as they are.
    if (!isLandscape)
        return;
    // The flag outlasts the build, so a legend hidden here stays hidden after a reload or a turn
    // to portrait and back. Setting the visibility directly avoids a build, which would fetch
    // again.
    spareFlag = !spareFlag;
    legend->setVisible(!spareFlag);
}

void MyHomePageState::layOutMenuButton()
{
    // On a page of 800 x 600 the button's corner lands at 728, 528: each side less 56 for the
    // button and 16 for the margin.
    menu->move(page.width() - menu->width() - menuButtonMargin,
               page.height() - menu->height() - menuButtonMargin);
    menu->raise();
}
