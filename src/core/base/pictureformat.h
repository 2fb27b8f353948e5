#pragma once

#include <QByteArray>
#include <QSize>

// The format of picture bytes that their first bytes tell for certain: "png" for a PNG, and
// empty for anything else. Told the format, the decoder uses the PNG reader built into Qt
// straight away; left to find it out, it loads every image format plugin to ask each one.
QByteArray pictureFormatOf(const QByteArray &bytes);
// The size a PNG's header gives, read without a decoder; invalid when the bytes are no PNG or
// its header is cut short. Asking a decoder would first have Qt look through every image format
// plugin, several milliseconds at the first picture of a run.
QSize pngSize(const QByteArray &bytes);
