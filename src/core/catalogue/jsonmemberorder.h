// The order in which a JSON text writes the members of an array's elements.
#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>
#include <optional>

// The order in which a JSON text writes the members of each element of one
// array in its top-level object, which QJsonObject forgets: it keeps its
// keys sorted. One list of member names per element of the last member
// named arrayName (the one QJsonDocument keeps), a repeated name at its
// first place, an empty list for an element that is not an object. Nothing
// when there is no such array or the text is not JSON that has parsed.
std::optional<QList<QStringList>> arrayMemberOrder(QStringView json, QStringView arrayName);
