/*
 * Builds the text about one body and decides which body that is. An update does nothing while the
 * panel is hidden; otherwise it takes the held body's list index, or failing that the index picked
 * along the cursor's ray, and hands the lines from describe to the Overlay. describe is static and
 * reads from the manager alone, so its lines can be had without a panel. Between updates only the
 * panel's text is kept.
 */
#include "shell/inspector.h"

#include "shell/contactkeys.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/viewray.h"

#include <Inventor/nodes/SoCamera.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const float REACH = 1e5f;

std::string format(const char* pattern, double a = 0, double b = 0, double c = 0)
{
    char line[128];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

std::string vector(const char* name, const SbVec3f& v)
{
    return name + format(" %.3g %.3g %.3g", v[0], v[1], v[2]);
}

const char* kindName(int kind)
{
    switch (kind) {
    case KIND_SCENERY: return "scenery";
    case KIND_FIGHTER: return "fighter";
    case KIND_MISSILE: return "missile";
    case KIND_CAMERA: return "camera body";
    case KIND_BODY: return "body";
    default: return "unknown";
    }
}

// Bodies worth asking about: not the box or a tunnel piece, not the camera body.
bool inspectable(const SceneGraphObject& obj)
{
    return !obj.isRegion() && obj.getKind() != KIND_CAMERA;
}

}  // namespace

Inspector::Inspector() : panel(SbVec3f(0.22f, 0.92f, 0), 13) {}

// The index must be one the manager's list holds, since the object is used at once; update calls
// this only with 0 or more.
std::vector<std::string> Inspector::describe(const SGOManager& manager, int index)
{
    const SceneGraphObject& obj = *manager.getObject(index);
    const SbMatrix inertia = obj.getWorldInertia();
    const std::string mesh = obj.getMeshName().empty() ? "(no mesh)" : obj.getMeshName();
    std::vector<std::string> lines = {
        format("body %.0f: ", index) + mesh,
        format("kind %.0f (", obj.getKind()) + kindName(obj.getKind()) + ")" + (obj.isStatic() ? ", static" : ""),
        format("mass %.4g", obj.getMass()),
        "inertia (world, about the centre):",
    };
    // Entries a millionth of the largest or less are rounding left by the turn: shown as 0.
    double largest = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) largest = std::max(largest, std::fabs(static_cast<double>(inertia[row][col])));
    // With a largest entry of 2 the limit is 2e-6: 1e-6 prints as 0, 1e-5 stays.
    const auto entry = [&](int row, int col) {
        const double v = inertia[row][col];
        return std::fabs(v) <= 1e-6 * largest ? 0.0 : v;
    };
    for (int row = 0; row < 3; ++row)
        lines.push_back(format("  %9.4g %9.4g %9.4g", entry(row, 0), entry(row, 1), entry(row, 2)));
    lines.push_back(vector("velocity", obj.getVelocity()));
    lines.push_back(vector("spin", obj.getAngularVelocity()));
    // The energy takes the full tensor, not the entries cleared for display.
    lines.push_back(format("kinetic energy %.4g", kineticEnergy(obj.getMass(), obj.getVelocity(),
                                                                 obj.getAngularVelocity(), inertia)));
    lines.push_back(manager.isAsleep(index) ? "asleep" : "awake");
    lines.push_back("contacts: " + contactkeys::statusLine(manager));
    return lines;
}

void Inspector::update(const SGOManager& manager, const SoCamera& camera, const SceneGraphObject* held)
{
    if (!isVisible()) return;
    int index = held ? manager.indexOf(held) : -1;
    // Also reached when indexOf gives a negative index for the held body. If the ray is not inside
    // either, the index stays -1 and the hint is shown.
    if (index < 0) {
        const ViewRay ray = cursorRay(camera);
        if (ray.inside) index = manager.pick(ray.origin, ray.direction, REACH, inspectable).index;
    }
    panel.setLines(index >= 0 ? describe(manager, index)
                              : std::vector<std::string>{"inspector: no body under the cursor", "(I hides)"});
}
