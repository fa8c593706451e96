// The preview window: the mesh moved to its centre of mass, drawn with GLUT in
// immediate mode, turned with the left mouse button and moved along the
// viewing axis with the right one.
#ifndef VOIDRUN_TOOLS_INERTIAL_PREVIEW_H
#define VOIDRUN_TOOLS_INERTIAL_PREVIEW_H

#include "tools/inertial/toolstate.h"

namespace inertial {

// Whether an X display can be opened (GLUT would abort the program without one).
bool displayAvailable();

// Opens the window and runs its event loop until a quit key is pressed or the
// window is closed. The state must outlive the call.
void runPreview(const ToolState& state, const char* programName);

}  // namespace inertial

#endif
