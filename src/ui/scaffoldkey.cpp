// Registering the page's frame and reaching it.
#include "scaffoldkey.h"

#include "pageframe.h"

void ScaffoldKey::attach(PageFrame *newFrame)
{
    frame = newFrame;
}

PageFrame *ScaffoldKey::currentFrame() const
{
    return frame.data();
}
