#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QObject;

// Where the files shipped beside the program are: the assets/ folder next to
// the executable. An asset key such as "assets/cities.json" is relative to
// the executable's folder.
QString assetPath(const QString &key);

// Reads an asset's bytes; empty when it cannot be read. Completes later, on
// the context's thread, never during the call.
void readAsset(const QString &key, QObject *context,
               std::function<void(const std::optional<QByteArray> &bytes)> done);

// Reads and decodes a picture asset; empty when it cannot be read or decoded.
void readAssetImage(const QString &key, QObject *context,
                    std::function<void(const std::optional<QImage> &image)> done);
