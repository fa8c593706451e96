// The real program, run as a user or the data pipeline runs it: standard input
// from a file, standard output and error captured, a time-out on every run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <sstream>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <zlib.h>

#include "tests/inertial/meshformats.h"
#include "tests/inertial/tempdir.h"
#include "tests/inertial/testmeshes.h"

namespace {

using inertial::testing::TempDir;
using inertial::testing::nodeOf;
using inertial::testing::readFile;

// What one run leaves behind. runTool fills it with the complete text of both streams, so a test
// can compare them whole, byte for byte, and not just look for a word.
struct ToolRun {
    int status;  // exit status; 124 when the time-out struck
    std::string out;
    std::string err;
};

// Runs the tool in dir with the arguments and standard input; env is put in
// front of the command (for instance "env -u DISPLAY").
ToolRun runTool(const TempDir& dir, const std::string& args, const std::string& input,
            const std::string& env = "")
{
    // The captured streams live in a directory of their own. Put into dir, they would show up in
    // dir.entries(), which the tests use to prove that a run wrote nothing or exactly one file.
    TempDir io;
    io.write("stdin", input);
    // The shell splits args into words, so one string carries several arguments, while the
    // directory and the redirected files are in single quotes. env stands before timeout and
    // therefore reaches the tool through it: "DISPLAY=:4711" works as a plain shell assignment,
    // "env -u DISPLAY" as a command that starts timeout. Standard input is a file, so a prompt
    // with no answer left meets end of input instead of waiting.
    const std::string command = "cd '" + dir.path() + "' && " + env + " timeout 60 " +
                                INERTIAL_EXECUTABLE + " " + args + " < '" + io.file("stdin") +
                                "' > '" + io.file("stdout") + "' 2> '" + io.file("stderr") + "'";
    // std::system gives a wait status, not an exit status, so WEXITSTATUS has to unpack it, and
    // that holds only after a normal exit. If the shell itself ended otherwise, status is -1,
    // which no test expects. A time-out comes through as 124 and fails the comparison of the
    // status too.
    const int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(io.file("stdout")),
            readFile(io.file("stderr"))};
}

// GoogleTest builds a new fixture for each test, so each starts with a fresh directory that holds
// box.wrl alone. The exact comparisons of dir_.entries() rest on that.
class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A cube of side 2 whose centre is at x = 5, away from the origin. The exact values are
        // then easy to check by hand: volume 8, centre (5, 0, 0), and (2 * 2 + 2 * 2) / 12 =
        // 0.666667 on the diagonal of the tensor per unit mass.
        dir_.write("box.wrl",
                   inertial::testing::vrmlText(inertial::testing::boxMesh({4, -1, -1}, {6, 1, 1})));
    }
    TempDir dir_;
};

// The whole standard output of a run with no file, step or precision on the command line. Answers
// come from a file and are not echoed, so the reply to a prompt follows it on the same line. The
// last percentages follow from the figures above them: z is off by 0.0496998 on an extent of 2,
// which gives 2.48 %, and 0.699167 - 0.666667 = 0.0325 on 0.666667 gives about 4.87 %. Rounding
// residue such as -9.86301e-15 is compared too, so a change in the arithmetic of the sampling can
// alter this text.
const char* const kBoxTranscript =
    "Nebyla/Spatne zadana presnost, zadejte znovu 1,2 nebo 3: \n"
    "Zadejte infinetisimalni prirustek (dt,krok)\n"
    "nebo pocet dilku na kolik chcete teleso rozdelit\n"
    "Kladne cislo  = zadavate krok\n"
    "Zaporne cislo = zadavate na kolik dilku se teleso rozdeli\n"
    "Nebyl/Spatne zadan krok, zadejte znovu: \n"
    "Nebyl zadan vstupni soubor.\n"
    "Zadejte vstupni soubor (k (K)=konec): Soubor box.wrl otevren.\n"
    "\n"
    "Section Coordinate\n"
    "  Section Point: 8 points\n"
    "Section CoordIndex: 12 triangles\n"
    "Soubor nacten.\n"
    "\n"
    "krok: 0.1\n"
    "presnost: 1\n"
    "\n"
    "Vypocet teziste: \n"
    "\n"
    "Vypocet skonci po 22 \"*\" :\n"
    "***********************\n"
    "Teziste x:5.0003 y:0.000300232 z:-0.0496998\n"
    "\n"
    "\n"
    "Vysledne teziste x:5.0003 y:0.000300232 z:-0.0496998\n"
    "\n"
    "Vypocet momentu setrvacnosti: \n"
    "\n"
    "Vypocet skonci po 22 \"*\" :\n"
    "***********************\n"
    "Moment setrvacnosti:\n"
    "  0.699167 -9.86301e-15         0\n"
    "-9.86301e-15  0.699167         0\n"
    "         0         0     0.665\n"
    "\n"
    "Vysledny moment setrvacnosti:\n"
    "  0.699167 -9.86301e-15         0\n"
    "-9.86301e-15  0.699167         0\n"
    "         0         0     0.665\n"
    "\n"
    "Exact values of the closed mesh (divergence theorem):\n"
    "volume: 8\n"
    "centre of mass x:5 y:0 z:0\n"
    "inertia tensor per unit mass about the centre of mass:\n"
    "  0.666667         0         0\n"
    "         0  0.666667         0\n"
    "         0         0  0.666667\n"
    "sampled - exact: centre 2.48 % of the longest extent, tensor 4.87 % of its largest entry\n"
    "\n"
    "Soubor ulozen\n";

TEST_F(Tool, BatchRunOfTheBoxFromThePrompts)
{
    // The prompts ask for precision, step and file in this order, the reverse of FILE STEP
    // PRECISION on the command line.
    const ToolRun run = runTool(dir_, "--no-preview", "1\n0.1\nbox.wrl\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kBoxTranscript);
    EXPECT_EQ(run.err, "inertial: wrote box_NEW.wrl\n");
    const std::string saved = readFile(dir_.file("box_NEW.wrl"));
    // The first number in the saved node is the sampled 0.699167, not the exact 0.666667 that the
    // transcript prints after it.
    EXPECT_NE(saved.find("WorldInfo {\n  info\n  [\n    0.699167 "), std::string::npos);
    // The node has to close the file: the comparison takes exactly as many characters from the end
    // as this text has.
    const std::string end = "  ]\n  title \"IT&BB\"\n}\n";
    EXPECT_EQ(saved.substr(saved.size() - end.size()), end);
}

TEST_F(Tool, WithoutADisplayThePreviewIsSkipped)
{
    const ToolRun run = runTool(dir_, "box.wrl 0.1 1", "", "env -u DISPLAY");
    EXPECT_EQ(run.status, 0);
    // The order of the two lines matters: the result is on disk before the preview is tried, so a
    // preview that cannot open costs no work and leaves the status at 0.
    EXPECT_EQ(run.err, "inertial: wrote box_NEW.wrl\n"
                       "inertial: no display available, preview skipped\n");
    EXPECT_NE(run.out.find("Soubor ulozen\n"), std::string::npos);

    // Here DISPLAY is set but names a display that nothing is expected to serve. The tool has to
    // treat a failed connection like an unset variable, down to the same messages.
    const ToolRun unreachable = runTool(dir_, "box.wrl 0.1 1", "", "DISPLAY=:4711");
    EXPECT_EQ(unreachable.status, 0);
    EXPECT_EQ(unreachable.err, run.err);
}

TEST_F(Tool, HelpAndCommandLineErrors)
{
    const ToolRun help = runTool(dir_, "--help", "");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match at the very start only, so this means "starts with" and
    // leaves the rest of the help text free to change. The same form is used for the other
    // messages below.
    EXPECT_EQ(help.out.rfind("Usage: inertial [--no-preview] [--exact] [FILE [STEP [PRECISION]]]\n", 0),
              0u);

    const ToolRun unknown = runTool(dir_, "--fast box.wrl", "");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind("inertial: unknown option --fast\n", 0), 0u);
    // A wrong option ends the run before any work: status 2, nothing on standard output, and no
    // file beside the input.
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"box.wrl"}));
}

TEST_F(Tool, BadInputsEndWithAMessageAndNoHang)
{
    // Three points allow the indices 0 to 2, so 7 is out of range, and the message has to name
    // both the index and the number of points.
    dir_.write("broken.wrl", "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\ncoordIndex [ 0 1 7 -1 ]");
    dir_.write("old.wrl", "Coordinate3 { point [ 0 0 0 ] }");
    // This file reads without an error, but a single triangle encloses nothing: no sample falls
    // inside, so there is no result to save.
    dir_.write("open.wrl", "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\ncoordIndex [ 0 1 2 ]");
    // The answers in input are used up in the order of the prompts. In the case with words, x and
    // y are refused as a precision, 2 is taken, z is refused as a step, and then the input ends.
    // Quitting with K has a status of its own, 255, apart from the 1 of a failed run.
    const struct {
        const char* name;
        std::string args;
        std::string input;
        int status;
        std::string lastLine;
    } cases[] = {
        {"vertex out of range", "--no-preview broken.wrl 0.1 1", "", 1,
         "Section CoordIndex: vertex 7 out of range (3 points) !!!"},
        // A batch run that saves nothing fails, even where the dialogue itself ends with 0.
        {"missing section", "--no-preview old.wrl 0.1 1", "", 1,
         "Section Coordinate missing !!!"},
        {"end of input at the precision prompt", "--no-preview", "", 1,
         "Vstup skoncil, program konci."},
        {"words at the number prompts, then end of input", "--no-preview box.wrl", "x\ny\n2\nz\n",
         1, "Vstup skoncil, program konci."},
        {"quit at the file prompt", "--no-preview nothere.wrl 0.1 1", "K\n", 255,
         "Zadejte vstupni soubor (k (K)=konec): "},
        {"no sample inside", "--no-preview open.wrl 0.1 1", "", 1,
         "Soubor se nepodarilo ulozit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(dir_, c.args, c.input);
        EXPECT_EQ(run.status, c.status) << run.out;
        std::string out = run.out;
        // One line end is dropped so that the last line is not empty. The quit case ends in a
        // prompt without a line end, hence the test before the removal.
        if (!out.empty() && out.back() == '\n') out.pop_back();
        // With no line end left, rfind gives npos, and npos + 1 wraps to 0, so the whole output
        // counts as the last line.
        EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.lastLine) << run.out;
    }
    // One directory serves all the cases, so this single check covers them together: no run may
    // have left an output file.
    EXPECT_EQ(dir_.entries(),
              (std::set<std::string>{"box.wrl", "broken.wrl", "old.wrl", "open.wrl"}));
}

TEST_F(Tool, BatchRunsRefuseWhatThePromptsWouldAskAgain)
{
    // Standard input holds an answer: it is not read.
    for (const char* step : {"0", "nan", "inf", "1001", "-0"}) {
        // "-0" compares equal to 0 and nan compares false with every number, so these two try the
        // range check harder than 0 or 1001 do. The waiting "-16" would be a valid step: had the
        // tool asked, the run would have gone on, and status 2 with empty output shows that it did
        // not.
        SCOPED_TRACE(step);
        const ToolRun run = runTool(dir_, std::string("--no-preview box.wrl ") + step + " 3", "-16\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The message repeats the step as it was typed, "-0" or "nan", not as a number printed
        // back.
        EXPECT_EQ(run.err.rfind("inertial: step must be a number other than 0, up to 1000 (a negative"
                                " -N divides the longest extent into N steps), not " +
                                    std::string(step) + "\n",
                                0),
                  0u)
            << run.err;
    }
    // A grid that would sample for hours is refused after the read, before the sampling.
    for (const char* step : {"-100000000", "1e-9"}) {
        SCOPED_TRACE(step);
        // Whether a grid is too fine depends on the size of the mesh, which is known after the
        // read. The longest extent here is 2, so -100000000 means a step of 2e-8, and 1e-9 would
        // mean 2e9 steps along each axis.
        const ToolRun run = runTool(dir_, std::string("--no-preview box.wrl ") + step + " 3", "-16\n");
        EXPECT_EQ(run.status, 2);
        // The expected ending is 16 characters long, so nothing may follow it: the sampling has
        // not announced itself.
        EXPECT_EQ(run.out.substr(run.out.size() - 16), "Soubor nacten.\n\n");
        EXPECT_EQ(run.err.rfind("inertial: The grid of step ", 0), 0u) << run.err;
    }
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"box.wrl"}));
}

TEST_F(Tool, InputsThatOnceHungOrCrashedTheImporterEndWithStatusOne)
{
    // Each file fails in its own way: a header without its end, a megabyte of zero bytes, and
    // counts of two billion with hardly any data behind them, which must not lead to a matching
    // allocation or a long loop.
    dir_.write("cut.ply", "ply\nformat ascii 1.0\n");
    dir_.write("nuls.ply", std::string(1 << 20, '\0'));
    dir_.write("huge.ply", "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\n"
                           "end_header\n0\n");
    dir_.write("huge.off", "OFF\n2000000000 2000000000 0\n0 0 0\n");
    // Three vertices of three floats take 36 of the 40 zero bytes. The next byte is the corner
    // count of the single face, so the file declares a face with 0 corners.
    dir_.write("crash.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 3\n"
                            "property float x\nproperty float y\nproperty float z\nelement face 1\n"
                            "property list uchar int vertex_indices\nend_header\n" +
                                std::string(40, '\0'));
    // truncate extends the empty file to 2 GiB that read as zeros but take almost no disk space.
    ASSERT_EQ(::truncate(dir_.write("zeros.stl", "").c_str(), 2ll << 30), 0);  // sparse
    // Taken after all inputs are written and before the first run, so that the comparison at the
    // end shows any file a run added.
    const std::set<std::string> files = dir_.entries();
    for (const std::string& file : files) {
        if (file == "box.wrl") continue;
        SCOPED_TRACE(file);
        const ToolRun run = runTool(dir_, "--no-preview " + file + " -16 3", "");
        EXPECT_EQ(run.status, 1);
        // An import failure is reported on standard output, within the dialogue, and standard
        // error stays empty. The reason in the middle is left open; the start and the closing "
        // !!!" are fixed.
        const std::size_t last = run.out.rfind("\nImport failed: ");
        ASSERT_NE(last, std::string::npos) << run.out;
        EXPECT_EQ(run.out.substr(run.out.size() - 5), " !!!\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(dir_.entries(), files);
}

std::size_t count(const std::string& text, const std::string& word)
{
    // The search goes on one character after each hit, so overlapping hits count as well: "aa" is
    // found twice in "aaa".
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST_F(Tool, ASecondRunOnTheOutputReplacesTheNode)
{
    ASSERT_EQ(runTool(dir_, "--no-preview box.wrl 0.1 1", "").status, 0);
    // Kept in memory because the direct run further down writes box_NEW.wrl again.
    const std::string first = readFile(dir_.file("box_NEW.wrl"));
    // Refined with a finer step, on the file the first run wrote.
    const ToolRun second = runTool(dir_, "--no-preview box_NEW.wrl 0.05 3", "");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "inertial: wrote box_NEW_NEW.wrl\n");
    const std::string refined = readFile(dir_.file("box_NEW_NEW.wrl"));
    // The input already carried a result node. One occurrence in the output shows that it was
    // replaced; an appended node would give two.
    EXPECT_EQ(count(refined, "IT&BB"), 1u);
    EXPECT_EQ(count(refined, "WorldInfo"), 1u);
    EXPECT_NE(nodeOf(refined), nodeOf(first));
    // The node holds what a run on the original with the same settings gives.
    ASSERT_EQ(runTool(dir_, "--no-preview box.wrl 0.05 3", "").status, 0);
    const std::string direct = readFile(dir_.file("box_NEW.wrl"));
    // The text before the point list and the text from the first " ]" that ends a line are
    // compared. What lies between the two is left out.
    EXPECT_EQ(refined.substr(0, refined.find("point [")), direct.substr(0, direct.find("point [")));
    EXPECT_EQ(refined.substr(refined.find(" ]\n")), direct.substr(direct.find(" ]\n")));
}

TEST_F(Tool, PrecisionOutOfRangeOnTheCommandLine)
{
    // Asked for again, as at the prompt.
    const ToolRun asked = runTool(dir_, "box.wrl 0.1 5", "2\n", "env -u DISPLAY");
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.out.rfind("Nebyla/Spatne zadana presnost, zadejte znovu 1,2 nebo 3: \n", 0), 0u);
    EXPECT_NE(asked.out.find("presnost: 2\n"), std::string::npos);
    // Without a window, an error before anything is read or written.
    std::filesystem::remove(dir_.file("box_NEW.wrl"));
    // Neither "abc" nor 5 is usable, and the message has to name the precision: it is checked
    // before the step, as the prompts also ask for it first.
    const ToolRun batch = runTool(dir_, "--no-preview box.wrl abc 5", "");
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(batch.err.rfind("inertial: precision must be 3 or less (1, 2 or 3), not 5\n", 0), 0u);
    // This holds because box_NEW.wrl of the first run was removed before the second.
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"box.wrl"}));
}

TEST_F(Tool, AnOpenMeshIsSavedAndEndsWithStatusThree)
{
    inertial::testing::Mesh open = inertial::testing::boxMesh({4, -1, -1}, {6, 1, 1});
    // Three indices make a triangle, so 6 entries are the two triangles of one face. Its four
    // sides are then used by one triangle each, which is the count of 4 in the warning. This
    // relies on boxMesh putting that face last.
    open.triangles.resize(open.triangles.size() - 6);  // the face x = 4
    dir_.write("open.wrl", inertial::testing::vrmlText(open));
    const ToolRun run = runTool(dir_, "--no-preview open.wrl 0.1 2", "");
    // Status 3 stands between success and failure: a file was written, but with a warning. A
    // pipeline can tell it from 1, where nothing was saved.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err,
              "inertial: warning: the mesh is not a closed surface; the results may be wrong:\n"
              "  4 edges used by one triangle only\n"
              "  The exact values are not given: they hold only for a closed mesh.\n"
              "inertial: wrote open_NEW.wrl\n");
    EXPECT_NE(run.out.find("Soubor ulozen\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("open_NEW.wrl")));
    // With the preview skipped for want of a display, the status is the same.
    EXPECT_EQ(runTool(dir_, "open.wrl 0.1 2", "", "env -u DISPLAY").status, 3);
}

TEST_F(Tool, AnObjFileGivesANewVrmlFileThatTheToolReadsAgain)
{
    // The corner tetrahedron of the unit cube, with known exact values: volume 1/6 = 0.166667 and
    // its centre at 1/4 on each axis. A step of -20 divides the longest extent of 1 into steps of
    // 0.05.
    dir_.write("tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                            "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    const ToolRun run = runTool(dir_, "--no-preview tetra.obj -20 1", "");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "inertial: wrote tetra_NEW.wrl\n");
    EXPECT_NE(run.out.find("\nImported: 1 mesh, 4 points, 4 triangles\nSoubor nacten.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("volume: 0.166667\ncentre of mass x:0.25 y:0.25 z:0.25\n"),
              std::string::npos)
        << run.out;
    // The written VRML file goes back in as input, which proves that it is complete enough to be
    // read, and that its node is found and replaced like one from a VRML original.
    const ToolRun again = runTool(dir_, "--no-preview tetra_NEW.wrl -20 1", "");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(count(readFile(dir_.file("tetra_NEW_NEW.wrl")), "IT&BB"), 1u);
}

using inertial::testing::Mesh;

// The mesh scaled about the origin and moved.
Mesh placed(Mesh m, double scale, std::array<double, 3> at = {0, 0, 0})
{
    // points is a flat list x, y, z, x, y, z, so i % 3 picks the axis. The sum is formed in double
    // and rounded to float once, at the end; far from the origin, that rounding is what moves the
    // corners.
    for (std::size_t i = 0; i < m.points.size(); ++i)
        m.points[i] = static_cast<float>(m.points[i] * scale + at[i % 3]);
    return m;
}

// An OBJ with its coordinates in full double precision.
std::string objDouble(const Mesh& m, double scale, std::array<double, 3> at)
{
    std::ostringstream out;
    // 17 significant digits are enough to read back the same double. The default of 6 would lose a
    // millimetre sphere at 3e6.
    out.precision(17);
    for (std::size_t i = 0; i < m.points.size(); i += 3)
        out << "v " << m.points[i] * scale + at[0] << ' ' << m.points[i + 1] * scale + at[1] << ' '
            << m.points[i + 2] * scale + at[2] << '\n';
    // OBJ counts vertices from 1, the mesh from 0.
    for (std::size_t t = 0; t < m.triangles.size(); t += 3)
        out << "f " << m.triangles[t] + 1 << ' ' << m.triangles[t + 1] + 1 << ' ' << m.triangles[t + 2] + 1 << '\n';
    return out.str();
}

std::string gzipped(const std::string& text)
{
    // zlib's gz functions work on files, so the text takes a detour through a scratch file. It may
    // be read back only after gzclose, which writes the remaining data and the trailer.
    TempDir scratch;
    gzFile out = gzopen(scratch.file("x.gz").c_str(), "wb");
    gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
    gzclose(out);
    return readFile(scratch.file("x.gz"));
}

// The line of a transcript that starts with head, or "".
std::string lineOf(const std::string& text, const std::string& head)
{
    // The leading line end ties head to the start of a line, so the very first line of the text is
    // not found. In "a\nbc 1\n" with head "bc", at is 1 and the next line end is at 6, which gives
    // 4 characters, "bc 1".
    const std::size_t at = text.find("\n" + head);
    return at == std::string::npos ? "" : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// Files as users have them, each once a wrong answer, a refusal or wrong advice: the status,
// what the tool says, and whether it writes a file. The box is 2 x 2 x 2 (volume 8).
TEST_F(Tool, FilesAsUsersHaveThemAreMeasuredOrNamedForWhatTheyAre)
{
    const Mesh box = inertial::testing::boxMesh({-1, -1, -1}, {1, 1, 1});
    const Mesh unit = inertial::testing::boxMesh({0, 0, 0}, {1, 1, 1});
    const std::string vrml = inertial::testing::vrmlText(unit);
    // Without the header line, the shape can be nested in a Transform. Scaled by 2 and then moved
    // by 5 along x, the unit cube reaches from 5 to 7: volume 8, centre (6, 1, 1).
    const std::string shape = vrml.substr(vrml.find("Shape"));
    Mesh open = box;
    open.triangles.resize(open.triangles.size() - 6);
    const Mesh overlapping = inertial::testing::merged(unit, placed(unit, 1, {0.5, 0.5, 0.5}));
    const Mesh sphere = inertial::testing::sphereMesh(1e-3f, {0, 0, 0}, 48, 24);
    std::string offInside = inertial::testing::offText(box);
    // "OFF" and its line end take positions 0 to 3, so the inner search finds the end of the
    // counts line and the outer one the end of the first vertex. The comment lands between the
    // first and second vertices.
    offInside.insert(offInside.find("\n", offInside.find("\n", 4) + 1) + 1, "# the corners\n");
    std::string offBetween = inertial::testing::offText(box);
    // The first line that starts with "3 " is the first triangle, since the corners of this box
    // are all at -1 or 1.
    offBetween.insert(offBetween.find("\n3 ") + 1, "  # the faces\n");
    std::string stl = inertial::testing::stlText(box);
    for (const char* word : {"solid", "facet", "normal", "outer", "loop", "vertex", "endloop", "endfacet", "endsolid"})
        for (std::size_t at = stl.find(word); at != std::string::npos; at = stl.find(word, at + 1))
            for (std::size_t k = 0; k < std::strlen(word); ++k) stl[at + k] = static_cast<char>(std::toupper(stl[at + k]));
    std::string ply = inertial::testing::plyText(box);
    // The header now announces 13 faces, and the appended "0" is the thirteenth, a face of no
    // corners. The counts agree, so the reader has to leave the face out and not refuse the file.
    ply.replace(ply.find("element face 12"), 15, "element face 13");
    ply += "0\n";
    // In this table a file is written with status 0 or 3 and not with 1. The plate is 0.0001 thick
    // while -32 on an extent of 1 gives a step of 0.03125, so samples can miss it although the
    // exact volume is right. The flat mesh is one triangle in both directions: each edge is used
    // twice, so it counts as closed, yet its volume is 0.
    const struct {
        const char* name;
        std::string file;
        std::string text;
        int status;
        std::vector<std::string> said;  // each in stdout or stderr
        bool written;
    } cases[] = {
        {"a transform", "moved.wrl",
         "#VRML V2.0 utf8\nTransform { translation 5 0 0 scale 2 2 2 children [\n" + shape + "] }\n", 0,
         {"volume: 8\ncentre of mass x:6 y:1 z:1\n", "(Transform)"}, true},
        {"gzipped", "box.wrl.gz", gzipped(inertial::testing::vrmlText(box)), 0,
         {"volume: 8\n", "(gzip)", "wrote box_NEW.wrl\n"}, true},
        {"a comment in the point list", "comment.wrl",
         vrml.substr(0, vrml.find("point [") + 7) + " # corners\n" + vrml.substr(vrml.find("point [") + 7), 0,
         {"  Section Point: 8 points\n", "volume: 1\n"}, true},
        {"a double OBJ far out", "far.obj", objDouble(sphere, 1, {3e6, -3e6, 1.5e6}), 0,
         {"Imported: 1 mesh, 1106 points, 2208 triangles\n", "centre of mass x:3e+06 y:-3e+06 z:1.5e+06\n"}, true},
        // Its float corners at 1e7 lie 1 apart: the millimetre sphere falls to a few points.
        {"a binary STL far out", "far.stl", inertial::testing::stlBinary(placed(sphere, 1, {1e7, 0, 0})), 1,
         {"not a closed surface", "32-bit floats (binary STL)"}, false},
        {"two cubes through each other", "overlap.obj", inertial::testing::objText(overlapping), 3,
         {"passes through itself"}, true},
        {"a plate thinner than the step", "plate.obj",
         inertial::testing::objText(inertial::testing::boxMesh({0, 0, 0}, {1, 1, 1e-4f})), 3,
         {"thinner than the step", "volume: 0.0001\n", "No grid fine enough"}, true},
        {"no volume", "flat.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 3 2\n", 1,
         {"encloses no volume"}, false},
        {"an open box", "open.obj", inertial::testing::objText(open), 3, {"not a closed surface"}, true},
        {"an OBJ with a byte-order mark", "bom.obj", "\xEF\xBB\xBF" + inertial::testing::objText(box), 0,
         {"volume: 8\n"}, true},
        {"comments after faces", "comments.obj", inertial::testing::objText(box) + "f 1 2 # a line\n# end\n", 0,
         {"volume: 8\n", "1 face of fewer than three distinct corners left out"}, true},
        {"a comment among the OFF vertices", "inside.off", offInside, 0, {"volume: 8\n"}, true},
        {"a comment between the OFF lists", "between.off", offBetween, 0, {"volume: 8\n"}, true},
        {"a PLY face of no corners", "empty.ply", ply, 0,
         {"volume: 8\n", "1 face of fewer than three distinct corners left out"}, true},
        {"a text STL in capitals", "loud.stl", stl, 0, {"Imported: 1 mesh, 8 points, 12 triangles\n", "volume: 8\n"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.file, c.text);
        const ToolRun run = runTool(dir, "--no-preview " + c.file + " -32 1", "");
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        for (const std::string& said : c.said)
            EXPECT_NE((run.out + run.err).find(said), std::string::npos) << said << "\n" << run.out << run.err;
        // Text with "STEP -" on standard error is allowed in runs that end with 0. The thin plate,
        // with status 3, must therefore do without it.
        EXPECT_EQ(run.err.find("STEP -") == std::string::npos || c.status == 0, true) << run.err;
        // The directory belongs to this case alone, so the count is the input plus, where one is
        // due, the saved file.
        EXPECT_EQ(dir.entries().size(), c.written ? 2u : 1u);
    }
}

// The same mesh at any size gives the same relative values, and the exact ones in double.
TEST_F(Tool, ABoxSamplesAlikeAtEverySize)
{
    const Mesh box = inertial::testing::boxMesh({0, 0, 0}, {2, 1, 1});
    std::string reference;
    // 1.0 has to come first, because its agreement line is the reference for the others. The
    // volumes run from 2e-90 to 2e+75, far outside the range of float but well inside that of
    // double.
    for (const double scale : {1.0, 1e-30, 1e-15, 1e13, 1e25}) {
        SCOPED_TRACE(scale);
        TempDir dir;
        std::ostringstream text;
        dir.write("box.obj", objDouble(box, scale, {0, 0, 0}));
        // A negative step is relative to the longest extent, so the grid grows and shrinks with
        // the box. A fixed step could not give the same percentages at every scale.
        const ToolRun run = runTool(dir, "--no-preview box.obj -32 2", "");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string agreement = lineOf(run.out, "sampled - exact:");
        if (scale == 1.0) reference = agreement;
        EXPECT_EQ(agreement, reference);
        // Exact: volume 2 s^3, Ixx (1 + 1) s^2 / 12.
        std::ostringstream volume, ixx;
        // The expected numbers are printed by a stream with its default six digits, as in the
        // transcript. At scale 1e13 they are "volume: 2e+39" and "1.66667e+25".
        volume << "volume: " << 2 * scale * scale * scale << '\n';
        ixx << 2 * scale * scale / 12;
        EXPECT_NE(run.out.find(volume.str()), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(ixx.str()), std::string::npos) << run.out;
    }
}

// A mesh larger than the memory the tool may use (INERTIAL_MEMORY lowers it) is refused, by every
// reader, with a message and status 1, and nothing is written; the same files fit the machine.
TEST_F(Tool, AMeshLargerThanTheMemoryItMayUseIsRefusedWithNothingWritten)
{
    // Large enough to pass the lowered limit but small for a real machine. With 2000 triangles,
    // the binary STL takes 84 + 2000 * 50 = 100084 bytes, against 65536 for 64K.
    const inertial::testing::Mesh sphere = inertial::testing::sphereMesh(1.0f, {0, 0, 0}, 40, 26);
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"sphere.stl", inertial::testing::stlBinary(sphere)},
        {"sphere.obj", inertial::testing::objText(sphere)},
        {"sphere.ply", inertial::testing::plyText(sphere)},
        {"sphere.wrl", inertial::testing::vrmlText(sphere)},
        {"sphere.wrl.gz", gzipped(inertial::testing::vrmlText(sphere))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        dir.write(c.file, c.text);
        const ToolRun refused = runTool(dir, std::string("--no-preview ") + c.file + " -32 1", "",
                                        "INERTIAL_MEMORY=64K");
        EXPECT_EQ(refused.status, 1);
        // 64K is 64 / 1024 = 0.0625 MB, so the message shows that the value from the environment
        // was taken up.
        EXPECT_NE(refused.out.find("the 0.0625 MB the tool can use"), std::string::npos)
            << refused.out;
        EXPECT_EQ(refused.out.substr(refused.out.size() - 5), " !!!\n");
        EXPECT_EQ(refused.err, "");
        EXPECT_EQ(dir.entries().size(), 1u);
        // The same file without the limit has to succeed. This shows that the refusal came from
        // the limit and not from a fault in the file.
        const ToolRun read = runTool(dir, std::string("--no-preview ") + c.file + " -32 1", "");
        EXPECT_EQ(read.status, 0) << read.out << read.err;
    }
}

// A file far larger than any mesh is refused at once, whatever reader would take it.
TEST_F(Tool, HugeFilesAreRefusedAtOnce)
{
    for (const std::string file : {"huge.wrl", "huge.stl"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        std::string head = file == "huge.stl" ? std::string(80, ' ') : "#VRML V2.0 utf8\nShape {";
        const long long size = 3ll << 30;
        if (file == "huge.stl") {
            // The triangle count is chosen to fit the length: 3 GiB less the 84 bytes before the
            // triangles, divided by 50, gives 64424507. The file is then cut to exactly 84 + 50 *
            // 64424507 bytes, so a check of the count against the length finds nothing wrong and
            // the size itself has to be the reason for the refusal.
            const auto count = static_cast<std::uint32_t>((size - 84) / 50);
            head.append(reinterpret_cast<const char*>(&count), 4);
        }
        // The few bytes of head are real and the rest is a hole that reads as zeros, so the 3 GiB
        // take hardly any disk space.
        ASSERT_EQ(::truncate(dir.write(file, head).c_str(), file == "huge.stl" ? 84 + 50ll * ((size - 84) / 50) : size), 0);
        const ToolRun run = runTool(dir, "--no-preview " + file + " -32 1", "");
        // A reader that worked through the whole file could run into the time-out, and its 124
        // would fail here.
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(" !!!\n"), std::string::npos) << run.out;
        EXPECT_EQ(dir.entries().size(), 1u);
    }
}

}  // namespace
