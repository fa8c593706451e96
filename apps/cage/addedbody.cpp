#include "apps/cage/addedbody.h"

#include "engine/massproperties.h"
#include "engine/meshcheck.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "common/outputnames.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace cage {
namespace {

const int LATTICE = 7;        // points per axis where an added body may start
const float CLEARANCE = 0.5f; // world units kept free around a new body
const int SPEED = 4;          // velocity components from -2 up to 2 units per second

// The radius, in mesh units, of a usable mass-property node, as the body's reader takes it: the
// first WorldInfo titled "IT&BB" with 16 finite numbers. Negative when there is none; 0 with
// `problem` set when its tensor cannot be a body's.
float annotatedRadius(SoSeparator* mesh, std::string& problem)
{
    float values[16];
    if (!SceneGraphObject::readAnnotation(mesh, values)) return -1;
    return massPropertiesPossible(values, ADDED_MASS, problem) ? values[15] : 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the file starts as a VRML 2.0 file does. Coin reads more than that (Inventor, VRML 1,
// even STL), but only a VRML 2.0 mesh can carry the mass-property node the bodies need.
bool hasVrmlHeader(const std::string& path)
{
    const std::string header = "#VRML V2.0";
    std::string head(header.size(), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    return in.gcount() == static_cast<std::streamsize>(head.size()) && head == header;
}

// The way in for a mesh the box cannot take, as the end of a message: the tool and its output.
std::string useInertial(const std::string& file, bool vrml)
{
    return "'inertial " + file + " STEP PRECISION' writes " + inertial::outputFileName(file, vrml) +
           " with its mass properties: add that file";
}

// Coin's first complaint while a file is read, instead of its lines on stderr.
void keepFirstReadError(const SoError* error, void* data)
{
    auto* first = static_cast<std::string*>(data);
    if (!first->empty()) return;
    // One line: Coin's message runs over several, indented.
    std::istringstream words(error->getDebugString().getString());
    std::string word;
    while (words >> word) *first += (first->empty() ? "" : " ") + word;
}

// Reads a VRML 2.0 graph whose faces index only what it lists; null with `problem` set.
SoSeparator* readMeshGraph(SoInput& input, std::string& problem)
{
    SoErrorCB* const coinHandler = SoReadError::getHandlerCallback();
    void* const coinData = SoReadError::getHandlerData();
    SoReadError::setHandlerCallback(keepFirstReadError, &problem);
    SoSeparator* mesh = SoDB::readAll(&input);
    SoReadError::setHandlerCallback(coinHandler, coinData);
    if (!mesh) {
        if (problem.empty()) problem = "it holds nothing Coin can read";
        return nullptr;
    }
    mesh->ref();
    if (!meshIndicesValid(mesh, problem)) {
        mesh->unref();
        return nullptr;
    }
    return mesh;
}

// Reads the mesh; null with `error` set to one line when it cannot be used.
SoSeparator* readAnnotatedMesh(const std::string& file, float& radius, std::string& error)
{
    SoInput input;
    if (!isRegularFile(file) || !input.openFile(file.c_str(), TRUE)) {
        error = "cannot open the mesh file " + file;
        return nullptr;
    }
    if (!hasVrmlHeader(file)) {
        error = file + " is not a VRML mesh; " + useInertial(file, false);
        return nullptr;
    }
    std::string problem;
    SoSeparator* mesh = readMeshGraph(input, problem);
    if (!mesh) {
        error = file + " is not a VRML mesh that can be read (" + problem + "); " + useInertial(file, true);
        return nullptr;
    }
    std::string impossible;
    radius = annotatedRadius(mesh, impossible);
    if (!impossible.empty()) {
        error = file + " has mass properties no body can have (" + impossible + "); " + useInertial(file, true);
        mesh->unref();
        return nullptr;
    }
    if (radius <= 0) {
        error = file + " has no mass properties (no usable \"IT&BB\" node); " + useInertial(file, true);
        mesh->unref();
        return nullptr;
    }
    return mesh;
}

const SceneGraphObject* box(const SGOManager& manager)
{
    for (int i = 0; i < manager.getObjectCount(); ++i)
        if (manager.getObject(i)->isRegion()) return manager.getObject(i);
    return nullptr;
}

}  // namespace

bool findFreePlace(SbVec3f low, SbVec3f high, float radius, const std::vector<Ball>& others,
                   SbVec3f& place)
{
    const SbVec3f centre = (low + high) / 2;
    // The lattice spans the box less the body and the clearance; none when the box is too small.
    float from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        from[a] = low[a] + radius + CLEARANCE;
        to[a] = high[a] - radius - CLEARANCE;
        if (!(from[a] <= to[a])) return false;
    }
    std::vector<SbVec3f> points;
    for (int i = 0; i < LATTICE; ++i)
        for (int j = 0; j < LATTICE; ++j)
            for (int k = 0; k < LATTICE; ++k) {
                SbVec3f p;
                const int index[3] = {i, j, k};
                for (int a = 0; a < 3; ++a)
                    p[a] = from[a] + (to[a] - from[a]) * static_cast<float>(index[a]) / (LATTICE - 1);
                points.push_back(p);
            }
    std::stable_sort(points.begin(), points.end(), [&](const SbVec3f& a, const SbVec3f& b) {
        return (a - centre).sqrLength() < (b - centre).sqrLength();
    });
    for (const SbVec3f& p : points) {
        const bool clear = std::all_of(others.begin(), others.end(), [&](const Ball& o) {
            return (p - o.centre).length() > radius + o.radius + CLEARANCE;
        });
        if (clear) {
            place = p;
            return true;
        }
    }
    return false;
}

bool addMeshBody(SGOManager& manager, const std::string& file, int& nextId, std::string& error)
{
    const SceneGraphObject* walls = box(manager);
    if (!walls) {
        error = "there is no box to put " + file + " into";
        return false;
    }
    float meshRadius = 0;
    SoSeparator* mesh = readAnnotatedMesh(file, meshRadius, error);
    if (!mesh) return false;

    const float scale = std::min(1.0f, MAX_ADDED_RADIUS / meshRadius);
    std::vector<Ball> others;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        if (!obj->isRegion()) others.push_back({obj->getPosition(), obj->getRadius()});
    }
    float inside[6];
    walls->getWorldBounds(false, inside);
    const SbVec3f low(inside[0], inside[1], inside[2]), high(inside[3], inside[4], inside[5]);
    SbVec3f place;
    if (!findFreePlace(low, high, meshRadius * scale, others, place)) {
        error = "no free place in the box for " + file;
        mesh->unref();
        return false;
    }

    auto* body = new SceneGraphObject;
    body->setBoundsTest(1);
    body->setKind(KIND_BODY);
    body->setId(nextId++);
    body->setMass(ADDED_MASS);
    body->setPosition(place);
    // Three draws, in this order: x, y, z.
    const float vx = static_cast<float>(app::randomUpTo(SPEED)) - SPEED / 2.0f;
    const float vy = static_cast<float>(app::randomUpTo(SPEED)) - SPEED / 2.0f;
    const float vz = static_cast<float>(app::randomUpTo(SPEED)) - SPEED / 2.0f;
    body->setVelocity(vx, vy, vz);
    body->setScale(scale, scale, scale);
    body->attachShape(mesh, DISPLAY_SHAPE | COLLISION_SHAPE, true, file.c_str());
    mesh->unref();
    manager.addObject(body);
    return true;
}

}  // namespace cage
