// Centre of mass and inertia tensor of the closed mesh by sampling its volume
// on a regular grid. Inside-ness comes from rays cast along grid columns: the
// surface crossings of a column, snapped to the grid, bound the spans of nodes
// that lie inside, and every such node is one sample of equal mass. Results
// are means over the samples, so the tensor is that of a body of unit mass.
#ifndef VOIDRUN_TOOLS_INERTIAL_SAMPLING_H
#define VOIDRUN_TOOLS_INERTIAL_SAMPLING_H

#include <iosfwd>
#include <optional>

#include "tools/inertial/toolstate.h"

namespace inertial {

// Prints the rows of a tensor, each entry right-aligned in ten characters.
void printTensor(const Matrix3& m, std::ostream& out);

// Rounds value to the given number of decimals, halves away from zero.
float roundTo(double value, int decimals);

// One centre-of-mass pass over rawModel with grid plane (a, b) and columns
// along c (a, b, c a permutation of 0, 1, 2). Prints its progress and result.
// Empty when no grid node lies inside the body (then a message is printed).
std::optional<Vec3> computeCentreOfMass(ToolState& state, int a, int b, int c, std::ostream& out);

// The same walk over centredModel: the inertia tensor per unit mass about the
// origin of the centred coordinates.
std::optional<Matrix3> computeInertiaTensor(ToolState& state, int a, int b, int c,
                                            std::ostream& out);

// The whole computation, after a successful read with step and precision set:
// centre of mass, the mesh moved to it (triangleVertices, centredModel, box,
// boundingRadius), then the inertia tensor. Prints the report. Returns false
// (and sets nothing of the results) when the step is unusable or a pass finds
// no sample inside the body.
bool computeMassProperties(ToolState& state, std::ostream& out);

}  // namespace inertial

#endif
