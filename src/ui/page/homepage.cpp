// The home page's layout, its keys' way to the picture, builds, retrievals, refresh on return,
// menu and dialogs.
#include "ui/page/homepage.h"

#include "core/base/assetkeys.h"
#include "core/base/assets.h"
#include "core/base/global.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/cityorder.h"
#include "core/forecast/imagecache.h"
#include "core/state/appstate.h"
#include "core/zoom/zoomcontroller.h"
#include "ui/common/accessibleroles.h"
#include "ui/common/firstframehold.h"
#include "ui/common/theme.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/cityselectiondialog.h"
#include "ui/dialogs/gestureshelp.h"
#include "ui/dialogs/legenddialog.h"
#include "ui/dialogs/mainmenu.h"
#include "ui/forecast/forecastcommands.h"
#include "ui/forecast/forecastview.h"
#include "ui/page/pageframe.h"
#include "ui/page/scaffoldkey.h"
#include "ui/page/windowactions.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Coming back to the program refreshes the forecast once the last load is
// more than a minute old, so a glance at another window costs no download.
constexpr qint64 returnRefreshAfterMs = 60000;
// A landscape window gives the legend pane a quarter of its width and the forecast the rest: the
// legend's captions stay readable beside a picture that keeps most of the room.
constexpr int legendPaneStretch = 1;
constexpr int forecastColumnStretch = 3;

// Three horizontal bars.
QIcon menuIcon()
{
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

DisplayMetrics displayMetricsOf(const QWidget &window)
{
    DisplayMetrics metrics;
    metrics.devicePixelRatio = window.devicePixelRatioF();
    if (const QScreen *screen = window.screen())
        metrics.logicalDpi = screen->logicalDotsPerInch();
    return metrics;
}

MyHomePage::MyHomePage(QString title, HomePageDependencies dependencies, QWidget *parent)
    : QWidget(parent)
    , pageTitle(std::move(title))
    , pageState(std::make_unique<MyHomePageState>(*this, std::move(dependencies)))
{}

MyHomePage::~MyHomePage() = default;

void MyHomePage::keyPressEvent(QKeyEvent *event)
{
    // A key that no widget of the page used goes to the picture, wherever the keyboard is: after
    // Tab to the menu button, + still zooms.
    ForecastView *view = pageState->forecastView();
    const QWidget *focus = window()->focusWidget();
    if (routingKey || !view || focus == view || view->isAncestorOf(focus)) {
        QWidget::keyPressEvent(event);
        return;
    }
    routeToPicture(event);
}

bool MyHomePage::eventFilter(QObject *watched, QEvent *event)
{
    // The round button takes the arrows for moving the focus, as Tab does, and leaves Enter: on
    // this page the arrows move the picture, and Enter presses the button as Space does.
    QToolButton *button = pageState->menuButton();
    if (watched == button && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (pageState->forecastView()) {
                routeToPicture(key);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                button->click();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MyHomePage::routeToPicture(QKeyEvent *event)
{
    // The picture passes on up what it leaves, so that comes back to the page while it is being
    // handed over, and goes no further.
    routingKey = true;
    event->ignore();
    QCoreApplication::sendEvent(pageState->forecastView(), event);
    routingKey = false;
    event->accept();
}

void MyHomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pageState->checkWindowSize();
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
bool MyHomePage::event(QEvent *event)
{
    if (event->type() == QEvent::DevicePixelRatioChange)
        pageState->checkDisplayMetrics();
    return QWidget::event(event);
}
#endif

MyHomePageState::MyHomePageState(MyHomePage &page, HomePageDependencies dependencies)
    : page(page)
    , appState(dependencies.state)
    , images(dependencies.images)
    , clock(dependencies.clock)
    , savedLocation(dependencies.preferences, dependencies.state)
    , displayMetrics(std::move(dependencies.displayMetrics))
    , retriever(dependencies.http, dependencies.settings.serviceBaseUrl, dependencies.state,
                dependencies.images, dependencies.clock)
    , serviceSiteName(dependencies.settings.serviceSiteName)
    , frame(new PageFrame(&page))
    , body(new QWidget(frame))
    , legend(new ZoomView(body))
    , forecastColumn(new QWidget(body))
    , headerLine(new QLabel(forecastColumn))
    , commands(new ForecastCommands(page, dependencies.writer))
{
    layOutPage(dependencies.scaffoldKey);
    setUpBody();
    PictureView *legendView = setUpLegendPane();
    setUpHeader();
    setUpMenuButton();
    actions = new WindowActions(page, *this, *commands);
    readLegendPicture(legendView);
}

void MyHomePageState::layOutPage(ScaffoldKey *scaffoldKey)
{
    // Below this the header, the picture and the menu button no longer all fit.
    page.setMinimumSize(MyHomePage::minimumSize);
    auto *pageLayout = new QVBoxLayout(&page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(frame);
    frame->setBody(body);
    if (scaffoldKey)
        scaffoldKey->attach(frame);
}

void MyHomePageState::setUpBody()
{
    body->setAutoFillBackground(true);
    QPalette blue = body->palette();
    blue.setColor(QPalette::Window, QColor::fromRgba(theme::bodyBackground));
    blue.setColor(QPalette::WindowText, Qt::white);
    body->setPalette(blue);

    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(legend, legendPaneStretch);
    row->addWidget(forecastColumn, forecastColumnStretch);
}

PictureView *MyHomePageState::setUpLegendPane()
{
    // Tab goes between the picture and the menu button; the legend pane zooms after a click,
    // and the legend dialog serves the keyboard.
    legend->setFocusPolicy(Qt::ClickFocus);
    accessibleroles::setRole(legend, QAccessible::Graphic);
    legend->setAccessibleName(QStringLiteral("Легенда"));
    // The pane zooms the legend as far as its dialog does.
    legend->setScaleRange(LegendDialog::minimumScale, LegendDialog::maximumScale);
    legend->setPanEnabled(true);
    legend->setZoomEnabled(true);
    legend->setKeepsFrames(true);
    auto *legendView = new PictureView;
    legend->setContent(legendView);
    legend->hide();
    return legendView;
}

void MyHomePageState::setUpHeader()
{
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
}

void MyHomePageState::setUpMenuButton()
{
    frame->setFloatingButton(menuIcon(), QStringLiteral("Меню"));
    frame->floatingButton()->installEventFilter(&page);
    connect(frame, &PageFrame::floatingButtonClicked, this, [this] { menuMain(*frame); });
}

void MyHomePageState::readLegendPicture(PictureView *legendView)
{
    readAsset(assetkeys::legend, this, [this, legendView](const std::optional<QByteArray> &bytes) {
        legendPicture = SizedPicture(bytes.value_or(QByteArray()));
        legendView->setSizedPicture(legendPicture);
    });
}

MyHomePageState::~MyHomePageState() = default;

void MyHomePageState::initState()
{
    initPackageInfo();
    savedLocation.load(this, [this] { markNeedsBuild(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &MyHomePageState::didChangeAppLifecycleState);
    firstframehold::release();
    watchDisplayMetrics();
    build();
}

void MyHomePageState::watchDisplayMetrics()
{
    QWindow *window = page.window()->windowHandle();
    if (!window)
        return;
    connect(window, &QWindow::screenChanged, this, [this](QScreen *screen) {
        followScreen(screen);
        checkDisplayMetrics();
    });
    followScreen(window->screen());
}

void MyHomePageState::followScreen(QScreen *screen)
{
    disconnect(screenDpiWatch);
    if (screen)
        screenDpiWatch = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                                 &MyHomePageState::checkDisplayMetrics);
}

void MyHomePageState::checkWindowSize()
{
    if (builds > 0 && page.window()->size() != builtWindowSize)
        markNeedsBuild();
}

void MyHomePageState::checkDisplayMetrics()
{
    // A move to a screen with the same metrics changes nothing on the page.
    const DisplayMetrics metrics = displayMetrics(*page.window());
    if (metrics.devicePixelRatio != builtDevicePixelRatio ||
        (metrics.logicalDpi && *metrics.logicalDpi != builtLogicalDpi))
        markNeedsBuild();
}

void MyHomePageState::markNeedsBuild()
{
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
    step();
    markNeedsBuild();
}

void MyHomePageState::build()
{
    ++builds;
    legend->setController(std::make_shared<ZoomController>());

    builtWindowSize = page.window()->size();
    const DisplayMetrics metrics = displayMetrics(*page.window());
    builtDevicePixelRatio = metrics.devicePixelRatio;
    if (metrics.logicalDpi)
        builtLogicalDpi = *metrics.logicalDpi;
    isLandscape = builtWindowSize.width() > builtWindowSize.height();
    legend->setVisible(isLandscape && !spareFlag);

    headerLine->setText(QStringLiteral("Прогноз погоды на 48 часов для г. ") +
                        appState.location().cityName);
    forecast();
}

ForecastView *MyHomePageState::forecast()
{
    // The result view lives from one build to the next; a change of the
    // orientation starts it afresh.
    if (!resultView || resultViewLandscape != isLandscape) {
        // The picture keeps the keyboard across the change, and has it from the first build.
        const QWidget *focus = page.window()->focusWidget();
        const bool takeFocus =
            !resultView || !focus || focus == resultView || resultView->isAncestorOf(focus);
        delete resultView;
        resultView = new ForecastView(appState, images, forecastColumn);
        QWidget::setTabOrder(resultView, frame->floatingButton());
        resultViewLandscape = isLandscape;
        forecastColumn->layout()->addWidget(resultView);
        static_cast<QVBoxLayout *>(forecastColumn->layout())->setStretchFactor(resultView, 1);
        connect(resultView, &ForecastView::reloadRequested, this, &MyHomePageState::reload);
        connect(resultView, &ForecastView::doubleTapped, this, &MyHomePageState::toggleLegend);
        connect(resultView, &ForecastView::descriptionChanged, this,
                &MyHomePageState::describeForecast);
        commands->follow(resultView);
        resultView->show();
        if (takeFocus)
            resultView->setFocus(Qt::OtherFocusReason);
    }
    auto controller = std::make_shared<ZoomController>();
    resultView->follow(getPage(), std::move(controller));
    return resultView;
}

void MyHomePageState::describeForecast()
{
    // Told on asking, not drawn: the header and the picture keep their room, and the age matters
    // only to someone who wonders whether the forecast is fresh. It is the age of what shows,
    // which after a city change or a failure is no longer the last load's.
    const QString said = resultView->description();
    headerLine->setToolTip(said);
    headerLine->setAccessibleDescription(said);
    resultView->setToolTip(said);
    resultView->setAccessibleDescription(
        said.isEmpty() ? headerLine->text() : headerLine->text() + QStringLiteral(". ") + said);
}

std::shared_ptr<Retrieval> MyHomePageState::getPage()
{
    return retriever.retrieve(this, forecastPicture, lastLoadMs);
}

void MyHomePageState::initPackageInfo()
{
    readPackageInfo(this, [this](const std::optional<AppInfo> &info) {
        if (info)
            setState([this, info] { appInfo = *info; });
    });
}

void MyHomePageState::chooseCity(const CityEntry &entry)
{
    setState([this, &entry] {
        appState.setLocation(
            Location{.cityName = entry.name, .gridRow = entry.row, .gridCol = entry.col});
        savedLocation.save(this);
    });
}

void MyHomePageState::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == lifecycleState)
        return;
    lifecycleState = state;
    const qint64 nowMs = millisOf(clock());
    elapsedMs = nowMs - lastLoadMs;
    if (state == Qt::ApplicationActive && elapsedMs > returnRefreshAfterMs)
        reload();
}

void MyHomePageState::reload()
{
    setState([] {});
}

QToolButton *MyHomePageState::menuButton() const
{
    return frame->floatingButton();
}

void MyHomePageState::menuMain(PageFrame &context)
{
    auto *menu = new MainMenu(appState.location().cityName);
    connect(menu, &MainMenu::closeRequested, &context, &PageFrame::closeDialog);
    connect(menu, &MainMenu::commandChosen, this, [this, &context](MainMenu::Command command) {
        context.closeDialog();
        actions->menuCommandAction(command)->trigger();
    });
    context.openDialog(menu);
}

void MyHomePageState::openMenuFromKeyboard()
{
    page.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    menuMain(*frame);
}

void MyHomePageState::selectCity()
{
    auto *list = new CitySelectionDialog(citiesForSelection(appState.citiesData),
                                         appState.location().cityName, appState.cityNames);
    connect(list, &CitySelectionDialog::citySelected, this, &MyHomePageState::chooseCity);
    connect(list, &CitySelectionDialog::closeRequested, frame, &PageFrame::closeDialog);
    DialogOptions options;
    options.scrollsItself = true;
    frame->openDialog(list, options);
}

void MyHomePageState::msgLegend(PageFrame &context)
{
    auto *legendDialog = new LegendDialog(legendPicture, std::make_shared<ZoomController>());
    connect(legendDialog, &LegendDialog::closeRequested, &context, &PageFrame::closeDialog);
    context.openDialog(legendDialog, LegendDialog::options());
}

void MyHomePageState::showInfo()
{
    auto *help = new GesturesHelp;
    connect(help, &GesturesHelp::closeRequested, frame, &PageFrame::closeDialog);
    frame->openDialog(help);
}

void MyHomePageState::showAbout()
{
    auto *about = new AboutDialog(AboutDialog::aboutText(serviceSiteName, appInfo.version));
    connect(about, &AboutDialog::closeRequested, frame, &PageFrame::closeDialog);
    frame->openDialog(about);
}

void MyHomePageState::toggleLegend()
{
    // Only a landscape window has a legend pane to hide; the forecast and
    // its zoom stay as they are.
    if (!isLandscape)
        return;
    spareFlag = !spareFlag;
    legend->setVisible(!spareFlag);
}
