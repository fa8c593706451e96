#pragma once

// A few of Coin's vector and matrix operations written out inline for the hot paths (the exact
// mesh test, the integration), with the same arithmetic in the same order, so that they give
// Coin's results bit for bit (a test holds them to Coin's own functions). Coin's versions are
// calls into the library.

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <cmath>
#include <cstring>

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

// The product a · b of SbMatrix's operator* (and multRight): each entry a sum of four products
// in index order, except that a factor holding exactly the identity's bits gives the other
// factor unchanged (so a −0 in it stays −0). Row i of the product is Σk a[i][k] · (row k of b),
// worked out four entries at a time with each entry's sum in the same order.
inline SbMatrix matrixProduct(const SbMatrix& a, const SbMatrix& b)
{
    static const SbMat identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const SbMat& x = a.getValue();
    const SbMat& y = b.getValue();
    if (std::memcmp(y, identity, sizeof(SbMat)) == 0) return a;
    if (std::memcmp(x, identity, sizeof(SbMat)) == 0) return b;
    typedef float Row __attribute__((vector_size(16)));
    Row rows[4];
    std::memcpy(rows, y, sizeof rows);
    SbMat r;
    for (int i = 0; i < 4; ++i) {
        const Row sum = Row{x[i][0], x[i][0], x[i][0], x[i][0]} * rows[0] +
                        Row{x[i][1], x[i][1], x[i][1], x[i][1]} * rows[1] +
                        Row{x[i][2], x[i][2], x[i][2], x[i][2]} * rows[2] +
                        Row{x[i][3], x[i][3], x[i][3], x[i][3]} * rows[3];
        std::memcpy(r[i], &sum, sizeof sum);
    }
    return SbMatrix(r);
}
