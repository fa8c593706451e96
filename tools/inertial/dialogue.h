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
    bool exact = false;  // the node carries the exact tensor instead of the sampled one
    std::vector<std::string> positional;  // input file, step, precision (each optional)
    std::string error;                    // set when the command line is not understood
};

Arguments parseArguments(int argc, const char* const* argv);

std::string usage();

// How the dialogue ended: either the preview is to be shown (and the program
// then ends with status 0, or kExitDoubt), or the program ends at once
// with exitStatus.
struct DialogueOutcome {
    bool openPreview = false;
    int exitStatus = 0;
    bool saved = false;  // the annotated copy was written
    // The results are in doubt, warned on stderr: the mesh is not a closed
    // surface, columns crossed it an odd number of times, its winding describes
    // another solid than the sampling measures, or the grid is too coarse for it.
    bool doubt = false;
};

// Exit status when standard input ends at a prompt, or the mesh file cannot be
// read (a list that does not parse, a face naming a missing vertex).
constexpr int kExitFailure = 1;
// Exit status of a command line that is not understood, or of a batch run
// whose grid would be too large to sample.
constexpr int kExitUsage = 2;
// Exit status of a run that saved its file with its results in doubt (see
// DialogueOutcome::doubt).
constexpr int kExitDoubt = 3;

struct DialogueOptions {
    bool exact = false;  // see Arguments::exact
    // Every argument given and no preview: nothing is asked that can be
    // refused instead (a grid too large ends the run with kExitUsage).
    bool batch = false;
};

// Runs the dialogue on in/out with the positional arguments: settings, input
// file, reading, computation and saving. Warnings about the mesh go to err.
DialogueOutcome runDialogue(ToolState& state, const std::vector<std::string>& positional,
                            std::istream& in, std::ostream& out, std::ostream& err,
                            const DialogueOptions& options = {});

}  // namespace inertial

#endif
