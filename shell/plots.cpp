/*
 * Turns frame samples into a strip chart by rewriting a scene graph that the constructor builds
 * once. addPanel makes the nodes of a panel and keeps plain pointers to them in panels; add
 * appends a sample, drops the old ones and calls draw, which works out each panel's range from the
 * samples kept and writes new points, line lengths and edge labels into those nodes. The pointers
 * hold as long as graph does, whose reference the destructor gives up.
 */
#include "shell/plots.h"

#include "shell/drawlayer.h"

#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoFont.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Values of the switch's whichChild: no child is traversed, or child 0 is.
const int HIDDEN = SO_SWITCH_NONE;
const int SHOWN = 0;
const float LEFT = -0.80f, RIGHT = 0.97f;  // window coordinates of the time axis
const float CHARACTER = 0.022f;            // width of a character of the labels, about
const SbColor KINETIC(1.0f, 0.55f, 0.1f), POTENTIAL(0.3f, 0.6f, 1.0f), TOTAL(1, 1, 1);
const SbColor COST(0.4f, 1.0f, 0.4f), CONTACTS(1.0f, 0.35f, 0.35f), LABEL(0.95f, 0.95f, 0.85f);

// Four significant digits keep a label short whatever the size of the value: 0.0123456 gives
// 0.01235 and 1234567 gives 1.235e+06.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// The separator keeps the colour and the translation from reaching what is added to the parent
// later. The text returned belongs to the parent through that separator.
SoText2* textAt(SoGroup* parent, float x, float y, SbColor colour)
{
    auto* group = new SoSeparator;
    parent->addChild(group);
    auto* paint = new SoBaseColor;
    paint->rgb.setValue(colour);
    group->addChild(paint);
    auto* move = new SoTranslation;
    move->translation.setValue(x, y, 0);
    group->addChild(move);
    auto* text = new SoText2;
    group->addChild(text);
    return text;
}

}  // namespace

Plots::Plots()
{
    SoAnnotation* layer = nullptr;
    graph = drawlayer::makeWindowSwitch(layer);
    auto* font = new SoFont;
    // A direct child of the layer, so it sets the size of all the text added after it.
    font->size = 13;
    layer->addChild(font);

    // A dark, half transparent ground under the chart, so that it reads over any scene.
    auto* ground = new SoSeparator;
    layer->addChild(ground);
    auto* shade = new SoMaterial;
    shade->diffuseColor.setValue(0.02f, 0.02f, 0.06f);
    shade->transparency = 0.35f;
    ground->addChild(shade);
    auto* corners = new SoCoordinate3;
    const SbVec3f quad[4] = {{-1, -1, 0}, {1, -1, 0}, {1, -0.02f, 0}, {-1, -0.02f, 0}};
    corners->point.setValues(0, 4, quad);
    ground->addChild(corners);
    ground->addChild(new SoFaceSet);

    // Also a direct child of the layer and added before the panels, so that its line width reaches
    // their frames and curves.
    auto* style = new SoDrawStyle;
    style->lineWidth = 1.5f;
    layer->addChild(style);
    // With fromZero false the range runs from the smallest to the largest value of the three lines
    // together, so they share one scale and can be compared.
    addPanel(layer, "energy:", 1, -0.36f, -0.08f, false,
             {{[](const FrameSample& s) { return s.kinetic; }, KINETIC, "kinetic"},
              {[](const FrameSample& s) { return s.potential; }, POTENTIAL, "potential"},
              {[](const FrameSample& s) { return s.total; }, TOTAL, "total"}});
    // The scale turns the sample's value into the label's unit: a stepCost of 0.004 is shown as 4.
    addPanel(layer, "simulation step, ms", 1000, -0.66f, -0.46f, true,
             {{[](const FrameSample& s) { return s.stepCost; }, COST, "step"}});
    addPanel(layer, "contacts per step", 1, -0.96f, -0.76f, true,
             {{[](const FrameSample& s) { return static_cast<double>(s.contacts); }, CONTACTS, "contacts"}});
    auto* axis = textAt(layer, LEFT, -0.995f, LABEL);
    // Fixed text for the left end, where draw puts a sample SPAN seconds old. A change to SPAN has
    // to be made here too.
    axis->string.setValue("-10 s");
    auto* now = textAt(layer, RIGHT - 0.06f, -0.995f, LABEL);
    now->string.setValue("now");
}

Plots::~Plots()
{
    graph->unref();
}

// The series must not be empty, since a panel without a legend takes its title colour from
// series[0].
void Plots::addPanel(SoGroup* layer, const std::string& title, double scale, float bottom, float top,
                     bool fromZero, const std::vector<Line>& series)
{
    Panel panel{title, scale, bottom, top, fromZero, {}, nullptr, nullptr, nullptr};
    // A frame around the panel.
    auto* frame = new SoSeparator;
    layer->addChild(frame);
    auto* grey = new SoBaseColor;
    grey->rgb.setValue(0.45f, 0.45f, 0.5f);
    frame->addChild(grey);
    auto* box = new SoCoordinate3;
    // The first corner comes again as the fifth point to close the outline. The line set's default
    // vertex count takes in all the points.
    const SbVec3f outline[5] = {{LEFT, bottom, 0}, {RIGHT, bottom, 0}, {RIGHT, top, 0}, {LEFT, top, 0}, {LEFT, bottom, 0}};
    box->point.setValues(0, 5, outline);
    frame->addChild(box);
    frame->addChild(new SoLineSet);
    for (const Line& l : series) {
        auto* group = new SoSeparator;
        layer->addChild(group);
        auto* paint = new SoBaseColor;
        paint->rgb.setValue(l.colour);
        group->addChild(paint);
        Series s{l.value, new SoCoordinate3, new SoLineSet};
        // A new coordinate node holds one point and a new line set uses all it finds, so both are
        // emptied until the first draw.
        s.points->point.setNum(0);
        s.line->numVertices.setValue(0);
        group->addChild(s.points);
        group->addChild(s.line);
        panel.series.push_back(s);
    }
    // The title in the colour of the one line; with several, a legend in their colours follows.
    panel.text = textAt(layer, LEFT + 0.01f, top - 0.05f, series.size() > 1 ? LABEL : series[0].colour);
    panel.text->string.setValue(title.c_str());
    // The legend starts after the title's estimated width: "energy:" has 7 characters, which gives
    // -0.80 + 0.03 + 7 * 0.022 = -0.616. "kinetic" and a gap then take 8 * 0.022, so the next name
    // starts at -0.44.
    float x = LEFT + 0.03f + CHARACTER * static_cast<float>(title.size());
    for (size_t k = 0; series.size() > 1 && k < series.size(); ++k) {
        textAt(layer, x, top - 0.05f, series[k].colour)->string.setValue(series[k].name);
        x += CHARACTER * static_cast<float>(std::strlen(series[k].name) + 1);
    }
    panel.topValue = textAt(layer, -0.99f, top - 0.03f, LABEL);
    panel.bottomValue = textAt(layer, -0.99f, bottom + 0.005f, LABEL);
    panels.push_back(panel);
}

SoNode* Plots::getGraph() const
{
    return graph;
}

// The samples go in both directions, so none from before a hidden spell can be joined by a line to
// those after it.
void Plots::toggle()
{
    graph->whichChild = isVisible() ? HIDDEN : SHOWN;
    samples.clear();
}

bool Plots::isVisible() const
{
    return graph->whichChild.getValue() == SHOWN;
}

void Plots::add(const FrameSample& sample)
{
    // The two newest samples stay whatever their age, as a line needs two points.
    samples.push_back(sample);
    while (samples.size() > 2 && sample.clock - samples.front().clock > SPAN) samples.pop_front();
    draw();
}

// Goes through the panels in the order the constructor added them, top before bottom, so the
// energy panel's values have the indices 0 and 1.
std::vector<std::string> Plots::labels() const
{
    std::vector<std::string> all;
    for (const Panel& p : panels) {
        all.push_back(p.topValue->string[0].getString());
        all.push_back(p.bottomValue->string[0].getString());
    }
    return all;
}

void Plots::draw()
{
    const double latest = samples.empty() ? 0 : samples.back().clock;
    for (Panel& p : panels) {
        double low = 0, high = 0;
        // Without fromZero the first value replaces both zeros; with it the 0 takes part in the
        // comparison. Values of 4 and 6 thus give a range of 4 to 6 or of 0 to 6.
        bool first = !p.fromZero;
        for (const FrameSample& s : samples)
            for (const Series& line : p.series) {
                const double v = line.value(s) * p.scale;
                low = first ? v : std::min(low, v);
                high = first ? v : std::max(high, v);
                first = false;
            }
        if (!(high > low)) high = low + 1;  // a flat line sits at the bottom of a unit range
        p.topValue->string.setValue(number(high).c_str());
        p.bottomValue->string.setValue(number(low).c_str());
        for (Series& line : p.series) {
            std::vector<SbVec3f> points;
            points.reserve(samples.size());
            for (const FrameSample& s : samples) {
                // The latest sample lands on RIGHT and one of SPAN seconds on LEFT; one 5 s old is
                // halfway, at 0.085. The difference of the clocks is taken in double before the
                // cast, so a long run does not coarsen it.
                const float x = LEFT + (RIGHT - LEFT) * static_cast<float>(1 - (latest - s.clock) / SPAN);
                // In the step panel, with a range of 0 to 8, a value of 2 lies a quarter of the
                // way up: -0.66 + 0.20 * 0.25 = -0.61.
                const float y = p.bottom + (p.top - p.bottom) * static_cast<float>((line.value(s) * p.scale - low) / (high - low));
                points.emplace_back(x, y, 0);
            }
            line.points->point.setValues(0, static_cast<int>(points.size()), points.data());
            // setValues does not shorten the field, so this drops the points left from a longer
            // chart. The line's vertex count must then match.
            line.points->point.setNum(static_cast<int>(points.size()));
            line.line->numVertices.setValue(static_cast<int>(points.size()));
        }
    }
}
