#include "engine/contactimpulse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

double ImpulseBody::compliance(const Vec3d& p, const Vec3d& n) const
{
    if (!moves) return 0;
    const Vec3d r = p - centre;
    return inverseMass + (inverseInertia * r.cross(n)).cross(r).dot(n);
}

void ImpulseBody::push(const Vec3d& p, const Vec3d& J)
{
    if (!moves) return;
    velocity += J * inverseMass;
    spin += inverseInertia * (p - centre).cross(J);
}

namespace {

// The impulse on a at p that stops what slip `u` (relative point velocity, a against b) has
// across the normal n, within Coulomb's cone of `limit`.
Vec3d frictionImpulse(const ImpulseBody& a, const ImpulseBody& b, const Vec3d& p, const Vec3d& u, const Vec3d& n,
                      double limit)
{
    const Vec3d slip = u - n * u.dot(n);
    const double speed = slip.length();
    if (!(speed > 0) || !(limit > 0)) return Vec3d();
    const Vec3d t = slip * (1 / speed);
    const double k = a.compliance(p, t) + b.compliance(p, t);
    if (!(k > 0)) return Vec3d();
    return t * -std::min(speed / k, limit);
}

Vec3d relativeVelocity(const ImpulseBody& a, const ImpulseBody& b, const Vec3d& p)
{
    return a.pointVelocity(p) - b.pointVelocity(p);
}

// The two bodies' motion: with a patch's sums, all that a pass over the patch reads and changes.
std::array<Vec3d, 4> motionOf(const ImpulseBody& a, const ImpulseBody& b)
{
    return {a.velocity, a.spin, b.velocity, b.spin};
}

// Equal to the bit: a zero keeps its sign.
template <typename T>
bool sameBits(const T& x, const T& y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

}  // namespace

double applyContactImpulse(ImpulseBody& a, ImpulseBody& b, const Vec3d& p, const Vec3d& n, double restitution,
                           double friction, Vec3d& total)
{
    total = Vec3d();
    const double approach = relativeVelocity(a, b, p).dot(n);
    const double k = a.compliance(p, n) + b.compliance(p, n);
    if (!(approach > 0) || !(k > 0)) return 0;
    const double j = -(1 + restitution) * approach / k;
    total = n * j;
    a.push(p, total);
    b.push(p, -total);
    if (friction > 0) {
        const Vec3d f = frictionImpulse(a, b, p, relativeVelocity(a, b, p), n, friction * std::fabs(j));
        a.push(p, f);
        b.push(p, -f);
        total += f;
    }
    return std::fabs(j);
}

namespace {

// Friction at a point of a patch: the impulse that stops what slip is left there, with the sum
// of the point's friction impulses, `sum` before, held within Coulomb's cone of `limit`. Pushes
// both bodies; returns the new sum.
Vec3d holdSlip(ImpulseBody& a, ImpulseBody& b, const Vec3d& p, const Vec3d& n, const Vec3d& sum, double limit)
{
    Vec3d wanted = sum + frictionImpulse(a, b, p, relativeVelocity(a, b, p), n, INFINITY);
    const double size = wanted.length();
    if (size > limit) wanted = wanted * (limit / size);
    const Vec3d F = wanted - sum;
    a.push(p, F);
    b.push(p, -F);
    return wanted;
}

// ½ m v² + ½ ω · I ω, with I ω solved from W (I ω) = ω.
double kineticEnergy(const ImpulseBody& body)
{
    if (!body.moves) return 0;
    const double(&W)[3][3] = body.inverseInertia.m;
    const Vec3d& w = body.spin;
    const Vec3d c0(W[0][0], W[1][0], W[2][0]), c1(W[0][1], W[1][1], W[2][1]), c2(W[0][2], W[1][2], W[2][2]);
    const double det = c0.dot(c1.cross(c2));
    double spin = 0;
    if (det != 0) {  // Cramer's rule
        const Vec3d L(w.dot(c1.cross(c2)) / det, c0.dot(w.cross(c2)) / det, c0.dot(c1.cross(w)) / det);
        spin = w.dot(L);
    }
    return 0.5 * body.velocity.dot(body.velocity) / body.inverseMass + 0.5 * spin;
}

}  // namespace

double applyPatchImpulse(ImpulseBody& a, ImpulseBody& b, const std::vector<Vec3d>& points, const Vec3d& n,
                         double restitution, double friction, double restingSpeed)
{
    // Enough passes for the impulses of a handful of points to settle on each other.
    const int PASSES = 16;
    struct Point
    {
        Vec3d p;
        double k = 0;          // compliance along n
        bool bounces = false;  // came in faster than a body at rest does
        double normal = 0;     // sum of the normal impulses given (a receives −normal · n)
        Vec3d tangential;      // sum of the friction impulses a received
    };
    std::vector<Point> patch;
    bool anyBounces = false;
    for (const Vec3d& p : points) {
        Point point;
        point.p = p;
        point.k = a.compliance(p, n) + b.compliance(p, n);
        if (!(point.k > 0)) continue;
        const double approach = relativeVelocity(a, b, p).dot(n);
        point.bounces = restitution > 0 && approach > restingSpeed;
        anyBounces = anyBounces || point.bounces;
        patch.push_back(point);
    }
    const double energyBefore = anyBounces ? kineticEnergy(a) + kineticEnergy(b) : 0;

    // 1. The points stopped together: each one's approach taken out, none pulled.
    for (int pass = 0; pass < PASSES; ++pass) {
        // A pass that leaves the bodies' motion and the sums as they were, to the bit, is the
        // last that changes anything: every later one would read and do the same.
        const std::array<Vec3d, 4> before = motionOf(a, b);
        bool sumsKept = true;
        for (Point& point : patch) {
            const double approach = relativeVelocity(a, b, point.p).dot(n);
            const double sum = std::max(0.0, point.normal + approach / point.k);
            const Vec3d J = n * -(sum - point.normal);
            sumsKept = sumsKept && sameBits(sum, point.normal);
            point.normal = sum;
            a.push(point.p, J);
            b.push(point.p, -J);
            if (!(friction > 0)) continue;
            const Vec3d held = holdSlip(a, b, point.p, n, point.tangential, friction * point.normal);
            sumsKept = sumsKept && sameBits(held, point.tangential);
            point.tangential = held;
        }
        if (sumsKept && sameBits(motionOf(a, b), before)) break;
    }
    double total = 0;
    for (const Point& point : patch) total += point.normal;
    if (!anyBounces) return total;

    // 2. The bounce: each point that came in fast gets e times the impulse that stopped it once
    //    more (it gives back what the stop took, as a ball's bounce does), and friction within
    //    μ times the whole. Aimed at e times each point's own approach instead, points that came
    //    in at different speeds asked for more than the stop took: a cube rocking onto an edge
    //    gained energy at every landing and hopped for ever. Where the stops did not settle on
    //    each other in the passes, the bounce is cut so that the patch gives back at most the
    //    energy the bodies came with.
    const double energyStopped = kineticEnergy(a) + kineticEnergy(b);
    const std::array<Vec3d, 4> stopped = motionOf(a, b);
    for (Point& point : patch) {
        if (!point.bounces) continue;
        const Vec3d J = n * -(restitution * point.normal);
        a.push(point.p, J);
        b.push(point.p, -J);
        if (friction > 0)
            point.tangential = holdSlip(a, b, point.p, n, point.tangential, friction * (1 + restitution) * point.normal);
    }
    const std::array<Vec3d, 4> bounced = motionOf(a, b);
    // The motion along the way from the stop (s = 0) to the whole bounce (s = 1).
    auto moveTo = [&](double s) {
        a.velocity = stopped[0] + (bounced[0] - stopped[0]) * s;
        a.spin = stopped[1] + (bounced[1] - stopped[1]) * s;
        b.velocity = stopped[2] + (bounced[2] - stopped[2]) * s;
        b.spin = stopped[3] + (bounced[3] - stopped[3]) * s;
    };
    const double energyBounced = kineticEnergy(a) + kineticEnergy(b);
    double share = 1;
    if (energyBounced > energyBefore) {
        // The energy is E(s) = E(0) + B s + C s² on the way; the largest s with E(s) <= the
        // energy before.
        moveTo(0.5);
        const double C = 2 * (energyBounced - 2 * (kineticEnergy(a) + kineticEnergy(b)) + energyStopped);
        const double B = energyBounced - energyStopped - C;
        const double room = std::max(0.0, energyBefore - energyStopped);
        share = C > 0 ? (-B + std::sqrt(std::max(0.0, B * B + 4 * C * room))) / (2 * C) : 0;
        share = std::clamp(share, 0.0, 1.0);
        moveTo(share);
    }
    for (const Point& point : patch)
        if (point.bounces) total += share * restitution * point.normal;
    return total;
}

std::vector<Vec3d> spanningPoints(const std::vector<Vec3d>& points, const Vec3d& n, size_t most)
{
    if (points.size() <= most) return points;
    auto flat = [&](const Vec3d& v) { return v - n * v.dot(n); };
    auto farthestFrom = [&](const Vec3d& from) {
        size_t best = 0;
        double distance = -1;
        for (size_t i = 0; i < points.size(); ++i) {
            const double d = flat(points[i] - from).length();
            if (d > distance) {
                distance = d;
                best = i;
            }
        }
        return best;
    };
    Vec3d centroid;
    for (const Vec3d& p : points) centroid += p;
    centroid = centroid * (1.0 / static_cast<double>(points.size()));
    std::vector<size_t> chosen;
    chosen.push_back(farthestFrom(centroid));
    chosen.push_back(farthestFrom(points[chosen[0]]));
    // The third and fourth: the largest triangle with the first two on either side of them.
    const Vec3d base = points[chosen[1]] - points[chosen[0]];
    for (const double side : {1.0, -1.0}) {
        if (chosen.size() >= most) break;
        size_t best = points.size();
        double area = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double signedArea = side * base.cross(points[i] - points[chosen[0]]).dot(n);
            if (signedArea > area) {
                area = signedArea;
                best = i;
            }
        }
        if (best < points.size()) chosen.push_back(best);
    }
    std::vector<Vec3d> spanning;
    for (size_t i : chosen) spanning.push_back(points[i]);
    return spanning;
}
