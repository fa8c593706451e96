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

// Prints the rows of a tensor, each entry (times scale, in double)
// right-aligned in ten characters, and a longer entry after a blank, so that
// two entries never run together.
void printTensor(const Matrix3& m, std::ostream& out, double scale = 1.0);

// Rounds value to the given number of decimals, halves away from zero.
float roundTo(double value, int decimals);

// The step the computation uses, in local units: the step, or for a negative
// step -N the longest extent of the box as read over N.
float resolvedStep(const ToolState& state);

// The size of the sampling grid for the step, the precision and the box as
// read, before anything is sampled: the nodes on each axis of the widened box,
// the columns cast by the passes of one kind, all nodes of those passes, and
// about how long the sampling would take on this machine.
// A grid that would take longer than this to sample (seconds) is refused
// before it starts: about a minute here.
constexpr double kGridCeilingSeconds = 60;

struct GridEstimate {
    double nodes[3] = {0, 0, 0};
    int passes = 0;
    double columns = 0;
    double cells = 0;
    double seconds = 0;
};
GridEstimate estimateGrid(const ToolState& state);

// Moves the mesh so that the point localCentre (in local coordinates) is its
// origin: localCentre, centreOfMass, the box (widened by the step's margins)
// and boundingRadius. triangleVertices is emptied (see moveCorners).
void moveMesh(ToolState& state, const Vec3& localCentre);

// triangleVertices: the corners of meshTriangles moved to the centre of mass
// (localCentre), for the preview. Made only where needed: at 36 bytes a
// triangle they would be the largest list of a run.
void moveCorners(ToolState& state);

// rawModel over meshPoints and meshTriangles, unless it is finalised already.
// The computation makes it when it starts (after the checks of the mesh, so
// that their lists and the model are not held at once).
void buildRawModel(ToolState& state);

// One centre-of-mass pass over rawModel with grid plane (a, b) and columns
// along c (a, b, c a permutation of 0, 1, 2). Prints its progress and its
// result in input coordinates; returns it in local coordinates.
// Empty when no grid node lies inside the body (then a message is printed).
std::optional<Vec3> computeCentreOfMass(ToolState& state, int a, int b, int c, std::ostream& out);

// The same walk over centredModel: the inertia tensor per unit mass about the
// origin of the centred coordinates.
std::optional<Matrix3> computeInertiaTensor(ToolState& state, int a, int b, int c,
                                            std::ostream& out);

// The whole computation, after a successful read with step and precision set:
// centre of mass (through rawModel, made if not yet), the mesh moved to it
// (centredModel, box, boundingRadius), then the inertia tensor. Prints the report. Returns false
// (and sets nothing of the results) when the step is unusable or a pass finds
// no sample inside the body.
bool computeMassProperties(ToolState& state, std::ostream& out);

}  // namespace inertial

#endif
