// What a user of the box programs would see over a long run, measured in one process with the
// programs' own scenes: the mechanical energy of the moving bodies, the bodies that end up outside
// the closed box, how far the bodies still move once they should rest, and the collision reports
// a second. Not a timing benchmark: it prints one line of figures per run.
//
//   cage_physics [--scene shapes|blocks|craft] [--dt S] [--seconds T] [--gravity] [--gravity-at FRAME]
//                [--damping D] [--restitution E] [--friction MU] [--seed N] [--add FILE]... [--trace]
//                [--trace-frames FROM TO] [--curve SECONDS]
//
// --curve prints the mechanical energy every SECONDS of simulated time, relative to the start.
//
// --trace prints, when a body first leaves the box, the reports and poses of the frames before;
// --trace-frames those of the frames FROM to TO.
//
// The run starts as the program does (first frame with a zero step), with gravity (0, -10, 0)
// switched on before the first step when --gravity is given, or before frame FRAME with
// --gravity-at (as the G and Down keys would in the programs).
#include "apps/cage/addedbody.h"
#include "apps/cage/scene.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "engine/worldbox.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const float BOX_HALF = 25;  // the inner half width of the box programs' box

struct Run
{
    const cage::Table* table = &cage::BLOCKS;
    const char* scene = "blocks";
    double dt = 1.0 / 60;
    double seconds = 600;
    bool gravity = false;
    long gravityAt = 0;  // the frame before which gravity is switched on
    float damping = 0;
    float restitution = 1;
    float friction = 0;
    unsigned seed = 1;
    std::vector<std::string> adds;
    bool trace = false;
    double curve = 0;  // seconds between two points of the energy curve; 0: none
    long traceFrom = -1, traceTo = -1;  // frames whose reports and poses are all printed
};

bool readArgs(int argc, char** argv, Run& run)
{
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool hasValue = k + 1 < argc;
        if (arg == "--gravity") {
            run.gravity = true;
        } else if (arg == "--gravity-at" && hasValue) {
            run.gravity = true;
            run.gravityAt = std::atol(argv[++k]);
        } else if (arg == "--trace") {
            run.trace = true;
        } else if (arg == "--trace-frames" && k + 2 < argc) {
            run.trace = true;
            run.traceFrom = std::atol(argv[++k]);
            run.traceTo = std::atol(argv[++k]);
        } else if (arg == "--scene" && hasValue) {
            run.scene = argv[++k];
            if (!std::strcmp(run.scene, "shapes")) run.table = &cage::SHAPES;
            else if (!std::strcmp(run.scene, "blocks")) run.table = &cage::BLOCKS;
            else if (!std::strcmp(run.scene, "craft")) run.table = &cage::CRAFT;
            else return false;
        } else if (arg == "--dt" && hasValue) {
            run.dt = std::atof(argv[++k]);
        } else if (arg == "--curve" && hasValue) {
            run.curve = std::atof(argv[++k]);
        } else if (arg == "--seconds" && hasValue) {
            run.seconds = std::atof(argv[++k]);
        } else if (arg == "--damping" && hasValue) {
            run.damping = static_cast<float>(std::atof(argv[++k]));
        } else if (arg == "--restitution" && hasValue) {
            run.restitution = static_cast<float>(std::atof(argv[++k]));
        } else if (arg == "--friction" && hasValue) {
            run.friction = static_cast<float>(std::atof(argv[++k]));
        } else if (arg == "--seed" && hasValue) {
            run.seed = static_cast<unsigned>(std::atol(argv[++k]));
        } else if (arg == "--add" && hasValue) {
            run.adds.push_back(argv[++k]);
        } else {
            return false;
        }
    }
    return run.dt > 0 && run.seconds > 0;
}

// The bodies that move: neither static nor the camera body.
std::vector<const SceneGraphObject*> movingBodies(const SGOManager& manager)
{
    std::vector<const SceneGraphObject*> bodies;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        if (!obj->isStatic() && obj != manager.getCameraBody()) bodies.push_back(obj);
    }
    return bodies;
}

bool outside(const SceneGraphObject* obj)
{
    const SbVec3f p = obj->getPosition();
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(p[a]) < BOX_HALF)) return true;
    return false;
}

// The height of the body's lowest corner above the floor of the box.
float heightAboveFloor(const SceneGraphObject* obj)
{
    const SbMatrix& placement = obj->getPlacement();
    float lowest = INFINITY;
    for (const SbVec3f& corner : obj->getCollisionTriangles()) {
        SbVec3f world;
        placement.multVecMatrix(corner, world);
        lowest = std::min(lowest, world[1]);
    }
    return lowest + BOX_HALF;
}

// Asleep bodies that are held by nothing: their lowest corner above the floor and their box
// meeting no other body's. Counts them and gives the highest of their heights.
struct Floating {
    int asleep = 0, floating = 0;
    float highest = 0;
};

Floating floatingAsleep(const SGOManager& manager, const std::vector<const SceneGraphObject*>& bodies)
{
    const float margin = 0.1f;  // the gap below which a body counts as lying on what is under it
    Floating found;
    for (const SceneGraphObject* obj : bodies) {
        if (!manager.isAsleep(manager.indexOf(obj))) continue;
        ++found.asleep;
        const float height = heightAboveFloor(obj);
        float box[6], other[6];
        obj->getWorldBounds(false, box);
        for (int axis = 0; axis < 3; ++axis) {
            box[axis] -= margin;
            box[3 + axis] += margin;
        }
        bool onAnother = false;
        for (const SceneGraphObject* near : bodies) {
            if (near == obj) continue;
            near->getWorldBounds(false, other);
            onAnother = onAnother || boxesOverlap(box, other);
        }
        if (height > margin && !onAnother) {
            ++found.floating;
            found.highest = std::max(found.highest, height);
        }
    }
    return found;
}

int run(const Run& r)
{
    std::ostringstream sink;  // the collision reports
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    std::srand(r.seed);
    SGOManager manager;
    int nextId = 0;
    cage::buildScene(manager, *r.table, nullptr, nextId);
    for (const std::string& file : r.adds) {
        std::string error;
        if (!cage::addMeshBody(manager, file, nextId, error)) {
            std::cout.rdbuf(saved);
            std::fprintf(stderr, "cage_physics: %s\n", error.c_str());
            return 1;
        }
    }
    if (r.gravity && r.gravityAt <= 0) manager.setGravity(0, -10, 0);
    manager.setDamping(r.damping);
    manager.setRestitution(r.restitution);
    manager.setFriction(r.friction);

    const long frames = std::lround(r.seconds / r.dt);
    const long tenSeconds = std::lround(10 / r.dt);
    const long restFrom = std::lround(60 / r.dt);
    const long restTo = std::lround(61 / r.dt);
    const long reportsFrom = std::max(0L, frames - tenSeconds);
    double time = 1000;
    double energyStart = manager.mechanicalEnergy();
    double energyTen = NAN, energyMax = energyStart;
    int reportsAtFrom = 0;
    long firstOutside = -1;
    std::vector<SbVec3f> restStart;
    float restMove = NAN;
    std::vector<std::string> lastReports(3);
    std::vector<std::vector<std::string>> lastPoses(3);
    for (long frame = 0; frame <= frames; ++frame) {
        sink.str("");
        if (r.gravity && frame == r.gravityAt && frame > 0) {
            manager.setGravity(0, -10, 0);
            energyStart = energyMax = manager.mechanicalEnergy();  // the energy measured from here
        }
        manager.step(time, frame == 0 ? 0.0 : r.dt);
        if (r.trace) {
            lastReports[frame % 3] = sink.str();
            std::vector<std::string>& poses = lastPoses[frame % 3];
            poses.clear();
            for (int i = 0; i < manager.getObjectCount(); ++i) {
                const SceneGraphObject* obj = manager.getObject(i);
                char line[384];
                const SbVec3f p = obj->getPosition(), v = obj->getVelocity(), w = obj->getAngularVelocity();
                float box[6];
                obj->getWorldBounds(false, box);
                std::snprintf(line, sizeof line,
                              "  body %d at %g %g %g v %g %g %g w %g %g %g box %g %g %g to %g %g %g\n", i,
                              p[0], p[1], p[2], v[0], v[1], v[2], w[0], w[1], w[2], box[0], box[1],
                              box[2], box[3], box[4], box[5]);
                poses.push_back(line);
            }
            if (frame >= r.traceFrom && frame <= r.traceTo) {
                std::fprintf(stderr, "frame %ld:\n%s", frame, lastReports[frame % 3].c_str());
                for (const std::string& line : poses) std::fputs(line.c_str(), stderr);
            }
        }
        time += r.dt;
        const std::vector<const SceneGraphObject*> bodies = movingBodies(manager);
        const double energy = manager.mechanicalEnergy();
        energyMax = std::max(energyMax, energy);
        if (r.curve > 0 && frame % std::max(1L, std::lround(r.curve / r.dt)) == 0)
            std::printf("  t %8.1f s  energy %.8g  %+.4f %%\n", frame * r.dt, energy,
                        100 * (energy - energyStart) / std::fabs(energyStart));
        if (frame == tenSeconds) energyTen = energy;
        if (frame == reportsFrom) reportsAtFrom = manager.getCollisionCount();
        if (firstOutside < 0 && std::any_of(bodies.begin(), bodies.end(), outside)) {
            firstOutside = frame;
            for (long back = 2; r.trace && back >= 0; --back) {
                if (frame - back < 0) continue;
                std::fprintf(stderr, "frame %ld:\n%s", frame - back, lastReports[(frame - back) % 3].c_str());
                for (const std::string& line : lastPoses[(frame - back) % 3]) std::fputs(line.c_str(), stderr);
            }
        }
        if (frame == restFrom)
            for (const SceneGraphObject* obj : bodies) restStart.push_back(obj->getPosition());
        if (frame == restTo && restStart.size() == bodies.size()) {
            restMove = 0;
            for (size_t k = 0; k < bodies.size(); ++k)
                restMove = std::max(restMove, (bodies[k]->getPosition() - restStart[k]).length());
        }
    }
    std::cout.rdbuf(saved);

    const std::vector<const SceneGraphObject*> bodies = movingBodies(manager);
    const long out = std::count_if(bodies.begin(), bodies.end(), outside);
    double rotational = 0;  // of the moving bodies, with the tensors the step uses
    for (const SceneGraphObject* obj : bodies)
        rotational += kineticEnergy(obj->getMass(), SbVec3f(0, 0, 0), obj->getAngularVelocity(), obj->getWorldInertia());
    const Floating floating = floatingAsleep(manager, bodies);
    const double reportSeconds = (frames - reportsFrom) * r.dt;
    std::printf("%s dt %g gravity %d damping %g restitution %g friction %g seed %u seconds %g: energy start %.6g 10s %.6g "
                "end %.6g max %.6g (end %+.2f%%, 10s %+.2f%%); outside %ld of %zu (first at %.1f s); "
                "rest move 60-61 s %.4g; reports/s over the last 10 s %.2f; rotational energy at the end %.4g; "
                "asleep %d, held by nothing %d (highest %.3g above the floor)\n",
                r.scene, r.dt, r.gravity, r.damping, r.restitution, r.friction, r.seed, r.seconds, energyStart, energyTen,
                manager.mechanicalEnergy(), energyMax,
                100 * (manager.mechanicalEnergy() - energyStart) / std::fabs(energyStart),
                100 * (energyTen - energyStart) / std::fabs(energyStart), out, bodies.size(),
                firstOutside < 0 ? -1.0 : firstOutside * r.dt, restMove,
                (manager.getCollisionCount() - reportsAtFrom) / reportSeconds, rotational, floating.asleep,
                floating.floating, floating.highest);
    manager.deleteAllObjects();
    return 0;
}

}  // namespace

const char* const USAGE =
    "usage: cage_physics [--scene shapes|blocks|craft] [--dt S] [--seconds T] [--gravity]\n"
    "                    [--gravity-at FRAME] [--damping D] [--restitution E] [--friction MU]\n"
    "                    [--seed N] [--add FILE]... [--trace] [--trace-frames FROM TO] [--curve SECONDS]\n";

int main(int argc, char** argv)
{
    Run r;
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (!readArgs(argc, argv, r)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/textures/");
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes/");
    return run(r);
}
