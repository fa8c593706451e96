#include "tools/inertial/agreement.h"

#include "common/principalmoments.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "tools/inertial/sampling.h"

namespace inertial {

namespace {

// What the grid explains: this many times the step times the surface area over
// the volume, relatively. Measured on boxes, spheres, a torus, thin plates,
// rods and blades and the game's meshes from 4 to 300 divisions, the sampled
// tensor stayed within 0.32 of the step times the surface over the volume, the
// sampled volume (which the grid's inclusive spans bias upward) within 0.46.
constexpr double kLayer = 0.75;
// The centre of mass may be off by this many steps (the grid's own start alone puts
// it half a step low along the columns of a single pass).
constexpr double kCentreSteps = 1.0;
// A principal moment this much smaller than the largest is none.
constexpr double kSingular = 1e-6;
// A grid that explains no more than this is good enough to suggest.
constexpr double kWanted = 0.1;

using Tensor = std::array<std::array<double, 3>, 3>;

Tensor toDouble(const Matrix3& m)
{
    Tensor t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[i][j];
    return t;
}

double longestExtent(const ToolState& state, const ExactMassProperties* exact)
{
    if (exact != nullptr) return exact->longestExtent;
    double longest = 0;
    for (int i = 0; i < 3; ++i)
        longest = std::max(longest, double(state.boxMax[i]) - state.boxMin[i]);
    return longest;
}

}  // namespace

std::array<double, 3> principalMoments(const Tensor& tensor)
{
    const double a[3][3] = {{tensor[0][0], tensor[0][1], tensor[0][2]},
                            {tensor[1][0], tensor[1][1], tensor[1][2]},
                            {tensor[2][0], tensor[2][1], tensor[2][2]}};
    return principalMomentsOf(a);
}

Agreement judgeAgreement(const ToolState& state, const ExactMassProperties* exact)
{
    Agreement r;
    const std::array<double, 3> sampled = principalMoments(toDouble(state.inertiaTensor));
    r.singular = !(sampled[0] > kSingular * sampled[2]);
    const double step = state.step;
    const double longest = longestExtent(state, exact);

    double wantedStep = step / 4;
    if (exact != nullptr && exact->volume > 0) {
        const double layer = exact->area / exact->volume;  // surface over volume
        r.allowed = kLayer * step * layer;
        double largest = 0;
        for (int i = 0; i < 3; ++i) {
            r.centreSteps = std::max(r.centreSteps,
                                     std::fabs(state.localCentre[i] - exact->centre[i]) / step);
            for (int j = 0; j < 3; ++j) {
                largest = std::max(largest, std::fabs(exact->inertia[i][j]));
                r.tensorError =
                    std::max(r.tensorError, std::fabs(state.inertiaTensor[i][j] - exact->inertia[i][j]));
            }
        }
        r.tensorError = largest > 0 ? r.tensorError / largest : 0;
        r.volumeError = std::fabs(state.sampledVolume - exact->volume) / exact->volume;
        const std::array<double, 3> moments = principalMoments(exact->inertia);
        r.smallestMomentRatio = moments[0] > 0 ? sampled[0] / moments[0] : 1;
        r.unexplained = r.centreSteps > kCentreSteps || r.tensorError > r.allowed ||
                        r.volumeError > r.allowed;
        r.large = r.tensorError > kLargeError;
        r.moments = r.smallestMomentRatio < 0.5 || r.smallestMomentRatio > 2;
        r.coarse = r.unexplained || r.large || r.moments;
        wantedStep = std::min(wantedStep, kWanted / (kLayer * layer));
    }
    r.coarse = r.coarse || r.singular;
    if (!r.coarse || !(wantedStep > 0) || !(longest > 0)) return r;

    r.suggestedDivisions = finerDivisions(state, longest, wantedStep);
    return r;
}

long finerDivisions(const ToolState& state, double longest, double wantedStep)
{
    // The first power of two of divisions, at least twice the divisions of the
    // step used, that gives the wanted step, if its grid stays under the
    // ceiling; else the finest under it.
    const double step = state.step;
    const long divisions = step > 0 ? std::lround(std::ceil(longest / step)) : 0;
    long suggested = 16;
    while (suggested < 2 * divisions || longest / suggested > wantedStep) suggested *= 2;
    ToolState probe;
    probe.precision = state.precision;
    probe.boxMin = {0.0f, 0.0f, 0.0f};
    probe.boxMax = {static_cast<float>(longest), static_cast<float>(longest),
                    static_cast<float>(longest)};
    for (; suggested > divisions; suggested /= 2) {
        probe.step = -static_cast<float>(suggested);
        if (estimateGrid(probe).seconds <= kGridCeilingSeconds) break;
    }
    return suggested > divisions ? suggested : 0;
}

void warnCoarse(const Agreement& a, const ToolState& state, std::ostream& err)
{
    const std::streamsize precision = err.precision(3);
    err << "inertial: warning: the grid of step " << state.step * state.localScale
        << " is too coarse for this mesh:\n";
    if (a.singular) err << "  the sampled inertia tensor is singular (a principal moment near 0)\n";
    if (a.moments)
        err << "  the smallest sampled principal moment is " << a.smallestMomentRatio
            << " times the exact one\n";
    if (a.large)
        err << "  the sampled tensor is off by " << 100 * a.tensorError
            << " % of its largest entry (more than " << 100 * kLargeError << " %)\n";
    if (a.unexplained)
        err << "  the sampled values are further from the exact ones than the grid explains: tensor "
            << 100 * a.tensorError << " % and volume " << 100 * a.volumeError << " % off (up to "
            << 100 * a.allowed << " % explained), centre of mass " << a.centreSteps
            << " steps off (up to " << kCentreSteps << " explained)\n";
    err.precision(precision);
    if (a.suggestedDivisions > 0)
        err << "  Try a finer grid: STEP -" << a.suggestedDivisions << ".\n";
    else
        err << "  No finer grid fits under the ceiling on the sampling's size; the exact values"
               " are the ones to trust.\n";
}

}  // namespace inertial
