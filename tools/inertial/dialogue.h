// The console side of the tool: command line, prompts for what is missing or
// unacceptable, then read, compute and save, in that order.
#ifndef VOIDRUN_TOOLS_INERTIAL_DIALOGUE_H
#define VOIDRUN_TOOLS_INERTIAL_DIALOGUE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/inertial/toolstate.h"

namespace inertial {

struct Arguments {
    bool help = false;
    bool noPreview = false;
    std::vector<std::string> positional;  // input file, step, precision (each optional)
    std::string error;                    // set when the command line is not understood
};

Arguments parseArguments(int argc, const char* const* argv);

std::string usage();

// How the dialogue ended: either the preview is to be shown (and the program
// then ends with status 0), or the program ends at once with exitStatus.
struct DialogueOutcome {
    bool openPreview = false;
    int exitStatus = 0;
    bool saved = false;  // the annotated copy was written
};

// Exit status when standard input ends at a prompt, or the mesh file cannot be
// read (a list that does not parse, a face naming a missing vertex).
constexpr int kExitFailure = 1;

// Runs the dialogue on in/out with the positional arguments: settings, input
// file, reading, computation and saving.
DialogueOutcome runDialogue(ToolState& state, const std::vector<std::string>& positional,
                            std::istream& in, std::ostream& out);

}  // namespace inertial

#endif
