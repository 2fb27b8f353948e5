#include "homepage.h"

#include "appstate.h"
#include "firstframehold.h"
#include "global.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

MyHomePage::MyHomePage(QString title, HomePageDependencies dependencies, QWidget *parent)
    : QWidget(parent)
    , pageTitle(std::move(title))
    , pageState(std::make_unique<MyHomePageState>(*this, std::move(dependencies)))
{
    pageState->initState();
}

MyHomePage::~MyHomePage() = default;

MyHomePageState::MyHomePageState(MyHomePage &page, HomePageDependencies dependencies)
    : page(page)
    , appState(dependencies.state)
    , meteoService(dependencies.http, dependencies.settings.serviceBaseUrl, dependencies.state,
                   dependencies.clock)
{
    auto *layout = new QVBoxLayout(&page);
    header = new QLabel(&page);
    header->setAlignment(Qt::AlignCenter);
    layout->addWidget(header);
    layout->addStretch();
}

MyHomePageState::~MyHomePageState() = default;

void MyHomePageState::initState()
{
    firstframehold::release();
    build();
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

void MyHomePageState::build()
{
    header->setText(QStringLiteral("Прогноз погоды на 48 часов для г. ") + appState.cityName);
    forecast();
}

void MyHomePageState::forecast()
{
    getPage();
}

void MyHomePageState::getPage()
{
    meteoService.fetchPage(this, [](const PageOutcome &outcome) {
        if (outcome.failed)
            return;
        debugPrintEx(QStringLiteral("-> getPage(forecast):  ") + outcome.pictureUrl);
    });
}
