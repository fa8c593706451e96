#pragma once

// Two of Coin's vector operations written out inline for the hot paths of the exact mesh test,
// with the same arithmetic in the same order, so that they give Coin's results bit for bit
// (a test holds them to Coin's own functions). Coin's versions are calls into the library.

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <cmath>

// SbMatrix::multVecMatrix: the point `p` through the row-vector matrix `m`, divided by w. Takes
// the matrix's values (SbMatrix::getValue), since SbMatrix's own element access is a library call.
inline SbVec3f placePoint(const SbMat& m, const SbVec3f& p)
{
    const float w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
    return SbVec3f((p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0]) / w,
                   (p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1]) / w,
                   (p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]) / w);
}

// SbVec3f::length: the square root, in double, of the single-precision squared length. The
// length never falls as the square grows, so a shorter length needs a smaller square.
inline float lengthFromSquare(float square)
{
    return static_cast<float>(std::sqrt(static_cast<double>(square)));
}

inline float lengthOf(const SbVec3f& v) { return lengthFromSquare(v.sqrLength()); }
