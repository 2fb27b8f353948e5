#pragma once

#include <QObject>
#include <QPointer>

class AppState;
class ForecastView;
class QAction;
class QMenu;
class QPoint;
class QWidget;

// What the user can do with the forecast shown, by key or from the menu that a right click on
// the forecast opens: copy it, save it, refresh it. Copying and saving take the picture as it
// shows, mask and all, and are disabled while no picture shows.
class ForecastCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForecastCommands)

public:
    // The keys work anywhere on the page.
    ForecastCommands(QWidget &page, const AppState &state);
    ~ForecastCommands() override;

    // The forecast view whose picture the commands take, and whose right click opens the menu.
    void follow(ForecastView *view);

    QAction *copyAction() const { return copy; }
    QAction *saveAction() const { return save; }
    // Triggered by F5, Ctrl+R and the menu; the page refreshes.
    QAction *reloadAction() const { return reload; }

    // Where the save dialog starts: the folder of the last save while it is there, else the
    // user's pictures folder, or the home folder without one.
    QString saveFolder() const;
    void setSaveFolder(const QString &folder) { lastSaveFolder = folder; }
    static QString picturesFolder();

signals:
    // A picture was written into folder.
    void pictureSaved(const QString &folder);

private:
    void copyForecast();
    void saveForecast();
    void showMenu(QPoint position);
    void updateEnabled();

    QWidget &page;
    const AppState &appState;
    QPointer<ForecastView> view;
    QAction *copy;
    QAction *save;
    QAction *reload;
    QMenu *menu;
    QString lastSaveFolder;
};
