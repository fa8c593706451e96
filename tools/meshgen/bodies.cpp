// The moving bodies: the fighter, the missile, the camera body and the six shapes of the box
// programs (which also serve as the tunnel's obstacles). Every surface is wound outwards.
#include "tools/meshgen/shapes.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace meshgen {

namespace {

// A cross-section of a hull along `axis`: an octagon at `station` whose sides face the two
// other axes, `halfWidth` across (along `side`), and `down` and `up` from the axis on either
// side of it along `lift` (a canopy is a larger `up`). Corner k lies at 22.5° + 45° k from
// `side` towards `lift`, so corners 0 to 3 are on the `lift` side and side k (from corner k to
// corner k + 1) faces `side` for k = 7, `lift` for k = 1 and -`side` for k = 3.
Loop hullSection(Mesh& mesh, Vec3 axis, double station, Vec3 side, Vec3 lift, double halfWidth,
                 double down, double up)
{
    std::vector<Vec3> points;
    for (int k = 0; k < 8; ++k) {
        const double a = deg(22.5 + 45 * k);
        const double c = std::cos(a) / std::cos(deg(22.5));
        const double s = std::sin(a) / std::cos(deg(22.5));
        points.push_back(station * axis + halfWidth * c * side + (s > 0 ? up : down) * s * lift);
    }
    return mesh.addLoop(points);
}

// A round section of `corners` corners at `station` along z, starting half a corner step
// after +x so that sides face +x, +y, -x and -y when the count is a multiple of four.
Loop roundSection(Mesh& mesh, int corners, double station, double radius)
{
    std::vector<Vec3> points;
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * PI * (k + 0.5) / corners;
        points.push_back({radius * std::cos(a), radius * std::sin(a), station});
    }
    return mesh.addLoop(points);
}

// Outward direction of a quad of a hull along `axis`: away from the axis.
std::function<Vec3(Vec3)> awayFrom(Vec3 axis)
{
    return [axis](Vec3 q) { return q - dot(q, axis) * axis; };
}

// A box of half extents (hx, hy, hz) with every edge and corner cut off by `chamfer`:
// 6 faces, 12 bevels along the edges and 8 corner triangles.
Mesh chamferedBox(double hx, double hy, double hz, double chamfer)
{
    Mesh mesh;
    const double h[3] = {hx, hy, hz};
    // point[corner][axis]: the corner's point that lies on the face across `axis`.
    int point[8][3];
    for (int corner = 0; corner < 8; ++corner) {
        const double s[3] = {corner & 1 ? 1.0 : -1.0, corner & 2 ? 1.0 : -1.0,
                             corner & 4 ? 1.0 : -1.0};
        for (int axis = 0; axis < 3; ++axis) {
            double c[3];
            for (int i = 0; i < 3; ++i) c[i] = s[i] * (i == axis ? h[i] : h[i] - chamfer);
            point[corner][axis] = mesh.add({c[0], c[1], c[2]});
        }
        mesh.triangleFacing(point[corner][0], point[corner][1], point[corner][2],
                            {s[0], s[1], s[2]});
    }
    for (int axis = 0; axis < 3; ++axis) {
        const int bit = 1 << axis;
        for (int sign : {0, bit}) {
            Loop face;
            for (int corner = 0; corner < 8; ++corner)
                if ((corner & bit) == sign) face.push_back(point[corner][axis]);
            mesh.convexFacing(face, axisVector(axis, sign ? 1 : -1));
        }
        // Bevels along the edges parallel to this axis: one per pair of signs on the others.
        const int b = (axis + 1) % 3, c = (axis + 2) % 3;
        for (int sb : {0, 1 << b}) {
            for (int sc : {0, 1 << c}) {
                Loop bevel;
                for (int sa : {0, bit}) {
                    bevel.push_back(point[sa | sb | sc][b]);
                    bevel.push_back(point[sa | sb | sc][c]);
                }
                mesh.convexFacing(bevel, axisVector(b, sb ? 1 : -1) + axisVector(c, sc ? 1 : -1));
            }
        }
    }
    return mesh;
}

}  // namespace

ShapeFile fighter()
{
    // Nose along local -x, top (canopy and fin) along local -z, wings along ±y: the game's
    // orientation of the fighter turns this into nose forward (-z) and top up (+y). The belly
    // stays flat and shallow, because missiles leave two units below the centre.
    const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    const Vec3 up = -1.0 * Z;
    Mesh mesh;
    struct Station {
        double x, halfWidth, down, up;
    };
    const Station stations[] = {{-115, 10, 8, 10}, {-70, 19, 14, 20}, {-30, 25, 16, 34},
                                {0, 27, 16, 28},   {100, 23, 14, 18}, {140, 17, 11, 14}};
    std::vector<Loop> hull;
    for (const Station& s : stations)
        hull.push_back(hullSection(mesh, X, s.x, Y, up, s.halfWidth, s.down, s.up));
    const int nose = mesh.add({-150, 0, 0});
    for (int k = 0; k < 8; ++k) {
        const int a = hull[0][k], b = hull[0][(k + 1) % 8];
        mesh.triangleFacing(nose, a, b, awayFrom(X)(mesh.points()[a] + mesh.points()[b]));
    }
    mesh.fanFacing(hull.back(), X);

    // The quad of side k between sections `band` and `band + 1`, or a block raised from it whose
    // outer corners continue corners k and k + 1 of the front section, then k + 1 and k of the
    // back one.
    auto sideQuad = [&](int band, int k) {
        const Loop& front = hull[band];
        const Loop& back = hull[band + 1];
        const int k1 = (k + 1) % 8;
        return std::array<int, 4>{front[k], front[k1], back[k1], back[k]};
    };
    auto outwardOf = [&](const std::array<int, 4>& quad) {
        return awayFrom(X)(0.5 * (mesh.points()[quad[0]] + mesh.points()[quad[2]]));
    };
    auto extrude = [&](int band, int k, Vec3 a2, Vec3 b2, Vec3 c2, Vec3 d2) {
        const auto q = sideQuad(band, k);
        // One point at a time: the order in which points are made is the file's.
        const int a = mesh.add(a2);
        const int b = mesh.add(b2);
        const int c = mesh.add(c2);
        const int d = mesh.add(d2);
        mesh.extrude(q[0], q[1], q[2], q[3], a, b, c, d, outwardOf(q));
    };
    auto plainBand = [&](int band, std::initializer_list<int> raised) {
        for (int k = 0; k < 8; ++k) {
            if (std::find(raised.begin(), raised.end(), k) != raised.end()) continue;
            const auto q = sideQuad(band, k);
            mesh.quadFacing(q[0], q[1], q[2], q[3], outwardOf(q));
        }
    };
    for (int band = 0; band < 3; ++band) plainBand(band, {});
    // Delta wings from the hull's sides between x = 0 and x = 100, thinning to the tips. Side 7
    // runs from corner 7 (belly, +z) to corner 0 (top, -z); side 3 from corner 3 (top) to
    // corner 4 (belly).
    plainBand(3, {7, 3});
    extrude(3, 7, {66, 122, 3}, {66, 122, -2}, {94, 122, -1}, {94, 122, 2});
    extrude(3, 3, {66, -122, -2}, {66, -122, 3}, {94, -122, 2}, {94, -122, -1});
    // Tail: a swept fin on top (side 1, from corner 1 on +y to corner 2 on -y) and two small
    // tailplanes.
    plainBand(4, {7, 3, 1});
    extrude(4, 1, {126, 2, -78}, {126, -2, -78}, {150, -2, -78}, {150, 2, -78});
    extrude(4, 7, {124, 56, 1}, {124, 56, -3}, {146, 56, -3}, {146, 56, 1});
    extrude(4, 3, {124, -56, -3}, {124, -56, 1}, {146, -56, 1}, {146, -56, -3});
    requireClosed(mesh, "Bomber.wrl");
    return {"Bomber.wrl", "the fighter: nose along local -x, top along local -z",
            {0.25, 0.5, 0.85}, 0, 300, mesh};
}

ShapeFile missile()
{
    // Tip along local -z: the game turns a missile so that local -z is its direction of
    // flight. A 12-sided body with an ogive nose and four swept fins at the tail.
    const Vec3 Z{0, 0, 1};
    const int sides = 12;
    Mesh mesh;
    std::vector<Loop> body{roundSection(mesh, sides, -82, 7), roundSection(mesh, sides, -62, 12.5),
                           roundSection(mesh, sides, -45, 14), roundSection(mesh, sides, 40, 14),
                           roundSection(mesh, sides, 100, 12)};
    const Vec3 tipPoint{0, 0, -100};
    const int tip = mesh.add(tipPoint);
    for (int k = 0; k < sides; ++k) {
        const int a = body[0][k], b = body[0][(k + 1) % sides];
        mesh.triangleFacing(tip, a, b, awayFrom(Z)(mesh.points()[a] + mesh.points()[b]));
    }
    for (size_t band = 0; band + 1 < body.size(); ++band) {
        for (int k = 0; k < sides; ++k) {
            const int k1 = (k + 1) % sides;
            const Loop& a = body[band];
            const Loop& b = body[band + 1];
            const Vec3 q = 0.5 * (mesh.points()[a[k]] + mesh.points()[b[k1]]);
            const Vec3 outward = awayFrom(Z)(q);
            // Fins on the sides facing +x, +y, -x and -y of the last band.
            if (band + 2 == body.size() && (k + 1) % 3 == 0) {
                const Vec3 dir = normalised(outward);
                const Vec3 across = cross(Z, dir);
                auto finCorner = [&](double z, double s) { return mesh.add(36 * dir + 1.5 * s * across + z * Z); };
                // Corners k and k1 lie on either side of the fin's plane, k behind `across`.
                const int f0 = finCorner(70, -1);
                const int f1 = finCorner(70, 1);
                const int f2 = finCorner(100, 1);
                const int f3 = finCorner(100, -1);
                mesh.extrude(a[k], a[k1], b[k1], b[k], f0, f1, f2, f3, outward);
                continue;
            }
            mesh.quadFacing(a[k], a[k1], b[k1], b[k], outward);
        }
    }
    mesh.fanFacing(body.back(), Z);
    requireClosed(mesh, "Missile.wrl");
    return {"Missile.wrl", "missile: tip along local -z", {0.95, 0.8, 0.2}, 0, 300, mesh};
}

namespace {

// A ball about `centre`: an icosahedron with every triangle split in four and pushed out onto
// the sphere (80 triangles).
void ball(Mesh& mesh, Vec3 centre, double radius)
{
    const double t = (1 + std::sqrt(5.0)) / 2;
    const Vec3 corners[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                              {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                              {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    auto onSphere = [&](Vec3 direction) { return mesh.add(centre + radius * normalised(direction)); };
    std::vector<int> vertex;
    for (Vec3 c : corners) vertex.push_back(onSphere(c));
    std::map<std::pair<int, int>, int> middles;
    auto middle = [&](int a, int b) {
        const auto key = std::minmax(a, b);
        const auto found = middles.find(key);
        if (found != middles.end()) return found->second;
        const int index = onSphere(mesh.points()[a] + mesh.points()[b] - 2.0 * centre);
        middles.emplace(key, index);
        return index;
    };
    for (const auto& f : faces) {
        const int a = vertex[f[0]], b = vertex[f[1]], c = vertex[f[2]];
        const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        for (const auto& [p, q, r] : {std::tuple{a, ab, ca}, std::tuple{ab, b, bc},
                                      std::tuple{ca, bc, c}, std::tuple{ab, bc, ca}}) {
            const Vec3 mid = (1.0 / 3) * (mesh.points()[p] + mesh.points()[q] + mesh.points()[r]);
            mesh.triangleFacing(p, q, r, mid - centre);
        }
    }
}

}  // namespace

ShapeFile cameraBody()
{
    // A ball of radius 1 (the camera body is scaled by 1). Only collisions use it. A missile
    // fired from the camera body starts two units below its centre with its fins reaching 0.72
    // towards it, so the ball leaves it room to get away.
    Mesh mesh;
    ball(mesh, {0, 0, 0}, 1);
    requireClosed(mesh, "Camera.wrl");
    return {"Camera.wrl", "the camera body: a ball of radius 1", {0.3, 0.8, 0.4}, 0.8, 300, mesh};
}

ShapeFile cuboid()
{
    Mesh mesh = chamferedBox(90, 55, 40, 8);
    requireClosed(mesh, "Kvadr.wrl");
    return {"Kvadr.wrl", "bevelled cuboid", {0.9, 0.5, 0.15}, 0, 300, mesh};
}

ShapeFile block()
{
    Mesh mesh = chamferedBox(60, 60, 60, 10);
    requireClosed(mesh, "Kostka.wrl");
    return {"Kostka.wrl", "bevelled cube", {0.95, 0.92, 0.84}, 0, 300, mesh};
}

ShapeFile diamond()
{
    // A cut gem along local y: octagonal table on top, crown, girdle and a pointed pavilion.
    Mesh mesh;
    auto ring = [&](double y, double radius, double offset) {
        std::vector<Vec3> points;
        for (int k = 0; k < 8; ++k) {
            const double a = deg(45 * k + offset);
            points.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        }
        return mesh.addLoop(points);
    };
    const Loop table = ring(45, 48, 0);
    const Loop girdleTop = ring(12, 85, 22.5);
    const Loop girdleBottom = ring(2, 85, 22.5);
    const int culet = mesh.add({0, -95, 0});
    // Convex: every face turns away from a point inside.
    const Vec3 inside{0, 0, 0};
    auto facing = [&](int a, int b, int c) {
        const Vec3 centre = (1.0 / 3) * (mesh.points()[a] + mesh.points()[b] + mesh.points()[c]);
        mesh.triangleFacing(a, b, c, centre - inside);
    };
    mesh.fanFacing(table, {0, 1, 0});
    for (int k = 0; k < 8; ++k) {
        const int k1 = (k + 1) % 8;
        facing(table[k], girdleTop[k], table[k1]);
        facing(table[k1], girdleTop[k], girdleTop[k1]);
        facing(culet, girdleBottom[k], girdleBottom[k1]);
    }
    mesh.band(girdleTop, girdleBottom, awayFrom({0, 1, 0}));
    requireClosed(mesh, "Diamond.wrl");
    return {"Diamond.wrl", "cut gem, table along local +y", {0.6, 0.9, 1.0}, 0, 300, mesh};
}

ShapeFile pyramid()
{
    // Square base on local -y, apex along +y.
    Mesh mesh;
    const Loop base = mesh.addLoop({{-75, -40, -75}, {75, -40, -75}, {75, -40, 75}, {-75, -40, 75}});
    const int apex = mesh.add({0, 95, 0});
    mesh.fanFacing(base, {0, -1, 0});
    for (int k = 0; k < 4; ++k) {
        const int k1 = (k + 1) % 4;
        const Vec3 centre = mesh.points()[base[k]] + mesh.points()[base[k1]] + mesh.points()[apex];
        mesh.triangleFacing(base[k], base[k1], apex, centre - Vec3{0, 0, 0});
    }
    requireClosed(mesh, "Pyramid.wrl");
    return {"Pyramid.wrl", "square pyramid, apex along local +y", {0.85, 0.74, 0.42}, 0, 300, mesh};
}

ShapeFile caltrop()
{
    // Four spikes in the directions of a tetrahedron's faces, on a small tetrahedral core:
    // however it lands, one spike points up. Each face of the core keeps a rim round the foot
    // of its spike.
    const double coreRadius = 45, spikeLength = 110, foot = 0.45;
    const Vec3 corners[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    Mesh mesh;
    std::vector<int> core;
    for (Vec3 c : corners) core.push_back(mesh.add(coreRadius * normalised(c)));
    for (int face = 0; face < 4; ++face) {
        Loop rim;
        for (int k = 0; k < 4; ++k)
            if (k != face) rim.push_back(core[k]);
        const Vec3 direction = -1.0 * normalised(corners[face]);
        Vec3 centre;
        for (int index : rim) centre = centre + (1.0 / 3) * mesh.points()[index];
        Loop base;
        for (int index : rim) base.push_back(mesh.add(centre + foot * (mesh.points()[index] - centre)));
        mesh.zip(rim, base, centre, direction);
        const int tip = mesh.add(spikeLength * direction);
        for (int k = 0; k < 3; ++k) {
            const int a = base[k], b = base[(k + 1) % 3];
            mesh.triangleFacing(a, b, tip, 0.5 * (mesh.points()[a] + mesh.points()[b]) - centre);
        }
    }
    requireClosed(mesh, "Caltrop.wrl");
    return {"Caltrop.wrl", "caltrop: four spikes on a tetrahedral core", {0.46, 0.43, 0.4}, 0,
            300, mesh};
}

ShapeFile ring()
{
    // A torus round local z: 16 segments round the ring, 6 round the tube, shaded smooth.
    const double major = 80, minor = 24;
    const int around = 16, tube = 6;
    Mesh mesh;
    std::vector<Loop> sections;
    for (int i = 0; i < around; ++i) {
        const double a = 2 * PI * i / around;
        std::vector<Vec3> points;
        for (int j = 0; j < tube; ++j) {
            const double b = 2 * PI * (j + 0.5) / tube;
            const double r = major + minor * std::cos(b);
            points.push_back({r * std::cos(a), r * std::sin(a), minor * std::sin(b)});
        }
        sections.push_back(mesh.addLoop(points));
    }
    for (int i = 0; i < around; ++i) {
        mesh.band(sections[i], sections[(i + 1) % around], [&](Vec3 q) {
            const double a = std::atan2(q.y, q.x);
            return q - Vec3{major * std::cos(a), major * std::sin(a), 0};
        });
    }
    requireClosed(mesh, "Ring.wrl");
    return {"Ring.wrl", "ring (torus) round local z", {0.85, 0.3, 0.7}, 0.9, 300, mesh};
}

std::vector<ShapeFile> allShapes()
{
    return {cage(),  straightPiece(), endPiece(), turnPiece(), fighter(), missile(), cameraBody(),
            cuboid(), block(),        diamond(),  pyramid(),   caltrop(), ring()};
}

}  // namespace meshgen
