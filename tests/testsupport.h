#pragma once

#include "assets.h"
#include "global.h"

#include <QFile>
#include <QStringList>

// The bytes of the legend picture shipped with the program; empty when it cannot be read.
inline QByteArray shippedLegendBytes()
{
    QFile file(assetPath(QStringLiteral("assets/images/leg_um_ru_cbase_256.png")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects the diagnostic lines written while it lives.
class DebugCapture final
{
public:
    DebugCapture()
    {
        setDebugSink([this](const QString &line) { captured.append(line); });
    }
    ~DebugCapture() { setDebugSink({}); }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    // The lines without their "[stamp] " prefix.
    QStringList messages() const
    {
        QStringList result;
        for (const QString &line : captured) {
            const qsizetype end = line.startsWith(u'[') ? line.indexOf(QLatin1String("] ")) : -1;
            result.append(end < 0 ? line : line.mid(end + 2));
        }
        return result;
    }
    QStringList lines() const { return captured; }
    void clear() { captured.clear(); }

private:
    QStringList captured;
};
