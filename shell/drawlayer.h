#pragma once

// The layers the shell's tools draw in (overlay, inspector, plots, grab): a switch that shows or
// hides the tool, holding an annotation, drawn after the scene and over it, in plain colours that
// no light changes, and that no pick can take for a body.

class SoAnnotation;
class SoSwitch;

namespace drawlayer {

// A switch, referenced once by the caller's hold, hidden, holding the layer returned.
SoSwitch* makeSwitch(SoAnnotation*& layer);
// The same, with a camera of the layer's own: x and y run from −1 to 1 across the window
// whatever its shape, and text drawn in pixels is not stretched.
SoSwitch* makeWindowSwitch(SoAnnotation*& layer);

}  // namespace drawlayer
