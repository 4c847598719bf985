// Where a window goes when it is centred on another window or on the screen:
// the geometry alone, without a toolkit, so every corner of the screen is
// tested without a display. Forms use it when they are first shown.
#pragma once
#include "platform/gui/types.h"

namespace gui {

// The top-left corner of a window frame of frameWidth x frameHeight centred
// on `on` (the frame of the window it belongs to, or the work area itself),
// then moved inside `workArea` (the screen less its panels) as a desktop
// moves a window it places: first back from the right and bottom edges, then
// from the left and top, so a window larger than the area keeps its title bar
// and its left edge on the screen. An empty work area moves nothing.
TPoint CentredFramePos(const TRect& on, int frameWidth, int frameHeight, const TRect& workArea);

class TForm;

// Keeps window in front of owner while both show, as the window system
// keeps a tool window over its main window (its transient-for). Given
// after the window's border style, which makes a new native window.
void KeepInFrontOf(TForm& window, TForm& owner);

}  // namespace gui
