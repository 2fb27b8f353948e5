// The window's actions and keys, what each runs, and the closing keys' way past an open dialog.
#include "ui/page/windowactions.h"

#include "ui/dialogs/dialoghost.h"
#include "ui/forecast/forecastcommands.h"
#include "ui/page/homepage.h"
#include "ui/page/pageframe.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

WindowActions::WindowActions(QWidget &page, MyHomePageState &state, ForecastCommands &commands)
    : QObject(&page)
    , page(page)
    , copy(makeAction(QStringLiteral("Копировать"), keysFor(QKeySequence::Copy)))
    , save(makeAction(QStringLiteral("Сохранить как…"), keysFor(QKeySequence::Save)))
    , reload(makeAction(QStringLiteral("Обновить"),
                        keysFor(QKeySequence::Refresh, {QKeySequence(Qt::Key_F5),
                                                        QKeySequence(QStringLiteral("Ctrl+R"))})))
    // Neither is a standard key of Qt's: F10 opens a window's menu, and the Menu key is for it.
    , openMenu(makeAction(QStringLiteral("Меню"),
                          {QKeySequence(Qt::Key_F10), QKeySequence(Qt::Key_Menu)}))
    // What a right click offers, from the keyboard as desktop programs have it.
    , openPictureMenu(
          makeAction(QStringLiteral("Меню прогноза"), {QKeySequence(Qt::SHIFT | Qt::Key_F10)}))
    , selectCity(makeAction(QStringLiteral("Выбрать город")))
    , showLegend(makeAction(QStringLiteral("Показать легенду")))
    , gesturesHelp(makeAction(QStringLiteral("Справка по жестам"),
                              keysFor(QKeySequence::HelpContents, {QKeySequence(Qt::Key_F1)})))
    , showAbout(makeAction(QStringLiteral("О программе")))
    // Windows has no standard key to quit, and adds Ctrl+F4 to close.
    , quit(makeAction(QStringLiteral("Выйти"),
                      keysFor(QKeySequence::Quit, {QKeySequence(QStringLiteral("Ctrl+Q"))})))
    , closeWindow(
          makeAction(QStringLiteral("Закрыть"),
                     keysFor(QKeySequence::Close, {QKeySequence(QStringLiteral("Ctrl+W"))})))
    , pictureMenu(new QMenu(&page))
{
    pictureMenu->addActions({copy, save, reload});
    connectToPage(state, commands);
    // The holder claims every key pressed in an open dialog; the closing keys must get past it.
    state.pageFrame()->dialogHost()->installEventFilter(this);
}

WindowActions::~WindowActions() = default;

QAction *WindowActions::makeAction(const QString &text, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, this);
    action->setShortcuts(keys);
    page.addAction(action);
    return action;
}

void WindowActions::connectToPage(MyHomePageState &state, ForecastCommands &commands)
{
    connect(copy, &QAction::triggered, &commands, &ForecastCommands::copyForecast);
    connect(save, &QAction::triggered, &commands, &ForecastCommands::saveForecast);
    // Copying and saving take the picture shown, and wait for one.
    for (QAction *action : {copy, save}) {
        action->setEnabled(commands.hasShownPicture());
        connect(&commands, &ForecastCommands::shownPictureChanged, action, &QAction::setEnabled);
    }
    connect(&commands, &ForecastCommands::menuRequested, pictureMenu,
            [this](QPoint globalPosition) { pictureMenu->popup(globalPosition); });
    connect(openPictureMenu, &QAction::triggered, &commands,
            &ForecastCommands::requestMenuFromKeyboard);

    connect(reload, &QAction::triggered, &state, &MyHomePageState::reload);
    connect(openMenu, &QAction::triggered, &state, &MyHomePageState::openMenuFromKeyboard);
    connect(selectCity, &QAction::triggered, &state, &MyHomePageState::selectCity);
    connect(showLegend, &QAction::triggered, &state,
            [&state] { state.msgLegend(*state.pageFrame()); });
    connect(gesturesHelp, &QAction::triggered, &state, &MyHomePageState::showInfo);
    connect(showAbout, &QAction::triggered, &state, &MyHomePageState::showAbout);
    // The page's window is the program's only one: closing it ends the program.
    for (QAction *action : {quit, closeWindow})
        connect(action, &QAction::triggered, &page, [this] { page.window()->close(); });
}

QAction *WindowActions::menuCommandAction(MainMenu::Command command) const
{
    switch (command) {
    case MainMenu::Command::SelectCity:
        return selectCity;
    case MainMenu::Command::ShowLegend:
        return showLegend;
    case MainMenu::Command::Reload:
        return reload;
    case MainMenu::Command::ShowInfo:
        return gesturesHelp;
    case MainMenu::Command::ShowAbout:
        return showAbout;
    }
    Q_UNREACHABLE();
    return nullptr;
}

QList<QKeySequence> WindowActions::closingKeys() const
{
    return quit->shortcuts() + closeWindow->shortcuts();
}

QList<QKeySequence> WindowActions::keysFor(QKeySequence::StandardKey standard,
                                           const QList<QKeySequence> &promised)
{
    QList<QKeySequence> keys = promised;
    for (const QKeySequence &key : QKeySequence::keyBindings(standard)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

bool WindowActions::eventFilter(QObject *watched, QEvent *event)
{
    // Kept from the dialog holder, and left unclaimed, a closing key goes on up past it and
    // reaches its action.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (closingKeys().contains(QKeySequence(key->keyCombination())))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
