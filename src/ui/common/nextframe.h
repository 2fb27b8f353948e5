// Running code once a window has put its next frame on the screen.
#pragma once

#include <functional>

class QObject;
class QWidget;

// Runs the callback once, on the next turn of the event loop after the
// window has drawn its next frame. Registering asks for no frame: the
// callback waits for whichever one comes. It is dropped, never run, when
// the window or the context goes first.
//
// A frame is a paint of any of the window's widgets during one of the
// window's own repaints: a repaint request of the window, or an expose,
// resize or paint of its platform window. Paints outside of these, such as
// a grab() into a picture, draw nothing on screen and do not count.
void runAfterNextFrame(QWidget *window, QObject *context, std::function<void()> callback);
