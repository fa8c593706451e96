#pragma once

// The skeleton shared by the four simulation programs: start-up, the per-frame callback with its
// measured and capped time step, the help box, the damping keys, and the teardown. Each program
// plugs in its content, its help text and its own frame steps.

#include "shell/windowsystem.h"

class FollowCamera;
class KeyboardState;
class MouseButtonState;
class ObjectPointLight;
class SGOManager;
class SoSeparator;

namespace app {

struct Program
{
    const char* helpText;     // UTF-8, shown under the caption "Start hry - Kolo 1 - nápověda"
    double dampingFloor;      // R lowers the damping only while it is above this
    void (*buildContent)();   // start-up step 10: the program's bodies
    void (*viewKeys)();       // frame step 4, before the damping keys; may be null
    void (*frameSteps)();     // the program's steps after the damping keys; may be null
};

// Runs a program from start-up to teardown; returns its exit status.
int run(int argc, char** argv, const Program& program);

// Program-wide state, alive from start-up to exit.
extern windowsystem::Window* mainWindow;
extern SoSeparator* root;                 // referenced once
extern KeyboardState* keyboardState;
extern MouseButtonState* mouseState;
extern FollowCamera* camera;
extern ObjectPointLight* objectLight;      // attached to the root; programs give it a body
extern SGOManager* manager;
extern int nextObjectId;                   // identifier of the next created object

// Reads and increments nextObjectId.
int takeObjectId();
// One of the 100 values 0, a/100, ..., 99a/100.
double randomUpTo(int a);
// One-shot action of a held key: true on the first frame in which the key is seen held. The
// latch stays set while the key is held and clears on the first frame in which it is not.
bool latchedPress(bool held, int& latch);

}  // namespace app
