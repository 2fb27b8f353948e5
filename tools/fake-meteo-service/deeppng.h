// PNG bytes made by hand: the fake service's deep picture, chunks that a decoder would inflate or
// allocate for, and the CRC-32 of PNG and gzip.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

// A blank (transparent) picture of the given size as a PNG of 16 bits a channel with alpha:
// eight bytes a pixel once decoded, yet only about a byte on the wire for every thousand of
// those. Written straight, without the pixels ever being held, so even one of 4096 x 4096 is
// made at once and weighs about 130 KB.
QByteArray deepBlankPng(QSize size);

// The CRC-32 that PNG chunks and gzip members end with.
quint32 crc32Of(QByteArrayView bytes);

// One PNG chunk: its length, its type, the data and the CRC of type and data.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data);
// The PNG with the chunks laid in straight after its header chunk, where a decoder meets them
// before any pixel.
QByteArray withChunksAfterHeader(const QByteArray &png, const QByteArray &chunks);
// A PNG of 57 bytes: the signature, the header of a picture of 540 x 660, and a chunk of the
// given type whose length claims 1 GiB, of which 16 bytes follow. A decoder that trusts the
// length allocates the gigabyte before it finds the bytes missing.
QByteArray hugeClaimPng(const QByteArray &type);
