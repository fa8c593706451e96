// Collision response: every contact of a pair pass gets an instantaneous, perfectly elastic
// change of velocity (no bounce for damped bodies lying on each other), and the step is then
// redone for both objects from their saved poses.
#include "engine/sgomanager.h"

#include "engine/coinmath.h"
#include "engine/consolenumber.h"
#include "engine/scenegraphobject.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace {

// Kinetic energy above which an impulse is reported as excessive.
const double ENERGY_WARNING = 5000;

// The three components separated by single blanks, in the stream's default format.
void writeVector(const SbVec3f& v)
{
    writeNumber(std::cout, v[0]);
    std::cout << " ";
    writeNumber(std::cout, v[1]);
    std::cout << " ";
    writeNumber(std::cout, v[2]);
}

void writeVelocities(const SceneGraphObject* a, const SceneGraphObject* b)
{
    writeVector(a->getVelocity());
    std::cout << "\n";
    writeVector(b->getVelocity());
    std::cout << "\n";
}

SGOManager::Placement placementOf(const SceneGraphObject* obj)
{
    return {obj->getPosition(), obj->getOrientation()};
}

// A world point of a body that was placed `from`, where it is with the body placed `to`.
SbVec3f carried(const SbVec3f& point, const SGOManager::Placement& from, const SGOManager::Placement& to)
{
    SbVec3f local, moved;
    from.orientation.inverse().multVec(point - from.position, local);
    to.orientation.multVec(local, moved);
    return moved + to.position;
}

// The external acceleration on a body that moves, 0 on a fixed one.
float pull(const SceneGraphObject* obj)
{
    return obj->isStatic() ? 0 : obj->getForce().length();
}

// The component of v across the unit normal n.
SbVec3f across(const SbVec3f& v, const SbVec3f& n) { return v - v.dot(n) * n; }

void restorePose(SceneGraphObject* obj)
{
    obj->restorePosition();
    obj->restoreOrientation();
}

}  // namespace

void SGOManager::resolveCollisions(double time, double dt)
{
    for (size_t k = 0; k < collisions.size(); ++k) {
        int a = collisions[k].first;
        int b = collisions[k].second;
        // A static partner, if any, is always a.
        const bool oneStatic = sgoList[a]->isStatic() || sgoList[b]->isStatic();
        if (oneStatic && !sgoList[a]->isStatic()) std::swap(a, b);

        // A detonation may delete objects and so invalidate the indices of every record left:
        // the pass ends with it.
        if (sgoList[a]->getKind() == KIND_MISSILE || sgoList[b]->getKind() == KIND_MISSILE) {
            keepAnswered(static_cast<int>(k));
            ExpMiss(static_cast<int>(k), time, dt, oneStatic);
            return;
        }
        answerContact(static_cast<int>(k), a, b, oneStatic, time, dt);
    }
}

void SGOManager::answerContact(int k, int a, int b, bool oneStatic, double time, double dt)
{
    SceneGraphObject* objA = sgoList[a];
    SceneGraphObject* objB = sgoList[b];
    // 1. The step is redone for both from where their last integration began: the responses
    //    put the poses back, and the motion they answer is taken back to that start, before the
    //    step's accelerations. Answering the velocities the step ended with and then
    //    integrating again would give each bounce that step's gravity twice.
    objA->rewindStepAcceleration();
    objB->rewindStepAcceleration();
    touched(a, b);  // wakes an island at rest that a moving body meets
    const Placement foundAt[2] = {placementOf(sgoList[collisions[k].first]),
                                  placementOf(sgoList[collisions[k].second])};

    // 2. The impulse. Damped bodies, and bodies that lose speed at every contact, come to rest
    //    on each other: there a pair that meets no faster than one step of gravity brings it
    //    together is lying on the other, and does not bounce. Perfectly elastic, frictionless,
    //    undamped bodies only ever bounce.
    const bool settling = settles();
    restingSpeed = settling ? static_cast<float>(dt) * std::max(pull(objA), pull(objB)) : 0;
    if (collisions[k].contactType == 2) CollBall(a, b, oneStatic);
    if (collisions[k].contactType == 1) collideRigid(k, a, b, oneStatic);
    restingSpeed = 0;

    // 3. The step redone from the restored poses with the new velocities. It is not tested
    //    until a later pass: a body that the impulse makes fast enough to pass through
    //    something before then moves only as far as half its thickness (or the thinnest
    //    body's) and loses the rest of the step.
    objA->integrate(time, dt / subSteps(objA, dt, 0.5f));
    objB->integrate(time, dt / subSteps(objB, dt, 0.5f));

    // 4. Resting bodies that the single contact point of each pass lets sink are moved out.
    if (settling && collisions[k].contactType == 1) separate(collisions[k], foundAt);
    bounced = false;
    if (passVolumesCurrent) {
        takePassVolume(a);
        takePassVolume(b);
        redone[a] = redone[b] = 1;
    }
    keepAnswered(k);
}

// A pair that the redone step leaves deeper in each other than the slop is moved apart along
// the normal, by the inverse masses, so that what the impulses cannot undo does not add up.
// A pair that met in this step is put back where it began and parts: it is left alone. One
// already in each other when the step began (a body lying on another, rocked in by the single
// contact point each pass gives it, or one that a chain of contacts pushed in) would otherwise
// sink further step after step, until it came out on the far side.
//
// The depth is read off the crossing triangles, carried with their bodies from where the
// contact was found to where the bodies are now: the corner of `second` deepest behind the
// plane through the contact point (the normal runs from first to second, and the plane moves
// with `first`), or the corner of `first` deepest beyond it (the plane moving with `second`).
// A moving body's own corners under the patch count as well: the crossing triangles reach only
// one band of a finely cut body below the plane, and a ball sunk deeper than that stayed sunk.
void SGOManager::separate(const CollisionRecord& record, const Placement foundAt[2])
{
    SceneGraphObject* first = sgoList[record.first];
    SceneGraphObject* second = sgoList[record.second];
    const SbVec3f& N = record.normal;
    const Placement now[2] = {placementOf(first), placementOf(second)};
    float depth = 0;
    const float reach = patchReach(record);
    // Where the crossing triangles reach along N: first's up to `outmost`, second's down to
    // `inmost`. The plane that a side's corners are measured against lies on the other side's
    // surface, so within its reach; a contact point beyond it (the corner that stands in for
    // a pair of triangles lying in one plane, at the far end of a side face) read a whole
    // body's height as depth, and the body jumped up by a quarter of its thickness.
    thread_local std::vector<SbVec3f> corners[2];  // each side's, carried to where it is now
    for (int side = 0; side < 2; ++side) {
        corners[side].clear();
        for (const SbVec3f& corner : record.triangles[side])
            corners[side].push_back(carried(corner, foundAt[side], now[side]));
    }
    float outmost = -INFINITY, inmost = INFINITY;
    for (const SbVec3f& corner : corners[0]) outmost = std::max(outmost, corner.dot(N));
    for (const SbVec3f& corner : corners[1]) inmost = std::min(inmost, corner.dot(N));
    for (int side = 0; side < 2; ++side) {
        const int other = 1 - side;
        SbVec3f plane = record.point + (now[other].position - foundAt[other].position);
        const float along = plane.dot(N);
        const float onOther = side == 0 ? std::max(along, inmost) : std::min(along, outmost);
        if (std::isfinite(onOther)) plane += (onOther - along) * N;
        const float towards = side == 0 ? 1.0f : -1.0f;  // first's corners go in along +N
        for (const SbVec3f& corner : corners[side]) depth = std::max(depth, towards * (corner - plane).dot(N));
        const SceneGraphObject* obj = side == 0 ? first : second;
        if (!obj->isStatic()) depth = std::max(depth, depthUnder(obj, plane, N, towards, reach));
    }

    float thinner = 0;
    for (const SceneGraphObject* obj : {first, second})
        if (!obj->isStatic() && (thinner == 0 || obj->getThickness() < thinner))
            thinner = obj->getThickness();
    const float slop = SEPARATION_SLOP * thinner;
    if (!(thinner > 0) || !(depth > slop)) return;
    const float shift = std::min(depth - slop, 0.25f * thinner);  // never a jump across a body
    const float wFirst = first->isStatic() ? 0 : 1 / first->getMass();
    const float wSecond = second->isStatic() ? 0 : 1 / second->getMass();
    if (!(wFirst + wSecond > 0)) return;
    // Out of a static body, the body starts its step from there, should a later contact of the
    // step put it back and redo the step: a light body under a heavy one was moved out of the
    // floor, put back into it by the heavy one's contact, and driven a little deeper at every
    // step until it passed through.
    const bool fromStatic = first->isStatic() || second->isStatic();
    moveOut(first, -shift * wFirst / (wFirst + wSecond) * N, fromStatic);
    moveOut(second, shift * wSecond / (wFirst + wSecond) * N, fromStatic);
    // Moved out, but still coming in, the pair would only sink again and be moved out again,
    // each time with the speed of the fall: what approach is left at the contact point goes.
    stopApproach(first, second, record, placementOf(first).position - foundAt[0].position);
}

float SGOManager::patchReach(const CollisionRecord& record)
{
    float reach = 0;
    for (const SbVec3f& p : record.points) reach = std::max(reach, across(p - record.point, record.normal).length());
    return reach;
}

float SGOManager::depthUnder(const SceneGraphObject* obj, const SbVec3f& plane, const SbVec3f& N, float towards,
                             float reach)
{
    const SbMat& place = obj->getPlacement().getValue();
    const float reachSquared = reach * reach * 1.0001f;
    float depth = 0;
    // Each corner once: the deepest is the same however often the triangles name it.
    for (const SbVec3f& corner : obj->getCollisionCorners()) {
        const SbVec3f d = placePoint(place, corner) - plane;
        if (across(d, N).sqrLength() <= reachSquared) depth = std::max(depth, towards * d.dot(N));
    }
    return depth;
}

// Moves a body out of another by `d`. What it sank by turned height into motion; moving it
// back up turns that motion back into height, so that the correction adds no energy.
void SGOManager::moveOut(SceneGraphObject* obj, const SbVec3f& d, bool startsThere)
{
    if (obj->isStatic()) return;
    const double lift = -obj->getMass() * static_cast<double>(gravity.dot(d));
    obj->translate(d);
    if (startsThere) obj->translateStart(d);
    obj->updateTransform();
    // Out of a static body, contacts that lose speed take the fall out at once (stopApproach,
    // which loses what the lift gains): paid for again from the motion, the lift would brake a
    // body sliding on a floor beyond its friction, by g² dt / 2v. After a bounce nothing takes
    // the fall out, and the lift is paid: a long body rocking on a floor, lifted unpaid after
    // each bounce of an end, kept rocking for ever. Out of a moving body it is paid: the
    // partner pushed down the other way is pushed back out of what holds it up, for nothing,
    // so that the two together end up higher by what this one rose. (Unpaid, a stack of cubes
    // gained energy at every step, walked apart and fell.)
    if ((answersPatches() && startsThere && !bounced) || !(lift > 0)) return;
    const double energy = kineticEnergy(obj->getMass(), obj->getVelocity(),
                                        obj->getAngularVelocity(), obj->getWorldInertia());
    const float keep = energy > lift ? static_cast<float>(std::sqrt(1 - lift / energy)) : 0.0f;
    obj->setVelocity(keep * obj->getVelocity());
    obj->setAngularVelocity(keep * obj->getAngularVelocity());
    obj->setAngularMomentum(keep * obj->getAngularMomentum());
}

// The contact is answered where the step began, `gap` short of where the bodies met: under an
// external acceleration `a` that speeds their approach there, a bounce with the restitution e
// would give back too little of the approach, a share e² of the energy at the start instead of
// at the meeting. The restitution e' at the start that leaves the pair parting as a bounce of e
// at the meeting would: e'² u² + 2 a gap = e² (u² + 2 a gap), with u the approach at the start.
// The gap is how far the pair came together in the step, less how deep in each other it ended:
// the deepest point of a moving body's mesh beyond the plane of the contact. (With e = 1, or
// with no acceleration of the approach, e' = e.)
double SGOManager::restitutionAtStart(const CollisionRecord& record, double approach) const
{
    if (!(restitution < 1)) return restitution;
    const SbVec3f& N = record.normal;  // from the record's first object to its second
    double closing = 0, acceleration = 0;
    float depth = 0;
    const float reach = patchReach(record);
    for (int side = 0; side < 2; ++side) {
        const SceneGraphObject* obj = sgoList[side == 0 ? record.first : record.second];
        if (obj->isStatic()) continue;
        const float towards = side == 0 ? 1.0f : -1.0f;  // the first comes along +N
        closing += towards * (obj->getPosition() - obj->getPreviousPosition()).dot(N);
        acceleration += towards * obj->getForce().dot(N);
        depth = std::max(depth, depthUnder(obj, record.point, N, towards, reach));
    }
    if (!(acceleration != 0) || !(approach > 0)) return restitution;
    const double gap = std::max(0.0, closing - depth);
    const double e2 = static_cast<double>(restitution) * restitution;
    const double squared = e2 - (1 - e2) * 2 * acceleration * gap / (approach * approach);
    return squared > 0 ? std::sqrt(squared) : 0;
}

// An impulse along N at P (restitution 0) that leaves the two bodies' material points at P
// no longer approaching: j = (uFirst − uSecond) · N / (Σ 1/m + Σ ((W (r×N)) × r) · N), first
// receiving −j N and second +j N, over the bodies that move; with friction, the slip it leaves
// is taken out within Coulomb's cone as well. Over a patch of points when contacts have one.
void SGOManager::stopApproach(SceneGraphObject* first, SceneGraphObject* second, const CollisionRecord& record,
                              const SbVec3f& shift)
{
    ImpulseBody a = first->impulseBody(first->getOrientation());
    ImpulseBody b = second->impulseBody(second->getOrientation());
    const Vec3d n(record.normal);
    Vec3d J;
    const double impulse = answersPatches()
                               ? applyPatchImpulse(a, b, patchOf(record, shift), n, 0, friction, 0)
                               : applyContactImpulse(a, b, Vec3d(record.point + shift), n, 0, friction, J);
    if (!(impulse > 0)) return;
    if (a.moves) first->takeVelocities(a, first->getOrientation());
    if (b.moves) second->takeVelocities(b, second->getOrientation());
}

// The points where the bodies of a contact touch: its own points (where the surfaces cross),
// moved by `shift`, spanned by at most four. A face lying on a face gives the outline of what
// sank, so that friction under the centre cannot tip the body over.
std::vector<Vec3d> SGOManager::patchOf(const CollisionRecord& record, const SbVec3f& shift) const
{
    std::vector<Vec3d> points;
    for (const SbVec3f& p : record.points) points.push_back(Vec3d(p + shift));
    if (points.empty()) points.push_back(Vec3d(record.point + shift));
    return spanningPoints(points, Vec3d(record.normal));
}

// Collision of two spheres along the line of their centres (n, from A to B), with restitution
// e (1 by default):
//   normal parts c = (n·v) n change as in one dimension,
//     cA' = (cA mA + cB mB − e (cA − cB) mB) / (mA + mB)
//     cB' = (cA mA + cB mB − e (cB − cA) mA) / (mA + mB),
//   tangential parts t = v − c stay. Against a static A, B's velocity is reflected at the plane
//   normal to n and keeps its speed (its normal part times e, when e is not 1), unless B approaches no faster than restingSpeed: then it
//   only loses its normal part. Spins are left alone. Balls that move apart already are left
//   as they are.
void SGOManager::CollBall(int a, int b, bool oneStatic)
{
    SceneGraphObject* objA = sgoList[a];
    SceneGraphObject* objB = sgoList[b];
    std::cout << "Colision BALL\n";
    const char* cannotNormalize = "Nelze normalizovat CollBall\n";

    SbVec3f n = objB->getPosition() - objA->getPosition();
    if (n.length() > 0)
        n.normalize();
    else
        std::cout << cannotNormalize;
    const SbVec3f vA = objA->getVelocity();
    SbVec3f vB = objB->getVelocity();

    // Balls that already move apart keep their velocities: turning them round again would
    // hold an overlapping pair together, step after step.
    if ((vA - vB).dot(n) <= 0) {
        if (!oneStatic) restorePose(objA);
        restorePose(objB);
        return;
    }
    if (oneStatic && (vA - vB).dot(n) <= restingSpeed) {
        // Lying on the fixed ball: the approach is taken out, nothing bounces.
        objB->setVelocity(vB - vB.dot(n) * n);
    } else if (oneStatic && restitution != 1) {
        // The normal part turns round, shortened by the restitution.
        objB->setVelocity(vB - (1 + restitution) * vB.dot(n) * n);
    } else if (oneStatic) {
        const float speed = vB.length();
        if (speed > 0)
            vB.normalize();
        else
            std::cout << cannotNormalize;
        SbVec3f reflected = vB - 2 * vB.dot(n) * n;
        if (reflected.length() > 0)
            reflected.normalize();
        else
            std::cout << cannotNormalize;
        objB->setVelocity(reflected * speed);
    } else {
        const float mA = objA->getMass();
        const float mB = objB->getMass();
        const SbVec3f cA = n.dot(vA) * n;
        const SbVec3f cB = n.dot(vB) * n;
        const SbVec3f tA = vA - cA;
        const SbVec3f tB = vB - cB;
        const SbVec3f total = cA * mA + cB * mB;
        // (Times the restitution, which leaves every bit as it was when it is 1.)
        const SbVec3f cA2 = (total - (cA - cB) * mB * restitution) / (mA + mB);
        const SbVec3f cB2 = (total - (cB - cA) * mA * restitution) / (mA + mB);
        objA->setVelocity(cA2 + tA);
        objB->setVelocity(cB2 + tB);
        restorePose(objA);
    }
    restorePose(objB);
}

// Rigid impulse with restitution e at contact point P along the contact normal N. With
// r = P − position the lever arm, W the world inverse inertia tensor and u = v + ω × r the
// velocity of the material point at P:
//   J = −(1 + e) (vrel · N) / (1/mA + 1/mB + ((WA (rA×N)) × rA + (WB (rB×N)) × rB) · N) · N,
//   vrel = uA − uB, e the manager's restitution (0 for a resting contact); A receives +J, B
//   receives −J:  v' = v ± J/m,  ω' = ω ± W (r × J),  L' = I ω'.
// Against a static A only B's terms remain. The sign of N does not matter: it enters both the
// numerator and J. Contacts that already separate get J = 0. With friction, a tangential impulse
// follows (contactimpulse.h). The tensors are those of the pose the step is redone from.
void SGOManager::collideRigid(int k, int a, int b, bool oneStatic)
{
    SceneGraphObject* objA = sgoList[a];
    SceneGraphObject* objB = sgoList[b];
    writeVelocities(objA, objB);

    mergeContactPoints(k);
    computeContactPoint(k);
    removeDuplicateTriangles(k);
    computeNormal(k);
    const SbVec3f P = collisions[k].point;
    const SbVec3f N = collisions[k].normal;
    const float mB = objB->getMass();
    const SbVec3f vB = objB->getVelocity();
    const SbVec3f wB = objB->getAngularVelocity();

    // No lever arm: the contact acts through the centre, as between two spheres. (A lever arm
    // whose components merely sum to zero, such as (-0.5, 0, 0.5), still turns the body.)
    if ((P - objB->getPosition()).cross(N).sqrLength() == 0) {
        CollBall(a, b, oneStatic);
        return;
    }

    // N runs from the record's first object to its second; a is the record's first unless the
    // static partner was put first. Points of contact that already move apart get no impulse:
    // pushing them together again would hold an overlapping pair together, step after step.
    const Vec3d towardsB(collisions[k].first == a ? N : -N);
    const Vec3d at(P);
    const SbRotation turnA = objA->getPreviousOrientation(), turnB = objB->getPreviousOrientation();
    ImpulseBody bodyA = objA->impulseBody(turnA);
    ImpulseBody bodyB = objB->impulseBody(turnB);
    if (!(bodyA.compliance(at, towardsB) + bodyB.compliance(at, towardsB) > 0)) std::cout << "Rovnovaha sil\n";
    // A pair that meets no faster than one step of the external acceleration brings it
    // together is lying on the other: a bounce would only keep it rocking there for ever.
    // Judged at the contact point for the whole patch: a cube rocking on a floor brings one
    // edge down faster than that at every step, and bounced there, it rocked for ever.
    const double approach = (bodyA.pointVelocity(at) - bodyB.pointVelocity(at)).dot(towardsB);
    if (answersPatches()) {
        const double e = approach > restingSpeed ? restitutionAtStart(collisions[k], approach) : 0;
        bounced = e > 0;
        applyPatchImpulse(bodyA, bodyB, patchOf(collisions[k], SbVec3f(0, 0, 0)), towardsB, e, friction, restingSpeed);
    } else {
        Vec3d J;
        applyContactImpulse(bodyA, bodyB, at, towardsB, approach > restingSpeed ? restitution : 0, friction, J);
    }

    if (!oneStatic) {
        objA->takeVelocities(bodyA, turnA);
        restorePose(objA);
    }
    const SbVec3f vB2 = bodyB.velocity.toFloat();
    std::cout << "v old ";
    writeNumber(std::cout, vB.length());
    std::cout << "\nv new ";
    writeNumber(std::cout, vB2.length());
    std::cout << "\n";
    objB->takeVelocities(bodyB, turnB);

    // B's energy with its own world inertia tensor (B has not been put back yet).
    const SbMatrix IB = objB->getWorldInertia();
    const double energyBefore = kineticEnergy(mB, vB, wB, IB);
    const double energyAfter = kineticEnergy(mB, vB2, objB->getAngularVelocity(), IB);
    std::cout << "Energie old ";
    writeNumber(std::cout, energyBefore);
    std::cout << "\n";

    ++collisionCount;
    std::cout << "Tresk: " << collisionCount;
    if (energyAfter > ENERGY_WARNING) std::cout << ", Prekrocena energie";
    std::cout << "\n";

    writeVector(objB->getPosition());
    std::cout << " \n";
    restorePose(objB);
    writeVector(objB->getPosition());
    std::cout << " \n";
    writeVelocities(objA, objB);
    std::cout << "Konec tresk\n\n";
}
