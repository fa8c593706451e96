#include "engine/meshwidth.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace {

// A search beyond this many widths gives up and returns what it has proved.
const int MAX_WIDTHS = 200000;

// The points about their centre, in double, one array per axis.
struct Cloud
{
    std::vector<double> axis[3];
    double radius = 0;  // the farthest point from the centre
};

Cloud distinctPointsAboutCentre(std::vector<SbVec3f> points)
{
    auto less = [](const SbVec3f& a, const SbVec3f& b) {
        return std::lexicographical_compare(a.getValue(), a.getValue() + 3, b.getValue(), b.getValue() + 3);
    };
    std::sort(points.begin(), points.end(), less);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    Cloud cloud;
    if (points.empty()) return cloud;
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = points[0][a];
    for (const SbVec3f& p : points)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min<double>(lo[a], p[a]);
            hi[a] = std::max<double>(hi[a], p[a]);
        }
    for (int a = 0; a < 3; ++a) cloud.axis[a].reserve(points.size());
    for (const SbVec3f& p : points) {
        double square = 0;
        for (int a = 0; a < 3; ++a) {
            const double c = p[a] - (lo[a] + hi[a]) / 2;
            cloud.axis[a].push_back(c);
            square += c * c;
        }
        cloud.radius = std::max(cloud.radius, std::sqrt(square));
    }
    return cloud;
}

double widthAlong(const Cloud& cloud, const double d[3])
{
    const size_t n = cloud.axis[0].size();
    const double* x = cloud.axis[0].data();
    const double* y = cloud.axis[1].data();
    const double* z = cloud.axis[2].data();
    double lo = 0, hi = 0;  // the centre lies between the extremes
    for (size_t k = 0; k < n; ++k) {
        const double s = x[k] * d[0] + y[k] * d[1] + z[k] * d[2];
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    return hi - lo;
}

// A square of directions on one face of the cube (face axis f, the two others u and v), half
// `half` wide about (u, v): the directions (1, u, v) in the face's axes, made unit.
struct Cell
{
    int face;
    double u, v, half;
    double width;  // at the centre direction
    double lower;  // no direction of the cell is thinner
    bool operator<(const Cell& other) const { return lower > other.lower; }  // smallest first
};

Cell makeCell(const Cloud& cloud, int face, double u, double v, double half)
{
    double d[3];
    d[face] = 1;
    d[(face + 1) % 3] = u;
    d[(face + 2) % 3] = v;
    const double length = std::sqrt(1 + u * u + v * v);
    for (double& c : d) c /= length;
    const double width = widthAlong(cloud, d);
    // Radial projection onto the sphere moves points outside it no further apart, so a
    // direction of the cell lies within the square's half diagonal of the centre's.
    const double reach = half * std::sqrt(2.0);
    return {face, u, v, half, width, width - 2 * cloud.radius * reach};
}

}  // namespace

float smallestWidth(const std::vector<SbVec3f>& points, float tolerance)
{
    const Cloud cloud = distinctPointsAboutCentre(points);
    if (!(cloud.radius > 0)) return 0;
    std::priority_queue<Cell> cells;
    double best = INFINITY;
    for (int face = 0; face < 3; ++face) {
        const Cell root = makeCell(cloud, face, 0, 0, 1);
        best = std::min(best, root.width);
        cells.push(root);
    }
    int widths = 3;
    while (true) {
        const Cell cell = cells.top();
        const double proven = std::max(0.0, cell.lower);
        // Points in one plane have no thickness to find.
        if (best <= 1e-9 * cloud.radius) return 0;
        if (proven >= (1 - tolerance) * best || widths >= MAX_WIDTHS) return static_cast<float>(proven);
        cells.pop();
        const double h = cell.half / 2;
        for (const double du : {-h, h})
            for (const double dv : {-h, h}) {
                const Cell child = makeCell(cloud, cell.face, cell.u + du, cell.v + dv, h);
                best = std::min(best, child.width);
                cells.push(child);
                ++widths;
            }
    }
}
