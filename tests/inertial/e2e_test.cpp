// The real program, run as a user or the data pipeline runs it: standard input
// from a file, standard output and error captured, a time-out on every run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/inertial/tempdir.h"
#include "tests/inertial/testmeshes.h"

namespace {

using inertial::testing::TempDir;
using inertial::testing::readFile;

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
    TempDir io;
    io.write("stdin", input);
    const std::string command = "cd '" + dir.path() + "' && " + env + " timeout 60 " +
                                INERTIAL_EXECUTABLE + " " + args + " < '" + io.file("stdin") +
                                "' > '" + io.file("stdout") + "' 2> '" + io.file("stderr") + "'";
    const int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(io.file("stdout")),
            readFile(io.file("stderr"))};
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.write("box.wrl",
                   inertial::testing::vrmlText(inertial::testing::boxMesh({4, -1, -1}, {6, 1, 1})));
    }
    TempDir dir_;
};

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
    "  0.699167-9.86301e-15         0\n"
    "-9.86301e-15  0.699167         0\n"
    "         0         0     0.665\n"
    "\n"
    "Vysledny moment setrvacnosti:\n"
    "  0.699167-9.86301e-15         0\n"
    "-9.86301e-15  0.699167         0\n"
    "         0         0     0.665\n"
    "\n"
    "Soubor ulozen\n";

TEST_F(Tool, BatchRunOfTheBoxFromThePrompts)
{
    const ToolRun run = runTool(dir_, "--no-preview", "1\n0.1\nbox.wrl\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kBoxTranscript);
    EXPECT_EQ(run.err, "");
    const std::string saved = readFile(dir_.file("box_NEW.wrl"));
    EXPECT_NE(saved.find("WorldInfo {\n  info\n  [\n    0.699167 "), std::string::npos);
    const std::string end = "  ]\n  title \"IT&BB\"\n}\n";
    EXPECT_EQ(saved.substr(saved.size() - end.size()), end);
}

TEST_F(Tool, WithoutADisplayThePreviewIsSkipped)
{
    const ToolRun run = runTool(dir_, "box.wrl 0.1 1", "", "env -u DISPLAY");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "inertial: no display available, preview skipped\n");
    EXPECT_NE(run.out.find("Soubor ulozen\n"), std::string::npos);

    const ToolRun unreachable = runTool(dir_, "box.wrl 0.1 1", "", "DISPLAY=:4711");
    EXPECT_EQ(unreachable.status, 0);
    EXPECT_EQ(unreachable.err, run.err);
}

TEST_F(Tool, HelpAndCommandLineErrors)
{
    const ToolRun help = runTool(dir_, "--help", "");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: inertial [--no-preview] [FILE [STEP [PRECISION]]]\n", 0), 0u);

    const ToolRun unknown = runTool(dir_, "--fast box.wrl", "");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind("inertial: unknown option --fast\n", 0), 0u);
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"box.wrl"}));
}

TEST_F(Tool, BadInputsEndWithAMessageAndNoHang)
{
    dir_.write("broken.wrl", "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\ncoordIndex [ 0 1 7 -1 ]");
    dir_.write("old.wrl", "Coordinate3 { point [ 0 0 0 ] }");
    dir_.write("open.wrl", "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\ncoordIndex [ 0 1 2 ]");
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
        if (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_EQ(out.substr(out.rfind('\n') + 1), c.lastLine) << run.out;
    }
    EXPECT_EQ(dir_.entries(),
              (std::set<std::string>{"box.wrl", "broken.wrl", "old.wrl", "open.wrl"}));
}

}  // namespace
