// Large buffers backed by huge pages where the kernel allows it. The tool's
// big arrays (the triangles of a mesh of millions, the ray model's nodes) are
// written once from end to end; with 4 KiB pages each of them costs tens of
// thousands of page faults, and in a virtual machine a fault costs
// microseconds. With transparent huge pages in "madvise" mode (Debian's
// default) a 2 MiB page is faulted in at once.
#ifndef VOIDRUN_TOOLS_INERTIAL_HUGEPAGES_H
#define VOIDRUN_TOOLS_INERTIAL_HUGEPAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inertial {

// Advises huge pages for the whole 2 MiB pages inside [data, data + bytes).
inline void adviseHugePages(void* data, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (bytes < 2 * kHuge) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// v.reserve(n), the room advised huge pages before anything is written to it.
template <class T>
void reserveHuge(std::vector<T>& v, std::size_t n)
{
    v.reserve(n);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// A vector of n copies of value, its room advised huge pages first.
template <class T>
std::vector<T> hugeVector(std::size_t n, const T& value)
{
    std::vector<T> v;
    reserveHuge(v, n);
    v.resize(n, value);
    return v;
}

}  // namespace inertial

#endif
