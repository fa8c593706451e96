// Mesh files with their mass-property annotation, through Coin's VRML reader and ours.
#include "engine/scenegraphobject.h"
#include "quietcoin.h"

#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = initialiseQuietCoin();
    (void)ready;
    SoInput input;
    input.setBuffer(data, size);
    SoSeparator* shape = SceneGraphObject::readMesh(input, "fuzz input");
    if (!shape) return 0;
    SceneGraphObject body;
    body.setMass(10);
    body.attachShape(shape, DISPLAY_SHAPE | COLLISION_SHAPE, true);
    // Whatever the file says, the inverse inertia is finite.
    const SbMatrix inv = body.getInverseInertia();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(inv[i][j])) std::abort();
    body.integrate(0, 0.01);
    shape->unref();
    return 0;
}
