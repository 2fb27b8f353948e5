// The city catalogue's bytes: decoded with each entry's member order, sorted
// and turned into the entries the city list shows.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/cityorder.h"
#include "core/catalogue/jsonmemberorder.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<CitiesData> document = decodeCatalogue(bytes).document;
    (void)arrayMemberOrder(QString::fromUtf8(bytes), u"cities");
    if (document && document->cities) {
        sortCities(*document->cities);
        for (const CatalogueElement &element : *document->cities)
            (void)cityEntryOf(element);
    }
    return 0;
}
