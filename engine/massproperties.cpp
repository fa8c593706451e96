/*
 * Tests a mass and an inertia tensor in stages, each relying on those before: sign of the mass,
 * size of the tensor, symmetry, then the principal moments. The first stage that fails writes its
 * phrase into `problem` and returns; on success `problem` is left as it was.
 */
#include "engine/massproperties.h"

#include "common/principalmoments.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

void principalMoments(const double tensor[3][3], double moments[3])
{
    const std::array<double, 3> m = principalMomentsOf(tensor);
    std::copy(m.begin(), m.end(), moments);
}

bool massPropertiesPossible(const float tensor[9], float mass, std::string& problem)
{
    // Written as a negated comparison so that a NaN mass is refused too.
    if (!(mass > 0)) {
        std::ostringstream text;
        text << "the mass " << mass << " is not positive";
        problem = text.str();
        return false;
    }
    double t[3][3];
    double largest = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = tensor[3 * i + j];
            largest = std::max(largest, std::fabs(t[i][j]));
        }
    if (!(largest > 0) || !std::isfinite(largest)) {
        problem = "the inertia tensor is zero";
        return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (std::fabs(t[i][j] - t[j][i]) > MASS_PROPERTY_TOLERANCE * largest) {
                problem = "the inertia tensor is not symmetric";
                return false;
            }
    double m[3];
    principalMoments(t, m);
    std::ostringstream moments;
    moments << " (principal moments " << m[0] << ", " << m[1] << ", " << m[2] << ")";
    if (!(m[0] > 1e-12 * m[2])) {
        problem = "the inertia tensor is not positive definite" + moments.str();
        return false;
    }
    // This relies on the moments being sorted. Moments 1, 1, 2.05 pass, as 2 ≥ 0.97 × 2.05 = 1.99;
    // 1, 1, 2.1 fail, as 0.97 × 2.1 = 2.04.
    if (m[0] + m[1] < (1 - MASS_PROPERTY_TOLERANCE) * m[2]) {
        problem = "the principal moments of the inertia tensor break the triangle inequality" + moments.str();
        return false;
    }
    return true;
}
