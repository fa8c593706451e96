#include "tools/inertial/dialogue.h"

#include <algorithm>
#include <climits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "tools/inertial/agreement.h"
#include "tools/inertial/exactmass.h"
#include "tools/inertial/meshimport.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/meshtopology.h"
#include "tools/inertial/meshwriter.h"
#include "tools/inertial/sampling.h"
#include "tools/inertial/shells.h"
#include "tools/inertial/tokenizer.h"

namespace inertial {

namespace {

// Whole token as an integer (optional sign, digits); values beyond int are
// clamped, which keeps their meaning for the precision test.
bool parseInt(const std::string& word, int& value)
{
    std::size_t i = (!word.empty() && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
    if (i == word.size()) return false;
    for (std::size_t k = i; k < word.size(); ++k)
        if (word[k] < '0' || word[k] > '9') return false;
    const long long v = std::strtoll(word.c_str(), nullptr, 10);
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
}

enum class Answer { Ok, Rejected, EndOfInput };

// Reads one word; a word that does not parse is dropped with the rest of its
// line, so that the next prompt starts on fresh input.
template <class T, class Parse>
Answer readAnswer(std::istream& in, T& value, Parse parse)
{
    std::string word;
    if (!(in >> word)) return Answer::EndOfInput;
    if (parse(word, value)) return Answer::Ok;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return Answer::Rejected;
}

bool parseStep(const std::string& word, float& value) { return parseFloat(word, value); }

DialogueOutcome endOfInput(std::ostream& out)
{
    out << "\nVstup skoncil, program konci.\n";
    return {false, kExitFailure};
}

// Precision values that the prompt and the command line take: up to 3, as the
// prompt has always taken it; 0 and negative values compute like 1.
bool precisionAcceptable(int precision) { return precision <= 3; }

bool stepAcceptable(float step) { return step <= 1000.0f && step != 0.0f && std::isfinite(step); }

// One short block on err when the mesh does not bound a solid, or when columns
// crossed it an odd number of times: the counts that are not zero. Returns whether
// it was printed.
bool warnIfNotClosed(const MeshDefects& defects, const ToolState& state, bool exactAsked,
                     std::ostream& err)
{
    if (defects.closed() && state.oddColumns == 0) return false;
    // A closed mesh still gives odd columns where a column grazes the surface, its entry and
    // exit closer than the walk's advance past a hit: the spans after it are then paired wrongly.
    if (defects.closed())
        err << "inertial: warning: some columns graze the surface too closely to count both"
               " crossings; the results may be off:\n";
    else
        err << "inertial: warning: the mesh is not a closed surface; the results may be wrong:\n";
    if (defects.openEdges > 0)
        err << "  " << defects.openEdges << " edges used by one triangle only\n";
    if (defects.overusedEdges > 0)
        err << "  " << defects.overusedEdges << " edges used by more than two triangles\n";
    if (defects.oneSidedPieces > 0)
        err << "  " << defects.oneSidedPieces << " one-sided piece"
            << (defects.oneSidedPieces == 1 ? "" : "s") << " that no winding makes consistent ("
            << defects.flippedFaces << " triangles wound against their neighbours)\n";
    if (state.oddColumns > 0)
        err << "  " << state.oddColumns << " of " << state.columnsCast
            << " sampled columns crossed the surface an odd number of times"
               " (their last crossing was dropped)\n";
    if (!defects.closed())
        err << "  The exact values are not given: they hold only for a closed mesh.\n";
    if (!defects.closed() && exactAsked)
        err << "  --exact is not followed: the node carries the sampled tensor.\n";
    return true;
}

// Where the winding of nested shells describes another solid than the one the
// sampling measures (inside an odd number of shells).
void warnDifferentSolids(const ShellOrientation& shells, bool exactAsked, std::ostream& err)
{
    const std::streamsize precision = err.precision(6);
    err << "inertial: warning: the winding and the ray parity describe different solids: "
        << shells.sameWoundInner << " shell" << (shells.sameWoundInner == 1 ? " lies" : "s lie")
        << " inside another and " << (shells.sameWoundInner == 1 ? "is" : "are")
        << " wound the same way as it.\n"
        << "  The exact values are of the solid as wound (volume " << shells.volumeAsWound
        << ", what lies inside both counted twice), the sampled ones of the solid inside an odd"
           " number of shells (volume "
        << shells.volumeByParity << ").\n"
        << "  For a hollow body, wind each inner shell against the shell around it.\n";
    if (exactAsked) err << "  --exact is not followed: the node carries the sampled tensor.\n";
    err.precision(precision);
}

// A note (no warning) where the exact values needed triangles or shells turned.
void noteTurned(const ShellOrientation& shells, std::ostream& err)
{
    if (shells.facesTurned == 0 && shells.shellsTurned == 0) return;
    err << "inertial: note: the exact values are of the mesh wound consistently and outward:";
    if (shells.facesTurned > 0)
        err << ' ' << shells.facesTurned << " triangle" << (shells.facesTurned == 1 ? " was" : "s were")
            << " wound against " << (shells.facesTurned == 1 ? "its" : "their") << " neighbours";
    if (shells.facesTurned > 0 && shells.shellsTurned > 0) err << ',';
    if (shells.shellsTurned > 0)
        err << ' ' << shells.shellsTurned << " of " << shells.shells << " shell"
            << (shells.shells == 1 ? " was" : "s were") << " wound inside out";
    err << " (the new file keeps the winding as read)\n";
}

// The message for a grid above the ceiling.
std::string gridTooLarge(const GridEstimate& grid, float step)
{
    std::ostringstream text;
    text.precision(3);
    text << "The grid of step " << step << " would have " << grid.nodes[0] << " x " << grid.nodes[1]
         << " x " << grid.nodes[2] << " nodes in each of " << grid.passes << " passes ("
         << grid.columns << " columns): about " << grid.seconds
         << " s of sampling, above the ceiling of about " << kGridCeilingSeconds
         << " s. Give a coarser step (fewer divisions).\n";
    return text.str();
}

Answer askStep(ToolState& state, std::istream& in, std::ostream& out)
{
    while (!stepAcceptable(state.step)) {
        out << "Zadejte infinetisimalni prirustek (dt,krok)\n"
            << "nebo pocet dilku na kolik chcete teleso rozdelit\n"
            << "Kladne cislo  = zadavate krok\n"
            << "Zaporne cislo = zadavate na kolik dilku se teleso rozdeli\n"
            << "Nebyl/Spatne zadan krok, zadejte znovu: " << std::flush;
        const Answer answer = readAnswer(in, state.step, parseStep);
        if (answer == Answer::EndOfInput) return answer;
        if (answer == Answer::Rejected) state.step = 9999.0f;
        out << '\n';
    }
    return Answer::Ok;
}

}  // namespace

Arguments parseArguments(int argc, const char* const* argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            args.help = true;
        } else if (word == "--no-preview") {
            args.noPreview = true;
        } else if (word == "--exact") {
            args.exact = true;
        } else if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            args.error = "unknown option " + word;
        } else {
            args.positional.push_back(word);
        }
    }
    if (args.error.empty() && args.positional.size() > 3) args.error = "too many arguments";
    // A batch run asks nothing it can avoid: a wrong precision is an error.
    int precision = 0;
    if (args.error.empty() && args.noPreview && args.positional.size() == 3 &&
        !(parseInt(args.positional[2], precision) && precisionAcceptable(precision)))
        args.error = "precision must be 3 or less (1, 2 or 3), not " + args.positional[2];
    // So is a step that the prompt would ask for again.
    float step = 0.0f;
    if (args.error.empty() && args.noPreview && args.positional.size() == 3 &&
        !(parseStep(args.positional[1], step) && stepAcceptable(step)))
        args.error = "step must be a number other than 0, up to 1000 (a negative -N divides the"
                     " longest extent into N steps), not " + args.positional[1];
    return args;
}

std::string usage()
{
    return "Usage: inertial [--no-preview] [--exact] [FILE [STEP [PRECISION]]]\n"
           "\n"
           "Computes the centre of mass and the inertia tensor per unit mass of the closed\n"
           "mesh in FILE (a VRML IndexedFaceSet) by sampling its volume on a grid, and\n"
           "writes a copy moved to the centre of mass with the \"IT&BB\" WorldInfo node\n"
           "appended (box.wrl gives box_NEW.wrl). Then shows the mesh in a preview window.\n"
           "\n"
           "  STEP       grid spacing; a negative value -N divides the longest extent\n"
           "             of the mesh into N steps\n"
           "  PRECISION  number of column directions, 1 to 3\n"
           "\n"
           "Whatever is missing is asked for on the console.\n"
           "\n"
           "  --no-preview  stop after saving, without a window; with all three arguments\n"
           "                nothing is asked: a wrong step or precision, or a grid that\n"
           "                would take more than about a minute, is an error (status 2)\n"
           "  --exact       the node carries the exact inertia tensor of the closed mesh\n"
           "                instead of the sampled one, and the mesh is moved to the\n"
           "                exact centre of mass\n"
           "  --help        this text\n"
           "\n"
           "FILE may also be STL, OBJ, PLY, OFF or another format that Assimp reads: all\n"
           "its meshes are merged, and a new VRML file NAME_NEW.wrl is written. A file\n"
           "whose header claims more than the file holds is refused; the reader runs in\n"
           "a process of its own, limited in time and memory.\n"
           "After the sampled result come the exact values of a closed mesh and the\n"
           "difference of the sampled ones; a mesh wound inconsistently or inside out is\n"
           "turned for them (a note on stderr). The path written is named on stderr.\n"
           "\n"
           "Exit status: 0 done, 1 nothing saved, 2 command line not understood or grid\n"
           "too large, 3 saved, but the results are in doubt (on stderr: the mesh is not\n"
           "a closed surface, columns grazed it, its winding describes another solid\n"
           "than its nested shells, or the grid is too coarse for it),\n"
           "255 ended at a prompt with k.\n"
           "\n"
           "Preview window (the mesh moved to its centre of mass, in view at the start):\n"
           "  left drag   turn             right drag  nearer (down) or farther (up)\n"
           "  1, 2, 3     points, lines, filled faces\n"
           "  a           axes through the markers    k  bounding sphere\n"
           "  n           marker at the centre of mass (the origin of the new file)\n"
           "  o           marker where the centre of mass lay in the input\n"
           "  s           shift the drawing by the input's centre of mass\n"
           "  f           full screen      w  back to 500 x 500      q, x, Esc  quit\n";
}

DialogueOutcome runDialogue(ToolState& state, const std::vector<std::string>& positional,
                            std::istream& in, std::ostream& out, std::ostream& err,
                            const DialogueOptions& options)
{
    // 1. Precision: up to 3, from the command line or asked for.
    if (positional.size() >= 3 && !parseInt(positional[2], state.precision))
        state.precision = 9999;
    while (!precisionAcceptable(state.precision)) {
        out << "Nebyla/Spatne zadana presnost, zadejte znovu 1,2 nebo 3: " << std::flush;
        const Answer answer = readAnswer(in, state.precision, parseInt);
        if (answer == Answer::EndOfInput) return endOfInput(out);
        if (answer == Answer::Rejected) state.precision = 9999;
        out << '\n';
    }

    // 2. Step: up to 1000, not 0; negative means a number of divisions.
    if (positional.size() >= 2 && !parseStep(positional[1], state.step)) state.step = 9999.0f;
    if (askStep(state, in, out) == Answer::EndOfInput) return endOfInput(out);

    // 3.-4. Input file: from the command line, else asked for until one opens.
    bool askForFile = positional.empty();
    std::string file;
    if (askForFile) out << "Nebyl zadan vstupni soubor.\n";
    else file = positional[0];
    while (true) {
        if (askForFile) {
            out << "Zadejte vstupni soubor (k (K)=konec): " << std::flush;
            if (!(in >> file)) return endOfInput(out);
            if (file == "k" || file == "K") return {false, -1};
        }
        // Only a regular file is a mesh: a directory opens as a stream that fails on its first
        // read, and a pipe or a device could block the tool for ever.
        struct stat info;
        std::ifstream zdroj;
        if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) zdroj.open(file);
        if (!zdroj.is_open()) {
            out << "Soubor " << file << " se nepodarilo otevrit.\n";
            askForFile = true;
            continue;
        }
        out << "Soubor " << file << " otevren.\n";
        const ReadResult read = importerReads(file, zdroj) ? importMesh(state, file, out)
                                                           : readMesh(state, zdroj, out);
        if (read == ReadResult::MissingSection) return {false, 0};
        if (read == ReadResult::Malformed) return {false, kExitFailure};
        break;
    }

    // Bounded work: a grid that would sample for much more than a minute is
    // refused before it starts, and the step asked for again.
    for (GridEstimate grid = estimateGrid(state); grid.seconds > kGridCeilingSeconds;
         grid = estimateGrid(state)) {
        const std::string message = gridTooLarge(grid, resolvedStep(state));
        if (options.batch) {
            out << std::flush;
            err << "inertial: " << message;
            return {false, kExitUsage};
        }
        out << message;
        state.step = 9999.0f;
        if (askStep(state, in, out) == Answer::EndOfInput) return endOfInput(out);
    }

    // The mesh as read: only the first shape is measured, and only a closed
    // surface has exact values, of its shells wound consistently by their nesting.
    if (state.morePointLists > 0) {
        out << std::flush;
        err << "inertial: warning: " << file << " holds " << state.morePointLists
            << " more point list" << (state.morePointLists == 1 ? "" : "s")
            << " after the one read; only the first shape was measured\n";
    }
    // The corners are made anew, moved, by the computation; their memory serves the
    // topology meanwhile.
    std::vector<float>().swap(state.triangleVertices);
    const MeshSolid solid = analyseSolid(state.meshPoints, state.meshTriangles);
    const MeshDefects& defects = solid.topology.defects;
    const ShellOrientation& shells = solid.shells;
    const std::optional<ExactMassProperties>& exact = solid.exact;
    const bool sameSolid = exact && !shells.windingDiffersFromParity();
#if defined(__GLIBC__)
    // The topology's lists are freed, but the program keeps freed memory in its heap (main.cpp);
    // given back now, the moved corners do not come on top of it.
    ::malloc_trim(0);
#endif

    // 5.-6. Compute and save; a failed computation saves nothing.
    const bool computed = computeMassProperties(state, out);
    std::optional<Agreement> agreement;
    if (computed) {
        if (exact) reportExact(*exact, centreOfMassDouble(state), state.inertiaTensor, out);
        agreement = judgeAgreement(state, sameSolid ? &*exact : nullptr);
        // --exact: the exact tensor, about the exact centre, which the mesh is moved to.
        if (options.exact && sameSolid) {
            state.inertiaTensor = floatTensor(*exact);
            Vec3 centre;
            for (int k = 0; k < 3; ++k)
                centre[k] = static_cast<float>(exact->centre[k] - state.localOrigin[k]);
            moveMesh(state, centre);
        }
    }
    out << std::flush;
    if (!computed && state.lastPassSamples == 0 && state.step > 0) {
        // No node inside: the grid is coarser than the mesh is thick somewhere.
        double longest = 0;
        for (int i = 0; i < 3; ++i)
            longest = std::max(longest, double(state.boxMax[i]) - state.boxMin[i]);
        const long finer = finerDivisions(state, longest, state.step / 4);
        if (finer > 0) err << "inertial: the grid is too coarse for this mesh; try STEP -" << finer << "\n";
    }
    bool doubt = warnIfNotClosed(defects, state, options.exact, err);
    if (exact && shells.windingDiffersFromParity()) {
        warnDifferentSolids(shells, options.exact, err);
        doubt = true;
    }
    if (agreement && agreement->coarse) {
        warnCoarse(*agreement, state, err);
        doubt = true;
    }
    if (sameSolid) noteTurned(shells, err);
    const bool saved = computed && writeAnnotatedMesh(state, file, out);
    out << (saved ? "Soubor ulozen\n" : "Soubor se nepodarilo ulozit\n") << std::flush;
    if (saved) err << "inertial: wrote " << writtenFileName(state, file) << '\n';

    // 7. The preview follows even when nothing was saved.
    return {true, 0, saved, doubt};
}

}  // namespace inertial
