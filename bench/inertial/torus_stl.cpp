// Writes a closed torus as a binary STL file, for timing the tool on large imported meshes:
//
//   inertial_torus_stl FILE [AROUND [ACROSS]]
//
// A torus about the z axis through (0.1, 0.2, 0.3), ring radius 3, tube radius 1, with
// 2 * AROUND * ACROSS outward-wound triangles: the defaults 1000 and 500 give 1 000 000
// triangles, 50 000 084 bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/inertial/meshformats.h"
#include "tests/inertial/testmeshes.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: inertial_torus_stl FILE [AROUND [ACROSS]]\n");
        return 2;
    }
    const int around = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int across = argc > 3 ? std::atoi(argv[3]) : 500;
    if (around < 3 || across < 3) {
        std::fprintf(stderr, "inertial_torus_stl: AROUND and ACROSS must be at least 3\n");
        return 2;
    }
    const inertial::testing::Mesh torus =
        inertial::testing::torusMesh(3.0f, 1.0f, {0.1f, 0.2f, 0.3f}, around, across);
    if (!inertial::testing::writeFile(argv[1], inertial::testing::stlBinary(torus))) {
        std::fprintf(stderr, "inertial_torus_stl: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu triangles\n", argv[1], torus.triangleCount());
    return 0;
}
