// gauntlet: fly a fighter through a tunnel of cube pieces and shoot the drifting obstacles.
#include "apps/gauntlet/game.h"
#include "apps/gauntlet/view.h"
#include "shell/app.h"

namespace {

// Written by hand, so a change to a key in modeKeys, readSteeringKeys or viewKeys has to be
// repeated both here and in KEYS. The entries marked default mirror the initial SteeringState:
// mode2 true and mouseSteering false.
const char* const HELP_TEXT =
    "Tuto nápovědu vyvoláte opětovným stisknutím klavesy H/h nebo F1\n"
    "\n"
    "Volba ovládání:\n"
    "Relativní (mění se působící síla na těleso)\t\t\t1\n"
    "Relativní s autopilotem (default)\t\t\t\t2\n"
    "\n"
    "Přepnutí mezi klavesnicí a myší (default=klavesnice)\t\tM/m\n"
    "\n"
    "Ovládání stíhačky: \n"
    "Střelba\t\t\t\tF, levé tlačítko myši\n"
    "Ovládání translace\t\t\tA,S,W,D (Q-Nahoru,E-Dolu)\n"
    "Ovládání rotace šipkami\t\tKursorove šipky (CTRL+Left/Right - rotace kolem směrové osy)\n"
    "Ovládání rotace myší\t\tMyš (CTRL+Myš - rotace kolem směrové osy)\n"
    "Zastavení veškerého pohybu (ekvivalent ruční brzdě)\tSPACE\n"
    "\n"
    "Ostatni nastavení:\n"
    "\n"
    "Zvýšení odporu prostředí\t\tT\n"
    "Snížení odporu prostředí\t\tR\n"
    "Přepínání kamery\t\t\tV\n"
    "Pozice kamery\t\t\tX,C\n"
    "Pozice kamery (cileni)\t\tTab\n"
    "\n";

// The game's keys for --help, in English; H, T, R and the shell's keys follow them.
const char* const KEYS =
    "  W / S               forward / backward\n"
    "  A / D               left / right\n"
    "  Q / E               up / down\n"
    "  arrows              turn and pitch; with left Ctrl, Left and Right roll\n"
    "  M                   steer with the keyboard or the mouse\n"
    "  Space               stop all motion\n"
    "  1 / 2               control mode: plain, or with the autopilot's brakes (default)\n"
    "  F, left button      fire a missile\n"
    "  V                   control the fighter or the free camera body\n"
    "  C / X               camera distance / camera height\n"
    "  Tab (held)          aiming view\n";

}  // namespace

// Holds no game logic: the scene, the key handling and the frame work are reached only through the
// function pointers handed to the shell.
int main(int argc, char** argv)
{
    // Filled by position, so the order must follow the members of app::Program. viewKeys and
    // frameSteps have the same signature, so swapping them would still compile; the same goes for
    // the texts KEYS and HELP_TEXT.
    const app::Program program{
        {"gauntlet", "Fly a fighter through a tunnel of cube pieces and shoot the drifting obstacles.",
         KEYS, false},
        HELP_TEXT, 0.0, gauntlet::buildContent, gauntlet::viewKeys, gauntlet::frameSteps,
        gauntlet::overlayLines};
    // The result becomes the exit status of the process. `program` is a local of main and so stays
    // alive for the whole call.
    return app::run(argc, argv, program);
}
