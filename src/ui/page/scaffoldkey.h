#pragma once

#include <QPointer>

class PageFrame;

// The one place where the home page registers its frame (the PageFrame, its "scaffold"), so that
// code outside the page (the update notice) can reach the frame's notice area. It holds the frame
// by a QPointer and does not own it: a frame that is gone is simply not there.
class ScaffoldKey final
{
public:
    ScaffoldKey() = default;
    ScaffoldKey(const ScaffoldKey &) = delete;
    ScaffoldKey &operator=(const ScaffoldKey &) = delete;

    // A later frame replaces an earlier one; null detaches.
    void attach(PageFrame *frame);
    // Null while no frame is registered or after the registered one was destroyed.
    PageFrame *currentFrame() const;

private:
    QPointer<PageFrame> frame;
};
