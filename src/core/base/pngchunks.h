#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// A stretch of bytes: where it starts and how many there are.
struct ByteSpan
{
    qsizetype from = 0;
    qsizetype size = 0;
};

// The parts of a PNG that its decoder is handed, in order: the signature and the chunks that
// make the pixels (the header, the palette and its transparency, the image data and the end).
// Every other chunk is left out: text, compressed or not, colour profiles, palettes suggested,
// calibrations, scales, Exif and chunks no one knows are what a decoder inflates or allocates
// for, up to gigabytes from a few kilobytes, and the picture needs none of them. Nothing when the
// bytes cannot be a PNG: no header first, a chunk whose length runs past the bytes present, a
// type that is not four letters, or a chunk that the decoder must know and does not.
std::optional<QList<ByteSpan>> decodablePngParts(const QByteArray &png);
