// Collision response: every contact of a pair pass gets an instantaneous, perfectly elastic
// change of velocity, and the step is then redone for both objects from their saved poses.
#include "engine/sgomanager.h"

#include "engine/scenegraphobject.h"

#include <iostream>
#include <utility>

namespace {

// Kinetic energy above which an impulse is reported as excessive.
const double ENERGY_WARNING = 5000;

// The three components separated by single blanks, in the stream's default format.
void writeVector(const SbVec3f& v)
{
    std::cout << v[0] << " " << v[1] << " " << v[2];
}

// ½ m |v|² + ½ ω · (I ω), with I the world inertia tensor.
double kineticEnergy(float mass, const SbVec3f& v, const SbVec3f& w, const SbMatrix& worldInertia)
{
    SbVec3f iw;
    worldInertia.multMatrixVec(w, iw);
    return 0.5 * mass * v.dot(v) + 0.5 * w.dot(iw);
}

void writeVelocities(const SceneGraphObject* a, const SceneGraphObject* b)
{
    writeVector(a->getVelocity());
    std::cout << "\n";
    writeVector(b->getVelocity());
    std::cout << "\n";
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
        if (collisions[k].contactType == 2) CollBall(a, b, oneStatic);
        if (collisions[k].contactType == 1) collideRigid(static_cast<int>(k), a, b, oneStatic);

        // Redo the step for both from their restored poses with the new velocities.
        sgoList[a]->integrate(time, dt);
        sgoList[b]->integrate(time, dt);
        if (passVolumesCurrent) {
            takePassVolume(a);
            takePassVolume(b);
        }
        keepAnswered(static_cast<int>(k));
    }
}

// Elastic collision of two spheres along the line of their centres (n, from A to B):
//   normal parts c = (n·v) n change as in one dimension,
//     cA' = (cA mA + cB mB − (cA − cB) mB) / (mA + mB)
//     cB' = (cA mA + cB mB − (cB − cA) mA) / (mA + mB),
//   tangential parts t = v − c stay. Against a static A, B's velocity is reflected at the plane
//   normal to n and keeps its speed. Spins are left alone. Balls that move apart already are
//   left as they are.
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
    if (oneStatic) {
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

// Rigid impulse with restitution 1 at contact point P along the contact normal N. With
// r = P − position the lever arm, W the world inverse inertia tensor and u = v + ω × r the
// velocity of the material point at P:
//   J = −2 (vrel · N) / (1/mA + 1/mB + ((WA (rA×N)) × rA + (WB (rB×N)) × rB) · N) · N,
//   vrel = uA − uB; A receives +J, B receives −J:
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

    double numerator;
    double denominator;
    SbVec3f rA;
    SbMatrix WA;
    SbVec3f vA;
    SbVec3f LA;
    SbVec3f uA(0, 0, 0);
    if (oneStatic) {
        numerator = -2.0 * uB.dot(N);
        denominator = dB.dot(N) + invM;
    } else {
        rA = P - objA->getPosition();
        invM = 1 / objA->getMass() + 1 / mB;
        WA = objA->getWorldInverseInertia();
        vA = objA->getVelocity();
        const SbVec3f wA = objA->getAngularVelocity();
        LA = objA->getAngularMomentum();
        uA = vA + wA.cross(rA);
        const SbVec3f vrel = uA - uB;
        numerator = -2.0 * vrel.dot(N);
        SbVec3f Wca;
        WA.multMatrixVec(rA.cross(N), Wca);
        const SbVec3f dA = Wca.cross(rA);
        denominator = (dA + dB).dot(N) + invM;
    }

    // N runs from the record's first object to its second; a is the record's first unless the
    // static partner was put first. Points of contact that already move apart get no impulse:
    // pushing them together again would hold an overlapping pair together, step after step.
    const SbVec3f towardsB = collisions[k].first == a ? N : -N;
    const bool approaching = (uA - uB).dot(towardsB) > 0;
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
    std::cout << "v old " << vB.length() << "\n";
    std::cout << "v new " << vB2.length() << "\n";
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
    std::cout << "Energie old " << energyBefore << "\n";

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
