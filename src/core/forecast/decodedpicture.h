// A downloaded picture's bytes as an image ready to paint, within a memory limit.
#pragma once

#include "core/net/failurereason.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>

// What one picture load came to.
struct PictureOutcome
{
    QImage image{};
    // Empty when the picture arrived.
    QString error{};
    // What the failure comes to for the user.
    FailureReason reason{};

    bool failed() const { return image.isNull(); }
};

// The most memory one decoded picture may take: the service's meteogram takes
// about 1.5 MB. It is counted at the bytes a pixel of the four-byte format it is
// kept in, and where the picture decodes to another format (one byte a pixel for
// a palette, eight for a PNG of 16 bits a channel), those bytes on top, as the
// decoded pixels and their conversion are held at once. A picture whose header
// claims more (or does not tell its size) is refused before anything is
// allocated for it, whatever limit Qt's image reader would apply on its own.
inline constexpr qint64 pictureAllocationLimit = 64 * 1024 * 1024;

// The bytes of a downloaded picture as an image ready to paint (its first frame when it has
// several), or the reason there is none. Of a PNG the decoder sees only the chunks that make the
// pixels (decodablePngParts), so what it allocates is the picture's pixels and little more,
// whatever else the bytes hold. Pixels of a picture nobody holds any more are written over when
// they have the size. Once calledOff is set the decode stops at its next read of the bytes and
// fails.
PictureOutcome decodePicture(const QByteArray &bytes, QImage recycled = {},
                             const std::atomic<bool> *calledOff = nullptr);
