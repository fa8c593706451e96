#pragma once

// Whether an object's transform node holds its placement, bit for bit.
#include "engine/scenegraphobject.h"

#include <Inventor/nodes/SoMatrixTransform.h>

#include <cstring>

inline bool nodeHoldsPlacement(const SceneGraphObject& obj)
{
    return std::memcmp(obj.getTransform()->matrix.getValue().getValue(), obj.getPlacement().getValue(),
                       sizeof(SbMat)) == 0;
}
