#pragma once

// The game scene: the tunnel, the fighter, the invisible camera body, the missiles the player
// fires and the end of the game.

#include "apps/gauntlet/tunnel.h"

#include <iosfwd>
#include <string>
#include <vector>

class ObjectLight;
class SceneGraphObject;
class SGOManager;

namespace gauntlet {

extern const char* const TUNNEL_FILE;  // within a data folder

// Start-up content, in this order: the tunnel, the fighter (carrying `fighterLight`, if any) and
// the camera body; the fighter becomes the controlled object and the view takes its default
// distance and height. Every object takes the next identifier. Returns what the tunnel read built.
TunnelSummary buildGame(SGOManager& manager, ObjectLight* fighterLight, const std::string& tunnelFile);

// The player's craft, "Bomber.wrl"; registered with the manager as its fighter.
SceneGraphObject* createFighter(SGOManager& manager, ObjectLight* light);
// A free craft that is never drawn, "Camera.wrl" used for collisions only; registered as the
// manager's camera body.
SceneGraphObject* createCameraBody(SGOManager& manager);

// Creates a missile just below `craft`, leaving 50 units per second faster than the craft along
// its forward direction, and adds it to the manager. Writes the two launch lines to `out`.
SceneGraphObject* launchMissile(SGOManager& manager, const SceneGraphObject& craft,
                                std::ostream& out);

// The fire action of one frame: one missile per press of F or mouse button 1 (one latch for
// both), from the manager's controlled object. Without a controlled object nothing is fired.
// Returns the missile, or null.
SceneGraphObject* fireOnRequest(bool held, int& latch, SGOManager& manager, std::ostream& out);

// Program hooks: the start state (the steering, the view and the fire latch at their defaults,
// then the scene from the tunnel file of the data folders; false, after a message naming the
// places looked at, when there is no tunnel file), the game's frame steps after the damping keys
// (missile launch, control modes and steering, end-of-game test, camera), and the overlay's
// lines about the controlled craft.
bool buildContent();
void frameSteps();
void overlayLines(std::vector<std::string>& lines);

}  // namespace gauntlet
