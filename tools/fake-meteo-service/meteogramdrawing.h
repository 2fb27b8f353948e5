// The synthetic meteogram that the fake service serves: what it shows, and its drawing.
#pragma once

#include <QImage>
#include <QString>

// What a synthetic meteogram shows: one grid cell at one model run.
struct MeteogramRequest
{
    int row = 339;
    int col = 241;
    // The model run, YYYYMMDDHH in UTC; the forecast starts an hour later.
    QString stamp = QStringLiteral("2026121606");
    int width = 540;
    int height = 660;
};

// Draws a picture laid out like the service's meteograms (panels, axes and
// captions as the service draws them in English), with weather that depends
// on the cell and the run, so that another city or run looks different. The
// layout stretches to any size; the picture is at least 1 x 1.
QImage drawMeteogram(const MeteogramRequest &request);
