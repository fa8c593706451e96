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
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>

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

// A mesh read for --add or a drop, and what it was read from.
struct ReadMesh
{
    SoSeparator* mesh;  // referenced for the life of the process
    float radius;
    struct stat file;
};

// Whether two looks at a file saw the same file, unchanged.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The meshes read so far, by file name: the bodies of one file, added or dropped at any time,
// wear one graph, and so are drawn together once there are many. A file changed since it was
// read is read again.
SoSeparator* sharedMesh(const std::string& file, float& radius, std::string& error)
{
    static std::map<std::string, ReadMesh> meshes;
    struct stat now;
    const bool seen = ::stat(file.c_str(), &now) == 0;
    auto it = meshes.find(file);
    if (it != meshes.end() && seen && sameFile(now, it->second.file)) {
        radius = it->second.radius;
        it->second.mesh->ref();
        return it->second.mesh;
    }
    SoSeparator* mesh = readAnnotatedMesh(file, radius, error);
    if (!mesh || !seen) return mesh;
    if (it != meshes.end()) it->second.mesh->unref();
    mesh->ref();
    meshes[file] = ReadMesh{mesh, radius, now};
    return mesh;
}

}  // namespace

FreePlaces::FreePlaces(SbVec3f low, SbVec3f high, float r, const std::vector<Ball>& others)
    : radius(r), centre((low + high) / 2)
{
    // The lattices span the box less the ball and the clearance; none when the box is too small.
    for (int a = 0; a < 3; ++a) {
        from[a] = low[a] + radius + CLEARANCE;
        to[a] = high[a] - radius - CLEARANCE;
        if (!(from[a] <= to[a])) lattices = 2;
    }
    // A ball that can touch a place lies within the place's cell or the next ones.
    float largest = radius;
    for (const Ball& o : others) largest = std::max(largest, o.radius);
    cellSize = std::max(radius + largest + CLEARANCE, 1e-3f);
    for (const Ball& o : others) occupy(o);
}

void FreePlaces::occupy(const Ball& ball)
{
    int cell[3];
    cellOf(ball.centre, cell);
    cells[cellKey(cell[0], cell[1], cell[2])].push_back(ball);
}

// The next lattice's points, nearest the centre first: the coarse one, then the fine one.
bool FreePlaces::nextLattice()
{
    if (lattices >= 2) return false;
    int count[3];
    for (int a = 0; a < 3; ++a)
        count[a] = lattices == 0 ? LATTICE
                                 : std::min(FINE_LATTICE, static_cast<int>((to[a] - from[a]) / (2 * radius + CLEARANCE)) + 1);
    ++lattices;
    candidates.clear();
    next = 0;
    for (int i = 0; i < count[0]; ++i)
        for (int j = 0; j < count[1]; ++j)
            for (int k = 0; k < count[2]; ++k) {
                SbVec3f p;
                const int index[3] = {i, j, k};
                for (int a = 0; a < 3; ++a)
                    p[a] = count[a] == 1 ? from[a]
                                         : from[a] + (to[a] - from[a]) * static_cast<float>(index[a]) / (count[a] - 1);
                candidates.push_back(p);
            }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const SbVec3f& a, const SbVec3f& b) {
        return (a - centre).sqrLength() < (b - centre).sqrLength();
    });
    return true;
}

void FreePlaces::cellOf(const SbVec3f& p, int cell[3]) const
{
    // A body far outside the box (or whose simulation has come apart) shares an edge cell, far
    // from every place; cells beyond the keys' range would not fit in an int.
    const double most = 1 << 18;
    for (int a = 0; a < 3; ++a) {
        const double c = std::floor(static_cast<double>(p[a]) / cellSize);
        cell[a] = static_cast<int>(std::isnan(c) ? most : std::clamp(c, -most, most));
    }
}

long FreePlaces::cellKey(int x, int y, int z) const
{
    // Cells of a box some hundred cells wide at most; the offsets keep the keys apart.
    const long span = 1L << 20;
    return ((static_cast<long>(x) + span / 2) * span + (static_cast<long>(y) + span / 2)) * span + (z + span / 2);
}

// A place is clear of a ball when their distance exceeds the radii and the clearance.
bool FreePlaces::clear(const SbVec3f& p) const
{
    auto apart = [&](const Ball& o) { return (p - o.centre).length() > radius + o.radius + CLEARANCE; };
    int cell[3];
    cellOf(p, cell);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                const auto it = cells.find(cellKey(cell[0] + dx, cell[1] + dy, cell[2] + dz));
                if (it != cells.end() && !std::all_of(it->second.begin(), it->second.end(), apart)) return false;
            }
    return true;
}

bool FreePlaces::take(SbVec3f& place)
{
    do {
        for (; next < candidates.size(); ++next) {
            if (!clear(candidates[next])) continue;
            place = candidates[next++];
            occupy({place, radius});
            return true;
        }
    } while (nextLattice());
    return false;
}

bool findFreePlace(SbVec3f low, SbVec3f high, float radius, const std::vector<Ball>& others,
                   SbVec3f& place)
{
    return FreePlaces(low, high, radius, others).take(place);
}

std::vector<Ball> bodyBalls(const SGOManager& manager)
{
    std::vector<Ball> balls;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        if (!obj->isRegion()) balls.push_back({obj->getPosition(), obj->getRadius()});
    }
    return balls;
}

bool boxInside(const SGOManager& manager, SbVec3f& low, SbVec3f& high)
{
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        if (!obj->isRegion()) continue;
        float inside[6];
        obj->getWorldBounds(false, inside);
        low.setValue(inside[0], inside[1], inside[2]);
        high.setValue(inside[3], inside[4], inside[5]);
        return true;
    }
    return false;
}

SbVec3f randomVelocity()
{
    const float vx = static_cast<float>(app::randomUpTo(SPEED)) - SPEED / 2.0f;
    const float vy = static_cast<float>(app::randomUpTo(SPEED)) - SPEED / 2.0f;
    const float vz = static_cast<float>(app::randomUpTo(SPEED)) - SPEED / 2.0f;
    return SbVec3f(vx, vy, vz);
}

bool addMeshBody(SGOManager& manager, const std::string& file, int& nextId, std::string& error, long count,
                 bool upperHalf)
{
    SbVec3f low, high;
    if (!boxInside(manager, low, high)) {
        error = "there is no box to put " + file + " into";
        return false;
    }
    if (upperHalf) low[1] = (low[1] + high[1]) / 2;
    float meshRadius = 0;
    SoSeparator* mesh = sharedMesh(file, meshRadius, error);
    if (!mesh) return false;

    const float scale = std::min(1.0f, MAX_ADDED_RADIUS / meshRadius);
    FreePlaces places(low, high, meshRadius * scale, bodyBalls(manager));
    for (long n = 0; n < count; ++n) {
        SbVec3f place;
        if (!places.take(place)) {
            error = "no free place in the box for " + file +
                    (count > 1 ? " (room for " + std::to_string(n) + " of " + std::to_string(count) + ")" : "");
            mesh->unref();
            return false;
        }
        auto* body = new SceneGraphObject;
        body->setBoundsTest(1);
        body->setKind(KIND_BODY);
        body->setId(nextId++);
        body->setMass(ADDED_MASS);
        body->setPosition(place);
        body->setVelocity(randomVelocity());
        body->setScale(scale, scale, scale);
        body->attachShape(mesh, DISPLAY_SHAPE | COLLISION_SHAPE, true, file.c_str());
        body->setMeshName(file);
        manager.addObject(body);
    }
    mesh->unref();
    return true;
}

}  // namespace cage
