#pragma once

#include "core/store/windowstore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class FileWriter;
class QWidget;

// The window put back where the user left it, as large and as maximised as it was, and the
// folder the forecast was last saved to. The window's place goes to the file writer half a
// second after the user stops moving or resizing it, and at once when the window closes, so
// that a session cut short loses no more than the last half second.
class WindowMemory final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowMemory)

public:
    // The file lives in folder, beside the saved location's, and is saved through writer.
    WindowMemory(QString folder, FileWriter &writer, QObject *parent = nullptr);
    ~WindowMemory() override;

    // Before the window is first shown: gives it its remembered place where that is still on a
    // screen, the first run's place otherwise, and follows it from then on.
    void restore(QWidget &window, const QRect &firstPlace);

    QString saveFolder();
    void rememberSaveFolder(const QString &folder);

    QString filePath() const { return store.filePath(); }

    // How long the window must rest before its new place is written.
    static constexpr int restMs = 500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();

    WindowStore store;
    QPointer<QWidget> window;
    QTimer rest;
};
