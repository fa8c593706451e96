#include "tools/inertial/meshreader.h"

#include "tools/inertial/hugepages.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <type_traits>
#include <ostream>

namespace inertial {

namespace {

std::string quoted(std::string_view token) { return "\"" + std::string(token) + "\""; }

// Next token inside a list, whose "]" must come before the end of the text.
bool nextInList(Tokenizer& tokens, std::string_view& token, std::string& error)
{
    if (tokens.next(token)) return true;
    error = "list not closed";
    return false;
}

// Reads one vertex number of a face list: truncated toward zero, as a file
// may write them with a fraction.
bool readIndex(std::string_view token, long long& index)
{
    double value;
    if (!parseNumber(token, value)) return false;
    const double whole = std::trunc(value);
    if (std::fabs(whole) > static_cast<double>(std::numeric_limits<int>::max())) {
        index = std::numeric_limits<long long>::max();  // out of every list
    } else {
        index = static_cast<long long>(whole);
    }
    return true;
}

// Reads the face list whose "[" has just been read, up to its "]". A face ends
// at -1 or at the end of the list; one of n >= 3 corners becomes the fan
// (c0, c1, c2), (c0, c2, c3), ...; shorter faces are skipped.
bool readFaceList(Tokenizer& tokens, std::size_t pointCount, std::vector<int>& triangles,
                  std::string& error)
{
    std::vector<int> face;
    auto closeFace = [&]() {
        for (std::size_t k = 1; k + 1 < face.size(); ++k) {
            triangles.push_back(face[0]);
            triangles.push_back(face[k]);
            triangles.push_back(face[k + 1]);
        }
        face.clear();
    };
    bool anyNumber = false;
    std::string_view token;
    while (true) {
        if (!nextInList(tokens, token, error)) return false;
        if (token == "]") break;
        long long index;
        if (!readIndex(token, index)) {
            error = "bad number " + quoted(token);
            return false;
        }
        anyNumber = true;
        if (index == -1) {
            closeFace();
            continue;
        }
        if (index < 0 || static_cast<unsigned long long>(index) >= pointCount) {
            error = "vertex " + std::string(token) + " out of range (" +
                    std::to_string(pointCount) + " points)";
            return false;
        }
        face.push_back(static_cast<int>(index));
    }
    closeFace();
    if (!anyNumber) {
        error = "empty list";
        return false;
    }
    return true;
}

// Takes the "[" that opens a list.
bool openList(Tokenizer& tokens, std::string& error)
{
    std::string_view token;
    if (!tokens.next(token)) {
        error = "list not closed";
        return false;
    }
    if (token != "[") {
        error = "\"[\" expected, found " + quoted(token);
        return false;
    }
    return true;
}

// Counts the point lists of further Coordinate nodes from the current token on.
std::size_t countPointLists(Tokenizer& tokens)
{
    std::size_t count = 0;
    std::string_view token;
    while (tokens.next(token)) {
        while (token == "Coordinate") {
            if (!tokens.next(token)) return count;
            if (token == "{" && !tokens.next(token)) return count;
            if (token == "point") ++count;
        }
    }
    return count;
}

// A mesh farther from the origin than this many times its longest extent is
// sampled about the middle of its box: beyond it, float coordinates of the
// mesh are coarse beside a fine grid across it.
constexpr double kFarAway = 16.0;

// Longest extents kept at scale 1 (see ToolState::localScale): within them
// the float arithmetic of the ray tests neither underflows nor overflows.
constexpr double kSmallestAtScaleOne = 0x1p-20;
constexpr double kLargestAtScaleOne = 0x1p20;

// Origin and scale of the local coordinates of a mesh with this box (see
// ToolState::localOrigin). The origin is a float, as it has always been, so
// that subtracting it from a float point of the mesh is exact.
void chooseLocalFrame(const Vec3d& lo, const Vec3d& hi, ToolState& state)
{
    double longest = 0, farthest = 0;
    Vec3d middle;
    for (int i = 0; i < 3; ++i) {
        longest = std::max(longest, hi[i] - lo[i]);
        const float half = static_cast<float>((float(lo[i]) + double(float(hi[i]))) / 2);
        middle[i] = std::isfinite(half) ? half : lo[i] / 2 + hi[i] / 2;
        farthest = std::max(farthest, std::fabs(middle[i]));
    }
    state.localOrigin = {0.0, 0.0, 0.0};
    if (farthest > kFarAway * longest) state.localOrigin = middle;
    state.localScale = 1.0;
    if (longest > 0 && (longest < kSmallestAtScaleOne || longest > kLargestAtScaleOne))
        state.localScale = std::ldexp(1.0, std::ilogb(longest));
}

}  // namespace

template <class Real>
void storeMesh(ToolState& state, std::vector<Real>& points, std::vector<std::uint32_t> triangles,
               bool imported)
{
    // The box of the points themselves: a mesh beyond any fixed start value still gets its box.
    Vec3d lo = {9999.0, 9999.0, 9999.0}, hi = {-9999.0, -9999.0, -9999.0};
    for (int k = 0; k < 3 && points.size() >= 3; ++k) lo[k] = hi[k] = points[k];
    for (std::size_t i = 0; i < points.size(); ++i) {
        lo[i % 3] = std::min<double>(lo[i % 3], points[i]);
        hi[i % 3] = std::max<double>(hi[i % 3], points[i]);
    }
    chooseLocalFrame(lo, hi, state);
    // The points in local coordinates, in place where they are floats already.
    std::vector<float> local;
    if constexpr (std::is_same_v<Real, float>) local.swap(points);
    else local.resize(points.size());
    const bool moved = state.localScale != 1.0 || state.localOrigin != Vec3d{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < local.size() && (moved || !std::is_same_v<Real, float>); ++i)
        local[i] = localCoordinate(state, points.empty() ? local[i] : points[i], int(i % 3));
    std::vector<Real>().swap(points);
    for (int k = 0; k < 3; ++k) {
        state.boxMin[k] = local.size() >= 3 ? localCoordinate(state, lo[k], k) : 9999.0f;
        state.boxMax[k] = local.size() >= 3 ? localCoordinate(state, hi[k], k) : -9999.0f;
    }
    state.localCentre = {0.0f, 0.0f, 0.0f};
    state.pointListStart = 0;
    state.pointCount = local.size() / 3;
    state.morePointLists = 0;
    state.imported = imported;
    state.scene = false;
    state.sceneReason.clear();
    state.skippedFaces = 0;
    state.floatFormat = std::is_same_v<Real, float> ? "VRML" : "";
    // The ray models are made by the computation, over these points (sampling.h); those of
    // the mesh before go first.
    std::vector<float>().swap(state.triangleVertices);
    state.rawModel = newCollisionModel3D();
    state.centredModel = newCollisionModel3D();
    state.meshPoints = std::move(local);
    state.meshTriangles = std::move(triangles);
    if (imported) return;
    std::vector<float>& corners = state.triangleVertices;
    reserveHuge(corners, 3 * state.meshTriangles.size());
    for (std::uint32_t point : state.meshTriangles)
        corners.insert(corners.end(), &state.meshPoints[3 * std::size_t(point)],
                       &state.meshPoints[3 * std::size_t(point)] + 3);
}

template void storeMesh(ToolState&, std::vector<float>&, std::vector<std::uint32_t>, bool);
template void storeMesh(ToolState&, std::vector<double>&, std::vector<std::uint32_t>, bool);

bool readPointList(Tokenizer& tokens, std::vector<float>& coords, std::string& error)
{
    std::string_view token;
    while (true) {
        if (!nextInList(tokens, token, error)) return false;
        if (token == "]") break;
        for (int axis = 0; axis < 3; ++axis) {
            if (axis > 0 && !nextInList(tokens, token, error)) return false;
            if (token == "]") {
                error = "incomplete point";
                return false;
            }
            float value;
            if (!parseFloat(token, value)) {
                error = "bad number " + quoted(token);
                return false;
            }
            coords.push_back(value);
        }
    }
    if (coords.empty()) {
        error = "empty list";
        return false;
    }
    return true;
}

ReadResult readMesh(ToolState& state, std::istream& zdroj, std::ostream& out)
{
    return readMesh(state, readText(zdroj), out);
}

ReadResult readMesh(ToolState& state, const std::string& text, std::ostream& out)
{
    Tokenizer tokens(text);
    std::string_view s;  // current token
    std::string error;
    out << "\n";

    if (!tokens.scanFor("Coordinate", s)) {
        out << "Section Coordinate missing !!!\n";
        return ReadResult::MissingSection;
    }
    out << "Section Coordinate\n";

    if (!tokens.scanFor("point", s)) {
        out << "Section Point missing !!!\n";
        return ReadResult::MissingSection;
    }
    out << "  Section Point: ";
    std::vector<float> points;
    if (!openList(tokens, error)) {
        out << error << " !!!\n";
        return ReadResult::Malformed;
    }
    const std::size_t pointListStart = tokens.position();
    if (!readPointList(tokens, points, error)) {
        out << error << " !!!\n";
        return ReadResult::Malformed;
    }
    s = "]";
    const std::size_t pointCount = points.size() / 3;
    out << pointCount << " points\n";

    if (!tokens.scanFor("coordIndex", s)) {
        out << "Section CoordIndex missing !!!\n";
        return ReadResult::MissingSection;
    }
    out << "Section CoordIndex: ";
    std::vector<int> corners;
    if (!openList(tokens, error) || !readFaceList(tokens, pointCount, corners, error)) {
        out << error << " !!!\n";
        return ReadResult::Malformed;
    }
    out << corners.size() / 3 << " triangles\n";
    const std::size_t morePointLists = countPointLists(tokens);

    storeMesh(state, points, std::vector<std::uint32_t>(corners.begin(), corners.end()),
              false);
    state.pointListStart = pointListStart;
    state.morePointLists = morePointLists;

    out << "Soubor nacten.\n\n";
    return ReadResult::Ok;
}

}  // namespace inertial
