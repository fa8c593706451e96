// Whether the sampled mass properties agree with the exact ones well enough.
// A grid of step h misses or adds about a layer of the surface h thick, so the
// sampled values may differ from the exact ones by about h times the surface
// area over the volume, relatively, and the centre of mass by about h. The grid
// is too coarse for the mesh when the sampled values are further off than
// that, when the sampled tensor is off by more than a tenth of its largest
// entry anyway (a thin part a step or two thick), or when it is (nearly)
// singular or its smallest principal moment is not within half and twice the
// exact one.
#ifndef VOIDRUN_TOOLS_INERTIAL_AGREEMENT_H
#define VOIDRUN_TOOLS_INERTIAL_AGREEMENT_H

#include <array>
#include <iosfwd>

#include "tools/inertial/exactmass.h"
#include "tools/inertial/toolstate.h"

namespace inertial {

// The principal moments (eigenvalues) of a symmetric tensor, smallest first.
std::array<double, 3> principalMoments(const std::array<std::array<double, 3>, 3>& tensor);

struct Agreement {
    bool coarse = false;    // any of the reasons below
    bool singular = false;  // the sampled tensor has a principal moment near 0
    bool unexplained = false;  // further from the exact values than the grid explains
    bool large = false;        // the tensor off by more than kLargeError
    bool moments = false;      // the smallest principal moment off by more than 2 times
    // Sampled against exact: the centre's largest difference on an axis, in
    // steps; the tensor's largest difference and the volume's difference,
    // relative; and what the grid explains of each.
    double centreSteps = 0;
    double tensorError = 0;
    double volumeError = 0;
    double allowed = 0;  // relative, for the tensor and the volume
    // Smallest sampled principal moment over the exact one (1 when not known).
    double smallestMomentRatio = 1;
    // Divisions of the longest extent (STEP -N) expected to agree, within the
    // ceiling of the grid's size; 0 when none is.
    long suggestedDivisions = 0;
};

// The tensor may be off by this much of its largest entry.
constexpr double kLargeError = 0.1;

// Judges the state's sampled results (centre, tensor, volume, step) against
// the exact values (local, as the results), or, with exact null, only whether
// the sampled tensor is singular.
Agreement judgeAgreement(const ToolState& state, const ExactMassProperties* exact);

// Divisions of the longest extent (STEP -N) for a grid finer than the state's
// step: a power of two, at least twice as fine, as fine as wantedStep if that
// fits under the ceiling on the grid's size; 0 when no finer grid fits.
long finerDivisions(const ToolState& state, double longest, double wantedStep);

// The warning for a grid too coarse, several lines on err.
void warnCoarse(const Agreement& agreement, const ToolState& state, std::ostream& err);

}  // namespace inertial

#endif
