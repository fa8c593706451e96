#pragma once

// How thin a body is: the smallest width of its mesh over every direction.
//
// A body may move no further between two tests than it is thin, or it could pass through a
// surface unseen. The sides of its box are no bound for that: a body turned against its box is
// thinner across than any side (a missile whose box side is 2.16 is 1.60 across), and it is
// the width across the body in the direction it travels that counts.

#include <Inventor/SbVec3f.h>

#include <vector>

// A lower bound of the smallest width of the points over all directions, width(d) = max p · d −
// min p · d for unit d, within `tolerance` (a share) of the true smallest width: the result w
// satisfies (1 − tolerance) · true ≤ w ≤ true. 0 for fewer than two distinct points or points
// in one plane.
//
// The directions are searched by branch and bound over cells of the cube's faces projected on
// the sphere (half of it: width(d) = width(−d)): the width at a cell's centre bounds the width
// over the whole cell from above, and less the cell's angular reach times twice the points'
// radius about their centre from below, since width(d) − width(d') ≤ 2 R |d − d'|. Cells whose
// lower bound cannot beat the best width found are dropped; the others are cut in four.
float smallestWidth(const std::vector<SbVec3f>& points, float tolerance = 0.02f);
