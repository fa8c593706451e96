#include "shell/app.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/collisionview.h"
#include "shell/datapaths.h"
#include "shell/energylog.h"
#include "shell/followcamera.h"
#include "shell/frameclock.h"
#include "shell/grab.h"
#include "shell/contactkeys.h"
#include "shell/inspector.h"
#include "shell/keyboardstate.h"
#include "shell/mousebuttonstate.h"
#include "shell/objectlight.h"
#include "shell/orbitview.h"
#include "shell/overlay.h"
#include "shell/pacing.h"
#include "shell/pause.h"
#include "shell/plots.h"
#include "shell/quiet.h"
#include "shell/restart.h"
#include "shell/runreport.h"
#include "shell/shellkeys.h"
#include "shell/timescale.h"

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
#include <cstdio>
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

// Holding B rains bodies, one per frame, once it has been held this many frames: a tap drops one.
const int RAIN_DELAY = 15;

const Program* program = nullptr;
int dampingUpLatch = 0;
int dampingDownLatch = 0;
std::vector<std::string> missingMeshes;  // of the scene being built

// The shell's own pieces, alive from start-up to teardown.
windowsystem::RenderArea* renderArea = nullptr;
bool drawsAside = false;  // the window draws the last frame while the next step runs
FramePacer pacer{0};  // at a rate of 0: frames are not paced
FrameClock frameClock;
ShellKeys shellKeys;
PauseState pause;
Overlay* overlay = nullptr;
double overlayRefreshed = -1;  // frame clock time of the last text update
int overlayContacts = -1;      // the collision view's count the overlay's text shows
CollisionView* collisionView = nullptr;
// The tools that look at the simulation, and the box programs' hands-on tools.
TimeScale timeScale;
Plots* plots = nullptr;
Inspector* inspector = nullptr;
EnergyLog energyLog;
double simulatedTime = 0;  // seconds: the sum of the steps taken
Grab* grab = nullptr;
OrbitView orbit;
int dropHeldFrames = 0;

void keyboardCallback(void*, SoEventCallback* node)
{
    keyboardState->handleEvent(node->getEvent());
    shellKeys.handleEvent(node->getEvent());
    node->setHandled();
}

void mouseButtonCallback(void*, SoEventCallback* node)
{
    mouseState->handleEvent(node->getEvent());
    orbit.handleEvent(node->getEvent());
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

void showTitle()
{
    std::string title = pause.title();
    if (timeScale.scale() < 1) title += " - time x" + timeScale.text();
    renderArea->setTitle(title.c_str());
}

void setPaused(bool paused)
{
    if (pause.isPaused() == paused) return;
    pause.toggle();
    showTitle();
}

bool handsOn()
{
    return program->dropBody != nullptr;
}

// The box's centre, about which the view turns: the first region's, else the origin.
SbVec3f sceneCentre()
{
    for (int i = 0; i < manager->getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager->getObject(i);
        if (!obj->isRegion()) continue;
        float box[6];
        obj->getWorldBounds(false, box);
        return SbVec3f(box[0] + box[3], box[1] + box[4], box[2] + box[5]) / 2;
    }
    return SbVec3f(0, 0, 0);
}

// Start-up step 10, and a restart's: the program's content, then what the tools take from it.
bool buildContent()
{
    missingMeshes.clear();
    if (!program->buildContent()) return false;
    if (!missingMeshes.empty()) {
        std::fprintf(stderr, "%s: the scene cannot be built without %s\n", program->usage.program,
                     missingMeshes.front().c_str());
        return false;
    }
    orbit.takeFirstView(*camera->getCamera(), sceneCentre());
    return true;
}

// The keys of the tools that look: F4, I, [ and ].
void lookingKeys()
{
    if (shellKeys.take(ShellKey::PLOTS)) plots->toggle();
    if (shellKeys.take(ShellKey::INSPECT)) inspector->toggle();
    const bool slower = shellKeys.take(ShellKey::SLOWER), faster = shellKeys.take(ShellKey::FASTER);
    if (slower) timeScale.slower();
    if (faster) timeScale.faster();
    if (slower || faster) {
        showTitle();
        overlayRefreshed = -1;
    }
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
        grab->release();
        if (!restartScene(buildContent)) return false;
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
    lookingKeys();
    return true;
}

// B: one body on a press; held past RAIN_DELAY frames, one each frame.
void dropKey()
{
    const bool pressed = shellKeys.take(ShellKey::DROP);
    dropHeldFrames = shellKeys.isHeld(ShellKey::DROP) ? dropHeldFrames + 1 : 0;
    if (pressed || dropHeldFrames > RAIN_DELAY) program->dropBody();
}

// Before the step of an advancing frame: the box programs' drop and grab.
void handsOnSteps(SbTime dt)
{
    if (!handsOn()) return;
    dropKey();
    grab->beforeStep(*manager, *camera->getCamera(), mouseState->isDown(BUTTON_1), dt.getValue());
}

// After the program has placed its camera: the box programs' turned view. The cursor is read
// only while the right button is held (Coin's BUTTON2, as the window binding delivers it).
void orbitSteps()
{
    const bool zoomIn = shellKeys.take(ShellKey::ZOOM_IN), zoomOut = shellKeys.take(ShellKey::ZOOM_OUT);
    const bool home = shellKeys.take(ShellKey::HOME);
    if (!handsOn()) return;
    const bool dragging = mouseState->isDown(BUTTON_2);
    const windowsystem::Point cursor = dragging ? windowsystem::getCursorPos() : windowsystem::Point{0, 0};
    orbit.frame(*camera->getCamera(), dragging, cursor.x, cursor.y, zoomIn, zoomOut, home);
}

// The frame's figures for the plots and the energy log, taken only while one of them wants them.
void sampleFrame(SbTime now, double dt, int contacts)
{
    if (!plots->isVisible() && !energyLog.isOpen()) return;
    FrameSample s;
    s.frame = windowsystem::frameNumber();
    s.time = simulatedTime;
    s.clock = now.getValue();
    s.dt = dt;
    s.kinetic = manager->bodiesKineticEnergy();
    s.potential = manager->bodiesPotentialEnergy();
    s.total = s.kinetic + s.potential;
    s.contacts = contacts;
    s.awake = manager->awakeCount();
    s.stepCost = dt > 0 ? frameClock.lastPhysics() : 0;
    if (plots->isVisible()) plots->add(s);
    energyLog.write(s);
}

// Frame step 2: the simulation step, its report silenced under --quiet, its cost measured. In a
// box program's window the step runs on a thread of its own while the last frame is drawn: with
// thousands of bodies, the step and the drawing each took most of a frame, one after the other.
void simulate(SbTime now, SbTime dt)
{
    QuietScope quiet(settings.quiet);
    if (drawsAside && manager->canStepAside()) {
        manager->startStep(now.getValue(), dt.getValue());
        renderArea->drawNow();
        manager->finishStep();
        frameClock.recordPhysics(manager->asideSeconds());
        return;
    }
    if (drawsAside) renderArea->drawNow();
    const auto start = std::chrono::steady_clock::now();
    manager->step(now.getValue(), dt.getValue());
    frameClock.recordPhysics(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void showHelpOnRequest()
{
    if (!keyboardState->isDown(KEY_H) && !keyboardState->isDown(KEY_F1)) return;
    const std::string text = std::string(program->helpText) + SHELL_KEYS_HELP + (handsOn() ? BOX_KEYS_HELP : "");
    windowsystem::messageBox(mainWindow, text.c_str(), HELP_CAPTION);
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
    const int contacts = collisionView->isVisible() ? collisionView->contactCount() : -1;
    if (!overlayDue(now.getValue(), overlayRefreshed, contacts, overlayContacts)) return;
    overlayRefreshed = now.getValue();
    overlayContacts = contacts;
    OverlayStatus status;
    status.framesPerSecond = frameClock.framesPerSecond();
    status.stepSeconds = frameClock.lastStep();
    status.physicsSeconds = frameClock.lastPhysics();
    status.objects = manager->getObjectCount();
    status.collisions = manager->getCollisionCount();
    status.damping = manager->getDamping();
    status.contacts = contactkeys::statusLine(*manager);
    status.paused = pause.isPaused();
    status.contactsShown = contacts;
    status.timeScale = timeScale.text();
    status.handsOn = handsOn();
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
    // The measured step times the time scale; a recording writes down the step taken.
    const SbTime dt = windowsystem::frameStep(SbTime(frameClock.measureStep(now).getValue() * timeScale.scale()));
    // While paused only the help box answers; the keys that steer or change the simulation
    // wait, so that nothing piles up for the next step.
    const bool advance = pause.advanceThisFrame();
    collisionView->prepare(*manager);
    const int collisionsBefore = manager->getCollisionCount();
    if (advance) {
        handsOnSteps(dt);
        simulate(now, dt);
        simulatedTime += dt.getValue();
    } else if (drawsAside) {
        renderArea->drawNow();
    }
    showHelpOnRequest();
    if (advance) {
        if (program->viewKeys) program->viewKeys();
        dampingKeys();
        if (handsOn()) contactkeys::frame(shellKeys, *manager);
        if (program->frameSteps) program->frameSteps();
    }
    orbitSteps();
    grab->draw(*manager);
    inspector->update(*manager, *camera->getCamera(), grab->held(*manager));
    updateCollisionView();
    sampleFrame(now, advance ? dt.getValue() : 0, manager->getCollisionCount() - collisionsBefore);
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
    delete plots;
    plots = nullptr;
    delete inspector;
    inspector = nullptr;
    delete grab;
    grab = nullptr;
    root->unref();
    root = nullptr;
    SoDB::cleanup();
}

}  // namespace

bool loadSceneMesh(SceneGraphObject& body, const char* file, int usage)
{
    if (body.loadMesh(file, usage, true)) return true;
    missingMeshes.push_back(file);
    return false;
}

void endRun()
{
    windowsystem::close();
}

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
    frameClock.setLongestStep(settings.maxStep);
    std::string error;
    if (!settings.energyLog.empty() && !energyLog.open(settings.energyLog, error)) {
        std::fprintf(stderr, "%s: %s\n", p.usage.program, error.c_str());
        return 1;
    }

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
    const bool contentBuilt = buildContent();
    insertEventCallbacks();
    collisionView = new CollisionView;
    root->addChild(collisionView->getGraph());
    grab = new Grab;
    root->addChild(grab->getGraph());
    plots = new Plots;
    root->addChild(plots->getGraph());
    inspector = new Inspector;
    root->addChild(inspector->getGraph());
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
    // A box program's window draws once a frame, while the step runs (simulate).
    drawsAside = handsOn() && renderArea->drawOnlyWhenAsked();
    windowsystem::show(mainWindow);
    bool delivered = windowsystem::mainLoop();
    if (!energyLog.close()) {
        std::fprintf(stderr, "%s: the energy log %s could not be written whole\n", p.usage.program,
                     energyLog.path().c_str());
        delivered = false;
    }
    reportRun();
    tearDown(sensor);
    return delivered ? 0 : 1;
}

}  // namespace app
