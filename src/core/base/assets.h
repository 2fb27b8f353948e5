// The files shipped beside the program: where their root folder is, a key's path under it, and
// reading an asset's bytes or decoded picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QObject;

// Where the files shipped with the program are: the folder that holds
// assets/, either the executable's own folder (the build tree, Windows) or,
// for a program installed on Linux, the data folder installedDataDir
// (relative to the executable's folder, such as "../share/meteogram").
QString assetRoot(const QString &executableDir, const QString &installedDataDir);

// An asset key such as "assets/cities.json" is relative to the asset root of
// the running executable.
QString assetPath(const QString &key);

// Reads an asset's bytes; empty when it cannot be read. Completes later, on
// the context's thread, never during the call.
void readAsset(const QString &key, QObject *context,
               std::function<void(const std::optional<QByteArray> &bytes)> done);

// Reads and decodes a picture asset; empty when it cannot be read or decoded.
void readAssetImage(const QString &key, QObject *context,
                    std::function<void(const std::optional<QImage> &image)> done);
