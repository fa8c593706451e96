#pragma once

// The skeleton shared by the four simulation programs: start-up, the per-frame callback with its
// measured and capped time step, the help box, the damping keys, and the teardown. Each program
// plugs in its content, its help text and its own frame steps. Around them the shell gives every
// program its command line, its data lookup, frame pacing, the shell keys (quit, pause, step,
// restart, overlay, collision view, plots, inspector, time scale), the energy log and the quiet
// switch, and the box programs their hands-on tools (grab, drop, orbit); each of those is a
// module of its own.

#include "shell/options.h"
#include "shell/windowsystem.h"

#include <string>
#include <vector>

class FollowCamera;
class KeyboardState;
class MouseButtonState;
class ObjectPointLight;
class SGOManager;
class SceneGraphObject;
class SoSeparator;

namespace app {

struct Program
{
    options::Usage usage;     // name, summary and keys for --help; whether --add is taken
    const char* helpText;     // UTF-8, shown under the caption "Start hry - Kolo 1 - nápověda"
    double dampingFloor;      // R lowers the damping only while it is above this
    // Start-up step 10: the program's bodies, built from nothing into the manager (also after a
    // restart). False when the program cannot run; it has said why on stderr.
    bool (*buildContent)();
    void (*viewKeys)();       // frame step 4, before the damping keys; may be null
    void (*frameSteps)();     // the program's steps after the damping keys; may be null
    // Lines the program adds to the overlay; may be null.
    void (*overlayLines)(std::vector<std::string>& lines);
    // The hands-on tools of the box programs (grab, drop, orbit) are on when this is given: it
    // adds one body at a free place of the box (B) and says whether there was room.
    bool (*dropBody)() = nullptr;
};

// Runs a program from start-up to teardown; returns its exit status. A mesh of the program's
// scene that loadSceneMesh could not load ends the start-up with status 1, before the window
// opens.

int run(int argc, char** argv, const Program& program);

// Program-wide state, alive from start-up to exit.
extern windowsystem::Window* mainWindow;
extern SoSeparator* root;                 // referenced once
extern KeyboardState* keyboardState;
extern MouseButtonState* mouseState;
extern FollowCamera* camera;
extern ObjectPointLight* objectLight;      // attached to the root; programs give it a body
extern SGOManager* manager;               // replaced by a fresh one on a restart
extern int nextObjectId;                   // identifier of the next created object
extern unsigned startSeed;                 // the random seed of the run; a restart seeds again
extern options::Settings settings;         // what the command line asked for

// loadMesh of the body with the annotation read, for the bodies of the start-up scene: a mesh
// that cannot be loaded (loadMesh has said why, naming the file and the folders) is remembered,
// and the start fails.
bool loadSceneMesh(SceneGraphObject& body, const char* file, int usage);
// Ends the run after this frame, as closing the window does: the teardown runs and the run's
// outputs (--stats, --poses, --screenshot, --energy-log, the recording's close) are written.
void endRun();

// Reads and increments nextObjectId.
int takeObjectId();
// One of the 100 values 0, a/100, ..., 99a/100.
double randomUpTo(int a);
// One-shot action of a held key: true on the first frame in which the key is seen held. The
// latch stays set while the key is held and clears on the first frame in which it is not.
bool latchedPress(bool held, int& latch);

}  // namespace app
