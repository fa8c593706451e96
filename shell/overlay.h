#pragma once

// The F2 overlay: a few lines of text in the window's top left corner (frame rate, step time,
// objects, collisions, damping, and what the program adds). It is a graph of its own, with its
// own camera and Coin text nodes under an annotation node, so it is drawn over the scene and
// never hides behind it; the program hangs it as the last child of its scene root. Off at start.

#include <string>
#include <vector>

#include <Inventor/SbColor.h>
#include <Inventor/SbVec3f.h>

class SoGroup;
class SoNode;
class SoSwitch;
class SoText2;

// What the overlay says about every program's simulation.
struct OverlayStatus
{
    double framesPerSecond = 0;
    double stepSeconds = 0;     // the time step of the latest frame
    double physicsSeconds = 0;  // what the latest simulation step cost
    int objects = 0;
    int collisions = 0;         // impulses computed since the start
    float damping = 0;
    std::string contacts;       // the contacts' restitution and friction, as contactkeys says them
    bool paused = false;
    int contactsShown = -1;     // contacts the collision view draws; -1 while it is off
    std::string timeScale = "1";  // the share of the measured time each frame steps
    bool handsOn = false;       // the box programs' keys are named too
};

// One line each: what the overlay tells about the simulation, then the keys line(s).


std::vector<std::string> statusLines(const OverlayStatus& status);

// Whether the overlay's text is due at frame clock time `now`, last written at `refreshed` (-1:
// never) with the collision view's count `shownContacts`, the view now counting `contacts`: a
// few times a second, to be read, and at once when the count changed, so that the count told is
// always the one drawn.
bool overlayDue(double now, double refreshed, int contacts, int shownContacts);

class Overlay
{
public:
    // The text's first line starts at `corner` (window coordinates, −1 to 1 across the window),
    // in a font of `fontSize` pixels. The F2 overlay stands in the top left corner.
    explicit Overlay(SbVec3f corner = SbVec3f(-0.97f, 0.92f, 0), float fontSize = 16);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    SoNode* getGraph() const;  // referenced by the overlay for its life
    void toggle();
    bool isVisible() const;
    void setLines(const std::vector<std::string>& lines);
    std::vector<std::string> getLines() const;

private:
    // Paints `text` in `colour`, moved by `offset` from where the previous text stood.
    void addText(SoGroup* layer, SbColor colour, SbVec3f offset);

    SoSwitch* graph;  // referenced
    SoText2* text;    // not referenced: a child below graph, twice
};
