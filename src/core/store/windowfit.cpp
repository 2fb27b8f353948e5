// The test of a remembered window place against the screens there are now.
#include "core/store/windowfit.h"

namespace {

qint64 areaOf(const QRect &rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

} // namespace

bool fitsAScreen(const QRect &window, const QList<QRect> &availableAreas)
{
    if (window.isEmpty())
        return false;
    const QPoint title(window.center().x(), window.top());
    for (const QRect &available : availableAreas) {
        if (available.contains(title) && 2 * areaOf(window & available) >= areaOf(window))
            return true;
    }
    return false;
}
