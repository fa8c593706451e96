#include "shell/grab.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/drawlayer.h"
#include "shell/viewray.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoSwitch.h>

#include <cmath>

namespace {

const int HIDDEN = SO_SWITCH_NONE;
const int SHOWN = 0;
const float REACH = 1e5f;  // world units a pick looks along the ray
const SbColor LINE_COLOUR(1.0f, 1.0f, 1.0f);

// Bodies a user may take hold of: not the box or the scenery that stands still, not the camera.
bool grabbable(const SceneGraphObject& obj)
{
    return !obj.isRegion() && !obj.isStatic() && obj.getKind() != KIND_CAMERA;
}

bool listed(const SGOManager& manager, const SceneGraphObject* obj)
{
    return obj && manager.indexOf(obj) >= 0;
}

SbVec3f viewDirection(const SoCamera& camera)
{
    SbVec3f d;
    camera.orientation.getValue().multVec(SbVec3f(0, 0, -1), d);
    return d;
}

// The matrix K with K J the velocity change of the body's material point at offset r from its
// centre under an impulse J there: 1/m + [r]ᵀ I⁻¹ [r], I the world inertia tensor.
SbMatrix pointCompliance(const SceneGraphObject& body, const SbVec3f& r)
{
    SbMatrix k = SbMatrix::identity();
    const SbMatrix inverseInertia = body.getWorldInverseInertia();
    for (int c = 0; c < 3; ++c) {
        SbVec3f unit(0, 0, 0);
        unit[c] = 1;
        SbVec3f spin;
        inverseInertia.multMatrixVec(r.cross(unit), spin);
        const SbVec3f column = unit / body.getMass() + spin.cross(r);
        for (int row = 0; row < 3; ++row) k[row][c] = column[row];
    }
    return k;
}

}  // namespace

Grab::Grab() : line(new SoCoordinate3)
{
    // Over the bodies: the grab point is on a body's surface.
    SoAnnotation* layer = nullptr;
    graph = drawlayer::makeSwitch(layer);
    auto* style = new SoDrawStyle;
    style->lineWidth = 2;
    style->pointSize = 7;
    layer->addChild(style);
    auto* colour = new SoBaseColor;
    colour->rgb.setValue(LINE_COLOUR);
    layer->addChild(colour);
    line->point.setNum(2);
    layer->addChild(line);
    layer->addChild(new SoLineSet);
    auto* ends = new SoPointSet;  // both ends: the grab point and the cursor's
    layer->addChild(ends);
}

Grab::~Grab()
{
    graph->unref();
}

SoNode* Grab::getGraph() const
{
    return graph;
}

void Grab::release()
{
    body = nullptr;
    graph->whichChild = HIDDEN;
}

const SceneGraphObject* Grab::held(const SGOManager& manager) const
{
    return listed(manager, body) ? body : nullptr;
}

SbVec3f Grab::grabPoint(const SceneGraphObject& obj) const
{
    SbVec3f turned;
    obj.getOrientation().multVec(local, turned);
    return obj.getPosition() + turned;
}

bool Grab::takeHold(SGOManager& manager, const SoCamera& camera)
{
    const ViewRay ray = cursorRay(camera);
    if (!ray.inside) return false;
    const SGOManager::RayHit hit = manager.pick(ray.origin, ray.direction, REACH, grabbable);
    if (hit.index < 0) return false;
    body = manager.getObject(hit.index);
    body->getOrientation().inverse().multVec(hit.point - body->getPosition(), local);
    depth = (hit.point - camera.position.getValue()).dot(viewDirection(camera));
    target = hit.point;
    return true;
}

void Grab::beforeStep(SGOManager& manager, const SoCamera& camera, bool buttonHeld, double dt)
{
    const bool pressed = buttonHeld && !wasHeld;
    wasHeld = buttonHeld;
    if (!buttonHeld || (body && !listed(manager, body))) release();
    if (pressed && takeHold(manager, camera)) graph->whichChild = SHOWN;
    if (!body) return;
    // The cursor's point on the plane through the grab point that faces the camera.
    const ViewRay ray = cursorRay(camera);
    const float along = ray.direction.dot(viewDirection(camera));
    if (along > 1e-6f) {
        const float t = (depth - (ray.origin - camera.position.getValue()).dot(viewDirection(camera))) / along;
        target = ray.origin + ray.direction * t;
    }
    if (!(dt > 0)) return;
    auto* obj = manager.getObject(manager.indexOf(body));
    pull(*obj, grabPoint(*obj), target, dt);
}

void Grab::pull(SceneGraphObject& body, const SbVec3f& point, const SbVec3f& target, double dt)
{
    body.applyForceAt(pullForce(body, point, target, dt), point, dt);
    // The turn about the grab point decays, the grab point's own velocity stays: damping the
    // spin alone would leave the centre circling the point, and the spring would wind it up again.
    const SbVec3f r = point - body.getPosition();
    const SbVec3f pointVelocity = body.getVelocity() + body.getAngularVelocity().cross(r);
    const SbVec3f spin = body.getAngularVelocity() / (1 + ANGULAR_DRAG * static_cast<float>(dt));
    body.setAngularVelocity(spin);
    body.setVelocity(pointVelocity - spin.cross(r));
}

SbVec3f Grab::pullForce(const SceneGraphObject& body, const SbVec3f& point, const SbVec3f& target,
                        double dt)
{
    const float h = static_cast<float>(dt);
    const float omega = 2 * static_cast<float>(M_PI) * FREQUENCY;
    const SbVec3f r = point - body.getPosition();
    const SbVec3f pointVelocity = body.getVelocity() + body.getAngularVelocity().cross(r);
    // Implicit in the step: v' = v + h ω² (e − h v') − h 2ζω v', so
    // v' = (v + h ω² e) / (1 + 2ζω h + ω² h²), with e the stretch from the point to the target.
    SbVec3f wanted = (pointVelocity + (target - point) * (h * omega * omega)) /
                     (1 + 2 * DAMPING_RATIO * omega * h + omega * omega * h * h);
    if (wanted.length() > MAX_SPEED) wanted *= MAX_SPEED / wanted.length();
    // The impulse that gives the point that velocity change: J = K⁻¹ Δv.
    SbVec3f impulse;
    pointCompliance(body, r).inverse().multMatrixVec(wanted - pointVelocity, impulse);
    return impulse / h;
}

void Grab::draw(const SGOManager& manager)
{
    if (!held(manager)) return;
    const SbVec3f ends[2] = {grabPoint(*body), target};
    line->point.setValues(0, 2, ends);
}
