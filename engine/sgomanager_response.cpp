// Collision response: every contact of a pair pass gets an instantaneous, perfectly elastic
// change of velocity (no bounce for damped bodies lying on each other), and the step is then
// redone for both objects from their saved poses.
#include "engine/sgomanager.h"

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

    // 2. The impulse. Damped bodies come to rest on each other: there a pair that meets no
    //    faster than one step of gravity brings it together is lying on the other, and does
    //    not bounce. Undamped bodies only ever bounce.
    const bool settling = damping > 0;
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
void SGOManager::separate(const CollisionRecord& record, const Placement foundAt[2])
{
    SceneGraphObject* first = sgoList[record.first];
    SceneGraphObject* second = sgoList[record.second];
    const SbVec3f& N = record.normal;
    const Placement now[2] = {placementOf(first), placementOf(second)};
    float depth = 0;
    for (int side = 0; side < 2; ++side) {
        const int other = 1 - side;
        const SbVec3f plane = record.point + (now[other].position - foundAt[other].position);
        const float towards = side == 0 ? 1.0f : -1.0f;  // first's corners go in along +N
        for (const SbVec3f& corner : record.triangles[side])
            depth = std::max(depth, towards * (carried(corner, foundAt[side], now[side]) - plane).dot(N));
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
    moveOut(first, -shift * wFirst / (wFirst + wSecond) * N);
    moveOut(second, shift * wSecond / (wFirst + wSecond) * N);
    // Moved out, but still coming in, the pair would only sink again and be moved out again,
    // each time with the speed of the fall: what approach is left at the contact point goes.
    stopApproach(first, second, record.point + (placementOf(first).position - foundAt[0].position), N);
}

// Moves a body out of another by `d`. What it sank by turned height into motion; moving it
// back up turns that motion back into height, so that the correction adds no energy.
void SGOManager::moveOut(SceneGraphObject* obj, const SbVec3f& d)
{
    if (obj->isStatic()) return;
    const double lift = -obj->getMass() * static_cast<double>(gravity.dot(d));
    obj->translate(d);
    obj->updateTransform();
    if (!(lift > 0)) return;
    const double energy = kineticEnergy(obj->getMass(), obj->getVelocity(),
                                        obj->getAngularVelocity(), obj->getWorldInertia());
    const float keep = energy > lift ? static_cast<float>(std::sqrt(1 - lift / energy)) : 0.0f;
    obj->setVelocity(keep * obj->getVelocity());
    obj->setAngularVelocity(keep * obj->getAngularVelocity());
    obj->setAngularMomentum(keep * obj->getAngularMomentum());
}

// An impulse along N at P (restitution 0) that leaves the two bodies' material points at P
// no longer approaching: j = (uFirst − uSecond) · N / (Σ 1/m + Σ ((W (r×N)) × r) · N), first
// receiving −j N and second +j N, over the bodies that move.
void SGOManager::stopApproach(SceneGraphObject* first, SceneGraphObject* second, const SbVec3f& P,
                              const SbVec3f& N)
{
    SceneGraphObject* bodies[2] = {first, second};
    SbVec3f r[2];
    float approach = 0;
    double denominator = 0;
    for (int side = 0; side < 2; ++side) {
        const SceneGraphObject* obj = bodies[side];
        if (obj->isStatic()) continue;
        r[side] = P - obj->getPosition();
        const SbVec3f u = obj->getVelocity() + obj->getAngularVelocity().cross(r[side]);
        approach += (side == 0 ? 1 : -1) * u.dot(N);
        SbVec3f turn;
        obj->getWorldInverseInertia().multMatrixVec(r[side].cross(N), turn);
        denominator += 1.0 / obj->getMass() + turn.cross(r[side]).dot(N);
    }
    if (!(approach > 0) || !(denominator > 0)) return;
    const float j = static_cast<float>(approach / denominator);
    for (int side = 0; side < 2; ++side) {
        SceneGraphObject* obj = bodies[side];
        if (obj->isStatic()) continue;
        const SbVec3f J = (side == 0 ? -j : j) * N;
        obj->setVelocity(obj->getVelocity() + J / obj->getMass());
        const SbVec3f L = obj->getAngularMomentum() + r[side].cross(J);
        obj->setAngularMomentum(L);
        SbVec3f w;
        obj->getWorldInverseInertia().multMatrixVec(L, w);
        obj->setAngularVelocity(w);
    }
}

// Elastic collision of two spheres along the line of their centres (n, from A to B):
//   normal parts c = (n·v) n change as in one dimension,
//     cA' = (cA mA + cB mB − (cA − cB) mB) / (mA + mB)
//     cB' = (cA mA + cB mB − (cB − cA) mA) / (mA + mB),
//   tangential parts t = v − c stay. Against a static A, B's velocity is reflected at the plane
//   normal to n and keeps its speed, unless B approaches no faster than restingSpeed: then it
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
        const SbVec3f cA2 = (total - (cA - cB) * mB) / (mA + mB);
        const SbVec3f cB2 = (total - (cB - cA) * mA) / (mA + mB);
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
//   vrel = uA − uB, e = 1 (0 for a resting contact); A receives +J, B receives −J:
//   v' = v ± J/m,  L' = L ± r × J,  ω' = W L'.
// Against a static A only B's terms remain, vrel = uB, and B receives +J. The sign of N does
// not matter: it enters both the numerator and J. Contacts that already separate get J = 0.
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

    SbVec3f J(0, 0, 0);
    const float mB = objB->getMass();
    float invM = 1 / mB;

    const SbVec3f rB = P - objB->getPosition();
    const SbMatrix WB = objB->getWorldInverseInertia();
    const SbVec3f vB = objB->getVelocity();
    const SbVec3f wB = objB->getAngularVelocity();
    const SbVec3f LB = objB->getAngularMomentum();
    const SbVec3f uB = vB + wB.cross(rB);
    const SbVec3f c = rB.cross(N);

    // No lever arm: the contact acts through the centre, as between two spheres. (A lever arm
    // whose components merely sum to zero, such as (-0.5, 0, 0.5), still turns the body.)
    if (c.sqrLength() == 0) {
        CollBall(a, b, oneStatic);
        return;
    }
    SbVec3f Wc;
    WB.multMatrixVec(c, Wc);
    const SbVec3f dB = Wc.cross(rB);

    double denominator;
    SbVec3f rA;
    SbMatrix WA;
    SbVec3f vA;
    SbVec3f LA;
    SbVec3f uA(0, 0, 0);
    SbVec3f vrel = uB;  // against a static A, B's point velocity alone
    if (oneStatic) {
        denominator = dB.dot(N) + invM;
    } else {
        rA = P - objA->getPosition();
        invM = 1 / objA->getMass() + 1 / mB;
        WA = objA->getWorldInverseInertia();
        vA = objA->getVelocity();
        const SbVec3f wA = objA->getAngularVelocity();
        LA = objA->getAngularMomentum();
        uA = vA + wA.cross(rA);
        vrel = uA - uB;
        SbVec3f Wca;
        WA.multMatrixVec(rA.cross(N), Wca);
        const SbVec3f dA = Wca.cross(rA);
        denominator = (dA + dB).dot(N) + invM;
    }

    // N runs from the record's first object to its second; a is the record's first unless the
    // static partner was put first. Points of contact that already move apart get no impulse:
    // pushing them together again would hold an overlapping pair together, step after step.
    const SbVec3f towardsB = collisions[k].first == a ? N : -N;
    const float approach = (uA - uB).dot(towardsB);
    const bool approaching = approach > 0;
    // Restitution 1 (the factor 1 + e = 2), except for a pair that meets no faster than one
    // step of the external acceleration brings it together: that one is lying on the other,
    // and a bounce would only keep it rocking there for ever.
    const double numerator = -(approach > restingSpeed ? 2.0 : 1.0) * vrel.dot(N);

    if (denominator > 0) {
        if (approaching) J = static_cast<float>(numerator / denominator) * N;
    } else {
        std::cout << "Rovnovaha sil\n";
    }

    if (!oneStatic) {
        objA->setVelocity(vA + J / objA->getMass());
        const SbVec3f LA2 = LA + rA.cross(J);
        objA->setAngularMomentum(LA2);
        SbVec3f wA2;
        WA.multMatrixVec(LA2, wA2);
        objA->setAngularVelocity(wA2);
        restorePose(objA);
        J.negate();
    }

    const SbVec3f vB2 = vB + J / mB;
    std::cout << "v old ";
    writeNumber(std::cout, vB.length());
    std::cout << "\nv new ";
    writeNumber(std::cout, vB2.length());
    std::cout << "\n";
    objB->setVelocity(vB2);
    const SbVec3f LB2 = LB + rB.cross(J);
    objB->setAngularMomentum(LB2);
    SbVec3f wB2;
    WB.multMatrixVec(LB2, wB2);
    objB->setAngularVelocity(wB2);

    // B's energy with its own world inertia tensor (B has not been put back yet).
    const SbMatrix IB = objB->getWorldInertia();
    const double energyBefore = kineticEnergy(mB, vB, wB, IB);
    const double energyAfter = kineticEnergy(mB, vB2, wB2, IB);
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
