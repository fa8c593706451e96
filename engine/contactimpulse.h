#pragma once

// Impulses at a contact point between two rigid bodies, worked out in double precision.
//
// The bodies keep their state in single precision, and an elastic impulse worked out in it
// does not give back quite the energy it took: the world tensor and its inverse are each
// rounded, so that they are inverses of each other only to a few parts in a million for a
// long thin body, and the impulse, measured with the one, gains a little energy, measured with
// the other. A light body spinning fast, struck hundreds of times a minute, gained a tenth of a
// per cent of the whole box's energy in half an hour. Here the turn, both tensors and the
// impulse are exact to double precision; only the velocities handed back are rounded.

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>

#include <vector>

struct Vec3d
{
    double x = 0, y = 0, z = 0;

    Vec3d() = default;
    Vec3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit Vec3d(const SbVec3f& v) : x(v[0]), y(v[1]), z(v[2]) {}
    SbVec3f toFloat() const
    {
        return SbVec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
    Vec3d operator+(const Vec3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3d operator-(const Vec3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3d operator-() const { return {-x, -y, -z}; }
    Vec3d& operator+=(const Vec3d& o) { return *this = *this + o; }
    double dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d cross(const Vec3d& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double length() const;
};

struct Mat3d
{
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    Vec3d operator*(const Vec3d& v) const
    {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // R · T · Rᵀ: a body-frame tensor T in the world frame of the turn R (body to world).
    Mat3d turned(const Mat3d& R) const;
    // The body-to-world turn of an orientation, from its unit quaternion in double.
    static Mat3d turnOf(const SbRotation& orientation);
};

// One body at a contact: what an impulse needs of it and what it changes. A body that does not
// move (a static one) takes no impulse and has no velocity.
struct ImpulseBody
{
    bool moves = false;
    double inverseMass = 0;
    Mat3d inverseInertia;  // world frame, of mass × tensor, at the pose the impulse acts in
    Vec3d velocity;        // world frame, of the centre of mass (units per second)
    Vec3d spin;            // world frame angular velocity (radians per second)
    Vec3d centre;          // world frame centre of mass

    // Velocity of the body's material point at the world point p.
    Vec3d pointVelocity(const Vec3d& p) const { return moves ? velocity + spin.cross(p - centre) : Vec3d(); }
    // How much that point's velocity along the unit direction n changes for a unit impulse
    // along n at p: 1/m + ((W (r × n)) × r) · n, with r = p − centre. Zero for a fixed body.
    double compliance(const Vec3d& p, const Vec3d& n) const;
    // Applies the impulse J at the world point p: v += J / m, ω += W (r × J).
    void push(const Vec3d& p, const Vec3d& J);
};

// The response of a contact at the point p between `a` and `b` (either may be fixed) along the
// unit normal n, which runs from a towards b. With u the relative velocity uA − uB of the
// material points:
//   normal impulse j = −(1 + e) (u · n) / (kA(n) + kB(n)), a receiving +j n and b −j n, given
//   only while the points approach (u · n > 0), with e the restitution;
//   then, with friction coefficient μ > 0, a tangential impulse against what slip u_t is left,
//   as large as stops it (|u_t| / (kA(t) + kB(t))) but no larger than μ |j| (Coulomb's cone).
// Returns the normal impulse's size |j| (0 when the points part), and in `total` the whole
// impulse a received (b received its negative).
double applyContactImpulse(ImpulseBody& a, ImpulseBody& b, const Vec3d& p, const Vec3d& n, double restitution,
                           double friction, Vec3d& total);

// The response of a contact over a patch of points (a face lying on a face touches along a
// whole outline, and one point under the centre would let friction tip the body over): first
// the impulses that stop every point together, by sequential impulses, each point's sum of
// normal impulses kept non-negative and its friction within μ times it; then, for the points
// that came in faster than `restingSpeed`, e times the stopping impulse once more, friction
// within μ (1 + e) times it. The bounce never leaves the bodies with more energy than they
// came with. Returns the sum of the normal impulses.
double applyPatchImpulse(ImpulseBody& a, ImpulseBody& b, const std::vector<Vec3d>& points, const Vec3d& n,
                         double restitution, double friction, double restingSpeed);

// At most `most` of the points (world frame) that span the patch they lie in, seen along n: the
// two farthest apart, then those that enclose the largest area with them.
std::vector<Vec3d> spanningPoints(const std::vector<Vec3d>& points, const Vec3d& n, size_t most = 4);
