#pragma once

// Whether mass properties can belong to a body at all.
//
// An inertia tensor is symmetric and positive definite, and its principal moments A, B, C keep
// the triangle inequality A + B ≥ C: each moment sums the squared distances from its axis, and
// the two others together sum at least as much. A tensor that breaks any of this (a negated one,
// a zero one) makes a body that gains energy at every contact and leaves the box within
// seconds; such a node is refused where it is read.

#include <string>

// Share of the largest moment by which a sampled tensor may miss symmetry or the triangle
// inequality: the sampling that writes the annotation is good to a few per cent.
const double MASS_PROPERTY_TOLERANCE = 0.03;

// The principal moments of a symmetric 3×3 tensor (its eigenvalues), smallest first.
void principalMoments(const double tensor[3][3], double moments[3]);

// Checks the tensor (row by row, per unit mass) and the mass. False with `problem` set to a
// short English phrase ("the inertia tensor is not symmetric", ...) when they cannot be a body's.
bool massPropertiesPossible(const float tensor[9], float mass, std::string& problem);
