// Copying and saving the forecast shown.
#include "ui/forecast/forecastcommands.h"

#include "core/store/forecastfile.h"
#include "ui/forecast/forecastview.h"
#include "ui/forecast/savepicturedialog.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

ForecastCommands::ForecastCommands(QWidget &page, FileWriter &writer)
    : QObject(&page)
    , page(page)
    , writer(writer)
{}

ForecastCommands::~ForecastCommands() = default;

void ForecastCommands::follow(ForecastView *forecastView)
{
    if (view)
        disconnect(view, nullptr, this, nullptr);
    view = forecastView;
    if (view) {
        connect(view, &ForecastView::shownPictureChanged, this,
                &ForecastCommands::announceShownPicture);
        connect(view, &ForecastView::contextMenuWanted, this, &ForecastCommands::requestMenu);
    }
    announceShownPicture();
}

QString ForecastCommands::picturesFolder()
{
    // Not every home has one: a dialog opened on a folder that is not there starts nowhere useful.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

QString ForecastCommands::saveFolder() const
{
    return !lastSaveFolder.isEmpty() && QDir(lastSaveFolder).exists() ? lastSaveFolder
                                                                      : picturesFolder();
}

bool ForecastCommands::hasShownPicture() const
{
    return view && view->hasShownPicture();
}

void ForecastCommands::announceShownPicture()
{
    emit shownPictureChanged(hasShownPicture());
}

void ForecastCommands::copyForecast()
{
    if (!view)
        return;
    const QImage picture = view->shownPicture();
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
}

void ForecastCommands::saveForecast()
{
    if (!view)
        return;
    // The picture of the moment of the command: a refresh may come while the dialog is open.
    const QImage picture = view->shownPicture();
    if (picture.isNull())
        return;
    // Named after the forecast shown, which need not be the current place's or the last run.
    const ForecastOrigin origin = view->shownOrigin();
    const QString name = forecastFileName(origin.cityName, origin.forecastDate);
    if (!saveDialog)
        saveDialog = new SavePictureDialog(*page.window(), writer);
    saveDialog->open(picture, QDir(saveFolder()).filePath(name),
                     [self = QPointer<ForecastCommands>(this)](const QString &path) {
                         if (!self)
                             return;
                         self->lastSaveFolder = QFileInfo(path).absolutePath();
                         emit self->pictureSaved(self->lastSaveFolder);
                     });
}

void ForecastCommands::requestMenu(QPoint position)
{
    if (view)
        emit menuRequested(view->mapToGlobal(position));
}

void ForecastCommands::requestMenuFromKeyboard()
{
    if (view)
        requestMenu(view->rect().center());
}
