#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

// The maker's configuration document: it may move the forecast picture to a
// new address and announce a newer build. Everything here is plain data
// work; the fetch is loadJSONData and the wiring lives in the application.

// Shown once when the document announces a build newer than this one.
inline const QString updateNoticeText = QStringLiteral("🔥   Вышла новая версия приложения!");
inline constexpr int updateNoticeMs = 4000;

// Where the new-version notice goes: a transient notice of the given text
// for the given time.
using NoticeSink = std::function<void(const QString &text, int durationMs)>;

// The document's text as an object; anything that is not a JSON object
// counts as an empty document.
QJsonObject decodeRemoteConfig(const QString &text);

// The picture URL template that replaces the built-in one, when the
// document asks for it with "update_url" exactly the string "true" and
// gives "url" as a string.
std::optional<QString> pictureUrlOverride(const QJsonObject &config);

// A decimal integer with an optional sign, white space around it ignored.
// Nothing for anything else, and for values beyond 64 bits.
std::optional<qint64> parseInteger(const QString &text);

// Whether "build" names a newer build than the installed one; false when
// either number cannot be read.
bool announcesNewerBuild(const QJsonObject &config, const QString &installedBuild);
