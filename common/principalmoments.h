// The principal moments of an inertia tensor (its eigenvalues), smallest first. The box programs
// check the tensors they read with them and `inertial` compares its sampled tensor with the exact
// one by them; so the one computation lives here, beside both.
#ifndef VOIDRUN_COMMON_PRINCIPALMOMENTS_H
#define VOIDRUN_COMMON_PRINCIPALMOMENTS_H

#include <algorithm>
#include <array>
#include <cmath>

// The tensor is taken as symmetric: its mean with its transpose.
inline std::array<double, 3> principalMomentsOf(const double tensor[3][3])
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
    std::array<double, 3> moments = {a[0][0], a[1][1], a[2][2]};
    std::sort(moments.begin(), moments.end());
    return moments;
}

#endif
