// Registering the page's frame and reaching it.
#include "ui/page/scaffoldkey.h"

#include "ui/page/pageframe.h"

void ScaffoldKey::attach(PageFrame *newFrame)
{
    frame = newFrame;
}

PageFrame *ScaffoldKey::currentFrame() const
{
    return frame.data();
}
