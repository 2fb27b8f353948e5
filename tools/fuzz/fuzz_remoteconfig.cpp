// The configuration document as it comes: decoded, then the override and the
// build comparison read from it.
#include "core/state/remoteconfig.h"

#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject config = decodeRemoteConfig(text);
    (void)pictureUrlOverride(config);
    (void)announcesNewerBuild(config, QStringLiteral("7"));
    (void)parseInteger(text);
    return 0;
}
