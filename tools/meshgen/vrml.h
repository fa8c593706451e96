#pragma once

// Writes a shape as a VRML 2.0 file in the layout that the mass-property tool reads: one Shape
// with its material and one IndexedFaceSet of triangles.
#include "tools/meshgen/shapes.h"

#include <ostream>

namespace meshgen {

void writeVrml(const ShapeFile& shape, std::ostream& out);

}  // namespace meshgen
