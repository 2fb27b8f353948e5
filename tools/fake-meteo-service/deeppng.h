// PNG bytes made by hand for the fake service's deep picture, and the CRC-32 of PNG and gzip.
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
