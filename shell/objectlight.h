#pragma once

#include "engine/objectlight.h"

class SoPointLight;
class SoSpotLight;

// A white point light of intensity 1 that follows a body's position.
class ObjectPointLight : public ObjectLight
{
public:
    ObjectPointLight();
    void attach(SoGroup* parent) override;
    void setPosition(SbVec3f position) override;
    void setDirection(SbVec3f direction) override;
    SoPointLight* getLight() const { return light; }

private:
    SoPointLight* light;  // not referenced: the parent group holds the node
};

// A white spot light (cut-off π/4) that follows a body's position and forward direction.
class ObjectSpotLight : public ObjectLight
{
public:
    ObjectSpotLight();
    void attach(SoGroup* parent) override;
    void setPosition(SbVec3f position) override;
    void setDirection(SbVec3f direction) override;
    SoSpotLight* getLight() const { return light; }

private:
    SoSpotLight* light;  // not referenced: the parent group holds the node
};
