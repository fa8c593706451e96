#include "tools/meshgen/mesh.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace meshgen {

namespace {

// The corners of a loop in the order of their angle about `centre` in the plane of `normal`,
// with the angles unwrapped so that they keep growing, and the first corner repeated at the end
// one turn later. `near` chooses the start: the corner whose angle is closest to it.
std::vector<std::pair<double, int>> byAngle(const std::vector<Vec3>& pts, const Loop& loop,
                                            Vec3 centre, Vec3 normal, double near)
{
    // Any direction in the plane serves as the zero angle.
    Vec3 u = cross(normal, Vec3{1, 0, 0});
    if (length(u) < 1e-6) u = cross(normal, Vec3{0, 1, 0});
    u = normalised(u);
    const Vec3 v = cross(normalised(normal), u);
    std::vector<std::pair<double, int>> corners;
    for (int index : loop) {
        const Vec3 d = pts[index] - centre;
        corners.emplace_back(std::atan2(dot(d, v), dot(d, u)), index);
    }
    std::sort(corners.begin(), corners.end());
    size_t first = 0;
    double best = 1e300;
    for (size_t i = 0; i < corners.size(); ++i) {
        const double gap = std::remainder(corners[i].first - near, 2 * PI);
        if (std::fabs(gap) < best) {
            best = std::fabs(gap);
            first = i;
        }
    }
    std::rotate(corners.begin(), corners.begin() + static_cast<long>(first), corners.end());
    corners[0].first = near + std::remainder(corners[0].first - near, 2 * PI);
    for (size_t i = 1; i < corners.size(); ++i)
        while (corners[i].first < corners[i - 1].first) corners[i].first += 2 * PI;
    corners.emplace_back(corners[0].first + 2 * PI, corners[0].second);
    return corners;
}

}  // namespace

int Mesh::add(Vec3 p)
{
    pts.push_back(p);
    return static_cast<int>(pts.size()) - 1;
}

Loop Mesh::addLoop(const std::vector<Vec3>& points)
{
    Loop loop;
    for (Vec3 p : points) loop.push_back(add(p));
    return loop;
}

void Mesh::triangle(int a, int b, int c) { tris.push_back({a, b, c}); }

void Mesh::quad(int a, int b, int c, int d)
{
    triangle(a, b, c);
    triangle(a, c, d);
}

void Mesh::triangleFacing(int a, int b, int c, Vec3 outward)
{
    const Vec3 n = cross(pts[b] - pts[a], pts[c] - pts[a]);
    if (dot(n, outward) < 0) std::swap(b, c);
    triangle(a, b, c);
}

void Mesh::quadFacing(int a, int b, int c, int d, Vec3 outward)
{
    // The cross product of the diagonals is the normal of a planar quad and the mean normal of
    // a slightly twisted one.
    const Vec3 n = cross(pts[c] - pts[a], pts[d] - pts[b]);
    if (dot(n, outward) < 0) {
        quad(a, d, c, b);
    } else {
        quad(a, b, c, d);
    }
}

void Mesh::fanFacing(const Loop& polygon, Vec3 outward)
{
    for (size_t i = 1; i + 1 < polygon.size(); ++i)
        triangleFacing(polygon[0], polygon[i], polygon[i + 1], outward);
}

void Mesh::convexFacing(const Loop& corners, Vec3 outward)
{
    Vec3 centre;
    for (int index : corners) centre = centre + pts[index];
    centre = (1.0 / static_cast<double>(corners.size())) * centre;
    Loop ordered;
    for (const auto& corner : byAngle(pts, corners, centre, outward, 0.0)) ordered.push_back(corner.second);
    ordered.pop_back();  // byAngle repeats the first corner at the end
    fanFacing(ordered, outward);
}

void Mesh::band(const Loop& a, const Loop& b, const std::function<Vec3(Vec3)>& outwardAt)
{
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const Vec3 centre = 0.25 * (pts[a[i]] + pts[a[j]] + pts[b[j]] + pts[b[i]]);
        quadFacing(a[i], a[j], b[j], b[i], outwardAt(centre));
    }
}


void Mesh::zip(const Loop& outer, const Loop& inner, Vec3 centre, Vec3 normal)
{
    const auto o = byAngle(pts, outer, centre, normal, 0.0);
    const auto in = byAngle(pts, inner, centre, normal, o[0].first);
    // Walk both loops once round from two corners of nearly the same angle, always advancing
    // the one whose next corner comes first; each advance closes one triangle.
    size_t i = 0, k = 0;
    while (i + 1 < o.size() || k + 1 < in.size()) {
        const bool outerNext =
            k + 1 == in.size() || (i + 1 < o.size() && o[i + 1].first <= in[k + 1].first);
        if (outerNext) {
            triangleFacing(o[i].second, o[i + 1].second, in[k].second, normal);
            ++i;
        } else {
            triangleFacing(o[i].second, in[k + 1].second, in[k].second, normal);
            ++k;
        }
    }
}

void Mesh::extrude(int a, int b, int c, int d, int a2, int b2, int c2, int d2, Vec3 outward)
{
    if (dot(cross(pts[c] - pts[a], pts[d] - pts[b]), outward) < 0) {
        std::swap(b, d);
        std::swap(b2, d2);
    }
    quad(a, b, b2, a2);
    quad(b, c, c2, b2);
    quad(c, d, d2, c2);
    quad(d, a, a2, d2);
    quad(a2, b2, c2, d2);
}

void Mesh::append(const Mesh& other, bool inverted)
{
    const int offset = static_cast<int>(pts.size());
    pts.insert(pts.end(), other.pts.begin(), other.pts.end());
    for (const auto& t : other.tris) {
        if (inverted) {
            triangle(t[0] + offset, t[2] + offset, t[1] + offset);
        } else {
            triangle(t[0] + offset, t[1] + offset, t[2] + offset);
        }
    }
}

void Mesh::invert()
{
    for (auto& t : tris) std::swap(t[1], t[2]);
}

double Mesh::volume() const
{
    double v = 0;
    for (const auto& t : tris) v += dot(pts[t[0]], cross(pts[t[1]], pts[t[2]])) / 6.0;
    return v;
}

Vec3 Mesh::firstMoment() const
{
    // Each triangle spans a tetrahedron with the origin; its centroid is a quarter of the sum
    // of its corners (the origin adds nothing).
    Vec3 m;
    for (const auto& t : tris) {
        const double v = dot(pts[t[0]], cross(pts[t[1]], pts[t[2]])) / 6.0;
        m = m + (v / 4.0) * (pts[t[0]] + pts[t[1]] + pts[t[2]]);
    }
    return m;
}

std::string Mesh::checkClosed() const
{
    std::map<std::pair<int, int>, int> directed;
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        const double area = length(cross(pts[t[1]] - pts[t[0]], pts[t[2]] - pts[t[0]])) / 2;
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0] || area < 1e-6)
            return "triangle " + std::to_string(i) + " is degenerate";
        for (int e = 0; e < 3; ++e) ++directed[{t[e], t[(e + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1)
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                   " is not shared by exactly two triangles running opposite ways";
    }
    return "";
}

void requireClosed(const Mesh& mesh, const std::string& name)
{
    const std::string fault = mesh.checkClosed();
    if (!fault.empty()) throw std::logic_error(name + ": " + fault);
}

}  // namespace meshgen
