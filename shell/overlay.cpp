/*
 * Shows lines of text over the scene and words the status lines for them. One text node hangs
 * twice under a switch, in a dark and a bright colour, so a single setLines changes both copies.
 * The switch itself is the only record of whether the overlay is visible, and the text node the
 * only store of its lines. statusLines and overlayDue stand apart from the class: the caller asks
 * whether new text is due, then builds and sets it.
 */
#include "shell/overlay.h"

#include "shell/drawlayer.h"

#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoFont.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <cstdio>

namespace {

const int HIDDEN = SO_SWITCH_NONE;
const double REFRESH = 0.25;  // seconds between two updates of the text
// The index of the switch's child to draw.
const int SHOWN = 0;

// Arguments are double, so counts are printed with %.0f. An argument the pattern does not use is
// ignored.
std::string format(const char* pattern, double a, double b = 0)
{
    char line[128];
    std::snprintf(line, sizeof line, pattern, a, b);
    return line;
}

}  // namespace

std::vector<std::string> statusLines(const OverlayStatus& s)
{
    std::vector<std::string> lines = {
        format("%.0f frames per second", s.framesPerSecond),
        format("step %.1f ms, simulation %.2f ms", s.stepSeconds * 1000, s.physicsSeconds * 1000),
        format("objects %.0f, collisions %.0f", s.objects, s.collisions),
        format("damping %.2g", s.damping) + (s.contacts.empty() ? "" : ", " + s.contacts),
        "time scale " + s.timeScale + " ([ slower, ] faster)",
    };
    // A count of 0 means the view is on with nothing to draw; only a negative one means it is off.
    lines.push_back(s.contactsShown < 0 ? std::string("F3 shows the collision view")
                                        : format("collision view: %.0f contacts in the last step (F3 hides)",
                                                 s.contactsShown));
    if (s.paused) lines.push_back("PAUSED: P resumes, N steps");
    // Short lines: the window may be as narrow as 640 pixels.
    lines.push_back("keys: F3 collisions, F4 plots, I inspect, [ ] time scale");
    lines.push_back("      P pause, N step, Backspace restart, Esc quit");
    if (s.handsOn) {
        lines.push_back("mouse: left drags, right turns, wheel zooms");
        lines.push_back("      B drops, Home view, F5-F8 restitution, friction");
    }
    return lines;
}

bool overlayDue(double now, double refreshed, int contacts, int shownContacts)
{
    // Written at 2.0 s, the text is due again at 2.25 s, or at 2.1 s if the count has changed.
    return refreshed < 0 || now - refreshed >= REFRESH || contacts != shownContacts;
}

Overlay::Overlay(SbVec3f corner, float fontSize) : text(new SoText2)
{
    SoAnnotation* layer = nullptr;
    graph = drawlayer::makeWindowSwitch(layer);
    auto* font = new SoFont;
    font->size = fontSize;
    layer->addChild(font);
    // The same text twice: a dark copy a pixel or so lower right, then the bright one, so that
    // it reads on the light walls as on the dark tunnel.
    const SbVec3f shadow(0.004f, -0.006f, 0);
    // Translations add up along the layer, so the second call moves by -shadow to land on the
    // corner: from (-0.97, 0.92) the dark copy stands at (-0.966, 0.914), the bright one at
    // (-0.97, 0.92). The dark copy must come first to lie underneath.
    addText(layer, SbColor(0.05f, 0.05f, 0.1f), corner + shadow);
    addText(layer, SbColor(1.0f, 0.85f, 0.2f), -shadow);
}

void Overlay::addText(SoGroup* layer, SbColor colour, SbVec3f offset)
{
    auto* paint = new SoBaseColor;
    paint->rgb.setValue(colour);
    layer->addChild(paint);
    auto* move = new SoTranslation;
    move->translation.setValue(offset);
    layer->addChild(move);
    layer->addChild(text);
}

Overlay::~Overlay()
{
    // Gives up the overlay's reference to the switch. The constructor makes no ref() call of its
    // own, so makeWindowSwitch must return the node already referenced.
    graph->unref();
}

SoNode* Overlay::getGraph() const
{
    return graph;
}

void Overlay::toggle()
{
    graph->whichChild = isVisible() ? HIDDEN : SHOWN;
}

bool Overlay::isVisible() const
{
    return graph->whichChild.getValue() == SHOWN;
}

void Overlay::setLines(const std::vector<std::string>& lines)
{
    // Sets the length first, so that a shorter list leaves no old lines behind.
    text->string.setNum(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) text->string.set1Value(static_cast<int>(i), lines[i].c_str());
}

std::vector<std::string> Overlay::getLines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < text->string.getNum(); ++i) lines.push_back(text->string[i].getString());
    return lines;
}
