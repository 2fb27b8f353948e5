// The program's diagnostic output (stamped lines, values from outside made safe for it, a sink
// for tests) and loadJSONData, the entry that fetches the remote configuration's text at start.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

class MyHttpOverrides;
class QObject;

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

// A configuration server that stops sending is given up after this long, so
// it holds back the first picture for a few seconds at most.
inline constexpr std::chrono::milliseconds configFetchTimeout{5000};
// And one that sends a byte now and then, never going quiet for that long,
// is given up after this long in all.
inline constexpr std::chrono::milliseconds configFetchDeadline{15000};

// The remote configuration document's text, or "{}" after any failure, including a server
// that sends nothing for the transfer timeout or takes longer than the deadline. The document
// is named after the program's application id. Completes once, later, on the context's
// thread. Defined with the rest of the remote configuration, in remoteconfig.cpp.
void loadJSONData(MyHttpOverrides &http, const QString &configBaseUrl, QObject *context,
                  std::function<void(const QString &text)> done,
                  std::chrono::milliseconds transferTimeout = configFetchTimeout,
                  std::chrono::milliseconds deadline = configFetchDeadline);
