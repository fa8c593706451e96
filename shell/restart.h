#pragma once

// The scene's start state, built at start-up and again on Backspace.

#include "shell/app.h"

namespace app {

// Start-up step 9: a manager that gives its explosions the program's camera, its root added to
// the scene root.
void createManager();

// Puts the program's scene back to its start state: a fresh manager (no objects, gravity and
// damping at their defaults, collision count 0), identifiers from 0 again, the run's seed again,
// and the content built anew by `build` (the program's, with what the shell takes from it). False
// when the content cannot be built. Call between frames only: it destroys every object and the
// manager.
bool restartScene(bool (*build)());

}  // namespace app
