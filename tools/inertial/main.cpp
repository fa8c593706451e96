// inertial: centre of mass and inertia tensor of a closed mesh, written back
// into a copy of the mesh file for the simulation programs.
#include <iostream>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tools/inertial/dialogue.h"
#include "tools/inertial/preview.h"
#include "tools/inertial/sampling.h"
#include "tools/inertial/toolstate.h"

namespace {

// The tool's state lives for the whole run; the preview draws from it.
inertial::ToolState g_state;

}  // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // The run allocates and frees blocks of megabytes (file text, the ray
    // model and its build, the output): kept in the heap rather than mapped
    // and unmapped each time, the memory is reused instead of faulted in anew.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
   
   
    const inertial::Arguments args = inertial::parseArguments(argc, argv);
    if (!args.error.empty()) {
        std::cerr << "inertial: " << args.error << "\n\n" << inertial::usage();
        return inertial::kExitUsage;
    }
    if (args.help) {
        std::cout << inertial::usage();
        return 0;
    }

    inertial::DialogueOptions options;
    options.exact = args.exact;
    options.batch = args.noPreview && args.positional.size() == 3;
    inertial::DialogueOutcome outcome;
    try {
        outcome = inertial::runDialogue(g_state, args.positional, std::cin, std::cout, std::cerr,
                                        options);
    } catch (const std::bad_alloc&) {
        // A mesh that needs more than its file promised (points shared by no two triangles):
        // the readers stop at the memory budget, but a later step may still find none left.
        std::cout << std::flush;
        std::cerr << "inertial: out of memory; nothing was saved (INERTIAL_MEMORY lowers what the"
                     " tool takes on, so that it stops with a message instead)\n";
        return inertial::kExitFailure;
    }
    // A run that saved its file ends with 0, or with 3 when its results are in doubt (warned
    // on stderr).
    const int done = outcome.doubt ? inertial::kExitDoubt : 0;
    // A batch run is judged by its file: one that saved nothing fails, whatever the reason.
    if (args.noPreview) return outcome.saved ? done : (outcome.exitStatus != 0 ? outcome.exitStatus : 1);
    if (!outcome.openPreview) return outcome.exitStatus;
    if (!inertial::displayAvailable()) {
        std::cerr << "inertial: no display available, preview skipped\n";
        return done;
    }
    // The preview draws the mesh moved to its centre of mass; the ray models are done with.
    g_state.rawModel = inertial::newCollisionModel3D();
    g_state.centredModel = inertial::newCollisionModel3D();
    inertial::moveCorners(g_state);
    inertial::runPreview(g_state, argv[0]);
    return done;
}
