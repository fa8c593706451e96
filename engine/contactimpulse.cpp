#include "engine/contactimpulse.h"

#include <algorithm>
#include <cmath>

double Vec3d::length() const { return std::sqrt(dot(*this)); }

Mat3d Mat3d::turned(const Mat3d& R) const
{
    Mat3d rt;  // R · T
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rt.m[i][j] = R.m[i][0] * m[0][j] + R.m[i][1] * m[1][j] + R.m[i][2] * m[2][j];
    Mat3d out;  // (R · T) · Rᵀ
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = rt.m[i][0] * R.m[j][0] + rt.m[i][1] * R.m[j][1] + rt.m[i][2] * R.m[j][2];
    return out;
}

Mat3d Mat3d::turnOf(const SbRotation& orientation)
{
    // Coin keeps (x, y, z, w) with w the real part; a rounded quaternion is made unit again.
    const float* q = orientation.getValue();
    double x = q[0], y = q[1], z = q[2], w = q[3];
    const double norm = std::sqrt(x * x + y * y + z * z + w * w);
    if (norm > 0) {
        x /= norm;
        y /= norm;
        z /= norm;
        w /= norm;
    }
    Mat3d R;
    R.m[0][0] = 1 - 2 * (y * y + z * z);
    R.m[0][1] = 2 * (x * y - z * w);
    R.m[0][2] = 2 * (x * z + y * w);
    R.m[1][0] = 2 * (x * y + z * w);
    R.m[1][1] = 1 - 2 * (x * x + z * z);
    R.m[1][2] = 2 * (y * z - x * w);
    R.m[2][0] = 2 * (x * z - y * w);
    R.m[2][1] = 2 * (y * z + x * w);
    R.m[2][2] = 1 - 2 * (x * x + y * y);
    return R;
}

double ImpulseBody::compliance(const Vec3d& n) const
{
    if (!moves) return 0;
    return inverseMass + (inverseInertia * lever.cross(n)).cross(lever).dot(n);
}

void ImpulseBody::push(const Vec3d& J)
{
    if (!moves) return;
    velocity += J * inverseMass;
    spin += inverseInertia * lever.cross(J);
}

namespace {

// The impulse on a that stops what slip `u` (relative point velocity, a against b) has across
// the normal n, within Coulomb's cone of `limit`.
Vec3d frictionImpulse(const ImpulseBody& a, const ImpulseBody& b, const Vec3d& u, const Vec3d& n,
                      double limit)
{
    const Vec3d slip = u - n * u.dot(n);
    const double speed = slip.length();
    if (!(speed > 0) || !(limit > 0)) return Vec3d();
    const Vec3d t = slip * (1 / speed);
    const double k = a.compliance(t) + b.compliance(t);
    if (!(k > 0)) return Vec3d();
    return t * -std::min(speed / k, limit);
}

}  // namespace

double applyContactImpulse(ImpulseBody& a, ImpulseBody& b, const Vec3d& n, double restitution, double friction,
                     Vec3d& total)
{
    total = Vec3d();
    const double approach = (a.pointVelocity() - b.pointVelocity()).dot(n);
    const double k = a.compliance(n) + b.compliance(n);
    if (!(approach > 0) || !(k > 0)) return 0;
    const double j = -(1 + restitution) * approach / k;
    total = n * j;
    a.push(total);
    b.push(-total);
    if (friction > 0) {
        const Vec3d f = frictionImpulse(a, b, a.pointVelocity() - b.pointVelocity(), n, friction * std::fabs(j));
        a.push(f);
        b.push(-f);
        total += f;
    }
    return std::fabs(j);
}
