#include "tools/inertial/shells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace inertial {

namespace {

using Point = std::array<double, 3>;

// Triangle tests allowed for the nesting: beyond them (very many shells in the
// box of a very large one) the nesting is not worked out.
constexpr double kMaxNestingTests = 5e7;

// A direction along no axis and in no plane of two axes, so that a ray from a
// point of one shell meets the edges and corners of another only by accident.
constexpr Point kRayDirection = {0.5698402909980532, 0.6629029994962844, 0.4856404745869373};

struct Shell {
    double volume = 0;  // signed, as most of its triangles are wound, about the reference
    Point lo = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                std::numeric_limits<double>::max()};
    Point hi = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                -std::numeric_limits<double>::max()};
    Point inside{};       // a point of the shell: the centroid of its first triangle
    bool consistent = true;
    int depth = 0;        // shells around it
    long parent = -1;     // the innermost shell around it
};

Point cornerOf(const std::vector<float>& points, const std::vector<std::uint32_t>& triangles,
               std::size_t t, int k)
{
    const float* p = &points[3 * std::size_t(triangles[3 * t + k])];
    return {p[0], p[1], p[2]};
}

// Whether the ray from origin along kRayDirection crosses the triangle
// (Moeller and Trumbore, in double).
bool crosses(const Point& origin, const Point& a, const Point& b, const Point& c)
{
    const Point e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Point& d = kRayDirection;
    const Point p = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                     d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (det == 0) return false;
    const Point s = {origin[0] - a[0], origin[1] - a[1], origin[2] - a[2]};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    if (u < 0 || u > 1) return false;
    const Point q = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                     s[0] * e1[1] - s[1] * e1[0]};
    const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    if (v < 0 || u + v > 1) return false;
    return (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det > 0;
}

}  // namespace

ShellOrientation orientShells(const std::vector<float>& points,
                              const std::vector<std::uint32_t>& triangles,
                              const MeshTopology& topology)
{
    ShellOrientation result;
    const std::size_t count = triangles.size() / 3;
    result.shells = topology.shells;
    result.turned.assign(count, 0);
    std::vector<Shell> shells(topology.shells);
    if (shells.empty()) return result;

    // Volumes about the middle of the mesh's box: small numbers wherever the mesh lies.
    Point lo = shells[0].lo, hi = shells[0].hi;
    for (std::size_t i = 0; i < points.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], double(points[i]));
        hi[i % 3] = std::max(hi[i % 3], double(points[i]));
    }
    const Point ref = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};

    // Each shell's volume, box and one point; its triangles listed together.
    std::vector<std::uint32_t> start(shells.size() + 1, 0);
    for (std::size_t t = 0; t < count; ++t) {
        const std::uint32_t s = topology.shell[t];
        if (s == MeshTopology::kNoShell) continue;
        ++start[s + 1];
        Shell& shell = shells[s];
        Point p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = cornerOf(points, triangles, t, k);
            for (int i = 0; i < 3; ++i) {
                shell.lo[i] = std::min(shell.lo[i], p[k][i]);
                shell.hi[i] = std::max(shell.hi[i], p[k][i]);
                p[k][i] -= ref[i];
            }
        }
        if (start[s + 1] == 1)
            for (int i = 0; i < 3; ++i) shell.inside[i] = ref[i] + (p[0][i] + p[1][i] + p[2][i]) / 3;
        const double det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                           p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                           p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
        shell.volume += (topology.againstShell[t] ? -det : det) / 6;
        if (topology.againstShell[t]) {
            shell.consistent = false;
            ++result.facesTurned;
        }
    }
    for (std::size_t s = 0; s < shells.size(); ++s) start[s + 1] += start[s];
    std::vector<std::uint32_t> byShell(start.back());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t t = 0; t < count; ++t)
            if (topology.shell[t] != MeshTopology::kNoShell)
                byShell[fill[topology.shell[t]]++] = static_cast<std::uint32_t>(t);
    }

    // Nesting: a shell lies inside another when a ray from its point crosses
    // the other an odd number of times. Shells are taken not to cross each
    // other; only boxes that hold the point are tried.
    double tests = 0;
    for (std::size_t s = 0; s < shells.size(); ++s)
        for (std::size_t j = 0; j < shells.size(); ++j) {
            bool inBox = j != s;
            for (int i = 0; i < 3 && inBox; ++i)
                inBox = shells[s].inside[i] >= shells[j].lo[i] && shells[s].inside[i] <= shells[j].hi[i];
            if (inBox) tests += start[j + 1] - start[j];
        }
    result.nestingKnown = tests <= kMaxNestingTests;
    std::vector<std::vector<std::uint32_t>> around(shells.size());
    for (std::size_t s = 0; s < shells.size() && result.nestingKnown; ++s) {
        for (std::size_t j = 0; j < shells.size(); ++j) {
            bool inBox = j != s;
            for (int i = 0; i < 3 && inBox; ++i)
                inBox = shells[s].inside[i] >= shells[j].lo[i] && shells[s].inside[i] <= shells[j].hi[i];
            if (!inBox) continue;
            bool odd = false;
            for (std::uint32_t i = start[j]; i < start[j + 1]; ++i) {
                const std::size_t t = byShell[i];
                odd ^= crosses(shells[s].inside, cornerOf(points, triangles, t, 0),
                               cornerOf(points, triangles, t, 1), cornerOf(points, triangles, t, 2));
            }
            if (odd) around[s].push_back(static_cast<std::uint32_t>(j));
        }
        shells[s].depth = static_cast<int>(around[s].size());
    }
    for (std::size_t s = 0; s < shells.size(); ++s)
        for (std::uint32_t j : around[s])
            if (shells[s].parent < 0 || shells[j].depth > shells[shells[s].parent].depth)
                shells[s].parent = j;

    // As wound, and by parity: inside an even number of shells is inside the solid.
    double asWound = 0;
    for (Shell& shell : shells) {
        asWound += shell.volume;
        result.volumeByParity += (shell.depth % 2 == 0 ? 1 : -1) * std::fabs(shell.volume);
        if (shell.parent < 0 || !shell.consistent) continue;
        const Shell& parent = shells[shell.parent];
        if (parent.consistent && (shell.volume > 0) == (parent.volume > 0)) ++result.sameWoundInner;
    }
    result.volumeAsWound = std::fabs(asWound);

    // Where winding and parity describe different solids the shells stay as
    // wound; otherwise each is turned to its nesting.
    std::vector<std::uint8_t> turnShell(shells.size(), 0);
    if (!result.windingDiffersFromParity() && result.nestingKnown) {
        for (std::size_t s = 0; s < shells.size(); ++s) {
            const bool outward = shells[s].depth % 2 == 0;
            turnShell[s] = shells[s].volume != 0 && (shells[s].volume > 0) != outward;
            result.shellsTurned += turnShell[s];
        }
    }
    for (std::size_t t = 0; t < count; ++t)
        if (topology.shell[t] != MeshTopology::kNoShell)
            result.turned[t] = topology.againstShell[t] ^ turnShell[topology.shell[t]];
    return result;
}

void MeshSolid::dropTriangleLists()
{
    std::vector<std::uint32_t>().swap(topology.shell);
    std::vector<std::uint8_t>().swap(topology.againstShell);
    std::vector<std::uint8_t>().swap(shells.turned);
}

MeshSolid analyseSolid(const std::vector<float>& points, const std::vector<std::uint32_t>& triangles)
{
    MeshSolid solid;
    solid.topology = analyseTopology(points, triangles);
    if (!solid.topology.defects.closed()) return solid;
    solid.shells = orientShells(points, triangles, solid.topology);
    solid.exact = exactMassProperties(points, triangles, solid.shells.turned);
    return solid;
}

}  // namespace inertial
