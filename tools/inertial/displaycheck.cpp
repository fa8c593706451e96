// Kept apart from the drawing code: Xlib's macros (None, Bool, ...) would
// clash with ordinary names there.
#include <X11/Xlib.h>

#include "tools/inertial/preview.h"

namespace inertial {

bool displayAvailable()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace inertial
