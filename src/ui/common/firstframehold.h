#pragma once

class QWidget;

// Keeps the window off the screen until the home page is ready for its
// first frame, so nothing half-built is ever shown.
namespace firstframehold {

void hold();
// The window to show when the hold is released (at once if none is held).
void attach(QWidget *window);
// Shows the attached window; does nothing when no hold is in force.
void release();
bool isHeld();

} // namespace firstframehold
