// The main menu's content. Not a QMenu, which is a popup window of its own: the menu is a dialog
// card inside the window, with the city as its title and "ОК" below the commands.
#pragma once

#include <QList>
#include <QWidget>

class MenuLabel;
class QAbstractButton;
class QLabel;

// The main menu's content: the current city as its title, the five commands and "ОК". It runs
// nothing itself: it reports the chosen command, and its owner closes it and runs the command.
// Up and Down move between the commands; the first has the focus when the menu opens.
class MainMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenu)

public:
    enum class Command { SelectCity, ShowLegend, Reload, ShowInfo, ShowAbout };
    Q_ENUM(Command)

    explicit MainMenu(const QString &cityName, QWidget *parent = nullptr);
    ~MainMenu() override;

    QLabel *title() const { return titleLabel; }
    // In the menu's order.
    const QList<MenuLabel *> &commands() const { return labels; }
    // The blank cell before each command.
    const QList<QWidget *> &leadingCells() const { return leading; }
    QAbstractButton *okButton() const { return ok; }

signals:
    void commandChosen(MainMenu::Command command);
    // "ОК": close and do nothing else.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *titleLabel;
    QList<MenuLabel *> labels;
    QList<QWidget *> leading;
    QAbstractButton *ok = nullptr;
};
