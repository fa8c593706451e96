#pragma once

#include <Inventor/SbVec3f.h>

class SoCamera;
class SoCoordinate3;
class SoGroup;
class SoIndexedTriangleStripSet;
class SoMatrixTransform;
class SoSeparator;
class SoTexture2;
class SoTextureCoordinate2;

// A camera-facing textured square that plays the N × N frames of one image, frame i being the
// cell in column i mod N and row i div N. At the end of its frames it takes its graph out of
// its parent and becomes inactive, ready to be started again.
class AnimatedSprite
{
public:
    AnimatedSprite();
    ~AnimatedSprite();
    AnimatedSprite(const AnimatedSprite&) = delete;
    AnimatedSprite& operator=(const AnimatedSprite&) = delete;

    void setParent(SoGroup* group) { parent = group; }
    SoSeparator* getGraph() const { return spriteGraph; }
    void setPosition(float x, float y, float z) { position.setValue(x, y, z); }
    SbVec3f getPosition() const { return position; }
    // Edge length of the square.
    void setSize(float size);
    void setTexture(const char* fileName, int frameGrid);
    void setFrameRate(float framesPerSecond) { frameRate = framesPerSecond; }
    void setCamera(SoCamera* cam) { camera = cam; }
    void start();
    bool isActive() const { return active; }
    // Turns the square to the camera and, once per frame period, shows the next frame.
    // `time` in seconds; `dt` is not used.
    void tick(double time, double dt);
    void setFrame(int index);
    void buildCorners();

    int getFrame() const { return frame; }
    int getGridSize() const { return gridSize; }
    SoCoordinate3* getCorners() const { return corners; }
    SoTextureCoordinate2* getTextureCoords() const { return textureCoords; }

private:
    SoGroup* parent = nullptr;  // not referenced
    SoSeparator* spriteGraph;   // referenced; owns the nodes below
    SoMatrixTransform* transform;
    SbVec3f position{0, 0, 0};  // world position of the square's centre
    SbVec3f cameraAxis{0, 0, 1};
    float cameraAngle = 0;
    SoCoordinate3* corners;
    SoIndexedTriangleStripSet* strip;
    SoTexture2* texture;
    SoTextureCoordinate2* textureCoords;
    SoCamera* camera = nullptr;  // not referenced
    float halfSize = 0.5f;
    float frameRate = 15.0f;     // frames per second
    double lastFrameTime = 0.0;  // seconds, time of the last frame change
    int gridSize = 1;            // N
    int frame = 0;               // next frame to show
    bool active = false;
};
