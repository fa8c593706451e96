#include "engine/massproperties.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

void principalMoments(const double tensor[3][3], double moments[3])
{
    // Cyclic Jacobi rotations: each zeroes one off-diagonal entry; a few sweeps leave the
    // eigenvalues on the diagonal to double precision.
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = (tensor[i][j] + tensor[j][i]) / 2;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        if (off <= 1e-30 * diagonal || off == 0) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {  // columns p and q
                    const double kp = a[k][p], kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k) {  // rows p and q
                    const double pk = a[p][k], qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
            }
    }
    for (int i = 0; i < 3; ++i) moments[i] = a[i][i];
    std::sort(moments, moments + 3);
}

bool massPropertiesPossible(const float tensor[9], float mass, std::string& problem)
{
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
    if (m[0] + m[1] < (1 - MASS_PROPERTY_TOLERANCE) * m[2]) {
        problem = "the principal moments of the inertia tensor break the triangle inequality" + moments.str();
        return false;
    }
    return true;
}
