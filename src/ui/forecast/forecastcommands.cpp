// Copying, saving and refreshing the forecast, and the right-click menu that offers them.
#include "ui/forecast/forecastcommands.h"

#include "core/state/appstate.h"
#include "core/store/forecastfile.h"
#include "ui/forecast/forecastview.h"
#include "ui/forecast/savepicturedialog.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>

ForecastCommands::ForecastCommands(QWidget &page, const AppState &state)
    : QObject(&page)
    , page(page)
    , appState(state)
    , copy(new QAction(QStringLiteral("Копировать"), this))
    , save(new QAction(QStringLiteral("Сохранить как…"), this))
    , reload(new QAction(QStringLiteral("Обновить"), this))
    , menu(new QMenu(&page))
{
    copy->setShortcuts(QKeySequence::Copy);
    save->setShortcuts(QKeySequence::Save);
    reload->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(QStringLiteral("Ctrl+R"))});
    for (QAction *action : {copy, save, reload}) {
        page.addAction(action);
        menu->addAction(action);
    }
    connect(copy, &QAction::triggered, this, &ForecastCommands::copyForecast);
    connect(save, &QAction::triggered, this, &ForecastCommands::saveForecast);
    updateEnabled();
}

ForecastCommands::~ForecastCommands() = default;

void ForecastCommands::follow(ForecastView *forecastView)
{
    if (view)
        disconnect(view, nullptr, this, nullptr);
    view = forecastView;
    if (view) {
        connect(view, &ForecastView::shownPictureChanged, this, &ForecastCommands::updateEnabled);
        connect(view, &ForecastView::customContextMenuRequested, this, &ForecastCommands::showMenu);
    }
    updateEnabled();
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

void ForecastCommands::updateEnabled()
{
    const bool shown = view && view->hasShownPicture();
    copy->setEnabled(shown);
    save->setEnabled(shown);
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
    const QString name =
        forecastFileName(appState.location().cityName, appState.forecastAddress().forecastDate);
    savePictureAs(page.window(), picture, QDir(saveFolder()).filePath(name),
                  [self = QPointer<ForecastCommands>(this)](const QString &path) {
                      if (!self)
                          return;
                      self->lastSaveFolder = QFileInfo(path).absolutePath();
                      emit self->pictureSaved(self->lastSaveFolder);
                  });
}

void ForecastCommands::showMenu(QPoint position)
{
    if (view)
        menu->popup(view->mapToGlobal(position));
}
