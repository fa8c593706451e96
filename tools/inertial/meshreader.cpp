#include "tools/inertial/meshreader.h"

#include "tools/inertial/hugepages.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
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
constexpr float kFarAway = 16.0f;

// Origin of the sampling coordinates of a mesh with this box (see localOrigin):
// a float, so that subtracting it from a point of the mesh is exact.
Vec3d localOriginFor(const Vec3& boxMin, const Vec3& boxMax)
{
    float longest = 0.0f, farthest = 0.0f;
    Vec3 middle;
    for (int i = 0; i < 3; ++i) {
        longest = std::max(longest, boxMax[i] - boxMin[i]);
        middle[i] = static_cast<float>((double(boxMin[i]) + boxMax[i]) / 2);
        farthest = std::max(farthest, std::fabs(middle[i]));
    }
    if (!(farthest > kFarAway * longest)) return {0.0, 0.0, 0.0};
    return {middle[0], middle[1], middle[2]};
}

}  // namespace

void storeMesh(ToolState& state, std::vector<float> points, std::vector<std::uint32_t> triangles,
               bool imported)
{
    // The box of the points themselves: a mesh beyond any fixed start value still gets its box.
    Vec3 boxMin = {9999.0f, 9999.0f, 9999.0f};
    Vec3 boxMax = {-9999.0f, -9999.0f, -9999.0f};
    for (int k = 0; k < 3 && points.size() >= 3; ++k) boxMin[k] = boxMax[k] = points[k];
    for (std::size_t i = 0; i < points.size(); ++i) {
        boxMin[i % 3] = std::min(boxMin[i % 3], points[i]);
        boxMax[i % 3] = std::max(boxMax[i % 3], points[i]);
    }
    state.boxMin = boxMin;
    state.boxMax = boxMax;
    state.localOrigin = localOriginFor(boxMin, boxMax);
    state.localCentre = {0.0f, 0.0f, 0.0f};
    state.pointListStart = 0;
    state.pointCount = points.size() / 3;
    state.morePointLists = 0;
    state.imported = imported;
    state.meshPoints = std::move(points);
    state.meshTriangles = std::move(triangles);

    // The model from the points, with no list of corners held meanwhile: its build is the
    // largest need of memory in a run.
    std::vector<float>().swap(state.triangleVertices);
    state.rawModel = newCollisionModel3D();
    state.rawModel->finalizeIndexed(state.meshPoints.data(), state.meshTriangles.data(),
                                    state.meshTriangles.size() / 3, state.localOrigin.data());
    if (imported) return;
    std::vector<float>& corners = state.triangleVertices;
    reserveHuge(corners, 3 * state.meshTriangles.size());
    for (std::uint32_t point : state.meshTriangles)
        corners.insert(corners.end(), &state.meshPoints[3 * std::size_t(point)],
                       &state.meshPoints[3 * std::size_t(point)] + 3);
}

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
    const std::string text = readText(zdroj);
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

    storeMesh(state, std::move(points), std::vector<std::uint32_t>(corners.begin(), corners.end()),
              false);
    state.pointListStart = pointListStart;
    state.morePointLists = morePointLists;

    out << "Soubor nacten.\n\n";
    return ReadResult::Ok;
}

}  // namespace inertial
