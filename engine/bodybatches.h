#pragma once

#include <vector>

class SceneGraphObject;
class SoAction;
class SoCallback;
class SoGroup;
class SoSeparator;

// Draws the bodies that wear one mesh together, in one call of the graphics library, instead of
// each through its own graph: a box filled with thousands of copies of a mesh spent most of a
// frame on the scene graph's traversal and the driver's work per draw, not on the triangles.
//
// A batch forms for a drawn mesh (the display shape node itself) once `minimum` listed bodies
// wear it and nothing else hangs under their graphs; from then on those bodies' graphs are not
// in the manager's root, and one callback node there draws the batch's triangles at the
// bodies' placements. Meshes with textures or see-through materials are never batched: the
// batch draws lit, coloured triangles only. Below the minimum nothing changes, so scenes of a
// few bodies are drawn exactly as before.
class BodyBatches
{
public:
    // Adds its drawing node to `root`, the manager's root, which must outlive this.
    explicit BodyBatches(SoGroup* root);
    ~BodyBatches();
    BodyBatches(const BodyBatches&) = delete;
    BodyBatches& operator=(const BodyBatches&) = delete;

    // 0 (the default) batches nothing. Setting it does not move bodies already listed.
    void setMinimum(int bodies) { minimum = bodies; }
    int getMinimum() const { return minimum; }

    // A body entering the list: true when its graph is drawn by a batch and must not be put
    // into the root; false when the root takes it as usual. Forming a batch takes the graphs of
    // the bodies already wearing the mesh out of the root.
    bool add(SceneGraphObject* obj);
    // A body leaving the list: true when a batch drew it (its graph is not in the root).
    bool remove(SceneGraphObject* obj);
    // Whether a batch draws the body.
    bool draws(const SceneGraphObject* obj) const;

private:
    struct Batch;
    // Takes the batch's mesh as the scene graph draws it; false when it is not one a batch draws.
    static bool gather(Batch& batch);
    static void shareCorners(Batch& batch);
    static void callback(void* data, SoAction* action);
    void render(SoAction* action);
    void extendBoundingBox(SoAction* action) const;
    Batch* find(const SoSeparator* shape);
    const Batch* findWith(const SceneGraphObject* obj) const;

    SoGroup* root;
    SoCallback* node;
    int minimum = 0;
    std::vector<Batch*> batches;
};
