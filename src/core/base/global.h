// The program's diagnostic output: stamped lines, values from outside made safe for it, and a
// sink for tests.
#pragma once

#include <QString>
#include <functional>

// One diagnostic line: "[2026-12-16 21:59:05.123456] message". Never fails.
void debugPrintEx(const QString &message);

// The same output without the stamp.
void debugPrint(const QString &message);

// The values longer than this are cut in the diagnostic output.
inline constexpr qsizetype loggedValueLimit = 2000;

// A value from outside (an address, a stored text, an error that quotes one) as a diagnostic line
// may hold it: control characters escaped ("\r", "\n", "\t", the others and DEL as "\xNN"), so
// that it can never start a line of its own, and a value longer than loggedValueLimit
// characters cut to that many, followed by "…(N characters)". Printable text, Cyrillic
// included, is unchanged.
QString loggedValue(QStringView value);

// The stamp of debugPrintEx for a time in microseconds since the epoch, in
// local time: milliseconds always, microseconds only when not zero.
QString debugStamp(qint64 micros);

// Tests watch the diagnostic output through a sink that sees every line.
using DebugSink = std::function<void(const QString &line)>;
void setDebugSink(DebugSink sink);
