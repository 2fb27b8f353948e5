// Qt's image format plugins, looked through once, where the caller stands.
#include "core/base/imageplugins.h"

#include <QImageReader>

void loadImagePluginsHere()
{
    static const bool looked = [] {
        (void)QImageReader::supportedImageFormats();
        return true;
    }();
    (void)looked;
}
