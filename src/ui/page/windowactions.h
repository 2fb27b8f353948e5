// Every key and menu command of the window, in one place: the QActions, their keys, what each
// runs, and the forecast's right-click menu that offers some of them.
//
// Keys that are one widget's own keyboard are that widget's behaviour, not the window's commands,
// and stay with it: the picture's and the legend pane's +, -, 0 and arrows (ui/zoom), which the
// page (MyHomePage) hands on to the picture wherever the keyboard is on it, the menu button
// included; the menu button's Space, and its Enter, which the page's filter on it adds; the main
// menu's Up, Down and Enter, the city list's Up, Down, Home, End, Page Up, Page Down and typing to
// find, and every dialog's Esc (ui/dialogs).
#pragma once

#include "ui/dialogs/mainmenu.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

class ForecastCommands;
class MyHomePageState;
class QAction;
class QMenu;
class QWidget;

// The window's commands as actions of its page, with Qt's standard keys for them on the
// platform and beside those the keys the program has always promised: F5 and Ctrl+R refresh, F1
// opens the gestures help, F10 and the Menu key open the menu wherever the keyboard is on the page,
// Shift+F10 the forecast's right-click menu, Ctrl+Q and Ctrl+W close the program. A command chosen
// in the main menu runs its action too.
//
// The keys work wherever the keyboard is on the page. An open dialog keeps them to itself, all
// but the closing keys, which close the program over any dialog.
class WindowActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowActions)

public:
    // The actions are the page's; they run the operations of its state and of the forecast
    // commands.
    WindowActions(QWidget &page, MyHomePageState &state, ForecastCommands &commands);
    ~WindowActions() override;

    // Enabled while a picture shows.
    QAction *copyAction() const { return copy; }
    QAction *saveAction() const { return save; }
    QAction *reloadAction() const { return reload; }
    QAction *menuAction() const { return openMenu; }
    QAction *pictureMenuAction() const { return openPictureMenu; }
    QAction *gesturesHelpAction() const { return gesturesHelp; }
    QAction *quitAction() const { return quit; }
    QAction *closeAction() const { return closeWindow; }
    // What a command chosen in the main menu runs.
    QAction *menuCommandAction(MainMenu::Command command) const;
    // Opened by a right click on the forecast: copy, save, refresh.
    QMenu *forecastMenu() const { return pictureMenu; }

    // The keys of quit and close: the only ones that go past an open dialog.
    QList<QKeySequence> closingKeys() const;

    // The keys the program promises for a command, then the platform's standard keys for it that
    // are not among them. The first is the one a menu shows beside the command.
    static QList<QKeySequence> keysFor(QKeySequence::StandardKey standard,
                                       const QList<QKeySequence> &promised = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const QString &text, const QList<QKeySequence> &keys = {});
    void connectToPage(MyHomePageState &state, ForecastCommands &commands);

    QWidget &page;
    QAction *copy;
    QAction *save;
    QAction *reload;
    QAction *openMenu;
    QAction *openPictureMenu;
    QAction *selectCity;
    QAction *showLegend;
    QAction *gesturesHelp;
    QAction *showAbout;
    QAction *quit;
    QAction *closeWindow;
    QMenu *pictureMenu;
};
