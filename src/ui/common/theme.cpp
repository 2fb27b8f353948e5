// The seed's tones, contrast, the palette and style, and the slim scrollbar.
#include "ui/common/theme.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>
#include <cmath>

namespace theme {

namespace {

// A colour of the seed's hue at a given tone (0 black, 100 white).
QColor tone(double hue, double saturation, int toneValue)
{
    return QColor::fromHslF(float(hue), float(saturation), float(toneValue / 100.0));
}

// The relative luminance of a colour in sRGB.
double luminance(QColor colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

} // namespace

double contrastRatio(QColor first, QColor second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

QPalette paletteFromSeed(QColor seedColor)
{
    const double hue = qMax(0.0f, seedColor.hslHueF());
    // The seed is muted; accents get more colour, surfaces a trace of it.
    const double accent = qMax(0.45, double(seedColor.hslSaturationF()));
    const QColor primary = tone(hue, accent, 40);
    const QColor onSurface = tone(hue, 0.15, 11);
    const QColor surface = tone(hue, 0.30, 98);
    const QColor container = tone(hue, 0.25, 90);

    QPalette palette(container, surface);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::ButtonText, onSurface);
    palette.setColor(QPalette::Base, tone(hue, 0.30, 99));
    palette.setColor(QPalette::AlternateBase, tone(hue, 0.20, 94));
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::LinkVisited, tone(hue, accent, 30));
    palette.setColor(QPalette::ToolTipBase, tone(hue, 0.15, 20));
    palette.setColor(QPalette::ToolTipText, tone(hue, 0.20, 95));
    palette.setColor(QPalette::PlaceholderText, tone(hue, 0.08, 47));
    // Set for every group above, a disabled command would read like one that works.
    const QColor disabled = tone(hue, 0.08, 62);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void apply(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(paletteFromSeed(QColor::fromRgba(seed)));
}

void makeSlim(QScrollBar &bar)
{
    QColor thumb = bar.palette().color(QPalette::WindowText);
    thumb.setAlphaF(0.45f);
    bar.setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 10px; margin: 0; background: transparent; }"
                       "QScrollBar::handle:vertical { min-height: 32px; margin: 1px 2px;"
                       " border-radius: 3px; background: %1; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background: none; }")
            .arg(thumb.name(QColor::HexArgb)));
}

} // namespace theme
