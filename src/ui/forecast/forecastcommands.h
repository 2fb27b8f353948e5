#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class FileWriter;
class ForecastView;
class SavePictureDialog;
class QWidget;

// What the user can do with the forecast shown: copy it, save it. Both take the picture as it
// shows, mask and all, and do nothing while no picture shows. The keys and the right-click menu
// that run them are the window's (WindowActions).
class ForecastCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForecastCommands)

public:
    // The save dialog opens over page's window; writer writes the pictures saved.
    ForecastCommands(QWidget &page, FileWriter &writer);
    ~ForecastCommands() override;

    // The forecast view whose picture the commands take, and whose right click asks for the menu.
    void follow(ForecastView *view);

    // Whether a picture shows, for copying and saving to take.
    bool hasShownPicture() const;
    void copyForecast();
    // Opens the save dialog, and returns as soon as it is up.
    void saveForecast();
    // Asks for the right-click menu in the middle of the forecast, for Shift+F10.
    void requestMenuFromKeyboard();

    // Where the save dialog starts: the folder of the last save while it is there, else the
    // user's pictures folder, or the home folder without one.
    QString saveFolder() const;
    void setSaveFolder(const QString &folder) { lastSaveFolder = folder; }
    static QString picturesFolder();

signals:
    // A picture was written into folder.
    void pictureSaved(const QString &folder);
    // A picture began or ceased to show, or the view followed changed.
    void shownPictureChanged(bool shown);
    // A right click on the forecast, or Shift+F10, at globalPosition on the screen.
    void menuRequested(QPoint globalPosition);

private:
    void requestMenu(QPoint position);
    void announceShownPicture();

    QWidget &page;
    FileWriter &writer;
    QPointer<ForecastView> view;
    // Made at the first save, and kept with the window.
    QPointer<SavePictureDialog> saveDialog;
    QString lastSaveFolder;
};
