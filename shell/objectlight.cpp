/*
 * Wraps a Coin point light and a Coin spot light behind the common ObjectLight interface. Each
 * constructor creates its node, attach hands it to a group, and the setters then write straight
 * into the node's fields.
 */
#include "shell/objectlight.h"

#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoSpotLight.h>

ObjectPointLight::ObjectPointLight()
{
    light = new SoPointLight;
    light->color.setValue(1, 1, 1);
    light->location.setValue(0, 0, 0);
    light->intensity = 1.0f;
}

void ObjectPointLight::attach(SoGroup* parent)
{
    // The group takes the first reference to the node. The setters may be used only as long as a
    // parent keeps the node alive.
    parent->addChild(light);
}

void ObjectPointLight::setPosition(SbVec3f position)
{
    light->location = position;
}

// A point light shines equally in all directions, so there is nothing to set.
void ObjectPointLight::setDirection(SbVec3f /*direction*/) {}

ObjectSpotLight::ObjectSpotLight()
{
    light = new SoSpotLight;
    light->color.setValue(1, 1, 1);
    light->location.setValue(0, 0, 0);
    light->direction.setValue(0, 0, -1);
    light->intensity = 1.0f;
    // A rate of 0 keeps the light even across the cone.
    light->dropOffRate = 0.0f;
    // The angle is measured from the axis to the edge, 45 degrees, so the whole cone spans 90.
    light->cutOffAngle = 0.7853982f;
}

void ObjectSpotLight::attach(SoGroup* parent)
{
    parent->addChild(light);
}

void ObjectSpotLight::setPosition(SbVec3f position)
{
    light->location = position;
}

void ObjectSpotLight::setDirection(SbVec3f direction)
{
    light->direction = direction;
}
