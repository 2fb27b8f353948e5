#pragma once

#include <QByteArray>

// The format of picture bytes that their first bytes tell for certain: "png" for a PNG, and
// empty for anything else. Told the format, the decoder uses the PNG reader built into Qt
// straight away; left to find it out, it loads every image format plugin to ask each one.
QByteArray pictureFormatOf(const QByteArray &bytes);
