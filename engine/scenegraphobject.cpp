#include "engine/scenegraphobject.h"

#include "engine/coinmath.h"
#include "engine/diagnostics.h"
#include "engine/findnode.h"
#include "engine/massproperties.h"
#include "engine/meshcheck.h"
#include "engine/objectlight.h"
#include "engine/sgomanager.h"
#include "engine/worldbox.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/lists/SbStringList.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/VRMLnodes/SoVRMLWorldInfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace {

const float QUARTER_TURN = 1.5707964f;
const std::size_t CACHE_LINE = 64;

// Asks for every cache line of the bytes [from, to) (Write: about to be written as well).
template <int Write>
void prefetchSpan(const void* from, const void* to)
{
    for (const char* at = static_cast<const char*>(from); at < static_cast<const char*>(to); at += CACHE_LINE)
        __builtin_prefetch(at, Write);
}

// Whether two values hold the same bits (a −0 is not a +0 here).
template <class T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

SbMatrix diagonalInertia(float xx, float yy, float zz)
{
    return SbMatrix(xx, 0, 0, 0, 0, yy, 0, 0, 0, 0, zz, 0, 0, 0, 0, 1);
}

// Upper-left 3×3 block, for the homogeneous 4×4 tensors.
SbMatrix block3(const double m[3][3])
{
    SbMatrix r = SbMatrix::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
    return r;
}

// Inverse of a 3×3 block by cofactors, in double. False when singular or not finite.
bool invert3(const SbMatrix& a, double out[3][3])
{
    double m[3][3];
    double largest = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = a[i][j];
            if (!std::isfinite(m[i][j])) return false;
            largest = std::fmax(largest, std::fabs(m[i][j]));
        }
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // Relative test: a determinant this small against the entries means a singular tensor.
    if (!std::isfinite(det) || largest == 0 || std::fabs(det) <= 1e-12 * largest * largest * largest)
        return false;
    out[0][0] = c00 / det;
    out[1][0] = c01 / det;
    out[2][0] = c02 / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// The body-to-world turn R of an orientation in the two forms toWorld needs. Coin's
// SbRotation::getValue fills the row-vector matrix, which is Rᵀ in column form.
struct Turn
{
    explicit Turn(const SbRotation& orientation)
    {
        orientation.getValue(rowForm);
        columnForm = rowForm.transpose();
    }
    SbMatrix rowForm, columnForm;
};

// R · T · Rᵀ for a tensor T given in the body frame, with R the body-to-world rotation.
SbMatrix toWorld(const Turn& turn, const SbMatrix& tensor)
{
    return matrixProduct(matrixProduct(turn.columnForm, tensor), turn.rowForm);
}

SbMatrix toWorld(const SbRotation& orientation, const SbMatrix& tensor)
{
    return toWorld(Turn(orientation), tensor);
}

void collectTriangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1,
                     const SoPrimitiveVertex* v2, const SoPrimitiveVertex* v3)
{
    auto* corners = static_cast<std::vector<SbVec3f>*>(data);
    const SbMatrix& model = action->getModelMatrix();
    for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
        SbVec3f p;
        model.multVecMatrix(v->getPoint(), p);
        corners->push_back(p);
    }
}

// The triangles of a mesh graph, in the graph's own frame.
std::vector<SbVec3f> triangleCorners(SoSeparator* shape)
{
    std::vector<SbVec3f> corners;
    SoCallbackAction action;
    action.addTriangleCallback(SoShape::getClassTypeId(), collectTriangle, &corners);
    action.apply(shape);
    return corners;
}

}  // namespace

double kineticEnergy(float mass, const SbVec3f& velocity, const SbVec3f& angularVelocity,
                     const SbMatrix& worldInertia)
{
    SbVec3f iw;
    worldInertia.multMatrixVec(angularVelocity, iw);
    return 0.5 * mass * velocity.dot(velocity) + 0.5 * angularVelocity.dot(iw);
}

std::uint64_t SceneGraphObject::nextSerial = 1;

SceneGraphObject::SceneGraphObject()
{
    inertia = diagonalInertia(100, 100, 100);
    computeInverseInertia();
    buildSceneNodes();
}

SceneGraphObject::SceneGraphObject(const char* displayFile, const char* collisionFile,
                                   SbVec3f startPosition, SbVec3f startVelocity, float startRadius,
                                   float startMass)
{
    radius = startRadius;
    regionRadius = startRadius;
    mass = startMass;
    inertia = SbMatrix::identity();
    velocity = startVelocity;
    computeInverseInertia();
    buildSceneNodes();
    position = startPosition;
    previousPosition = startPosition;
    loadMesh(displayFile, DISPLAY_SHAPE, true);
    loadMesh(collisionFile, COLLISION_SHAPE, true);
}

SceneGraphObject::~SceneGraphObject()
{
    if (manager) manager->removeObject(this);
    graph->unref();
    if (collisionShape) collisionShape->unref();
    graph = nullptr;
    transform = nullptr;
    displayShape = nullptr;
    collisionShape = nullptr;
}

void SceneGraphObject::buildSceneNodes()
{
    graph = new SoSeparator;
    graph->ref();
    // The manager writes a body's placement during its step without telling the graph (a
    // notification per body was most of a step of thousands) and touches its own root once at
    // the end: this separator keeps no cache that a placement written so could leave stale.
    graph->renderCaching = SoSeparator::OFF;
    graph->boundingBoxCaching = SoSeparator::OFF;
    graph->renderCulling = SoSeparator::OFF;
    graph->pickCulling = SoSeparator::OFF;
    transform = new SoMatrixTransform;
    graph->addChild(transform);
    displayShape = nullptr;
    collisionShape = nullptr;
    SbVec3f t;
    SbRotation r;
    SbVec3f s;
    SbRotation so;
    transform->matrix.getValue().getTransform(t, r, s, so);
    position = t;
    orientation = r;
    scale = s;
    scaleOrientation = so;
    refreshControlFrame();
}

namespace {

// The file as Coin's search list finds it, or an empty string after saying where it looked. A
// file that several bodies use is reported once, not once per body.
SbString findMeshFile(const char* fileName)
{
    static std::set<std::string> reported;
    const SbStringList& directories = SoInput::getDirectories();
    const SbString path = SoInput::searchForFile(fileName, directories, SbStringList());
    if (path.getLength() > 0) {
        // Coin's message for a file it finds but cannot open has the same fault.
        struct stat info;
        std::FILE* file = std::fopen(path.getString(), "rb");
        const bool readable =
            file && ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
        if (file) std::fclose(file);
        if (readable) return path;
        if (reported.insert(fileName).second)
            std::fprintf(stderr, "%s: cannot read the mesh file '%s'\n", programName(), path.getString());
        return SbString();
    }
    if (!reported.insert(fileName).second) return path;
    std::fprintf(stderr, "%s: cannot find the mesh file '%s'; looked in:\n", programName(), fileName);
    for (int k = 0; k < directories.getLength(); ++k)
        std::fprintf(stderr, "  '%s'\n", directories[k]->getString());
    return path;
}

}  // namespace

bool SceneGraphObject::loadMesh(const char* fileName, int usage, bool readAnnotation)
{
    if (usage == 0) return true;
    // Coin's own message for a file it cannot find puts the name into a format string, and a
    // name with a '%' in it (from a tunnel file, say) would crash it: look the file up first.
    const SbString path = findMeshFile(fileName);
    if (path.getLength() == 0) return false;
    SoInput input;
    if (!input.openFile(path.getString(), FALSE)) return false;
    SoSeparator* shape = readMesh(input, fileName);
    if (!shape) return false;  // nothing changes
    attachShape(shape, usage, readAnnotation, fileName);
    shape->unref();
    meshName = fileName;
    return true;
}

SoSeparator* SceneGraphObject::readMesh(SoInput& input, const char* name)
{
    SoSeparator* shape = SoDB::readAll(&input);
    if (!shape) return nullptr;  // Coin has said what did not parse
    shape->ref();
    std::string problem;
    if (!meshIndicesValid(shape, problem)) {
        std::fprintf(stderr, "%s: %s is not used: %s\n", programName(), name, problem.c_str());
        shape->unref();
        return nullptr;
    }
    return shape;
}

void SceneGraphObject::attachShape(SoSeparator* shape, int usage, bool readAnnotation, const char* name)
{
    if (readAnnotation && shape) readMassProperties(shape, name);
    if (usage & DISPLAY_SHAPE) {
        if (displayShape) graph->removeChild(displayShape);
        displayShape = shape;
        if (shape) graph->addChild(shape);
    }
    if (usage & COLLISION_SHAPE) {
        // Reference the new shape before letting go of the old one: they may be the same node.
        if (shape) shape->ref();
        if (collisionShape) collisionShape->unref();
        collisionShape = shape;
        collisionMesh = shareCollisionMesh(shape ? triangleCorners(shape) : std::vector<SbVec3f>());
        meshWidth = collisionMesh->width * scale[0];
        nodeBoxesCurrent = false;
        serial = nextSerial++;
    }
}

bool SceneGraphObject::readAnnotation(SoSeparator* root, float values[16], const char** bad)
{
    const SoVRMLWorldInfo* info = findFirstNode<SoVRMLWorldInfo>(root);
    if (!info || info->title.getValue() != "IT&BB" || info->info.getNum() != 16) return false;
    for (int i = 0; i < 16; ++i) {
        values[i] = static_cast<float>(std::atof(info->info[i].getString()));
        // One value that is not a finite number would poison every test against the body.
        if (!std::isfinite(values[i])) {
            if (bad) *bad = info->info[i].getString();
            return false;
        }
    }
    return true;
}

void SceneGraphObject::readMassProperties(SoSeparator* root, const char* name)
{
    float e[16];
    const char* bad = nullptr;
    const char* mesh = name ? name : "a mesh";
    if (!readAnnotation(root, e, &bad)) {
        if (bad)
            std::fprintf(stderr, "%s: %s: a mass-property node holds \"%s\", not a finite number; "
                                 "the node is ignored\n", programName(), mesh, bad);
        return;
    }
    std::string problem;
    if (!massPropertiesPossible(e, mass, problem)) {
        std::fprintf(stderr, "%s: %s: %s; the mass-property node is ignored\n", programName(), mesh,
                     problem.c_str());
        return;
    }
    // The annotation holds the tensor per unit mass in the mesh's own units; the body is drawn
    // and collided at `scale`, and a tensor per unit mass grows with the square of the length.
    const float s = scale[0];
    const float s2 = s * s;
    inertia = SbMatrix(e[0] * s2, e[1] * s2, e[2] * s2, 0, e[3] * s2, e[4] * s2, e[5] * s2, 0,
                       e[6] * s2, e[7] * s2, e[8] * s2, 0, 0, 0, 0, 1);
    computeInverseInertia();
    for (int i = 0; i < 6; ++i) {
        bounds[i] = e[9 + i] * s;
        regionBounds[i] = bounds[i];
    }
    worldBoxes[0].valid = worldBoxes[1].valid = false;
    radius = e[15] * s;
    regionRadius = radius;
}

void SceneGraphObject::computeInverseInertia()
{
    // The body tensor is mass × the per-unit-mass tensor; its inverse maps angular momentum to
    // angular velocity. A body without a usable tensor takes no rotational response.
    SbMatrix body = inertia;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) body[i][j] = inertia[i][j] * mass;
    double inv[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    if (!(mass > 0) || !invert3(body, inv)) {
        for (auto& row : inv)
            for (double& v : row) v = 0;
    }
    inverseInertia = block3(inv);
    worldInverseInertia = inverseInertia;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) exactInverseInertia.m[i][j] = inv[i][j];
}

ImpulseBody SceneGraphObject::impulseBody(const SbRotation& turn) const
{
    ImpulseBody body;
    if (staticFlag) return body;
    body.moves = true;
    body.inverseMass = mass > 0 ? 1.0 / mass : 0;
    body.inverseInertia = exactInverseInertia.turned(Mat3d::turnOf(turn));
    body.velocity = Vec3d(velocity);
    body.spin = Vec3d(angularVelocity);
    body.centre = Vec3d(position);
    return body;
}

void SceneGraphObject::takeVelocities(const ImpulseBody& body, const SbRotation& turn)
{
    velocity = body.velocity.toFloat();
    angularVelocity = body.spin.toFloat();
    Mat3d tensor;  // body frame, mass × inertia
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tensor.m[i][j] = static_cast<double>(mass) * inertia[i][j];
    angularMomentum = (tensor.turned(Mat3d::turnOf(turn)) * Vec3d(angularVelocity)).toFloat();
}

SbMatrix SceneGraphObject::bodyInertia() const
{
    SbMatrix body = SbMatrix::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) body[i][j] = inertia[i][j] * mass;
    return body;
}

SbMatrix SceneGraphObject::getWorldInertia() const
{
    return toWorld(orientation, bodyInertia());
}

void SceneGraphObject::getWorldBounds(bool region, float out[6]) const
{
    WorldBox& cached = worldBoxes[region ? 1 : 0];
    // Compared bit for bit (Coin's comparison of rotations is a library call): a pose with the
    // same bits gives the same box.
    if (!cached.valid || !sameBits(cached.position, position) || !sameBits(cached.orientation, orientation)) {
        worldBox(region ? regionBounds : bounds, orientation, position, cached.box);
        cached.position = position;
        cached.orientation = orientation;
        cached.valid = true;
    }
    std::copy(cached.box, cached.box + 6, out);
}

void SceneGraphObject::updateTransform()
{
    // A body placed as it was at the last write, with that matrix still in the node (a static
    // body, every step), keeps it: writing the same value again would only notify the scene
    // graph above it. The pose is compared bit for bit, so the matrix is the one it would get.
    Placed now{position, orientation, scale, scaleOrientation};
    const bool samePose = placedValid && sameBits(now, placed);
    if (!samePose) {
        placement.setTransform(position, orientation, scale, scaleOrientation);
        poseCurrent = false;
        nodeBoxesCurrent = false;
        placed = now;
        placedValid = true;
    }
    if (manager && manager->placesQuietly()) {
        // Inside a step a moving body's node is left alone until the step ends: with thousands
        // of bodies, each write is a visit to memory the step has no other use for.
        if (!samePose && !nodeStale) {
            nodeStale = true;
            manager->placedInStep(this);
        }
        if (!nodeStale) writeTransform();
        return;
    }
    if (samePose && !nodeStale && sameBits(transform->matrix.getValue(), placement)) return;
    transform->matrix.setValue(placement);
    nodeStale = false;
}

void SceneGraphObject::prefetchPlacement() const
{
    __builtin_prefetch(&transform);
    __builtin_prefetch(&nodeStale, 1);
    __builtin_prefetch(&placement);
}

void SceneGraphObject::prefetchTransform() const
{
    // The node and its field's value and flags; the address alone is worked out from `transform`.
    __builtin_prefetch(transform, 1);
    prefetchSpan<1>(&transform->matrix, &transform->matrix + 1);
}

void SceneGraphObject::prefetchMeshState() const
{
    __builtin_prefetch(this);
    __builtin_prefetch(&collisionMesh);
    prefetchSpan<0>(&placement, &poseCurrent + 1);
}

void SceneGraphObject::prefetchPassState() const
{
    // The members from the mesh to the world tensors: what integrating, placing and bounding
    // the body read and write.
    prefetchSpan<1>(&collisionMesh, &worldInverseInertia + 1);
}

void SceneGraphObject::writeTransform()
{
    nodeStale = false;
    SoSFMatrix& field = transform->matrix;
    if (sameBits(field.getValue(), placement)) return;
    const SbBool notifying = field.enableNotify(FALSE);
    field.setValue(placement);
    field.enableNotify(notifying);
}

const std::vector<float>& SceneGraphObject::getWorldNodeBoxes() const
{
    if (!nodeBoxesCurrent) {
        placeNodeBoxes(collisionMesh->tree, placement, worldNodeBoxes);
        nodeBoxesCurrent = true;
    }
    return worldNodeBoxes;
}

const MeshPose& SceneGraphObject::getPose() const
{
    if (!poseCurrent) {
        pose = MeshPose(placement);
        poseCurrent = true;
    }
    return pose;
}

void SceneGraphObject::setMass(float m)
{
    mass = m;
    computeInverseInertia();
}

void SceneGraphObject::setBounds(float minX, float minY, float minZ, float maxX, float maxY,
                                 float maxZ)
{
    const float b[6] = {minX, minY, minZ, maxX, maxY, maxZ};
    for (int i = 0; i < 6; ++i) bounds[i] = b[i];
    worldBoxes[0].valid = false;
}

float SceneGraphObject::getThickness() const
{
    const float box = std::min({bounds[3] - bounds[0], bounds[4] - bounds[1], bounds[5] - bounds[2]});
    return meshWidth > 0 ? std::min(meshWidth, box) : box;
}

float SceneGraphObject::getCornerDistance() const
{
    float squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float far = std::max(std::fabs(bounds[axis]), std::fabs(bounds[3 + axis]));
        squared += far * far;
    }
    return std::sqrt(squared);
}

float SceneGraphObject::travelInStep(double dt) const
{
    const double h = dt;
    return static_cast<float>(velocity.length() * h + 0.5 * force.length() * h * h +
                              angularVelocity.length() * h * getCornerDistance());
}

void SceneGraphObject::setRegionBounds(float minX, float minY, float minZ, float maxX, float maxY,
                                       float maxZ)
{
    const float b[6] = {minX, minY, minZ, maxX, maxY, maxZ};
    for (int i = 0; i < 6; ++i) regionBounds[i] = b[i];
    worldBoxes[1].valid = false;
}

// --- control frame -------------------------------------------------------------------------

SbVec3f SceneGraphObject::frameAxis(SbVec3f local) const
{
    SbVec3f v;
    controlOrientation.multVec(local, v);
    const float len = v.length();
    if (len > 0) return v / len;  // NaN fails the test too
    return SbVec3f(0, 0, 1);
}

void SceneGraphObject::refreshControlFrame()
{
    controlOrientation = orientation;
    if (kind != KIND_FIGHTER) return;
    // The fighter's mesh has its nose along local −x and its top along local −z; two quarter
    // turns bring its control frame to forward +z, up +y.
    controlOrientation *= SbRotation(upVec(), -QUARTER_TURN);
    controlOrientation *= SbRotation(dirVec(), QUARTER_TURN);
}

SbVec3f SceneGraphObject::directionOfMotion() const
{
    const float len = velocity.length();
    if (len > 0) return velocity / len;
    return dirVec();
}

void SceneGraphObject::setOrientation(const SbRotation& rotation)
{
    orientation = rotation;
    refreshControlFrame();
}

void SceneGraphObject::setOrientation(SbVec3f axis, float angle)
{
    orientation = SbRotation(axis, angle);
    refreshControlFrame();
}

void SceneGraphObject::rotate(SbVec3f axis, float angle)
{
    orientation *= SbRotation(axis, angle);
    refreshControlFrame();
}

// --- integration ---------------------------------------------------------------------------

void SceneGraphObject::rewindStepAcceleration()
{
    // Compared, not subtracted blindly: taking away a zero of either sign could still turn a
    // −0 into +0, and without accelerations the state must stay exactly as it is.
    const SbVec3f zero(0, 0, 0);
    if (stepVelocityChange == zero && stepSpinChange == zero && !(stepTurn > 0)) return;
    if (stepVelocityChange != zero) velocity -= stepVelocityChange;
    if (stepSpinChange != zero) angularVelocity -= stepSpinChange;
    stepVelocityChange = zero;
    stepSpinChange = zero;
    stepTurn = 0;
    // An impulse on the start velocities with the tensor of the end orientation does not keep
    // the energy once the step is redone from the start orientation: the tensor there is
    // another. A body spinning fast gains or loses a share of its energy at every contact.
    const Turn turn(previousOrientation);
    worldInverseInertia = toWorld(turn, inverseInertia);
    toWorld(turn, bodyInertia()).multMatrixVec(angularVelocity, angularMomentum);
}

void SceneGraphObject::applyForceAt(const SbVec3f& f, const SbVec3f& point, double dt)
{
    if (staticFlag || !(mass > 0)) return;
    const float h = static_cast<float>(dt);
    velocity += f * (h / mass);
    SbVec3f spin;
    worldInverseInertia.multMatrixVec((point - position).cross(f) * h, spin);
    angularVelocity += spin;
}

void SceneGraphObject::placeLights()
{
    if (!lightsWaiting) return;
    lightsWaiting = false;
    for (ObjectLight* light : lights) {
        light->setPosition(lightPosition);
        light->setDirection(lightDirection);
    }
}

void SceneGraphObject::integrate(double /*time*/, double dt)
{
    if (!staticFlag) {
        // Lights show the pose from before this step.
        if (!lights.empty()) {
            lightPosition = position;
            lightDirection = dirVec();
            lightsWaiting = true;
            if (!manager || !manager->stepsAside()) placeLights();
        }
        previousPosition = position;
        previousOrientation = orientation;
        linearAcceleration = force + (-damping) * velocity;
        angularAcceleration = torque + (-damping) * angularVelocity;
        const float h = static_cast<float>(dt);
        // The position advances exactly for the constant external acceleration over the step,
        // x' = x + v h + ½ f h², so that a body under gravity neither gains nor loses energy in
        // flight (with v h alone it gains f · f h² / 2 every step). The damping term enters the
        // velocity only, as a drag worked out from the velocity at the start of the step.
        SbVec3f travel = velocity * h;
        if (force != SbVec3f(0, 0, 0)) travel += force * (0.5f * h * h);
        translate(travel);
        const float w = angularVelocity.length();
        if (w != 0) rotate(angularVelocity, h * w);
        stepTurn = h * w;
        stepVelocityChange = linearAcceleration * h;
        stepSpinChange = angularAcceleration * h;
        velocity += stepVelocityChange;
        angularVelocity += stepSpinChange;
        const Turn turn(orientation);
        worldInverseInertia = toWorld(turn, inverseInertia);
        // L = I_world ω, with I_world = R (m I) Rᵀ.
        toWorld(turn, bodyInertia()).multMatrixVec(angularVelocity, angularMomentum);
    }
    updateTransform();
}
