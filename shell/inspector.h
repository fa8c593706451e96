#pragma once

// The inspector (I): a panel in the window's top right that tells about one body, the grabbed
// one or else the one under the cursor: its mesh, kind, mass, the inertia tensor as the step
// uses it (world frame, about the centre of mass), velocity, spin, kinetic energy, and whether
// it is asleep. While it is shown it reads the cursor every frame; while hidden it does nothing.

#include "shell/overlay.h"

#include <string>
#include <vector>

class SGOManager;
class SceneGraphObject;
class SoCamera;
class SoNode;

class Inspector
{
public:
    Inspector();
    SoNode* getGraph() const { return panel.getGraph(); }
    void toggle() { panel.toggle(); }
    bool isVisible() const { return panel.isVisible(); }
    // Tells about `held` when given, else about the body under the cursor.
    void update(const SGOManager& manager, const SoCamera& camera, const SceneGraphObject* held);
    std::vector<std::string> getLines() const { return panel.getLines(); }

    // The panel's lines about the body at list index `index`, one entry per line.
    static std::vector<std::string> describe(const SGOManager& manager, int index);

private:
    Overlay panel;
};
