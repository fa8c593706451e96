#include "tools/inertial/dialogue.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>

#include "tools/inertial/exactmass.h"
#include "tools/inertial/meshimport.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/meshtopology.h"
#include "tools/inertial/meshwriter.h"
#include "tools/inertial/sampling.h"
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

bool stepAcceptable(float step) { return step <= 1000.0f && step != 0.0f; }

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
    if (defects.flippedFaces > 0)
        err << "  " << defects.flippedFaces << " triangles wound against their neighbours\n";
    if (state.oddColumns > 0)
        err << "  " << state.oddColumns << " of " << state.columnsCast
            << " sampled columns crossed the surface an odd number of times"
               " (their last crossing was dropped)\n";
    if (!defects.closed())
        err << "  The exact values are not given: they hold only for a closed, consistently"
               " wound mesh.\n";
    if (!defects.closed() && exactAsked)
        err << "  --exact is not followed: the node carries the sampled tensor.\n";
    return true;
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
           "  --no-preview  stop after saving, without a window; a wrong precision on the\n"
           "                command line is then an error (exit status 2)\n"
           "  --exact       the node carries the exact inertia tensor of the closed mesh\n"
           "                instead of the sampled one\n"
           "  --help        this text\n"
           "\n"
           "FILE may also be STL, OBJ, PLY, OFF or another format that Assimp reads: all\n"
           "its meshes are merged, and a new VRML file NAME_NEW.wrl is written.\n"
           "After the sampled result come the exact values of a closed mesh and the\n"
           "difference of the sampled ones.\n"
           "\n"
           "Exit status: 0 done, 1 nothing saved, 2 command line not understood,\n"
           "3 saved, but the mesh is not a closed surface or columns grazed it (the\n"
           "counts are on stderr),\n"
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
    while (!stepAcceptable(state.step)) {
        out << "Zadejte infinetisimalni prirustek (dt,krok)\n"
            << "nebo pocet dilku na kolik chcete teleso rozdelit\n"
            << "Kladne cislo  = zadavate krok\n"
            << "Zaporne cislo = zadavate na kolik dilku se teleso rozdeli\n"
            << "Nebyl/Spatne zadan krok, zadejte znovu: " << std::flush;
        const Answer answer = readAnswer(in, state.step, parseStep);
        if (answer == Answer::EndOfInput) return endOfInput(out);
        if (answer == Answer::Rejected) state.step = 9999.0f;
        out << '\n';
    }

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

    // The mesh as read: only the first shape is measured, and only a closed
    // surface has exact values.
    if (state.morePointLists > 0) {
        out << std::flush;
        err << "inertial: warning: " << file << " holds " << state.morePointLists
            << " more point list" << (state.morePointLists == 1 ? "" : "s")
            << " after the one read; only the first shape was measured\n";
    }
    const MeshDefects defects = findDefects(state.meshPoints, state.meshTriangles);
    std::optional<ExactMassProperties> exact;
    if (defects.closed()) exact = exactMassProperties(state.triangleVertices);

    // 5.-6. Compute and save; a failed computation saves nothing.
    const bool computed = computeMassProperties(state, out);
    if (computed && exact) {
        reportExact(*exact, state.centreOfMass, state.inertiaTensor, out);
        if (options.exact) state.inertiaTensor = floatTensor(*exact);
    }
    out << std::flush;
    const bool notClosed = warnIfNotClosed(defects, state, options.exact, err);
    const bool saved = computed && writeAnnotatedMesh(state, file, out);
    out << (saved ? "Soubor ulozen\n" : "Soubor se nepodarilo ulozit\n") << std::flush;

    // 7. The preview follows even when nothing was saved.
    return {true, 0, saved, notClosed};
}

}  // namespace inertial
