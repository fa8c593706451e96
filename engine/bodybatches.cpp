#include "engine/bodybatches.h"

#include "engine/scenegraphobject.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbColor.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLTexture.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoTexture.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

struct BodyBatches::Batch
{
    SoSeparator* shape = nullptr;             // referenced while the batch lives
    std::vector<SceneGraphObject*> members;   // listed bodies wearing the shape, in list order
    bool together = false;                    // drawn by the batch, their graphs out of the root
    bool usable = true;                       // lit, opaque, coloured triangles only

    // The mesh as drawn, in the body's own frame: its corners, their normals and diffuse
    // colours, each corner once, and three corner indices a triangle; the rest of the material is
    // the first triangle's.
    std::vector<SbVec3f> corners;
    std::vector<SbVec3f> normals;
    std::vector<SbColor> colours;
    std::vector<GLuint> triangles;
    SbBox3f box;  // around the corners
    bool oneColour = true;
    // The winding of the mesh's front faces when the scene graph culls its back faces (a closed
    // mesh marked solid), else 0: the batch culls where the graph would.
    GLenum frontFace = 0;
    SbColor ambient{0.2f, 0.2f, 0.2f};
    SbColor specular{0, 0, 0};
    SbColor emission{0, 0, 0};
    float shininess = 0.2f;

    // Filled at each drawing: every member's corners and normals in the world frame, and the
    // colours repeated for each member when the mesh has more than one; the triangles of every
    // member, kept while the members are as many.
    std::vector<float> worldCorners;
    std::vector<float> worldNormals;
    std::vector<float> memberColours;
    std::vector<GLuint> memberTriangles;
};

namespace {

bool holds(SoNode* graph, SoType type)
{
    SoSearchAction search;
    search.setType(type, TRUE);
    search.setInterest(SoSearchAction::FIRST);
    search.setSearchingAll(TRUE);
    search.apply(graph);
    return search.getPath() != nullptr;
}

// Only a body whose graph is its placement and its drawn shape, nothing else, is drawn alike
// by a batch.
bool plainGraph(const SceneGraphObject* obj)
{
    const SoSeparator* graph = obj->getGraph();
    return obj->getDisplayShape() && graph->getNumChildren() == 2 &&
           graph->getChild(0) == obj->getTransform() &&
           graph->getChild(1) == obj->getDisplayShape();
}

// The winding of a triangle's front in the body's frame when the scene graph culls its back,
// else 0. A VRML face set says it in its own fields, an Inventor one through the shape hints.
GLenum culledWinding(SoCallbackAction* action)
{
    bool solid = false, counterclockwise = false;
    SoNode* shape = action->getCurPathTail();
    if (shape && shape->isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) {
        const auto* faces = static_cast<SoVRMLIndexedFaceSet*>(shape);
        solid = faces->solid.getValue();
        counterclockwise = faces->ccw.getValue();
    } else {
        solid = action->getShapeType() == SoShapeHints::SOLID &&
                action->getVertexOrdering() != SoShapeHints::UNKNOWN_ORDERING;
        counterclockwise = action->getVertexOrdering() == SoShapeHints::COUNTERCLOCKWISE;
    }
    if (!solid) return 0;
    // A mirroring placement inside the mesh turns the winding over.
    if (action->getModelMatrix().det3() < 0) counterclockwise = !counterclockwise;
    return counterclockwise ? GL_CCW : GL_CW;
}

void setMaterial(GLenum name, const SbColor& colour)
{
    const GLfloat value[4] = {colour[0], colour[1], colour[2], 1};
    glMaterialfv(GL_FRONT_AND_BACK, name, value);
}

}  // namespace

bool BodyBatches::gather(Batch& batch)
{
    if (holds(batch.shape, SoTexture::getClassTypeId()) || holds(batch.shape, SoVRMLTexture::getClassTypeId()))
        return false;
    // The triangles as the scene graph draws them, in the body's frame; lines and points, see-
    // through or unlit materials make the mesh one the batch does not draw.
    struct Gathering
    {
        Batch* batch;
        bool usable = true;
        std::optional<GLenum> winding;  // the triangles' common culled winding, 0 when they differ
    } g{&batch, true, std::nullopt};
    auto onTriangle = [](void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1,
                         const SoPrimitiveVertex* v2, const SoPrimitiveVertex* v3) {
        auto* g = static_cast<Gathering*>(data);
        Batch& b = *g->batch;
        if (action->getDrawStyle() != SoDrawStyle::FILLED || action->getLightModel() != SoLightModel::PHONG)
            g->usable = false;
        const GLenum winding = culledWinding(action);
        g->winding = g->winding.value_or(winding) == winding ? winding : 0;
        const SbMatrix& model = action->getModelMatrix();
        const SbMatrix normalMatrix = model.inverse().transpose();
        for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
            SbVec3f corner, normal;
            model.multVecMatrix(v->getPoint(), corner);
            normalMatrix.multDirMatrix(v->getNormal(), normal);
            normal.normalize();
            SbColor ambient, diffuse, specular, emission;
            float shininess = 0, transparency = 0;
            action->getMaterial(ambient, diffuse, specular, emission, shininess, transparency, v->getMaterialIndex());
            if (transparency > 0) g->usable = false;
            if (b.corners.empty()) {
                b.ambient = ambient;
                b.specular = specular;
                b.emission = emission;
                b.shininess = shininess;
            }
            b.corners.push_back(corner);
            b.normals.push_back(normal);
            b.colours.push_back(diffuse);
        }
    };
    auto onLine = [](void* data, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*) {
        static_cast<Gathering*>(data)->usable = false;
    };
    auto onPoint = [](void* data, SoCallbackAction*, const SoPrimitiveVertex*) {
        static_cast<Gathering*>(data)->usable = false;
    };
    SoCallbackAction action;
    action.addTriangleCallback(SoShape::getClassTypeId(), onTriangle, &g);
    action.addLineSegmentCallback(SoShape::getClassTypeId(), onLine, &g);
    action.addPointCallback(SoShape::getClassTypeId(), onPoint, &g);
    action.apply(batch.shape);
    if (!g.usable || batch.corners.empty()) return false;
    shareCorners(batch);
    for (const SbVec3f& corner : batch.corners) batch.box.extendBy(corner);
    batch.frontFace = g.winding.value_or(0);
    batch.oneColour = std::all_of(batch.colours.begin(), batch.colours.end(),
                                  [&](const SbColor& c) { return c == batch.colours.front(); });
    return true;
}

// The triangles of a gathered mesh name their corners: a corner that several triangles share
// with the same normal and colour is placed and lit once a drawing, not once a triangle.
void BodyBatches::shareCorners(Batch& batch)
{
    std::map<std::array<float, 9>, GLuint> index;
    std::vector<SbVec3f> corners, normals;
    std::vector<SbColor> colours;
    batch.triangles.clear();
    for (std::size_t i = 0; i < batch.corners.size(); ++i) {
        const SbVec3f &c = batch.corners[i], &n = batch.normals[i];
        const SbColor& d = batch.colours[i];
        const std::array<float, 9> key{c[0], c[1], c[2], n[0], n[1], n[2], d[0], d[1], d[2]};
        const auto found = index.emplace(key, static_cast<GLuint>(corners.size()));
        if (found.second) {
            corners.push_back(c);
            normals.push_back(n);
            colours.push_back(d);
        }
        batch.triangles.push_back(found.first->second);
    }
    batch.corners.swap(corners);
    batch.normals.swap(normals);
    batch.colours.swap(colours);
}

BodyBatches::BodyBatches(SoGroup* root) : root(root), node(new SoCallback)
{
    node->ref();
    node->setCallback(callback, this);
    root->addChild(node);
}

BodyBatches::~BodyBatches()
{
    node->setCallback(nullptr, nullptr);
    const int at = root->findChild(node);
    if (at >= 0) root->removeChild(at);
    node->unref();
    for (Batch* batch : batches) {
        batch->shape->unref();
        delete batch;
    }
}

BodyBatches::Batch* BodyBatches::find(const SoSeparator* shape)
{
    for (Batch* batch : batches)
        if (batch->shape == shape) return batch;
    return nullptr;
}

const BodyBatches::Batch* BodyBatches::findWith(const SceneGraphObject* obj) const
{
    if (!obj->getDisplayShape()) return nullptr;
    for (const Batch* batch : batches)
        if (batch->shape == obj->getDisplayShape() &&
            std::find(batch->members.rbegin(), batch->members.rend(), obj) != batch->members.rend())
            return batch;
    return nullptr;
}

bool BodyBatches::add(SceneGraphObject* obj)
{
    if (minimum <= 0 || !plainGraph(obj)) return false;
    Batch* batch = find(obj->getDisplayShape());
    if (!batch) {
        batch = new Batch;
        batch->shape = obj->getDisplayShape();
        batch->shape->ref();
        batches.push_back(batch);
    }
    batch->members.push_back(obj);
    if (batch->together) return true;
    if (!batch->usable || static_cast<int>(batch->members.size()) < minimum) return false;

    batch->usable = gather(*batch);
    if (!batch->usable) return false;
    batch->together = true;
    for (SceneGraphObject* member : batch->members) {
        const int at = root->findChild(member->getGraph());
        if (at >= 0) root->removeChild(at);
    }
    return true;
}

bool BodyBatches::remove(SceneGraphObject* obj)
{
    for (auto it = batches.begin(); it != batches.end(); ++it) {
        Batch* batch = *it;
        auto member = std::find(batch->members.rbegin(), batch->members.rend(), obj);
        if (member == batch->members.rend()) continue;
        batch->members.erase(std::next(member).base());
        const bool drawn = batch->together;
        if (batch->members.empty()) {
            batch->shape->unref();
            delete batch;
            batches.erase(it);
        }
        return drawn;
    }
    return false;
}

bool BodyBatches::draws(const SceneGraphObject* obj) const
{
    const Batch* batch = findWith(obj);
    return batch && batch->together;
}

void BodyBatches::callback(void* data, SoAction* action)
{
    if (!data) return;
    auto* self = static_cast<BodyBatches*>(data);
    if (action->isOfType(SoGLRenderAction::getClassTypeId()))
        self->render(action);
    else if (action->isOfType(SoGetBoundingBoxAction::getClassTypeId()))
        self->extendBoundingBox(action);
}

namespace {

// Where a body is drawn: its transform node, which a step writes at its end, not the body's own
// placement, which a step running on another thread changes while the scene is drawn.
const SbMatrix& drawnPlacement(const SceneGraphObject* obj)
{
    return obj->getTransform()->matrix.getValue();
}

}  // namespace

void BodyBatches::extendBoundingBox(SoAction* action) const
{
    auto* boxAction = static_cast<SoGetBoundingBoxAction*>(action);
    for (const Batch* batch : batches) {
        if (!batch->together) continue;
        for (const SceneGraphObject* obj : batch->members) {
            SbBox3f box = batch->box;
            box.transform(drawnPlacement(obj));
            boxAction->extendBy(box);
        }
    }
}

namespace {

// Every member's corners and normals placed in the world: p · P for a corner and n · (P⁻¹)ᵀ for
// a normal (row vectors; the library normalises them, as the placement may scale). True when a
// placement mirrors, turning the triangles' winding over.
bool placeMembers(const std::vector<SceneGraphObject*>& members, const std::vector<SbVec3f>& corners,
                  const std::vector<SbVec3f>& normals, std::vector<float>& worldCorners,
                  std::vector<float>& worldNormals)
{
    const std::size_t n = corners.size();
    worldCorners.resize(members.size() * n * 3);
    worldNormals.resize(members.size() * n * 3);
    float* p = worldCorners.data();
    float* q = worldNormals.data();
    bool mirrored = false;
    for (const SceneGraphObject* obj : members) {
        const SbMatrix& placement = drawnPlacement(obj);
        const SbMat& m = placement.getValue();
        // A turn with the same scale along every axis is its own normal matrix, up to the scale.
        const SbVec3f s = obj->getScale();
        mirrored = mirrored || s[0] * s[1] * s[2] < 0;
        const bool sameScale = s[0] == s[1] && s[1] == s[2];
        const SbMatrix normalMatrix = sameScale ? placement : placement.inverse().transpose();
        const SbMat& k = normalMatrix.getValue();
        for (std::size_t i = 0; i < n; ++i) {
            const SbVec3f& c = corners[i];
            const SbVec3f& v = normals[i];
            for (int j = 0; j < 3; ++j) {
                *p++ = c[0] * m[0][j] + c[1] * m[1][j] + c[2] * m[2][j] + m[3][j];
                *q++ = v[0] * k[0][j] + v[1] * k[1][j] + v[2] * k[2][j];
            }
        }
    }
    return mirrored;
}

}  // namespace

void BodyBatches::render(SoAction* action)
{
    // What is drawn here changes with every step: no render cache above may keep it.
    SoCacheElement::invalidate(action->getState());
    bool any = false;
    for (const Batch* batch : batches) any = any || (batch->together && !batch->members.empty());
    if (!any) return;

    // Everything set here is put back, so the scene graph's record of the library's state stays
    // true.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    GLint arrayBuffer = 0, elementBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (elementBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    glCullFace(GL_BACK);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (Batch* batch : batches) {
        if (!batch->together || batch->members.empty()) continue;
        const bool mirrored =
            placeMembers(batch->members, batch->corners, batch->normals, batch->worldCorners, batch->worldNormals);
        // The back faces of a closed mesh are hidden behind its front: left out, as the scene
        // graph leaves them, they cost the rasteriser nothing.
        if (batch->frontFace && !mirrored) {
            glEnable(GL_CULL_FACE);
            glFrontFace(batch->frontFace);
        } else {
            glDisable(GL_CULL_FACE);
        }
        setMaterial(GL_AMBIENT, batch->ambient);
        setMaterial(GL_SPECULAR, batch->specular);
        setMaterial(GL_EMISSION, batch->emission);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, batch->shininess * 128);
        const std::size_t count = batch->members.size() * batch->corners.size();
        const std::size_t cornersDrawn = batch->members.size() * batch->triangles.size();
        if (batch->memberTriangles.size() != cornersDrawn) {
            batch->memberTriangles.resize(cornersDrawn);
            const std::size_t each = batch->triangles.size();
            for (std::size_t i = 0; i < cornersDrawn; ++i) {
                const std::size_t member = i / each;  // its corners follow the members before it
                batch->memberTriangles[i] =
                    batch->triangles[i % each] + static_cast<GLuint>(member * batch->corners.size());
            }
        }
        if (batch->oneColour) {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor3fv(batch->colours.front().getValue());
        } else {
            batch->memberColours.resize(count * 3);
            for (std::size_t i = 0; i < count; ++i) {
                const SbColor& c = batch->colours[i % batch->colours.size()];
                std::copy(c.getValue(), c.getValue() + 3, batch->memberColours.begin() + 3 * i);
            }
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_FLOAT, 0, batch->memberColours.data());
        }
        glVertexPointer(3, GL_FLOAT, 0, batch->worldCorners.data());
        glNormalPointer(GL_FLOAT, 0, batch->worldNormals.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cornersDrawn), GL_UNSIGNED_INT,
                       batch->memberTriangles.data());
    }
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    if (elementBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    glPopClientAttrib();
    glPopAttrib();
}
