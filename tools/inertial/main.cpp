// inertial: centre of mass and inertia tensor of a closed mesh, written back
// into a copy of the mesh file for the simulation programs.
#include <iostream>

#include "tools/inertial/dialogue.h"
#include "tools/inertial/preview.h"
#include "tools/inertial/toolstate.h"

namespace {

// The tool's state lives for the whole run; the preview draws from it.
inertial::ToolState g_state;

}  // namespace

int main(int argc, char** argv)
{
    const inertial::Arguments args = inertial::parseArguments(argc, argv);
    if (!args.error.empty()) {
        std::cerr << "inertial: " << args.error << "\n\n" << inertial::usage();
        return 2;
    }
    if (args.help) {
        std::cout << inertial::usage();
        return 0;
    }

    const inertial::DialogueOutcome outcome =
        inertial::runDialogue(g_state, args.positional, std::cin, std::cout);
    // A batch run is judged by its file: one that saved nothing fails, whatever the reason.
    if (args.noPreview) return outcome.saved ? 0 : (outcome.exitStatus != 0 ? outcome.exitStatus : 1);
    if (!outcome.openPreview) return outcome.exitStatus;
    if (!inertial::displayAvailable()) {
        std::cerr << "inertial: no display available, preview skipped\n";
        return 0;
    }
    inertial::runPreview(g_state, argv[0]);
    return 0;
}
