// The engine beside two other libraries on the same work, in one process, side by side in
// alternating rounds so that a busy machine slows both alike:
// - one step of the box scene of bench_collision (a closed cage, N blocks of 192 triangles
//   flying about in it, no gravity) against a Bullet dynamics world built from the same
//   triangles, masses, tensors, places and velocities (the cage a static BVH mesh), its blocks
//   modelled three ways: as GImpact meshes of the triangles, as Bullet's box shapes, and as
//   convex hulls of the mesh's points (what a Bullet user picks for a convex mesh);
// - the exact test of two spheres of about 100 000 triangles (crossing, and apart with their
//   boxes overlapping) against FCL's collision query on OBB trees of the same triangles.
// Each round times a batch of each side (for the box scene, the first 20 simulated seconds from
// the start); the table gives the median time per call of each side over the rounds, the
// median ratio (ours / theirs) and its spread (lowest and highest).
//
//   bench_peers [--rounds R] [--only box|spheres|apart] [--model gimpact|box|hull] [--bodies N]
//               [--batch K]
// Without --bodies the box scene runs 8 to 512 blocks against GImpact (which grows too slow
// beyond) and 8 to 4 096 against the box shapes and the hulls.
// --batch fixes the calls per round (for a run under callgrind, where the clock misleads).
#include "bench/engine/boxscene.h"
#include "bench/engine/silence.h"
#include "bench/engine/sphere.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>

#ifdef HAVE_BULLET
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <btBulletDynamicsCommon.h>
#endif
#ifdef HAVE_FCL
#include <fcl/fcl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Silence;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Microseconds per call of `batch` calls of `work`.
double timeBatch(const std::function<void()>& work, int batch)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < batch; ++k) work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / batch;
}

int fixedBatch = 0;  // calls per round, 0: as many as fill the round's time

// Calls enough for about `ms` milliseconds of `work`, judged from a few first calls.
int batchFor(const std::function<void()>& work, double ms)
{
    if (fixedBatch > 0) return fixedBatch;
    const double each = timeBatch(work, 3);
    return std::max(3, static_cast<int>(ms * 1000 / std::max(each, 0.01)));
}

void report(const std::string& name, const std::vector<double>& a, const std::vector<double>& b);

// Times both sides in `rounds` alternating rounds and prints one row.
void compare(const std::string& name, const std::function<void()>& ours,
             const std::function<void()>& theirs, int rounds, double ms)
{
    const int batchOurs = batchFor(ours, ms), batchTheirs = batchFor(theirs, ms);
    std::vector<double> a, b;
    for (int r = 0; r < rounds; ++r) {
        a.push_back(timeBatch(ours, batchOurs));
        b.push_back(timeBatch(theirs, batchTheirs));
    }
    report(name, a, b);
}

// One row: the median of each side's times per call over the rounds, and of their ratios.
void report(const std::string& name, const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratio;
    for (size_t r = 0; r < a.size(); ++r) ratio.push_back(a[r] / b[r]);
    std::printf("%-34s %10.2f %10.2f %8.2f  [%.2f .. %.2f]\n", name.c_str(), median(a), median(b),
                median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    std::fflush(stdout);
}

void header(const char* theirs)
{
    std::printf("%-34s %10s %10s %8s  %s\n", "case", "ours us", theirs, "ratio", "[spread]");
}

#ifdef HAVE_BULLET
// How the Bullet world models a block: as a GImpact mesh of its 192 triangles, as Bullet's own
// box shape of the same cube, or as the convex hull of the mesh's points (reduced to the points
// on the hull, its corners: the same shape with fewer points to search).
enum BlockModel { GIMPACT_BLOCKS, BOX_BLOCKS, HULL_BLOCKS };

// A Bullet world holding the same box scene as a manager: the cage as Bullet's usual static
// mesh (a BVH triangle mesh shape of the same triangles), the blocks as `model` with the
// manager's masses, tensors, poses and velocities; no gravity, no friction, restitution 1,
// never put to sleep.
class BulletBoxScene
{
public:
    BulletBoxScene(const SGOManager& m, BlockModel model)
        : model(model), dispatcher(&configuration),
          world(&dispatcher, &broadphase, &solver, &configuration)
    {
        btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher);
        world.setGravity(btVector3(0, 0, 0));
        for (int i = 0; i < m.getObjectCount(); ++i) add(m.getObject(i));
    }
    ~BulletBoxScene()
    {
        for (auto& body : bodies) world.removeRigidBody(body.get());
    }
    BulletBoxScene(const BulletBoxScene&) = delete;
    BulletBoxScene& operator=(const BulletBoxScene&) = delete;

    void step(double dt) { world.stepSimulation(static_cast<btScalar>(dt), 0); }

    // Kinetic energy of the bodies that move: ½ m |v|² + ½ ω · I ω.
    double energy() const
    {
        double e = 0;
        for (const auto& body : bodies) {
            if (body->getInvMass() == 0) continue;
            const btVector3 wLocal = body->getAngularVelocity() * body->getWorldTransform().getBasis();
            const btVector3 I = body->getLocalInertia();
            e += 0.5 / body->getInvMass() * body->getLinearVelocity().length2() +
                 0.5 * (I.x() * wLocal.x() * wLocal.x() + I.y() * wLocal.y() * wLocal.y() +
                        I.z() * wLocal.z() * wLocal.z());
        }
        return e;
    }

    // Bodies whose centre is outside the cube of half edge `half` about the origin.
    int outside(float half) const
    {
        int n = 0;
        for (const auto& body : bodies) {
            const btVector3 p = body->getWorldTransform().getOrigin();
            if (std::fabs(p.x()) > half || std::fabs(p.y()) > half || std::fabs(p.z()) > half) ++n;
        }
        return n;
    }

private:
    static btVector3 vec(const SbVec3f& v) { return btVector3(v[0], v[1], v[2]); }

    btTriangleMesh* meshOf(const std::vector<SbVec3f>& corners)
    {
        meshes.push_back(std::make_unique<btTriangleMesh>());
        for (size_t c = 0; c + 2 < corners.size(); c += 3)
            meshes.back()->addTriangle(vec(corners[c]), vec(corners[c + 1]), vec(corners[c + 2]));
        return meshes.back().get();
    }

    // The cage gets a shape of its own; the blocks share one.
    btCollisionShape* shapeOf(const SceneGraphObject* obj)
    {
        if (obj->isStatic()) {
            shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(meshOf(obj->getCollisionTriangles()), true));
            return shapes.back().get();
        }
        if (blockShape) return blockShape;
        if (model == BOX_BLOCKS) {
            const btVector3 half(obj->getBound(3), obj->getBound(4), obj->getBound(5));
            shapes.push_back(std::make_unique<btBoxShape>(half));
        } else if (model == HULL_BLOCKS) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const SbVec3f& corner : obj->getCollisionTriangles()) hull->addPoint(vec(corner), false);
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            shapes.push_back(std::move(hull));
        } else {
            auto shape = std::make_unique<btGImpactMeshShape>(meshOf(obj->getCollisionTriangles()));
            shape->updateBound();
            shapes.push_back(std::move(shape));
        }
        blockShape = shapes.back().get();
        return blockShape;
    }

    void add(const SceneGraphObject* obj)
    {
        btCollisionShape* shape = shapeOf(obj);
        const float mass = obj->isStatic() ? 0 : obj->getMass();
        const SbMatrix tensor = obj->getInertia();  // per unit mass, body frame
        const btVector3 inertia = mass * btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
        float qx, qy, qz, qw;
        obj->getOrientation().getValue(qx, qy, qz, qw);
        const btTransform start(btQuaternion(qx, qy, qz, qw), vec(obj->getPosition()));
        states.push_back(std::make_unique<btDefaultMotionState>(start));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        info.m_restitution = 1;
        info.m_friction = 0;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        body->setActivationState(DISABLE_DEACTIVATION);
        if (mass > 0) {
            body->setLinearVelocity(vec(obj->getVelocity()));
            body->setAngularVelocity(vec(obj->getAngularVelocity()));
        }
        world.addRigidBody(body);
    }

    BlockModel model;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    btCollisionShape* blockShape = nullptr;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// Each round builds the worlds afresh and times the same stretch of simulated time on each,
// from the same start: what the scene costs changes as the blocks spread and meet. Below each
// row, what became of the scene in each world by the end of the last round: the kinetic energy
// as a share of the start's, and the blocks whose centre left the cage. A world that loses its
// blocks through the walls is timed on free flight from then on.
void compareBoxScenes(int rounds, int only, int onlyModel)
{
    const double dt = 1.0 / 60;
    const int steps = fixedBatch > 0 ? fixedBatch : 600;
    const char* const names[] = {"bullet gimpact", "bullet box shapes", "bullet convex hulls"};
    std::printf("box scene: %d steps of 1/60 s from the start per round, %d rounds\n", steps, rounds);
    for (BlockModel model : {GIMPACT_BLOCKS, BOX_BLOCKS, HULL_BLOCKS}) {
        if (onlyModel >= 0 && model != onlyModel) continue;
        std::printf("-- against %s\n", names[model]);
        header("bullet us");
        for (int bodies : {8, 32, 128, 512, 1024, 2048, 4096}) {
            if (only > 0 ? bodies != only : model == GIMPACT_BLOCKS && bodies > 512) continue;
            const bench::BoxSceneFiles files(4, bench::cageHalfFor(bodies));
            std::vector<double> ours, theirs;
            double energyOurs = 0, energyTheirs = 0;
            int outsideOurs = 0, outsideTheirs = 0;
            for (int r = 0; r < rounds; ++r) {
                SGOManager m;
                bench::buildBoxScene(m, bodies);
                BulletBoxScene bullet(m, model);
                const double startOurs = m.mechanicalEnergy(), startTheirs = bullet.energy();
                double time = 0;
                {
                    Silence quiet;
                    ours.push_back(timeBatch(
                        [&] {
                            m.step(time, dt);
                            time += dt;
                        },
                        steps));
                    theirs.push_back(timeBatch([&] { bullet.step(dt); }, steps));
                }
                energyOurs = m.mechanicalEnergy() / startOurs;
                energyTheirs = bullet.energy() / startTheirs;
                const float half = bench::cageHalfFor(bodies);
                outsideOurs = 0;
                for (int i = 0; i < m.getObjectCount(); ++i) {
                    const SbVec3f p = m.getObject(i)->getPosition();
                    if (std::fabs(p[0]) > half || std::fabs(p[1]) > half || std::fabs(p[2]) > half)
                        ++outsideOurs;
                }
                outsideTheirs = bullet.outside(half);
                m.deleteAllObjects();
            }
            report(std::to_string(bodies) + " blocks", ours, theirs);
            std::printf("%-34s energy kept %.3g / %.3g, outside %d / %d\n", "", energyOurs,
                        energyTheirs, outsideOurs, outsideTheirs);
        }
    }
}
#endif

#ifdef HAVE_FCL
using Real = double;

// FCL's OBB tree of an object's collision triangles, placed where the object is.
std::shared_ptr<fcl::BVHModel<fcl::OBB<Real>>> fclModel(const SceneGraphObject* obj)
{
    auto model = std::make_shared<fcl::BVHModel<fcl::OBB<Real>>>();
    const std::vector<SbVec3f>& corners = obj->getCollisionTriangles();
    model->beginModel();
    for (size_t c = 0; c + 2 < corners.size(); c += 3) {
        fcl::Vector3<Real> p[3];
        for (int k = 0; k < 3; ++k) p[k] = fcl::Vector3<Real>(corners[c + k][0], corners[c + k][1], corners[c + k][2]);
        model->addTriangle(p[0], p[1], p[2]);
    }
    model->endModel();
    return model;
}

fcl::Transform3<Real> fclPose(const SceneGraphObject* obj)
{
    float qx, qy, qz, qw;
    obj->getOrientation().getValue(qx, qy, qz, qw);
    const SbVec3f p = obj->getPosition();
    fcl::Transform3<Real> pose = fcl::Transform3<Real>::Identity();
    pose.linear() = fcl::Quaternion<Real>(qw, qx, qy, qz).toRotationMatrix();
    pose.translation() = fcl::Vector3<Real>(p[0], p[1], p[2]);
    return pose;
}

// The spheres of bench_collision's BM_Spheres: 316 segments, 99 856 triangles each.
void compareSpheres(int rounds, bool apartOnly)
{
    header("fcl us");
    for (bool crossing : {false, true}) {
        if (crossing && apartOnly) continue;
        SGOManager m;
        auto* a = new SceneGraphObject;
        a->attachShape(bench::uvSphere(316, 158, 1), COLLISION_SHAPE, false);
        auto* b = new SceneGraphObject;
        b->attachShape(bench::uvSphere(316, 158, 1), COLLISION_SHAPE, false);
        a->setOrientation(SbVec3f(0.3f, 1, 0.2f), 0.4f);
        b->setOrientation(SbVec3f(1, 0.2f, 0.5f), 1.1f);
        if (crossing)
            b->setPosition(1.5f, 0.1f, 0.05f);
        else
            b->setPosition(SbVec3f(1, 1, 1) * (2.05f / std::sqrt(3.0f)));
        m.addObject(a);
        m.addObject(b);
        fcl::CollisionObject<Real> oa(fclModel(a), fclPose(a));
        fcl::CollisionObject<Real> ob(fclModel(b), fclPose(b));
        Silence quiet;
        size_t ourContacts = 0;
        auto ours = [&] {
            m.testIntersection(0, 1);
            ourContacts = m.collisions.empty() ? 0 : m.collisions.back().triangles[0].size() / 3;
            m.collisions.clear();
        };
        // FCL stops at its first contact unless asked for more; both ways are shown.
        for (size_t wanted : {size_t(1), size_t(1) << 30}) {
            if (!crossing && wanted > 1) continue;
            fcl::CollisionRequest<Real> request(wanted, false);
            size_t theirContacts = 0;
            auto theirs = [&] {
                fcl::CollisionResult<Real> result;
                fcl::collide(&oa, &ob, request, result);
                theirContacts = result.numContacts();
            };
            const std::string name = std::string("spheres 100k ") + (crossing ? "crossing" : "apart") +
                                     (wanted > 1 ? ", all pairs" : crossing ? ", first pair" : "");
            compare(name, ours, theirs, rounds, 40);
            if ((ourContacts > 0) != crossing || (theirContacts > 0) != crossing)
                std::fprintf(stderr, "%s: unexpected result (ours %zu, fcl %zu)\n", name.c_str(),
                             ourContacts, theirContacts);
        }
        m.deleteAllObjects();
    }
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    int rounds = 11;
    std::string only;
    int onlyBodies = 0;
    int onlyModel = -1;
    for (int k = 1; k < argc; ++k) {
        if (!std::strcmp(argv[k], "--rounds") && k + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++k]));
        else if (!std::strcmp(argv[k], "--only") && k + 1 < argc)
            only = argv[++k];
        else if (!std::strcmp(argv[k], "--model") && k + 1 < argc) {
            const char* name = argv[++k];
            const char* const models[] = {"gimpact", "box", "hull"};  // in BlockModel's order
            for (int m = 0; m < 3; ++m)
                if (!std::strcmp(name, models[m])) onlyModel = m;
            if (onlyModel < 0) {
                std::fprintf(stderr, "bench_peers: no model %s (gimpact, box or hull)\n", name);
                return 2;
            }
        } else if (!std::strcmp(argv[k], "--bodies") && k + 1 < argc)
            onlyBodies = std::atoi(argv[++k]);
        else if (!std::strcmp(argv[k], "--batch") && k + 1 < argc)
            fixedBatch = std::atoi(argv[++k]);
        else {
            std::fprintf(stderr, "usage: bench_peers [--rounds R] [--only box|spheres|apart] "
                                 "[--model gimpact|box|hull] [--bodies N] [--batch K]\n");
            return 2;
        }
    }
#ifdef HAVE_BULLET
    if (only.empty() || only == "box") compareBoxScenes(rounds, onlyBodies, onlyModel);
#else
    std::printf("box scene: built without Bullet\n");
#endif
#ifdef HAVE_FCL
    if (only.empty() || only == "spheres" || only == "apart") compareSpheres(rounds, only == "apart");
#else
    std::printf("spheres: built without FCL\n");
#endif
    return 0;
}
