/*
 * Turns key presses into tenth-sized changes of the manager's restitution and friction, keeping no
 * copy of either here. The two keys of a pair are taken together as one net direction, which is
 * stepped, clamped and written back through the setters.
 */
#include "shell/contactkeys.h"

#include "engine/sgomanager.h"
#include "shell/shellkeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace contactkeys {
namespace {

// One step from `value`, kept on the tenths so that steps down reach 0 exactly.
float stepped(float value, int direction, float most)
{
    // Rounding to whole tenths first stops drift: 0.27 stepped up gives round(2.7) + 1 = 4, hence
    // 0.4. Results outside 0 to `most` are then clamped.
    const float tenths = std::round(value / STEP) + static_cast<float>(direction);
    return std::min(most, std::max(0.0f, tenths * STEP));
}

}  // namespace

void apply(SGOManager& manager, float restitution, float friction)
{
    manager.setRestitution(restitution);
    manager.setFriction(friction);
}

void frame(ShellKeys& keys, SGOManager& manager)
{
    const int restitution = keys.take(ShellKey::RESTITUTION_UP) - keys.take(ShellKey::RESTITUTION_DOWN);
    const int friction = keys.take(ShellKey::FRICTION_UP) - keys.take(ShellKey::FRICTION_DOWN);
    if (restitution != 0) {
        const float was = manager.getRestitution();
        manager.setRestitution(stepped(was, restitution, 1));
        // At a limit the step leaves the value as it was, and nothing is printed.
        if (manager.getRestitution() != was) std::cout << "Restitution: " << manager.getRestitution() << std::endl;
    }
    if (friction != 0) {
        const float was = manager.getFriction();
        manager.setFriction(stepped(was, friction, MOST_FRICTION));
        if (manager.getFriction() != was) std::cout << "Friction: " << manager.getFriction() << std::endl;
    }
}

std::string statusLine(const SGOManager& manager)
{
    char line[64];
    // Two significant digits hide float noise such as 0.30000001.
    std::snprintf(line, sizeof line, "restitution %.2g, friction %.2g", static_cast<double>(manager.getRestitution()),
                  static_cast<double>(manager.getFriction()));
    return line;
}

}  // namespace contactkeys
