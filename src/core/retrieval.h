#pragma once

#include "networkpicture.h"

#include <QObject>
#include <QString>

// How one retrieval of the forecast ended: the picture view it resolved,
// with the width of the picture that came, or the failure.
struct RetrievalResult
{
    NetworkPictureRef picture;
    int width = 0;
    QString error;

    bool failed() const { return !picture; }
};

// The pending result of one retrieval; finishes once.
class Retrieval final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Retrieval)

public:
    Retrieval() = default;

    void finish(const RetrievalResult &result);

signals:
    void finished(const RetrievalResult &result);

private:
    bool done = false;
};
