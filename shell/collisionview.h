#pragma once

// The collision view (F3): what the engine sees, drawn into the scene. Each body's world bounding
// box (asleep bodies' in a dim tint), the boxes of the region objects near a body, in a colour of
// their own, and, for the contacts answered in the last step, the contact point, the normal as a
// short arrow and the crossing triangles of both bodies. The colours are ones no body wears.
//
// A graph of its own, which the program hangs under its scene root. The bodies' boxes are drawn
// among the bodies; the regions' boxes and the contacts over the scene, since they lie in the
// walls of the scenery and where the meshes overlap. Off at start. While off it is neither
// updated nor drawn, and the manager keeps no contacts for it: the step does no work for it.

#include <Inventor/SbColor.h>
#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <vector>

class SGOManager;
class SoCoordinate3;
class SoGroup;
class SoIndexedLineSet;
class SoNode;
class SoPointSet;
class SoSwitch;

class CollisionView
{
public:
    CollisionView();
    ~CollisionView();
    CollisionView(const CollisionView&) = delete;
    CollisionView& operator=(const CollisionView&) = delete;

    SoNode* getGraph() const;  // referenced by the view for its life
    void toggle();
    bool isVisible() const;

    // Before the step: tells the manager whether to keep the contacts it answers.
    void prepare(SGOManager& manager) const;
    // After the step: draws the manager's bodies and the contacts of its last step. `eye` (world
    // frame) sizes the arrows alike near and far, and a box around the eye is left out (the
    // free camera body the view is taken from).
    void update(const SGOManager& manager, const SbVec3f& eye);
    // Contacts, and region objects' boxes, drawn by the latest update.
    int contactCount() const { return contacts; }
    int regionBoxCount() const { return regionsShown; }

    static const SbColor BODY_BOX, ASLEEP_BOX, REGION_BOX, FIRST_TRIANGLES, SECOND_TRIANGLES, NORMAL, POINT;

private:
    // Lines in one colour: polylines through the points, each ended by -1 in the indices.
    struct Lines
    {
        SoCoordinate3* points;     // not referenced: children of the view's graph
        SoIndexedLineSet* shape;
        std::vector<SbVec3f> corners;
        std::vector<int32_t> indices;
        std::vector<SbVec3f> shownCorners;  // what the nodes hold
        std::vector<int32_t> shownIndices;
        void clear();
        void commit();
    };
    Lines addLines(SoGroup* parent, SbColor colour);
    void addBox(Lines& lines, const float box[6]);
    void addTriangles(Lines& lines, const std::vector<SbVec3f>& corners);
    void addArrow(const SbVec3f& from, const SbVec3f& direction, const SbVec3f& eye);

    std::vector<Lines*> allLines()
    {
        return {&bodyBoxes, &asleepBoxes, &regionBoxes, &crossing[0], &crossing[1], &normals};
    }

    SoSwitch* graph;  // referenced
    Lines bodyBoxes;
    Lines asleepBoxes;
    Lines regionBoxes;
    Lines crossing[2];  // the crossing triangles of the record's first and second object
    Lines normals;
    SoCoordinate3* pointCoords;  // not referenced
    SoPointSet* pointShape;      // not referenced
    int contacts = 0;
    int regionsShown = 0;
};
