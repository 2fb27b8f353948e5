// The mask pictures, decoded once and kept for the whole run.
#pragma once

#include "core/forecast/maskpicture.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The mask pictures from the assets, decoded once and kept for the whole run as
// the rows that show. The forecast overlay is made afresh for every forecast
// shown; with this, only the first one reads and decodes its mask file, and a
// refresh is not held up by it.
class MaskCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaskCache)

public:
    explicit MaskCache(QObject *parent = nullptr);
    ~MaskCache() override;

    // As readAssetImage: completes later, on the context's thread, never
    // during the call. One that cannot be had is not kept: the next read
    // tries the file again.
    void read(const QString &key, QObject *context,
              std::function<void(const std::optional<MaskPicture> &mask)> done);

    bool contains(const QString &key) const { return pictures.contains(key); }

private:
    QHash<QString, MaskPicture> pictures;
};
