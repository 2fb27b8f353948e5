#pragma once

#include <QImage>
#include <QString>

// What a synthetic meteogram shows: one grid cell at one model run.
struct MeteogramRequest
{
    int row = 339;
    int col = 241;
    QString stamp = QStringLiteral("2026121606");
    int width = 540;
    int height = 660;
};

// Draws a picture laid out like the service's meteograms, with curves that
// depend on the cell so that another city looks different.
QImage drawMeteogram(const MeteogramRequest &request);
