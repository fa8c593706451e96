// Whether the sampled mass properties agree with the exact ones as closely as
// the sampling grid allows. A grid of step h misses or adds about a layer of
// the surface h thick, so the sampled values may differ from the exact ones by
// about h times the surface area over the volume, relatively, and the centre
// of mass by about h; beyond that, or with a sampled tensor that is (nearly)
// singular, the grid is too coarse for this mesh.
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
    bool coarse = false;    // further from the exact values than the grid explains
    bool singular = false;  // the sampled tensor has a principal moment near 0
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

// Judges the state's sampled results (centre, tensor, volume, step) against
// the exact values, or, with exact null, only whether the sampled tensor is
// singular.
Agreement judgeAgreement(const ToolState& state, const ExactMassProperties* exact);

// The warning for a grid too coarse, several lines on err.
void warnCoarse(const Agreement& agreement, const ToolState& state, std::ostream& err);

}  // namespace inertial

#endif
