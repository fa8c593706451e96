#pragma once

// What the plots and the energy log take from each frame.
struct FrameSample
{
    long frame = 0;
    double time = 0;       // simulated seconds since the start: the sum of the steps
    double clock = 0;      // frame clock seconds, what the plots run along
    double dt = 0;         // the step of this frame; 0 when it did not advance
    double kinetic = 0;    // energies of the moving bodies, the camera body left out
    double potential = 0;
    double total = 0;
    int contacts = 0;      // contacts answered in the frame's step
    int awake = 0;         // bodies neither static nor asleep
    double stepCost = 0;   // real seconds the step took
};
