#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The city catalogue as read from its file: the decoded JSON object, or the
// reason there is none.
struct CatalogueReading
{
    std::optional<QJsonObject> document;
    QString error;
};

// Bytes that are missing, not UTF-8, not JSON or not a JSON object give no
// catalogue.
CatalogueReading decodeCatalogue(const std::optional<QByteArray> &bytes);
