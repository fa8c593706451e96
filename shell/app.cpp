#include "shell/app.h"

#include "engine/sgomanager.h"
#include "shell/collisionview.h"
#include "shell/datapaths.h"
#include "shell/followcamera.h"
#include "shell/frameclock.h"
#include "shell/keyboardstate.h"
#include "shell/mousebuttonstate.h"
#include "shell/objectlight.h"
#include "shell/overlay.h"
#include "shell/pacing.h"
#include "shell/pause.h"
#include "shell/quiet.h"
#include "shell/restart.h"
#include "shell/runreport.h"
#include "shell/shellkeys.h"

#include <Inventor/SoDB.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoOneShotSensor.h>

#include <algorithm>
#include <chrono>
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
unsigned startSeed = 0;
options::Settings settings;

namespace {

const char* const HELP_CAPTION = "Start hry - Kolo 1 - nápověda";
const double OVERLAY_REFRESH = 0.25;  // seconds between two updates of the overlay's text

const Program* program = nullptr;
int dampingUpLatch = 0;
int dampingDownLatch = 0;

// The shell's own pieces, alive from start-up to teardown.
windowsystem::RenderArea* renderArea = nullptr;
FramePacer pacer{0};  // at a rate of 0: frames are not paced
FrameClock frameClock;
ShellKeys shellKeys;
PauseState pause;
Overlay* overlay = nullptr;
double overlayRefreshed = -1;  // frame clock time of the last text update
CollisionView* collisionView = nullptr;

void keyboardCallback(void*, SoEventCallback* node)
{
    keyboardState->handleEvent(node->getEvent());
    shellKeys.handleEvent(node->getEvent());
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

void setPaused(bool paused)
{
    if (pause.isPaused() == paused) return;
    pause.toggle();
    renderArea->setTitle(pause.title());
}

// P, N, Backspace, F2 and F3; Esc is taken first, before the frame waits for its turn. False
// when the run must end: a restart could not build the scene again.
bool shellKeySteps()
{
    if (shellKeys.take(ShellKey::PAUSE)) setPaused(!pause.isPaused());
    if (shellKeys.take(ShellKey::STEP)) pause.requestStep();
    if (shellKeys.take(ShellKey::RESTART)) {
        // The restarted scene runs: the program's frame steps must place its camera again.
        setPaused(false);
        if (!restartScene(*program)) return false;
        frameClock.restart();  // its first step is zero, as at start-up
    }
    if (shellKeys.take(ShellKey::OVERLAY)) {
        overlay->toggle();
        overlayRefreshed = -1;
    }
    if (shellKeys.take(ShellKey::COLLISIONS)) {
        collisionView->toggle();
        overlayRefreshed = -1;
    }
    return true;
}

// Frame step 2: the simulation step, its report silenced under --quiet, its cost measured.
void simulate(SbTime now, SbTime dt)
{
    const auto start = std::chrono::steady_clock::now();
    {
        QuietScope quiet(settings.quiet);
        manager->step(now.getValue(), dt.getValue());
    }
    frameClock.recordPhysics(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void showHelpOnRequest()
{
    if (!keyboardState->isDown(KEY_H) && !keyboardState->isDown(KEY_F1)) return;
    windowsystem::messageBox(mainWindow, (std::string(program->helpText) + SHELL_KEYS_HELP).c_str(),
                             HELP_CAPTION);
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

void updateOverlay(SbTime now)
{
    if (!overlay->isVisible()) return;
    if (overlayRefreshed >= 0 && now.getValue() - overlayRefreshed < OVERLAY_REFRESH) return;
    overlayRefreshed = now.getValue();
    OverlayStatus status;
    status.framesPerSecond = frameClock.framesPerSecond();
    status.stepSeconds = frameClock.lastStep();
    status.physicsSeconds = frameClock.lastPhysics();
    status.objects = manager->getObjectCount();
    status.collisions = manager->getCollisionCount();
    status.damping = manager->getDamping();
    status.paused = pause.isPaused();
    status.contactsShown = collisionView->isVisible() ? collisionView->contactCount() : -1;
    std::vector<std::string> lines = statusLines(status);
    if (program->overlayLines) program->overlayLines(lines);
    overlay->setLines(lines);
}

// The collision view follows the poses and the contacts of this frame's step.
void updateCollisionView()
{
    if (collisionView->isVisible()) collisionView->update(*manager, camera->getCamera()->position.getValue());
}

void frameCallback(void*, SoSensor* sensor)
{
    if (!windowsystem::beginFrame()) return;
    if (shellKeys.take(ShellKey::QUIT)) {
        windowsystem::close();  // as closing the window: the loop returns, the teardown runs
        return;
    }
    pacer.waitForFrame();
    if (!shellKeySteps()) {
        windowsystem::close();
        return;
    }
    const SbTime now = windowsystem::now();
    const SbTime dt = windowsystem::frameStep(frameClock.measureStep(now));
    // While paused only the help box answers; the keys that steer or change the simulation
    // wait, so that nothing piles up for the next step.
    const bool advance = pause.advanceThisFrame();
    collisionView->prepare(*manager);
    if (advance) simulate(now, dt);
    showHelpOnRequest();
    if (advance) {
        if (program->viewKeys) program->viewKeys();
        dampingKeys();
        if (program->frameSteps) program->frameSteps();
    }
    updateCollisionView();
    updateOverlay(now);
    windowsystem::endFrame();
    sensor->schedule();
}

void reportRun()
{
    if (windowsystem::statsRequested()) runreport::stats(*manager, frameClock);
    if (windowsystem::posesRequested()) runreport::poses(*manager);
}

// Teardown. The keyboard state, the camera and the light live until the process ends.
void tearDown(SoOneShotSensor* sensor)
{
    delete mouseState;
    mouseState = nullptr;
    manager->deleteAllObjects();
    delete manager;
    manager = nullptr;
    delete sensor;
    delete renderArea;
    renderArea = nullptr;
    delete overlay;
    overlay = nullptr;
    delete collisionView;
    collisionView = nullptr;
    root->unref();
    root = nullptr;
    SoDB::cleanup();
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
    settings = options::take(argc, argv, p.usage);
    startSeed = static_cast<unsigned>(std::time(nullptr) + getpid());
    std::srand(startSeed);
    if (!datapaths::found(p.usage.program)) return 1;
    mainWindow = windowsystem::init(argc, argv, argv[0], "SoWin");
    if (!mainWindow) std::exit(1);
    // Seeded again once the window system is up, since its start may draw numbers: a restart,
    // a run with the same --seed and the replay of a recording all draw the same ones.
    startSeed = windowsystem::runSeed(startSeed);
    std::srand(startSeed);
    pacer = FramePacer(windowsystem::paced() ? settings.fps : 0);

    datapaths::addToSearchList();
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
    createManager();
    const bool contentBuilt = program->buildContent();
    insertEventCallbacks();
    collisionView = new CollisionView;
    root->addChild(collisionView->getGraph());
    overlay = new Overlay;
    root->addChild(overlay->getGraph());

    auto* sensor = new SoOneShotSensor(frameCallback, nullptr);
    if (!contentBuilt) {
        tearDown(sensor);
        return 1;
    }
    sensor->schedule();
    renderArea = new windowsystem::RenderArea(mainWindow);
    renderArea->setSceneGraph(root);
    renderArea->setTitle("Voidrun");
    renderArea->show();
    windowsystem::show(mainWindow);
    const bool delivered = windowsystem::mainLoop();
    reportRun();
    tearDown(sensor);
    return delivered ? 0 : 1;
}

}  // namespace app
