#pragma once

// The triangles of a collision mesh with their tree, shared by every body whose collision mesh
// has exactly the same triangles: a box of a thousand blocks read from one file holds the
// triangles and the tree once, not a thousand times, and a pair pass over them finds both in
// the cache.

#include "engine/meshtree.h"

#include <Inventor/SbVec3f.h>

#include <memory>
#include <vector>

struct CollisionMesh
{
    std::vector<SbVec3f> triangles;  // body frame, three corners per triangle
    std::vector<SbVec3f> corners;    // each corner of `triangles` once (bit for bit)
    MeshTree tree;                   // over `triangles`
    float width = 0;                 // the smallest width over every direction (meshwidth.h)

    std::size_t bytes() const
    {
        return (triangles.capacity() + corners.capacity()) * sizeof(SbVec3f) + tree.bytes();
    }
};

// The mesh of these corners: one that a living body already uses when its corners are the same
// bit for bit, or else a new one with its tree built. Never null. Not thread-safe: meshes are
// attached on the thread that builds the scene.
std::shared_ptr<const CollisionMesh> shareCollisionMesh(std::vector<SbVec3f> corners);
