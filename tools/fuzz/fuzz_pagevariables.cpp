// The service page as text: the four run-stamp variables are read from it.
#include "core/forecast/meteoservice.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *name : {"UM_SYYYY", "UM_SMM", "UM_SDD", "UM_SST"}) {
        const QString value = MeteoService::getMeteoJSVarS(page, QString::fromLatin1(name));
        for (const QChar c : value) {
            if (c < u'0' || c > u'9')
                __builtin_trap();
        }
    }
    return 0;
}
