#pragma once

// A closed triangle mesh under construction, with the few building operations the shipped
// shapes need. Every operation states which way its triangles face; the finished mesh is checked
// with checkClosed before it is written.
#include "tools/meshgen/geometry.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace meshgen {

// Indices of points that form a closed loop (a cross-section, a polygon).
using Loop = std::vector<int>;

class Mesh
{
public:
    int add(Vec3 p);
    Loop addLoop(const std::vector<Vec3>& points);

    // Triangles and quads as given: corners counter-clockwise seen from the side they face.
    void triangle(int a, int b, int c);
    void quad(int a, int b, int c, int d);
    // The same, turned if need be so that the normal points along `outward`.
    void triangleFacing(int a, int b, int c, Vec3 outward);
    void quadFacing(int a, int b, int c, int d, Vec3 outward);
    // A polygon, as a fan from its first corner, facing `outward`; every corner must see the
    // first one (a convex polygon, or one that is star-shaped about its first corner).
    void fanFacing(const Loop& polygon, Vec3 outward);
    // A convex planar polygon whose corners are given in any order, facing `outward`.
    void convexFacing(const Loop& corners, Vec3 outward);
    // The strip of quads between two loops of equal length (corner i of one joined to corner i
    // of the other); each quad faces along outwardAt(centre of the quad).
    void band(const Loop& a, const Loop& b, const std::function<Vec3(Vec3)>& outwardAt);
    // The flat ring between two loops that both wind once around `centre` in one plane, facing
    // `normal`: the frame of a hole in a face. Corners are joined in the order of their angle
    // about the centre.
    void zip(const Loop& outer, const Loop& inner, Vec3 centre, Vec3 normal);
    // Raises the quad a b c d (a face of the surface, not added itself) into a block whose
    // outer face is a2 b2 c2 d2 (corner for corner): four side quads and the outer face. The
    // quad faces `outward`, the way the surface it replaces faced.
    void extrude(int a, int b, int c, int d, int a2, int b2, int c2, int d2, Vec3 outward);

    // Adds every triangle of `other`; `inverted` turns them all (a cavity is an inverted
    // closed surface inside the solid).
    void append(const Mesh& other, bool inverted);
    void invert();

    // Volume and first moment (integral of the position over the volume) of the solid that the
    // triangles bound, by the divergence theorem; both negative for an inward-wound surface.
    double volume() const;
    Vec3 firstMoment() const;
    // Empty when every edge is shared by exactly two triangles that run along it in opposite
    // directions and no triangle is degenerate; otherwise what is wrong.
    std::string checkClosed() const;

    const std::vector<Vec3>& points() const { return pts; }
    const std::vector<std::array<int, 3>>& triangles() const { return tris; }

private:
    std::vector<Vec3> pts;
    std::vector<std::array<int, 3>> tris;
};

// Throws std::logic_error naming the mesh when checkClosed finds a fault: the generator never
// writes a broken surface.
void requireClosed(const Mesh& mesh, const std::string& name);

}  // namespace meshgen
