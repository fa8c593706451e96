#include "shell/app.h"

#include "engine/animatedsprite.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/followcamera.h"
#include "shell/keyboardstate.h"
#include "shell/mousebuttonstate.h"
#include "shell/objectlight.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoOneShotSensor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace app {

windowsystem::Window* mainWindow = nullptr;
SoSeparator* root = nullptr;
KeyboardState* keyboardState = nullptr;
MouseButtonState* mouseState = nullptr;
FollowCamera* camera = nullptr;
ObjectPointLight* objectLight = nullptr;
SGOManager* manager = nullptr;
int nextObjectId = 0;

namespace {

const char* const HELP_CAPTION = "Start hry - Kolo 1 - nápověda";
const double MAX_STEP = 0.1;  // seconds: a stall costs at most one step of this length

const Program* program = nullptr;
int dampingUpLatch = 0;
int dampingDownLatch = 0;

void keyboardCallback(void*, SoEventCallback* node)
{
    keyboardState->handleEvent(node->getEvent());
    node->setHandled();
}

void mouseButtonCallback(void*, SoEventCallback* node)
{
    mouseState->handleEvent(node->getEvent());
    node->setHandled();
}

void addDirectionalLights()
{
    const SbVec3f directions[6] = {SbVec3f(0, 0, -1), SbVec3f(0, 0, 1), SbVec3f(0, 1, 0),
                                   SbVec3f(0, -1, 0), SbVec3f(1, 0, 0), SbVec3f(-1, 0, 0)};
    for (const SbVec3f& d : directions) {
        auto* light = new SoDirectionalLight;
        light->direction = d;
        light->color.setValue(1, 1, 1);
        light->intensity = 0.3f;
        root->addChild(light);
    }
}

void insertEventCallbacks()
{
    auto* mouseNode = new SoEventCallback;
    mouseNode->addEventCallback(SoMouseButtonEvent::getClassTypeId(), mouseButtonCallback, nullptr);
    root->insertChild(mouseNode, 0);
    auto* keyNode = new SoEventCallback;
    keyNode->addEventCallback(SoKeyboardEvent::getClassTypeId(), keyboardCallback, nullptr);
    root->insertChild(keyNode, 0);
}

// Frame step 1: the time since the previous frame, zero on the first, capped at 0.1 s.
SbTime measureStep(SbTime now)
{
    static SbTime last = SbTime::zero();
    if (last == SbTime::zero()) {
        last = now;
        return SbTime::zero();
    }
    SbTime dt = now - last;
    last = now;
    if (dt.getValue() > MAX_STEP) dt = SbTime(0.1f);
    return dt;
}

void showHelpOnRequest()
{
    if (!keyboardState->isDown(KEY_H) && !keyboardState->isDown(KEY_F1)) return;
    windowsystem::messageBox(mainWindow, program->helpText, HELP_CAPTION);
    // The box is modal: releases made while it was open never arrived.
    keyboardState->clearKey(KEY_H);
    keyboardState->clearKey(KEY_F1);
}

void dampingKeys()
{
    if (latchedPress(keyboardState->isDown(KEY_T), dampingUpLatch) && manager->getDamping() < 1.0) {
        manager->setDamping(manager->getDamping() + 0.1f);
        std::cout << "Tlumeni: " << manager->getDamping() << std::endl;
    }
    // Single-precision steps can land just above the floor; the damping never goes negative,
    // since a negative damping accelerates every body without bound.
    if (latchedPress(keyboardState->isDown(KEY_R), dampingDownLatch) &&
        manager->getDamping() > program->dampingFloor) {
        manager->setDamping(std::max(0.0f, manager->getDamping() - 0.1f));
        std::cout << "Tlumeni: " << manager->getDamping() << std::endl;
    }
}

void frameCallback(void*, SoSensor* sensor)
{
    if (!windowsystem::beginFrame()) return;
    const SbTime now = windowsystem::now();
    const SbTime dt = measureStep(now);
    manager->step(now.getValue(), dt.getValue());
    showHelpOnRequest();
    if (program->viewKeys) program->viewKeys();
    dampingKeys();
    if (program->frameSteps) program->frameSteps();
    windowsystem::endFrame();
    sensor->schedule();
}

// Peak resident memory of the process in kB, or -1.
long peakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool finite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The end-of-run line of --stats: what a long run leaves behind.
void reportStats()
{
    int nonFinite = 0;
    for (int i = 0; i < manager->getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager->getObject(i);
        if (!finite(obj->getPosition()) || !finite(obj->getVelocity()) ||
            !finite(obj->getAngularVelocity()))
            ++nonFinite;
    }
    int playing = 0;
    for (int k = 0; k < manager->getSpriteCount(); ++k) playing += manager->getSprite(k)->isActive();
    std::fprintf(stderr,
                 "voidrun: after %ld frames: %d objects, %d explosion sprites (%d playing), "
                 "%d objects with non-finite values, peak memory %ld kB\n",
                 windowsystem::frameNumber(), manager->getObjectCount(), manager->getSpriteCount(),
                 playing, nonFinite, peakMemoryKb());
}

}  // namespace

int takeObjectId()
{
    return nextObjectId++;
}

double randomUpTo(int a)
{
    return (std::rand() % 100) / 100.0 * a;
}

bool latchedPress(bool held, int& latch)
{
    const bool fire = held && latch == 0;
    latch = held ? 1 : 0;
    return fire;
}

int run(int argc, char** argv, const Program& p)
{
    program = &p;
    std::srand(static_cast<unsigned>(std::time(nullptr) + getpid()));
    mainWindow = windowsystem::init(argc, argv, argv[0], "SoWin");
    if (!mainWindow) std::exit(1);

    // Bare file names are looked up in data/meshes/ first, then data/textures/.
    SoInput::addDirectoryFirst("data/textures/");
    SoInput::addDirectoryFirst("data/meshes/");
    root = new SoSeparator;
    root->ref();
    mouseState = new MouseButtonState;
    keyboardState = new KeyboardState;
    camera = new FollowCamera;
    camera->setDistance(0);
    camera->setHeight(0);
    root->addChild(camera->getCamera());
    addDirectionalLights();
    objectLight = new ObjectPointLight;
    objectLight->attach(root);
    manager = new SGOManager;
    manager->setCamera(camera->getCamera());
    root->addChild(manager->getRoot());
    program->buildContent();
    insertEventCallbacks();

    auto* sensor = new SoOneShotSensor(frameCallback, nullptr);
    sensor->schedule();
    auto* renderArea = new windowsystem::RenderArea(mainWindow);
    renderArea->setSceneGraph(root);
    renderArea->setTitle("Voidrun");
    renderArea->show();
    windowsystem::show(mainWindow);
    windowsystem::mainLoop();
    if (windowsystem::statsRequested()) reportStats();

    // Teardown. The keyboard state, the camera and the light live until the process ends.
    delete mouseState;
    mouseState = nullptr;
    manager->deleteAllObjects();
    delete manager;
    manager = nullptr;
    delete sensor;
    delete renderArea;
    root->unref();
    root = nullptr;
    SoDB::cleanup();
    return 0;
}

}  // namespace app
