/*
 * Turns the catalogue file's bytes into a JSON object through a chain of checks (bytes present,
 * UTF-8, JSON syntax, an object at the top), where the first to fail returns its reason and no
 * document.
 */
#include "catalogue.h"

#include <QJsonDocument>
#include <QStringDecoder>

CatalogueReading decodeCatalogue(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return {std::nullopt, QStringLiteral("the file cannot be read")};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return {std::nullopt, QStringLiteral("the file is not valid UTF-8")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, error.errorString()};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("the document is not a JSON object")};
    return {document.object(), {}};
}
