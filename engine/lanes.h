#pragma once

// Four floats handled at once (the compiler's vector types: SSE on x86-64). The geometry using
// them keeps x, y, z in lanes 0 to 2 and a zero in lane 3.

#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t LaneMask __attribute__((vector_size(16)));

inline Lanes lanes(float x, float y, float z) { return Lanes{x, y, z, 0}; }

// x, y, z from the first three of four floats in a row (the fourth, whatever it holds, is read
// and dropped).
inline Lanes loadXYZ(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & LaneMask{-1, -1, -1, 0});
}

inline Lanes splat(float v) { return Lanes{v, v, v, v}; }

// The dot product of lanes 0 to 2.
inline float dot3(Lanes a, Lanes b)
{
    const Lanes p = a * b;
    return p[0] + p[1] + p[2];
}

inline Lanes absLanes(Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & 0x7fffffff); }

// Whether any lane of a comparison holds.
inline bool anyLane(LaneMask m)
{
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}
