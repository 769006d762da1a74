#pragma once
// The desktop's normal arrow on an X11 display, through XFixes and Xcursor.
#include <optional>
#include <vector>

#include "qv/cursor.h"

namespace qv::x11cursor {

// True when the program runs on an X11 display whose server renames and
// replaces cursors (XFixes 2 or later); the connection stays open.
bool Available();

// Replaces, by name, every cursor that stands for the normal arrow on the
// display (in every program) with a cursor of these steps, animated when
// there are several. False when the cursor could not be made.
bool ReplaceArrow(const std::vector<CursorStepImage>& steps);

// The image the display shows for the pointer now.
std::optional<CursorStepImage> ShownImage();

}  // namespace qv::x11cursor
