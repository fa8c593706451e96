#pragma once

// Restitution and friction of every contact, as the user sets them: from the command line
// (--restitution, --friction) at every start of the scene, and, in the box programs, stepped by
// F5 / F6 (restitution down / up) and F7 / F8 (friction down / up) while running. A change is
// written on standard output, as the damping is, and shown in the F2 overlay and the inspector.

#include <string>

class SGOManager;
class ShellKeys;

namespace contactkeys {

const float STEP = 0.1f;
const float MOST_FRICTION = 2;

// Gives the manager the command line's values.
void apply(SGOManager& manager, float restitution, float friction);
// Acts on the keys pressed since the last frame.
void frame(ShellKeys& keys, SGOManager& manager);
// "restitution 1, friction 0"
std::string statusLine(const SGOManager& manager);

}  // namespace contactkeys
