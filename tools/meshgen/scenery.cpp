// The cage of the box programs and the three tunnel pieces.
//
// A tunnel piece is a solid cube of edge CELL pierced by an octagonal bore of half width BORE,
// whose flat walls face the cube's faces, so that the openings of neighbouring pieces match
// whichever quarter turns the tunnel file gives them. The surface is wound outwards from the
// material: the bore's walls face the fighter flying inside it. Every piece has its centre of
// mass at the cube's centre, so that the pieces still meet on their grid after the
// mass-property tool has moved each mesh to its centre of mass.
#include "tools/meshgen/shapes.h"

#include <map>
#include <stdexcept>
#include <tuple>

namespace meshgen {

namespace {

const Vec3 X{1, 0, 0};
const Vec3 Y{0, 1, 0};
const Vec3 Z{0, 0, 1};

// The eight corners of the cube of half edge h.
std::vector<int> cubeCorners(Mesh& mesh, double h)
{
    std::vector<int> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(mesh.add({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h}));
    return corners;
}

// The four corners of the cube's face on side `sign` of `axis`.
Loop faceCorners(const Mesh& mesh, const std::vector<int>& corners, int axis, double sign)
{
    Loop face;
    for (int index : corners)
        if (component(mesh.points()[index], axis) * sign > 0) face.push_back(index);
    return face;
}

// A regular octagon of the given half width (distance of its sides from the centre) in the
// plane of u and v, whose sides face ±u and ±v.
Loop octagon(Mesh& mesh, Vec3 centre, Vec3 u, Vec3 v, double halfWidth)
{
    const double corner = halfWidth / std::cos(deg(22.5));
    std::vector<Vec3> points;
    for (int k = 0; k < 8; ++k) {
        const double a = deg(22.5 + 45 * k);
        points.push_back(centre + corner * (std::cos(a) * u + std::sin(a) * v));
    }
    return mesh.addLoop(points);
}

// The outside of a piece: plain faces, except where `openings` holds the bore's ring on a face.
void cubeShell(Mesh& mesh, const std::map<std::pair<int, int>, Loop>& openings)
{
    const std::vector<int> corners = cubeCorners(mesh, HALF_CELL);
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {-1, 1}) {
            const Vec3 normal = axisVector(axis, sign);
            const Loop face = faceCorners(mesh, corners, axis, sign);
            const auto opening = openings.find({axis, sign});
            if (opening == openings.end()) {
                mesh.convexFacing(face, normal);
            } else {
                mesh.zip(face, opening->second, HALF_CELL * normal, normal);
            }
        }
    }
}

// The bore's wall between consecutive rings of a straight bore along z: it faces the axis.
void straightBore(Mesh& mesh, const std::vector<Loop>& rings)
{
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        mesh.band(rings[i], rings[i + 1], [](Vec3 q) { return Vec3{0, 0, q.z} - q; });
}

}  // namespace

ShapeFile cage()
{
    // One closed surface wound inwards: seen from the camera outside the box, the near walls
    // turn their backs and are culled, so the camera looks into the box; seen from inside,
    // every wall faces the bodies. Each face is a 3 × 3 grid, so that the point light that
    // travels with a body lights the walls near it.
    const int n = 3;
    Mesh mesh;
    std::map<std::tuple<int, int, int>, int> grid;
    auto node = [&](int i, int j, int k) {
        const auto key = std::make_tuple(i, j, k);
        const auto found = grid.find(key);
        if (found != grid.end()) return found->second;
        const double step = CELL / n;
        const int index = mesh.add({i * step - HALF_CELL, j * step - HALF_CELL, k * step - HALF_CELL});
        grid.emplace(key, index);
        return index;
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {-1, 1}) {
            const int level = sign < 0 ? 0 : n;
            auto at = [&](int u, int v) {
                int c[3];
                c[axis] = level;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = v;
                return node(c[0], c[1], c[2]);
            };
            for (int u = 0; u < n; ++u)
                for (int v = 0; v < n; ++v)
                {
                    // One corner at a time: the order in which points are made is the file's.
                    const int a = at(u, v);
                    const int b = at(u + 1, v);
                    const int c = at(u + 1, v + 1);
                    const int d = at(u, v + 1);
                    mesh.quadFacing(a, b, c, d, axisVector(axis, -sign));
                }
        }
    }
    requireClosed(mesh, "Cube.wrl");
    return {"Cube.wrl", "the box of the box programs, wound inwards", {0.55, 0.6, 0.66}, 0, 250,
            mesh};
}

ShapeFile straightPiece()
{
    // Straight: the bore runs along local z from face to face. Rings every quarter of the
    // length give the walls enough corners for the point light.
    Mesh mesh;
    std::vector<Loop> rings;
    for (int i = 0; i <= 4; ++i)
        rings.push_back(octagon(mesh, {0, 0, -HALF_CELL + i * CELL / 4}, X, Y, BORE));
    cubeShell(mesh, {{{2, -1}, rings.front()}, {{2, 1}, rings.back()}});
    straightBore(mesh, rings);
    requireClosed(mesh, "CubeS.wrl");
    return {"CubeS.wrl", "straight tunnel piece, bore along local z", {0.42, 0.47, 0.56}, 0, 250,
            mesh};
}

ShapeFile endPiece()
{
    // End: a bore enters from each of the faces on local +z and -z and stops at a wall across
    // the middle of the cube, so the piece closes a tunnel whichever way round it stands. Being
    // symmetric, it needs no balancing.
    const double wall = 40;  // half the thickness of the middle wall
    Mesh mesh;
    std::vector<Loop> back, front;
    for (double z : {HALF_CELL, 145.0, wall}) {
        back.push_back(octagon(mesh, {0, 0, -z}, X, Y, BORE));
        front.push_back(octagon(mesh, {0, 0, z}, X, Y, BORE));
    }
    cubeShell(mesh, {{{2, -1}, back.front()}, {{2, 1}, front.front()}});
    straightBore(mesh, back);
    straightBore(mesh, front);
    mesh.fanFacing(back.back(), -1.0 * Z);
    mesh.fanFacing(front.back(), Z);
    requireClosed(mesh, "CubeI.wrl");
    return {"CubeI.wrl", "end tunnel piece, blind bores from local +z and -z", {0.58, 0.34, 0.3},
            0, 250, mesh};
}

namespace {

// The hidden balancing cavity of the turn piece: a prism along z whose cross-section fills
// the corner of the cube opposite the bend's centre, outside the arc of radius `clearRadius`
// about that centre and `wall` inside the faces. Wound outwards as a solid of its own,
// between z = -halfHeight and +halfHeight.
Mesh cornerCavity(Vec3 bendCentre, double clearRadius, double wall, double halfHeight)
{
    // In coordinates from the bend's centre the corner region is u, v in [wall, far] with
    // u² + v² at least clearRadius²; corners listed counter-clockwise seen from +z.
    const double far = CELL - wall;
    const int arcSegments = 8;
    const double start = std::asin(wall / clearRadius);  // where the arc meets v = wall
    const double step = (PI / 2 - 2 * start) / arcSegments;
    // Corners of the arc sit a little outside the radius so that its chords keep clear too.
    const double arcRadius = clearRadius / std::cos(step / 2);
    std::vector<std::pair<double, double>> section{{far, far}, {wall, far}};
    for (int i = 0; i <= arcSegments; ++i) {
        const double a = PI / 2 - start - i * step;
        double u = arcRadius * std::cos(a), v = arcRadius * std::sin(a);
        if (i == 0) u = wall;
        if (i == arcSegments) v = wall;
        section.emplace_back(u, v);
    }
    section.emplace_back(far, wall);

    Mesh cavity;
    Loop bottom, top;
    for (const auto& [u, v] : section) {
        bottom.push_back(cavity.add({bendCentre.x + u, bendCentre.y + v, -halfHeight}));
        top.push_back(cavity.add({bendCentre.x + u, bendCentre.y + v, halfHeight}));
    }
    const size_t n = section.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double du = section[j].first - section[i].first;
        const double dv = section[j].second - section[i].second;
        cavity.quadFacing(bottom[i], bottom[j], top[j], top[i], {dv, -du, 0});
    }
    // The section is star-shaped about its first corner, the far corner of the cube.
    cavity.fanFacing(bottom, -1.0 * Z);
    cavity.fanFacing(top, Z);
    return cavity;
}

}  // namespace

ShapeFile turnPiece()
{
    // Turn: the bore enters through the face on local -y and leaves through the face on local
    // -x, bending round the cube's edge where those faces meet along a quarter circle through
    // the centres of both faces. The tunnel file turns it so that these openings face the
    // incoming and outgoing pipes: the piece "L" turns left, "R" right.
    //
    // The bore takes material from the side of that edge, which would pull the centre of mass
    // off the cube's centre; a closed cavity hidden in the solid corner opposite takes out just
    // as much first moment. Its height is solved from the exact moments of the mesh.
    const int segments = 6;
    const Vec3 bendCentre{-HALF_CELL, -HALF_CELL, 0};
    Mesh mesh;
    std::vector<Loop> rings;
    for (int i = 0; i <= segments; ++i) {
        const double a = PI / 2 * i / segments;
        const Vec3 radial{std::cos(a), std::sin(a), 0};
        rings.push_back(octagon(mesh, bendCentre + HALF_CELL * radial, radial, Z, BORE));
    }
    cubeShell(mesh, {{{1, -1}, rings.front()}, {{0, -1}, rings.back()}});
    for (int i = 0; i < segments; ++i) {
        mesh.band(rings[i], rings[i + 1], [&](Vec3 q) {
            // Towards the bore's axis: the point of the quarter circle in the direction of q.
            const Vec3 d{q.x - bendCentre.x, q.y - bendCentre.y, 0};
            return bendCentre + HALF_CELL * normalised(d) - q;
        });
    }
    requireClosed(mesh, "CubeL.wrl bore");

    const double wall = 30;
    const double clearRadius = HALF_CELL + BORE + wall;
    const Vec3 unbalanced = mesh.firstMoment();
    const Vec3 perUnitHeight = cornerCavity(bendCentre, clearRadius, wall, 0.5).firstMoment();
    const double halfHeight = unbalanced.x / perUnitHeight.x / 2;
    if (!(halfHeight > 0 && halfHeight < HALF_CELL - wall))
        throw std::logic_error("CubeL.wrl: the balancing cavity does not fit");
    mesh.append(cornerCavity(bendCentre, clearRadius, wall, halfHeight), true);
    requireClosed(mesh, "CubeL.wrl");
    return {"CubeL.wrl", "turning tunnel piece, bore from local -y round to local -x",
            {0.52, 0.46, 0.32}, 0, 250, mesh};
}

}  // namespace meshgen
