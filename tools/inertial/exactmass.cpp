#include "tools/inertial/exactmass.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

#include "tools/inertial/sampling.h"

namespace inertial {

namespace {

// Relative size below which an entry of the tensor is rounding noise of the
// double sums (exact zeros of a symmetric body come out near 1e-16).
constexpr double kNoise = 1e-12;

double largestEntry(const std::array<std::array<double, 3>, 3>& m)
{
    double largest = 0;
    for (const auto& row : m)
        for (double x : row) largest = std::max(largest, std::fabs(x));
    return largest;
}

// The exact values of count triangles whose corners corner(t, k, xyz) gives,
// each counted with the sign sign(t) (-1 for a turned winding).
template <class Corner, class Sign>
ExactMassProperties exactOf(std::size_t count, const Corner& corner, const Sign& sign)
{
    ExactMassProperties r;
    if (count == 0) return r;

    // The tetrahedra are spanned from the middle of the bounding box: sums of
    // small numbers, whatever the mesh's distance from its origin.
    double lo[3], hi[3];
    {
        float p[3];
        corner(0, 0, p);
        for (int i = 0; i < 3; ++i) lo[i] = hi[i] = p[i];
    }
    for (std::size_t t = 0; t < count; ++t) {
        for (int k = 0; k < 3; ++k) {
            float p[3];
            corner(t, k, p);
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], double(p[i]));
                hi[i] = std::max(hi[i], double(p[i]));
            }
        }
    }
    double ref[3];
    for (int i = 0; i < 3; ++i) {
        ref[i] = (lo[i] + hi[i]) / 2;
        r.longestExtent = std::max(r.longestExtent, hi[i] - lo[i]);
    }

    // Tetrahedron (ref, a, b, c) of signed volume v = det(a, b, c) / 6:
    // integral of x_i is v (a_i + b_i + c_i) / 4, integral of x_i x_j is
    // v / 20 (a_i a_j + b_i b_j + c_i c_j + s_i s_j) with s = a + b + c.
    double volume = 0, first[3] = {}, second[3][3] = {};
    for (std::size_t t = 0; t < count; ++t) {
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            float c[3];
            corner(t, k, c);
            for (int i = 0; i < 3; ++i) p[k][i] = c[i] - ref[i];
        }
        const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        r.area += std::sqrt(std::pow(e1[1] * e2[2] - e1[2] * e2[1], 2) +
                            std::pow(e1[2] * e2[0] - e1[0] * e2[2], 2) +
                            std::pow(e1[0] * e2[1] - e1[1] * e2[0], 2)) / 2;
        const double v = sign(t) *
                         (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                          p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                          p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) / 6.0;
        const double s[3] = {p[0][0] + p[1][0] + p[2][0], p[0][1] + p[1][1] + p[2][1],
                             p[0][2] + p[1][2] + p[2][2]};
        volume += v;
        for (int i = 0; i < 3; ++i) {
            first[i] += v * s[i] / 4.0;
            for (int j = i; j < 3; ++j) {
                const double sum = p[0][i] * p[0][j] + p[1][i] * p[1][j] + p[2][i] * p[2][j] +
                                   s[i] * s[j];
                second[i][j] += v / 20.0 * sum;
            }
        }
    }
    if (volume == 0) return r;

    // Central second moments (covariance) from those about ref, then the tensor.
    double c[3], cov[3][3];
    for (int i = 0; i < 3; ++i) c[i] = first[i] / volume;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) cov[i][j] = cov[j][i] = second[i][j] / volume - c[i] * c[j];
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    for (int i = 0; i < 3; ++i) {
        r.centre[i] = ref[i] + c[i];
        for (int j = 0; j < 3; ++j) r.inertia[i][j] = i == j ? trace - cov[i][i] : -cov[i][j];
    }
    r.volume = std::fabs(volume);
    const double largest = largestEntry(r.inertia);
    for (auto& row : r.inertia)
        for (double& x : row)
            if (std::fabs(x) <= kNoise * largest) x = 0;
    return r;
}

}  // namespace

ExactMassProperties exactMassProperties(const std::vector<float>& triangleVertices)
{
    return exactOf(
        triangleVertices.size() / 9,
        [&](std::size_t t, int k, float p[3]) { std::copy_n(&triangleVertices[9 * t + 3 * k], 3, p); },
        [](std::size_t) { return 1.0; });
}

ExactMassProperties exactMassProperties(const std::vector<float>& points,
                                        const std::vector<std::uint32_t>& triangles,
                                        const std::vector<std::uint8_t>& turned)
{
    return exactOf(
        triangles.size() / 3,
        [&](std::size_t t, int k, float p[3]) {
            std::copy_n(&points[3 * std::size_t(triangles[3 * t + k])], 3, p);
        },
        [&](std::size_t t) { return !turned.empty() && turned[t] ? -1.0 : 1.0; });
}

Matrix3 floatTensor(const ExactMassProperties& exact)
{
    Matrix3 tensor;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tensor[i][j] = static_cast<float>(exact.inertia[i][j]);
    return tensor;
}

void reportExact(const ExactMassProperties& exact, const ToolState& state, bool sampled,
                 std::ostream& out)
{
    const double scale = state.localScale;
    out << "Exact values of the closed mesh (divergence theorem):\n"
        << "volume: " << exact.volume * scale * scale * scale << '\n'
        << "centre of mass x:" << state.localOrigin[0] + scale * exact.centre[0]
        << " y:" << state.localOrigin[1] + scale * exact.centre[1]
        << " z:" << state.localOrigin[2] + scale * exact.centre[2] << '\n'
        << "inertia tensor per unit mass about the centre of mass:\n";
    printTensor(floatTensor(exact), out, scale * scale);
    if (!sampled) {
        out << '\n';
        return;
    }
    // The sampled centre against the exact one, both local and about the same origin.
    double centreDifference = 0, tensorDifference = 0;
    for (int i = 0; i < 3; ++i) {
        centreDifference =
            std::max(centreDifference, std::fabs(double(state.localCentre[i]) - exact.centre[i]));
        for (int j = 0; j < 3; ++j)
            tensorDifference = std::max(
                tensorDifference, std::fabs(state.inertiaTensor[i][j] - exact.inertia[i][j]));
    }
    const double largest = largestEntry(exact.inertia);
    const std::streamsize precision = out.precision(3);
    out << "sampled - exact: centre "
        << (exact.longestExtent > 0 ? 100 * centreDifference / exact.longestExtent : 0.0)
        << " % of the longest extent, tensor "
        << (largest > 0 ? 100 * tensorDifference / largest : 0.0) << " % of its largest entry\n\n";
    out.precision(precision);
}

}  // namespace inertial
