#include "tools/inertial/sampling.h"

#include "tools/inertial/hugepages.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace inertial {

namespace {

// Sums of one pass. A fine grid adds millions of samples into each sum, far
// beyond what a float accumulates without losing the small terms.
using Sum = double;

struct PassSums {
    Sum first[3] = {};      // sum of the sample coordinates
    Sum second[3][3] = {};  // inertia sums: squares on the diagonal, -products off it
    long long samples = 0;
};

// Coordinate of grid node k on an axis whose first node is at lo.
float gridCoordinate(float lo, long long k, float step)
{
    return static_cast<float>(lo + static_cast<double>(k) * step);
}

// Widens the box so that the grid starts half a step outside the body less a
// 333rd of a step, and ends one and a half steps plus a 333rd beyond it: no
// node falls exactly on an axis-aligned face of the body.
void widenBox(ToolState& state)
{
    const float step = state.step;
    for (int i = 0; i < 3; ++i) {
        state.boxMax[i] = state.boxMax[i] + step + step / 2 + step / 333;
        state.boxMin[i] = state.boxMin[i] - step + step / 2 + step / 333;
    }
}

long long wholePart(float value)
{
    if (!(std::fabs(value) < 9.0e18f)) return 0;
    return static_cast<long long>(value);
}

// The walk shared by both kinds of pass. For every grid column (u, v) along c
// the ray is cast from the bottom of the box; each hit toggles inside/outside
// and is snapped to the nearest grid node, and the walk goes on a thousandth
// of a step past the hit. Entry k and exit k of a column bound a span of
// nodes inside the body, both ends counted: visit(u, v, entry, exit) receives
// the grid indices of each span. A column with an odd number of crossings
// drops its unmatched last one; such columns are counted in the state, as a
// sign that the surface is not closed. The model is searched once a column:
// each cast from the column's next point is answered from its crossings (or,
// where they are too many to hold, by a ray query of its own).
template <class Visit>
void walkColumns(ToolState& state, CollisionModel3D& model, int a, int b, int c,
                 std::ostream& out, Visit visit)
{
    const float step = state.step;
    const Vec3& lo = state.boxMin;
    const Vec3& hi = state.boxMax;
    out << "Vypocet skonci po " << wholePart((hi[a] - lo[a]) / step) << " \"*\" :\n";

    float origin[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 0.0f};
    direction[c] = 1.0f;
    ColumnCrossings column;
    bool held = true;  // the column's crossings are held
    // The closest crossing at or past s: its coordinate along the column.
    auto closest = [&](float s, float& hit) {
        if (held) return column.closestFrom(s, hit);
        origin[c] = s;
        float point[3];
        if (!model.rayQuery(origin, direction, true, 0.0f, 3.4e38f)) return false;
        model.collisionPoint(point);
        hit = point[c];
        return true;
    };
    std::vector<long long> entries, exits;
    long long stars = 0;
    for (long long i = 0;; ++i) {
        const float u = gridCoordinate(lo[a], i, step);
        if (u > hi[a]) break;
        out << '*';
        if (++stars % 100 == 0) out << ' ' << stars << '\n';
        origin[a] = u;
        for (long long j = 0;; ++j) {
            const float v = gridCoordinate(lo[b], j, step);
            if (v > hi[b]) break;
            origin[b] = v;
            held = model.crossColumn(origin, c, column);
            entries.clear();
            exits.clear();
            bool inside = false;
            float s = lo[c];
            float hit = 0.0f;
            while (s <= hi[c] && closest(s, hit)) {
                inside = !inside;
                const auto node = static_cast<long long>(roundTo((hit - lo[c]) / step, 0));
                (inside ? entries : exits).push_back(node);
                // Past the hit by a thousandth of a step; never less than one
                // float, so the walk advances even far from the origin.
                s = std::max(hit + step / 1000,
                             std::nextafter(hit, std::numeric_limits<float>::infinity()));
            }
            ++state.columnsCast;
            if (entries.size() != exits.size()) ++state.oddColumns;
            const std::size_t spans = std::min(entries.size(), exits.size());
            for (std::size_t k = 0; k < spans; ++k) visit(u, v, entries[k], exits[k]);
        }
    }
    out << '\n';
}

// Component k of a point in local coordinates, in input coordinates: in
// float, as the tool has always printed it, unless the scale is not 1.
double inputCoordinate(const ToolState& state, const Vec3& local, int k)
{
    if (state.localScale != 1.0) return state.localOrigin[k] + state.localScale * local[k];
    return state.localOrigin[k] == 0.0 ? local[k]
                                       : static_cast<float>(state.localOrigin[k] + local[k]);
}

void reportNoSamples(std::ostream& out)
{
    out << "Uvnitr telesa nelezi zadny bod mrizky, vysledek nelze spocitat.\n";
}

struct Pass {
    int a, b, c;
};

// Column directions by precision, in the order they run.
std::vector<Pass> passesFor(int precision)
{
    if (precision >= 3) return {{1, 2, 0}, {0, 2, 1}, {0, 1, 2}};
    if (precision == 2) return {{0, 2, 1}, {0, 1, 2}};
    return {{0, 1, 2}};
}

}  // namespace

void printTensor(const Matrix3& m, std::ostream& out, double scale)
{
    std::ostringstream entry;
    entry.copyfmt(out);
    for (const Vec3& row : m) {
        for (int k = 0; k < 3; ++k) {
            entry.str("");
            entry << double(row[k]) * scale;
            // Ten characters wide, and never run together with the entry before.
            const std::string text = entry.str();
            if (k > 0 && text.size() >= 10) out << ' ' << text;
            else out << std::setw(10) << text;
        }
        out << '\n';
    }
}

float roundTo(double value, int decimals)
{
    for (int i = 0; i < decimals; ++i) value *= 10;
    value = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    for (int i = 0; i < decimals; ++i) value /= 10;
    return static_cast<float>(value);
}

std::optional<Vec3> computeCentreOfMass(ToolState& state, int a, int b, int c, std::ostream& out)
{
    PassSums sums;
    const float lo = state.boxMin[c];
    const float step = state.step;
    walkColumns(state, *state.rawModel, a, b, c, out,
                [&](float u, float v, long long entry, long long exit) {
                    const auto len = static_cast<Sum>(exit - entry + 1);
                    const Sum e = gridCoordinate(lo, entry, step);
                    const Sum x = gridCoordinate(lo, exit, step);
                    sums.samples += exit - entry + 1;
                    sums.first[a] += len * u;
                    sums.first[b] += len * v;
                    // Arithmetic series: len nodes evenly spaced from e to x.
                    sums.first[c] += (e + x) * (len / 2);
                });
    state.lastPassSamples = sums.samples;
    if (sums.samples == 0) {
        reportNoSamples(out);
        return std::nullopt;
    }
    Vec3 centre;
    for (int i = 0; i < 3; ++i) centre[i] = static_cast<float>(sums.first[i] / sums.samples);
    out << "Teziste x:" << inputCoordinate(state, centre, 0) << " y:"
        << inputCoordinate(state, centre, 1) << " z:" << inputCoordinate(state, centre, 2) << "\n\n";
    return centre;
}

std::optional<Matrix3> computeInertiaTensor(ToolState& state, int a, int b, int c,
                                            std::ostream& out)
{
    PassSums sums;
    Sum(&I)[3][3] = sums.second;
    const float lo = state.boxMin[c];
    const float step = state.step;
    walkColumns(state, *state.centredModel, a, b, c, out,
                [&](float uf, float vf, long long entry, long long exit) {
                    const Sum u = uf, v = vf;
                    const auto len = static_cast<Sum>(exit - entry + 1);
                    const Sum e = gridCoordinate(lo, entry, step);
                    const Sum x = gridCoordinate(lo, exit, step);
                    sums.samples += exit - entry + 1;
                    // Products: u and v are constant over the column, and the
                    // c coordinates sum as an arithmetic series.
                    I[a][b] -= u * v * len;
                    I[a][c] -= (u * e + u * x) * (len / 2);
                    I[b][c] -= (v * e + v * x) * (len / 2);
                    I[c][c] += (u * u + v * v) * len;
                    // Squares of the c coordinate: node by node.
                    for (long long k = entry; k <= exit; ++k) {
                        const Sum s = gridCoordinate(lo, k, step);
                        I[a][a] += v * v + s * s;
                        I[b][b] += u * u + s * s;
                    }
                });
    state.lastPassSamples = sums.samples;
    if (sums.samples == 0) {
        reportNoSamples(out);
        return std::nullopt;
    }
    I[b][a] = I[a][b];
    I[c][a] = I[a][c];
    I[c][b] = I[b][c];
    Matrix3 tensor;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) tensor[r][k] = static_cast<float>(I[r][k] / sums.samples);
    out << "Moment setrvacnosti:\n";
    printTensor(tensor, out, state.localScale * state.localScale);
    out << '\n';
    return tensor;
}

float resolvedStep(const ToolState& state)
{
    if (!(state.step < 0)) return static_cast<float>(state.step / state.localScale);
    float longest = 0.0f;
    for (int i = 0; i < 3; ++i) longest = std::max(longest, state.boxMax[i] - state.boxMin[i]);
    return longest / -state.step;
}

GridEstimate estimateGrid(const ToolState& state)
{
    GridEstimate grid;
    const double step = resolvedStep(state);
    grid.passes = static_cast<int>(passesFor(state.precision).size());
    if (!(step > 0) || !std::isfinite(step)) return grid;
    // Nodes from half a step below the box to one and a half steps above it.
    for (int i = 0; i < 3; ++i)
        grid.nodes[i] = std::floor((double(state.boxMax[i]) - state.boxMin[i]) / step) + 3;
    for (const Pass& p : passesFor(state.precision)) {
        grid.columns += grid.nodes[p.a] * grid.nodes[p.b];
        grid.cells += grid.nodes[0] * grid.nodes[1] * grid.nodes[2];
    }
    // Both kinds of pass walk every column; the inertia pass also steps through
    // the nodes inside. Measured here: about 4 million columns a second on a mesh
    // of 100 000 triangles, 1.2 billion nodes a second.
    const double columnsPerSecond = 4e6, nodesPerSecond = 1.2e9;
    grid.seconds = 2 * grid.columns / columnsPerSecond + grid.cells / nodesPerSecond;
    return grid;
}

void moveMesh(ToolState& state, const Vec3& localCentre)
{
    state.localCentre = localCentre;
    for (int k = 0; k < 3; ++k)
        state.centreOfMass[k] =
            static_cast<float>(state.localOrigin[k] + state.localScale * localCentre[k]);
    state.boxMax = {-9999.0f, -9999.0f, -9999.0f};
    state.boxMin = {9999.0f, 9999.0f, 9999.0f};
    float radius = -1.0f;
    for (std::uint32_t point : state.meshTriangles) {
        const float* p = &state.meshPoints[3 * std::size_t(point)];
        float squares = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float x = p[k] - localCentre[k];
            state.boxMin[k] = std::min(state.boxMin[k], x);
            state.boxMax[k] = std::max(state.boxMax[k], x);
            squares += x * x;
        }
        radius = std::max(radius, std::sqrt(squares));
    }
    state.boundingRadius = radius;
    widenBox(state);
    std::vector<float>().swap(state.triangleVertices);  // of the mesh before the move
}

void moveCorners(ToolState& state)
{
    std::vector<float>& corners = state.triangleVertices;
    std::vector<float>().swap(corners);
    reserveHuge(corners, 3 * state.meshTriangles.size());
    for (std::uint32_t point : state.meshTriangles)
        for (int k = 0; k < 3; ++k)
            corners.push_back(state.meshPoints[3 * std::size_t(point) + k] - state.localCentre[k]);
}

void buildRawModel(ToolState& state)
{
    if (state.rawModel->finalized()) return;
    state.rawModel->finalizeIndexed(state.meshPoints.data(), state.meshTriangles.data(),
                                    state.meshTriangles.size() / 3);
}

bool computeMassProperties(ToolState& state, std::ostream& out)
{
    // 1. A negative step is a number of divisions of the longest extent; from
    // here on the step is in local units, as the box is.
    state.step = resolvedStep(state);
    const double inputStep = state.step * state.localScale;
    if (!(state.step > 0.0f) || !std::isfinite(state.step)) {
        out << "Krok vysel " << inputStep << ", vypocet nelze provest.\n";
        return false;
    }

    // 2.-3. Sampling box and header.
    widenBox(state);
    out << "krok: " << inputStep << '\n';
    out << "presnost: " << state.precision << "\n\n";
    out << "Vypocet teziste: \n\n";

    // 4.-5. Centre of mass: mean of the passes, through the model of the mesh as read.
    buildRawModel(state);
    const std::vector<Pass> passes = passesFor(state.precision);
    Vec3 centre = {0.0f, 0.0f, 0.0f};
    double samples = 0;
    for (const Pass& p : passes) {
        const std::optional<Vec3> r = computeCentreOfMass(state, p.a, p.b, p.c, out);
        if (!r) return false;
        for (int i = 0; i < 3; ++i) centre[i] += (*r)[i];
        samples += static_cast<double>(state.lastPassSamples);
    }
    for (float& x : centre) x /= static_cast<float>(passes.size());
    const double step = state.step;
    state.sampledVolume = samples / static_cast<double>(passes.size()) * step * step * step;
    out << "\nVysledne teziste x:" << inputCoordinate(state, centre, 0)
        << " y:" << inputCoordinate(state, centre, 1) << " z:" << inputCoordinate(state, centre, 2)
        << "\n\n";

    // 6.-8. Move the mesh to its centre of mass: box, radius, and the hierarchy
    // of rawModel moved along into centredModel (the same triangles moved).
    moveMesh(state, centre);
    state.centredModel = std::move(state.rawModel);
    state.rawModel = newCollisionModel3D();
    state.centredModel->moveBy(centre.data());

    // 9.-11. Inertia tensor about the centre of mass: mean of the passes.
    out << "Vypocet momentu setrvacnosti: \n\n";
    Matrix3 tensor = {};
    for (const Pass& p : passes) {
        const std::optional<Matrix3> r = computeInertiaTensor(state, p.a, p.b, p.c, out);
        if (!r) return false;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) tensor[i][k] += (*r)[i][k];
    }
    for (Vec3& row : tensor)
        for (float& x : row) x /= static_cast<float>(passes.size());
    out << "Vysledny moment setrvacnosti:\n";
    printTensor(tensor, out, state.localScale * state.localScale);
    out << '\n';

    state.inertiaTensor = tensor;
    state.hasMassProperties = true;
    return true;
}

}  // namespace inertial
