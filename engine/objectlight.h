#pragma once

#include <Inventor/SbVec3f.h>

class SoGroup;

// A light that a simulated body can carry. The body hands it its pose in every integration
// step; what the light does with the pose is up to the concrete light (see shell/objectlight.h).
// The base class itself does nothing. Lights live until the process ends; nothing destroys one
// through this interface, so the destructor is protected rather than virtual.
class ObjectLight
{
public:
    ObjectLight() = default;
    ObjectLight(const ObjectLight&) = delete;
    ObjectLight& operator=(const ObjectLight&) = delete;

    // Puts the light node into `parent`, where it lights everything after it.
    virtual void attach(SoGroup* parent) { (void)parent; }
    // Moves the light to a world position.
    virtual void setPosition(SbVec3f position) { (void)position; }
    // Aims the light along a world direction.
    virtual void setDirection(SbVec3f direction) { (void)direction; }

protected:
    ~ObjectLight() = default;
};
