/*
 * Prints the state of a run to stderr, reading the manager's objects and sprites by index and
 * changing nothing. stats condenses them into one line of counts, energy, memory and frame rate,
 * while poses writes a line for each object in index order, and so nothing when there are none.
 */
#include "shell/runreport.h"

#include "engine/animatedsprite.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/frameclock.h"
#include "shell/windowsystem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace runreport {
namespace {

// Peak resident memory of the process in kB, or -1.
long peakMemoryKb()
{
    // Linux lists the peak here, as in "VmHWM:   20480 kB": atol starts after the 6 characters of
    // the name, skips the blanks and stops after the digits. If the file cannot be opened, the
    // loop ends at once and the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool finite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

void stats(const SGOManager& manager, const FrameClock& clock)
{
    int nonFinite = 0;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        // An object counts once, however many of these vectors hold a NaN or an infinity.
        if (!finite(obj->getPosition()) || !finite(obj->getVelocity()) ||
            !finite(obj->getAngularVelocity()))
            ++nonFinite;
    }
    int playing = 0;
    for (int k = 0; k < manager.getSpriteCount(); ++k) playing += manager.getSprite(k)->isActive();
    std::fprintf(stderr,
                 "voidrun: after %ld frames: %d objects, %d explosion sprites (%d playing), "
                 "%d objects with non-finite values, energy %g, peak memory %ld kB, "
                 "%.1f frames per second\n",
                 windowsystem::frameNumber(), manager.getObjectCount(), manager.getSpriteCount(),
                 playing, nonFinite, manager.mechanicalEnergy(), peakMemoryKb(),
                 clock.runFramesPerSecond());
}

void poses(const SGOManager& manager)
{
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        const SbVec3f p = obj->getPosition();
        SbVec3f axis;
        float angle = 0;
        // Splits the rotation into a unit axis and an angle in radians, which the line prints as
        // "turned angle about axis".
        obj->getOrientation().getValue(axis, angle);
        const SbVec3f v = obj->getVelocity();
        const SbVec3f w = obj->getAngularVelocity();
        std::fprintf(stderr,
                     "voidrun: body %d kind %d at %g %g %g turned %g about %g %g %g"
                     " moving %g %g %g spinning %g %g %g\n",
                     i, obj->getKind(), p[0], p[1], p[2], angle, axis[0], axis[1], axis[2], v[0],
                     v[1], v[2], w[0], w[1], w[2]);
    }
}

}  // namespace runreport
