/*
 * Draws a flip-book animation on a textured square held in a small scene graph that is built once
 * and then only has its fields changed. After start() resets the playback, each tick() turns the
 * square and, when a frame period has passed, moves the texture coordinates to the next cell. The
 * caller puts the graph into the parent, since start() does not; tick() takes it out after the
 * last frame.
 */
#include "engine/animatedsprite.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <Inventor/nodes/SoTransparencyType.h>

AnimatedSprite::AnimatedSprite()
{
    spriteGraph = new SoSeparator;
    // This reference keeps the graph alive when tick() removes it from the parent, so the sprite
    // can be shown again.
    spriteGraph->ref();
    transform = new SoMatrixTransform;
    corners = new SoCoordinate3;
    strip = new SoIndexedTriangleStripSet;
    texture = new SoTexture2;
    textureCoords = new SoTextureCoordinate2;

    auto* transparency = new SoTransparencyType;
    transparency->value = SoTransparencyType::DELAYED_BLEND;
    texture->model = SoTexture2::MODULATE;

    // The strip comes last because it is drawn with the state set by the nodes before it.
    spriteGraph->addChild(transform);
    spriteGraph->addChild(corners);
    spriteGraph->addChild(transparency);
    spriteGraph->addChild(texture);
    spriteGraph->addChild(textureCoords);
    spriteGraph->addChild(strip);

    const int32_t indices[5] = {0, 1, 2, 3, -1};
    strip->coordIndex.setValues(0, 5, indices);
    strip->textureCoordIndex.setValues(0, 5, indices);
    const SbVec2f initial[4] = {SbVec2f(0, 0), SbVec2f(0, 1), SbVec2f(1, 1), SbVec2f(1, 0)};
    textureCoords->point.setValues(0, 4, initial);
    buildCorners();
}

AnimatedSprite::~AnimatedSprite()
{
    spriteGraph->unref();
}

void AnimatedSprite::setSize(float size)
{
    halfSize = size / 2;
    buildCorners();
}

void AnimatedSprite::setTexture(const char* fileName, int frameGrid)
{
    texture->filename.setValue(fileName);
    gridSize = frameGrid;
}

// With lastFrameTime at zero, the first tick whose time exceeds one frame period shows frame 0 at
// once.
void AnimatedSprite::start()
{
    active = true;
    frame = 0;
    lastFrameTime = 0.0;
}

void AnimatedSprite::buildCorners()
{
    const float h = halfSize;
    const SbVec3f square[4] = {SbVec3f(-h, -h, 0), SbVec3f(h, -h, 0), SbVec3f(-h, h, 0),
                               SbVec3f(h, h, 0)};
    corners->point.setValues(0, 4, square);
}

// The grid must be at least 1, as it divides here. With a grid of 4, index 6 gives column 2, row
// 1: s from 0.5 to 0.75, t from 0.25 to 0.5. The cell's corners follow the order of
// buildCorners().
void AnimatedSprite::setFrame(int index)
{
    const int n = gridSize;
    const int c = index % n;
    const int r = index / n;
    const float d = 1.0f / static_cast<float>(n);
    const SbVec2f cell[4] = {SbVec2f(d * c, d * r), SbVec2f(d * (c + 1), d * r),
                             SbVec2f(d * c, d * (r + 1)), SbVec2f(d * (c + 1), d * (r + 1))};
    textureCoords->point.setValues(0, 4, cell);
}

void AnimatedSprite::tick(double time, double /*dt*/)
{
    // The square lies parallel to the camera's image plane, its front towards the camera.
    if (camera) camera->orientation.getValue().getValue(cameraAxis, cameraAngle);
    SbMatrix m;
    m.setTransform(position, SbRotation(cameraAxis, cameraAngle), SbVec3f(1, 1, 1),
                   SbRotation(SbVec3f(0, 0, 1), 0));
    transform->matrix.setValue(m);

    // At most one frame change per tick: a slow frame loop slows the animation down.
    if (1.0 / frameRate < time - lastFrameTime) {
        lastFrameTime = time;
        // The end comes one period after the last frame was shown, so that frame gets its full
        // time: a grid of 2 shows frames 0 to 3 and finishes on the fifth change.
        if (frame >= gridSize * gridSize) {
            frame = 0;
            active = false;
            if (parent && parent->findChild(spriteGraph) >= 0) parent->removeChild(spriteGraph);
        } else {
            setFrame(frame);
            frame += 1;
        }
    }
}
