#pragma once

// The plots (F4): a strip chart of the last 10 s in the lower part of the window, in three
// panels: the kinetic, potential and total energy of the moving bodies; what the simulation step
// cost; and the contacts answered per step. Each panel is labelled with its quantity and the
// values at its top and bottom edge. A graph of its own, lines and text under a separator drawn
// over the scene, like the overlay. Off at start; while off it keeps no samples and draws
// nothing, so it costs nothing.

#include "shell/framesample.h"

#include <Inventor/SbColor.h>

#include <deque>
#include <string>
#include <vector>

class SoCoordinate3;
class SoGroup;
class SoLineSet;
class SoNode;
class SoSwitch;
class SoText2;

class Plots
{
public:
    static constexpr double SPAN = 10;  // seconds of frame clock time shown

    Plots();
    ~Plots();
    Plots(const Plots&) = delete;
    Plots& operator=(const Plots&) = delete;

    SoNode* getGraph() const;  // referenced by the plots for its life
    void toggle();             // a fresh chart each time it is shown
    bool isVisible() const;
    // Adds the frame's sample and draws the chart anew.
    void add(const FrameSample& sample);

    // The text of a panel's edge labels: the top and bottom values. Public for tests.
    std::vector<std::string> labels() const;

private:
    using Value = double (*)(const FrameSample&);
    struct Line
    {
        Value value;
        SbColor colour;
        const char* name;  // in the legend of a panel of several lines
    };
    struct Series
    {
        Value value;
        SoCoordinate3* points;  // not referenced: children of the graph
        SoLineSet* line;
    };
    struct Panel
    {
        std::string title;
        double scale;           // from the sample's unit to the label's
        float bottom, top;      // window coordinates, −1 to 1
        bool fromZero;          // the range starts at 0
        std::vector<Series> series;
        SoText2* text;          // not referenced: title and the edge values
        SoText2* topValue;
        SoText2* bottomValue;
    };
    void addPanel(SoGroup* layer, const std::string& title, double scale, float bottom, float top, bool fromZero,
                  const std::vector<Line>& series);
    void draw();

    SoSwitch* graph;  // referenced
    std::vector<Panel> panels;
    std::deque<FrameSample> samples;  // oldest first, within SPAN of the latest
};
