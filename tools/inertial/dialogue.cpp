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
#include <unistd.h>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>

#include "tools/inertial/agreement.h"
#include "tools/inertial/exactmass.h"
#include "tools/inertial/memorybudget.h"
#include "tools/inertial/meshimport.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/meshtopology.h"
#include "tools/inertial/meshwriter.h"
#include "tools/inertial/sampling.h"
#include "tools/inertial/selfcrossing.h"
#include "tools/inertial/shells.h"
#include "tools/inertial/tokenizer.h"
#include "tools/inertial/vrmlscene.h"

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

// Where a file's 32-bit float coordinates lie too far apart for the mesh, far
// from the origin: its corners may have fallen together when it was saved, and
// that, not the mesh as made, is what keeps it from being closed.
void warnIfFloatGrid(const ToolState& state, std::ostream& err)
{
    if (state.floatFormat.empty()) return;
    // The points as read (the box may have been moved and widened by now).
    Vec3d lo = {0, 0, 0}, hi = {0, 0, 0};
    for (std::size_t i = 0; i < state.meshPoints.size(); ++i) {
        const double x = state.localOrigin[i % 3] + state.localScale * state.meshPoints[i];
        lo[i % 3] = i < 3 ? x : std::min(lo[i % 3], x);
        hi[i % 3] = i < 3 ? x : std::max(hi[i % 3], x);
    }
    double farthest = 0, longest = 0;
    for (int k = 0; k < 3; ++k) {
        farthest = std::max({farthest, std::fabs(lo[k]), std::fabs(hi[k])});
        longest = std::max(longest, hi[k] - lo[k]);
    }
    const double spacing = std::ldexp(1.0, std::ilogb(farthest) - 23);
    if (!(spacing > 1e-5 * longest)) return;
    const std::streamsize precision = err.precision(3);
    err << "  Its coordinates are 32-bit floats (" << state.floatFormat << "), which at " << farthest
        << " from the origin lie " << spacing << " apart, coarse beside its size of " << longest
        << ": corners that were apart where it was made fell together when it was saved. Move it"
           " nearer the origin before saving it, or save it with coordinates in double (OBJ, PLY,"
           " OFF or text STL).\n";
    err.precision(precision);
}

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
    if (!defects.closed()) warnIfFloatGrid(state, err);
    if (!defects.closed())
        err << "  The exact values are not given: they hold only for a closed mesh.\n";
    if (!defects.closed() && exactAsked)
        err << "  --exact is not followed: the node carries the sampled tensor.\n";
    return true;
}

// Where the winding of nested shells describes another solid than the one the
// sampling measures (inside an odd number of shells).
void warnDifferentSolids(const ShellOrientation& shells, double scale, bool exactAsked,
                         std::ostream& err)
{
    const std::streamsize precision = err.precision(6);
    const double cube = scale * scale * scale;
    err << "inertial: warning: the winding and the ray parity describe different solids: "
        << shells.sameWoundInner << " shell" << (shells.sameWoundInner == 1 ? " lies" : "s lie")
        << " inside another and " << (shells.sameWoundInner == 1 ? "is" : "are")
        << " wound the same way as it.\n"
        << "  The exact values are of the solid as wound (volume " << shells.volumeAsWound * cube
        << ", what lies inside both counted twice), the sampled ones of the solid inside an odd"
           " number of shells (volume "
        << shells.volumeByParity * cube << ").\n"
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

// The mean thickness of a closed mesh, as of a plate: its volume over half its area.
double thicknessOf(const ExactMassProperties& exact) { return 2 * exact.volume / exact.area; }

// A mesh thin beside its extent (a plate, a blade), and thinner than the step:
// a finer grid helps only where it reaches below that thickness.
bool isThin(const ExactMassProperties& exact, double step)
{
    const double thickness = thicknessOf(exact);
    return thickness < step && thickness < exact.longestExtent / 8;
}

// A closed mesh whose volume is below what its float points can hold (a
// layer a float's resolution thick over its extent): flat, or folded back.
bool isFlat(const ExactMassProperties& exact)
{
    const double extent = exact.longestExtent;
    return !(exact.volume > 1e-7 * extent * extent * extent);
}

void warnSelfCrossing(const SelfCrossing& crossing, bool exactAsked, std::ostream& err)
{
    err << "inertial: warning: the mesh passes through itself: triangle " << crossing.first[0] + 1
        << " crosses triangle " << crossing.first[1] + 1 << " (" << crossing.pairs << " crossing pair"
        << (crossing.pairs == 1 ? "" : "s") << (crossing.complete ? "" : " at least") << ").\n"
        << "  It bounds no one solid: the exact values count what lies inside two of its parts"
           " twice, the sampled ones not at all, and no finer grid brings them together.\n"
        << "  Join the parts into one closed surface (or separate them) and measure it again.\n";
    if (exactAsked) err << "  --exact is not followed: the node carries the sampled tensor.\n";
}

// A closed mesh thinner than the step: no grid node inside it (noSamples), or
// too few for its values. Says so, with a STEP that would reach inside it if
// one fits under the ceiling. With --exact and no samples, the exact values
// become the results (returns true).
bool explainThin(const ExactMassProperties& exact, ToolState& state, bool noSamples,
                 bool exactAsked, std::ostream& err)
{
    const double thickness = thicknessOf(exact);
    const std::streamsize precision = err.precision(3);
    err << (noSamples ? "inertial: no grid node lies inside the mesh: it"
                      : "inertial: warning: the sampled values are far off: the mesh")
        << " is thinner than the step (about " << thickness * state.localScale
        << " thick on average, step " << state.step * state.localScale << ").\n";
    err.precision(precision);
    const long finer = finerDivisions(state, exact.longestExtent, thickness / 4);
    if (finer > 0 && exact.longestExtent / finer < thickness / 2)
        err << "  Try a finer grid: STEP -" << finer << ".\n";
    else
        err << "  No grid fine enough for it fits under the ceiling on the sampling's size; the"
               " exact values are the ones to trust.\n";
    if (!noSamples) return true;
    if (!exactAsked) {
        err << "  The exact values above need no grid: --exact writes them.\n";
        return false;
    }
    state.inertiaTensor = floatTensor(exact);
    err << "  --exact: the node carries the exact values.\n";
    return true;
}

// The message for a grid above the ceiling.
std::string gridTooLarge(const GridEstimate& grid, double step)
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

// The program keeps freed memory in its heap (main.cpp). Each step of a large mesh frees the
// lists of the step before, but what the next one allocates may not fit in them: given back to
// the system between the steps, they do not come on top of it.
void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

struct InputRead {
    ReadResult result = ReadResult::Ok;
    bool notAsDrawn = false;  // a scene Coin could not read, measured as written (warned)
};

// The mesh of the opened file by the reader that sees it as drawn: the
// importer for other formats; for VRML, the section reader where the body is
// its first point list as written, else Coin (transforms, several shapes,
// gzip...). A VRML text larger than any mesh the tool could hold, or with NUL
// bytes, is refused before it is read whole.
InputRead readInput(ToolState& state, const std::string& file, std::ifstream& zdroj,
                    std::ostream& out, std::ostream& err)
{
    char head[2] = {};
    zdroj.read(head, 2);
    const bool gzipped = zdroj.gcount() == 2 && isGzipped(std::string_view(head, 2));
    zdroj.clear();
    zdroj.seekg(0);
    if (gzipped) return {readScene(state, file, "gzip", out)};
    if (importerReads(file, zdroj)) return {importMesh(state, file, out)};

    struct stat info;
    const std::uint64_t size = ::stat(file.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
    // The text is read whole, and the mesh it describes comes on top of it.
    const std::string tooLarge = refusalIfTooLarge(
        size * kBytesPerTextByte, memoryBudget(), "its " + std::to_string(size) + " bytes of VRML text");
    if (!tooLarge.empty()) {
        out << "\nThe file is too large for the tool: " << tooLarge << " !!!\n";
        return {ReadResult::Malformed};
    }
    std::string text;
    char chunk[1 << 16];
    while (zdroj.read(chunk, sizeof chunk) || zdroj.gcount() > 0) {
        const std::string_view got(chunk, static_cast<std::size_t>(zdroj.gcount()));
        if (got.find('\0') != std::string_view::npos) {
            out << "\nNot a VRML text: the file holds NUL bytes !!!\n";
            return {ReadResult::Malformed};
        }
        text.append(got);
    }
    const std::string reason = sceneReason(text);
    if (reason.empty()) return {readMesh(state, text, out)};
    if (readScene(state, file, reason, out) == ReadResult::Ok) return {};
    // Coin could not read it: its first point list as written, which may not be the body drawn.
    out << std::flush;
    err << "inertial: warning: Coin could not read " << file << " as a VRML scene; its first"
           " point list is measured as written, without the scene's " << reason << "\n";
    return {readMesh(state, text, out), true};
}

// A note on a scene read through Coin: why, and how many shapes make the body.
void noteScene(const ToolState& state, const std::string& file, std::ostream& out,
               std::ostream& err)
{
    if (!state.scene) return;
    out << std::flush;
    err << "inertial: note: " << file << " was read as the VRML scene it draws ("
        << state.sceneReason << ")";
    if (state.sceneShapes > 1)
        err << "; its " << state.sceneShapes << " shapes are measured together, as one body";
    err << "\n";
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
           "A VRML file with transforms, several shapes or gzip is read through Coin and\n"
           "measured as drawn; its new file holds the scene in one Transform.\n"
           "FILE may also be STL, OBJ, PLY, OFF or another format that Assimp reads: all\n"
           "its meshes are merged, and a new VRML file NAME_NEW.wrl is written. A file\n"
           "whose header claims more than the file holds is refused; the reader runs in\n"
           "a process of its own, limited in time and memory.\n"
           "A file whose mesh would need more memory than the tool can use (the free\n"
           "memory, within ulimit -v; the environment variable INERTIAL_MEMORY=SIZE, such\n"
           "as 2G or 500M, lowers it) is refused before it is read (status 1).\n"
           "After the sampled result come the exact values of a closed mesh and the\n"
           "difference of the sampled ones; a mesh wound inconsistently or inside out is\n"
           "turned for them (a note on stderr). The path written is named on stderr.\n"
           "\n"
           "Exit status: 0 done, 1 nothing saved, 2 command line not understood or grid\n"
           "too large, 3 saved, but the results are in doubt (on stderr: the mesh is not\n"
           "a closed surface, columns grazed it, it passes through itself, it is thinner\n"
           "than the step, its winding describes another solid than its nested shells,\n"
           "or the grid is too coarse for it),\n"
           "255 ended at a prompt with k.\n"
           "\n"
           "Preview window (the mesh moved to its centre of mass, in view at the start):\n"
           "  left drag   turn             right drag, wheel  nearer (down, wheel up)\n"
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
    bool notDrawn = false;  // the body measured may not be the one drawn (warned)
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
        const InputRead read = readInput(state, file, zdroj, out, err);
        if (read.result == ReadResult::MissingSection) return {false, 0};
        if (read.result == ReadResult::Malformed) return {false, kExitFailure};
        notDrawn = read.notAsDrawn;
        break;
    }

    // Bounded work: a grid that would sample for much more than a minute is
    // refused before it starts, and the step asked for again.
    for (GridEstimate grid = estimateGrid(state); grid.seconds > kGridCeilingSeconds;
         grid = estimateGrid(state)) {
        const std::string message = gridTooLarge(grid, resolvedStep(state) * state.localScale);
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
        notDrawn = true;
    }
    noteScene(state, file, out, err);
    if (state.skippedFaces > 0)
        err << "inertial: note: " << state.skippedFaces << " face"
            << (state.skippedFaces == 1 ? "" : "s")
            << " of fewer than three distinct corners left out\n";
    // The corners are made anew, moved, by the computation; their memory serves the
    // topology meanwhile, and so does what the reader has freed.
    std::vector<float>().swap(state.triangleVertices);
    giveBackFreedMemory();
    MeshSolid solid = analyseSolid(state.meshPoints, state.meshTriangles);
    solid.dropTriangleLists();  // only its counts are used from here on
    const MeshDefects& defects = solid.topology.defects;
    const ShellOrientation& shells = solid.shells;
    const std::optional<ExactMassProperties>& exact = solid.exact;
    const bool sameSolid = exact && !shells.windingDiffersFromParity();
    giveBackFreedMemory();

    // 5.-6. Compute and save; a failed computation saves nothing (unless --exact has the
    // exact values written instead).
    bool computed = computeMassProperties(state, out);
    const bool flat = exact && isFlat(*exact);
    std::optional<Agreement> agreement;
    if (computed) {
        if (exact && !flat) reportExact(*exact, state, true, out);
        agreement = judgeAgreement(state, sameSolid && !flat ? &*exact : nullptr);
    } else if (exact && !flat) {
        reportExact(*exact, state, false, out);
    }
    out << std::flush;
    bool doubt = warnIfNotClosed(defects, state, options.exact, err) || notDrawn;
    if (flat) {
        err << "inertial: the mesh encloses no volume: its closed surface is flat, or folds back"
               " onto itself; there is no body to measure\n";
        computed = false;
    }
    if (exact && !flat && shells.windingDiffersFromParity()) {
        warnDifferentSolids(shells, state.localScale, options.exact, err);
        doubt = true;
    }
    // Where the sampling found nothing or disagrees with the exact values, the cause: the
    // mesh passes through itself, it is thinner than the step, or the grid is too coarse.
    const bool noSamples = !computed && !flat && state.lastPassSamples == 0 && state.step > 0;
    const bool coarse = agreement && agreement->coarse && defects.closed();
    bool crossed = false;
    if (exact && !flat && (noSamples || coarse)) {
        const SelfCrossing crossing = findSelfCrossings(state.meshPoints, state.meshTriangles);
        crossed = crossing.pairs > 0;
        if (crossed) warnSelfCrossing(crossing, options.exact, err);
        else if (noSamples) computed = explainThin(*exact, state, true, options.exact, err);
        else if (isThin(*exact, state.step)) explainThin(*exact, state, false, false, err);
        else warnCoarse(*agreement, state, err);
        doubt = doubt || crossed || coarse;
    }
    // --exact: the exact tensor, about the exact centre, which the mesh is moved to.
    if (computed && options.exact && sameSolid && !flat && !crossed) {
        state.inertiaTensor = floatTensor(*exact);
        Vec3 centre;
        for (int k = 0; k < 3; ++k) centre[k] = static_cast<float>(exact->centre[k]);
        moveMesh(state, centre);
        state.hasMassProperties = true;
    }
    if (sameSolid) noteTurned(shells, err);
    const bool saved = computed && writeAnnotatedMesh(state, file, out);
    out << (saved ? "Soubor ulozen\n" : "Soubor se nepodarilo ulozit\n") << std::flush;
    if (saved) err << "inertial: wrote " << writtenFileName(state, file) << '\n';

    // 7. The preview follows even when nothing was saved.
    return {true, 0, saved, doubt};
}

}  // namespace inertial
