#include "shell/collisionview.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoPickStyle.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include <algorithm>
#include <array>

namespace {

const int HIDDEN = SO_SWITCH_NONE;
const int SHOWN = 0;

}  // namespace

// Colours that no shipped mesh's colour comes near (the meshes wear greys, browns, orange, yellow,
// a mid blue, a pale cyan, a magenta and an off-white): a test holds them apart.
const SbColor CollisionView::BODY_BOX(0.0f, 0.9f, 0.45f);
const SbColor CollisionView::ASLEEP_BOX(0.15f, 0.35f, 0.3f);
const SbColor CollisionView::REGION_BOX(0.0f, 0.7f, 1.0f);
const SbColor CollisionView::FIRST_TRIANGLES(0.6f, 1.0f, 0.0f);
const SbColor CollisionView::SECOND_TRIANGLES(0.35f, 0.0f, 1.0f);
const SbColor CollisionView::NORMAL(1.0f, 0.5f, 1.0f);
const SbColor CollisionView::POINT(1.0f, 0.0f, 0.0f);

namespace {

// The arrow of a normal is this fraction of its distance from the eye long, so that it looks
// the same size wherever it is; its head is a fraction of the arrow.
const float ARROW_SIZE = 0.08f;
const float HEAD_SIZE = 0.3f;

SoDrawStyle* drawStyle(float lineWidth, float pointSize)
{
    auto* style = new SoDrawStyle;
    style->lineWidth = lineWidth;
    style->pointSize = pointSize;
    return style;
}

// A body's box whose faces lie on the body's own faces (a cube) would hide its edges in them:
// it is drawn larger by this fraction of its size on each axis.
const float BODY_MARGIN = 0.01f;
// A region is near a body when it reaches within this many of the body's sizes of its box.
const float NEAR_SHARE = 1.0f;

void grow(float box[6], float fraction)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float margin = (box[3 + axis] - box[axis]) * fraction;
        box[axis] -= margin;
        box[3 + axis] += margin;
    }
}

bool contains(const float box[6], const SbVec3f& p)
{
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] < box[axis] || p[axis] > box[3 + axis]) return false;
    return true;
}

bool overlap(const float a[6], const float b[6])
{
    for (int axis = 0; axis < 3; ++axis)
        if (a[axis] > b[3 + axis] || b[axis] > a[3 + axis]) return false;
    return true;
}

}  // namespace

CollisionView::CollisionView() : graph(new SoSwitch)
{
    graph->ref();
    graph->whichChild = HIDDEN;
    auto* content = new SoSeparator;
    graph->addChild(content);
    // Plain colours, not lit; nothing of it can be picked.
    auto* light = new SoLightModel;
    light->model = SoLightModel::BASE_COLOR;
    content->addChild(light);
    auto* pick = new SoPickStyle;
    pick->style = SoPickStyle::UNPICKABLE;
    content->addChild(pick);

    // The bodies' boxes stand around them and are drawn among them, hidden where a body is
    // nearer. The regions' boxes lie in the walls of the scenery they enclose (the box, the
    // tunnel pieces), and the contacts inside both meshes: both are drawn after the scene, over
    // it, the contacts last.
    content->addChild(drawStyle(1, 1));
    bodyBoxes = addLines(content, BODY_BOX);
    asleepBoxes = addLines(content, ASLEEP_BOX);
    auto* contactLayer = new SoAnnotation;
    content->addChild(contactLayer);
    regionBoxes = addLines(contactLayer, REGION_BOX);
    contactLayer->addChild(drawStyle(2, 8));
    crossing[0] = addLines(contactLayer, FIRST_TRIANGLES);
    crossing[1] = addLines(contactLayer, SECOND_TRIANGLES);
    normals = addLines(contactLayer, NORMAL);
    auto* pointColour = new SoBaseColor;
    pointColour->rgb.setValue(POINT);
    contactLayer->addChild(pointColour);
    pointCoords = new SoCoordinate3;
    pointCoords->point.setNum(0);
    contactLayer->addChild(pointCoords);
    pointShape = new SoPointSet;
    pointShape->numPoints = 0;
    contactLayer->addChild(pointShape);
}

CollisionView::~CollisionView()
{
    graph->unref();
}

CollisionView::Lines CollisionView::addLines(SoGroup* parent, SbColor colour)
{
    // Each set of lines has its own coordinates and colour, kept apart by a separator.
    auto* group = new SoSeparator;
    parent->addChild(group);
    auto* paint = new SoBaseColor;
    paint->rgb.setValue(colour);
    group->addChild(paint);
    Lines lines;
    lines.points = new SoCoordinate3;
    lines.points->point.setNum(0);
    group->addChild(lines.points);
    lines.shape = new SoIndexedLineSet;
    lines.shape->coordIndex.setNum(0);
    group->addChild(lines.shape);
    return lines;
}

void CollisionView::Lines::clear()
{
    corners.clear();
    indices.clear();
}

void CollisionView::Lines::commit()
{
    // Unchanged lines (the boxes of the scenery) are not set again: Coin would draw them anew.
    if (corners == shownCorners && indices == shownIndices) return;
    shownCorners = corners;
    shownIndices = indices;
    points->point.setValues(0, static_cast<int>(corners.size()), corners.data());
    points->point.setNum(static_cast<int>(corners.size()));
    shape->coordIndex.setValues(0, static_cast<int>(indices.size()), indices.data());
    shape->coordIndex.setNum(static_cast<int>(indices.size()));
}

SoNode* CollisionView::getGraph() const
{
    return graph;
}

void CollisionView::toggle()
{
    graph->whichChild = isVisible() ? HIDDEN : SHOWN;
}

bool CollisionView::isVisible() const
{
    return graph->whichChild.getValue() == SHOWN;
}

void CollisionView::prepare(SGOManager& manager) const
{
    if (manager.keepsAnsweredContacts() != isVisible()) manager.keepAnsweredContacts(isVisible());
}

// The twelve edges of a box, between its corners numbered by bits: x 1, y 2, z 4.
void CollisionView::addBox(Lines& lines, const float box[6])
{
    const int32_t first = static_cast<int32_t>(lines.corners.size());
    for (int c = 0; c < 8; ++c)
        lines.corners.emplace_back(box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]);
    for (int c = 0; c < 8; ++c)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(c & bit)) lines.indices.insert(lines.indices.end(), {first + c, first + (c | bit), -1});
}

// Each triangle as a closed outline; three corners per triangle.
void CollisionView::addTriangles(Lines& lines, const std::vector<SbVec3f>& corners)
{
    for (size_t t = 0; t + 3 <= corners.size(); t += 3) {
        const int32_t first = static_cast<int32_t>(lines.corners.size());
        lines.corners.insert(lines.corners.end(), corners.begin() + t, corners.begin() + t + 3);
        lines.indices.insert(lines.indices.end(), {first, first + 1, first + 2, first, -1});
    }
}

// A shaft along `direction` (a unit vector) and a head of two strokes, in the plane that holds
// the shaft and faces the eye best.
void CollisionView::addArrow(const SbVec3f& from, const SbVec3f& direction, const SbVec3f& eye)
{
    const float length = ARROW_SIZE * (eye - from).length();
    if (length <= 0) return;
    const SbVec3f tip = from + direction * length;
    SbVec3f side = direction.cross(eye - from);
    if (side.length() > 0) side.normalize();
    const SbVec3f back = tip - direction * (HEAD_SIZE * length);
    const int32_t first = static_cast<int32_t>(normals.corners.size());
    normals.corners.insert(normals.corners.end(),
                           {from, tip, back + side * (HEAD_SIZE * length / 2), back - side * (HEAD_SIZE * length / 2)});
    normals.indices.insert(normals.indices.end(), {first, first + 1, -1, first + 2, first + 1, first + 3, -1});
}

void CollisionView::update(const SGOManager& manager, const SbVec3f& eye)
{
    for (Lines* lines : allLines()) lines->clear();
    std::vector<std::array<float, 6>> near;  // around each body drawn, what counts as near it
    std::vector<int> regions;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        if (obj->isRegion()) {
            regions.push_back(i);
            continue;
        }
        float box[6];
        obj->getWorldBounds(false, box);
        // The body the view is taken from: seen from inside, its edges would cut across the view.
        if (contains(box, eye)) continue;
        std::array<float, 6> around;
        std::copy(box, box + 6, around.begin());
        grow(around.data(), NEAR_SHARE);
        near.push_back(around);
        grow(box, BODY_MARGIN);
        addBox(manager.isAsleep(i) ? asleepBoxes : bodyBoxes, box);
    }
    // Of the regions (the box, the tunnel's pieces) only those near a body: a tunnel of many
    // pieces would fill the view with their boxes.
    regionsShown = 0;
    for (int i : regions) {
        float box[6];
        manager.getObject(i)->getWorldBounds(false, box);
        if (std::any_of(near.begin(), near.end(), [&](const std::array<float, 6>& a) { return overlap(a.data(), box); })) {
            addBox(regionBoxes, box);
            ++regionsShown;
        }
    }
    const std::vector<CollisionRecord>& answered = manager.getAnsweredContacts();
    std::vector<SbVec3f> points;
    for (const CollisionRecord& record : answered) {
        addTriangles(crossing[0], record.triangles[0]);
        addTriangles(crossing[1], record.triangles[1]);
        points.push_back(record.point);
        if (record.normal.length() > 0) addArrow(record.point, record.normal, eye);
    }
    for (Lines* lines : allLines()) lines->commit();
    pointCoords->point.setValues(0, static_cast<int>(points.size()), points.data());
    pointCoords->point.setNum(static_cast<int>(points.size()));
    pointShape->numPoints = static_cast<int>(points.size());
    contacts = static_cast<int>(answered.size());
}
