// Bad files, one case each: what the user is told, that the program goes on or ends cleanly,
// and that nothing is overwritten.
#include "runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

using e2e::Stage;

struct BadFile
{
    const char* name;
    const char* setup;     // shell commands run in a fresh copy of the data
    const char* program;   // with its arguments
    const char* events;    // scripted input, or empty
    int status;
    const char* stderrHas;  // what the user is told
    const char* stdoutHas;  // or empty
};

// The simulation programs: each runs on where it can, its end-of-run line shows a finite
// simulation; a mesh the scene cannot be built without, or a game without a tunnel file, ends
// the start with status 1. Each runs as a copy with no installed data folder, so
// that the spoilt data/ is all it sees.
const BadFile SIMULATION_CASES[] = {
    {"mesh that does not parse", "echo 'garbage { [' > data/meshes/Bomber.wrl",
     "gauntlet --frames 60", "", 1, "Coin read error", ""},
    {"missing mesh", "rm data/meshes/Bomber.wrl", "gauntlet --frames 60", "", 1,
     "gauntlet: cannot find the mesh file 'Bomber.wrl'", ""},
    {"mesh that is a directory", "rm data/meshes/Kostka.wrl && mkdir data/meshes/Kostka.wrl",
     "cage-blocks --frames 60", "", 1, "cage-blocks: the scene cannot be built without Kostka.wrl", ""},
    {"face beyond the point list", "sed -i 's/coordIndex \\[/coordIndex [ 0, 1, 9999, -1,/' data/meshes/Kostka.wrl",
     "cage-blocks --frames 60", "", 1, "Kostka.wrl is not used: a face names a point the file does not list", ""},
    // Coin does not read "nan" as a coordinate: the mesh is not read.
    {"not-a-number and huge coordinates", "sed -i 's/point \\[/point [ 1e30 1e30 1e30, nan 0 0,/' data/meshes/Kostka.wrl",
     "cage-blocks --frames 300", "", 1, "cage-blocks: the scene cannot be built without Kostka.wrl", ""},
    // The first value row of the node follows its own line "  [".
    {"annotation with words", "sed -i '/^  \\[$/{n;s/.*/    zero zero zero/}' data/meshes/Kostka.wrl",
     "cage-blocks --frames 300", "", 0, "0 objects with non-finite values", ""},
    {"annotation with nan", "sed -i '/^  \\[$/{n;s/^    [^ ]*/    nan/}' data/meshes/Kostka.wrl",
     "cage-blocks --frames 60", "", 0, "holds \"nan\", not a finite number; the node is ignored", ""},
    {"missing texture", "rm data/textures/test.tga && printf 'S ( 0 0 0 ) ( 0 1 0 ) 0\\nEND\\n"
                        "Kostka.wrl ( 0 -0.08 -0.6 ) ( 0 1 0 ) 0\\nEND\\n' > data/tunel.txt",
     "gauntlet --frames 60", "3 press F\n4 release F\n", 0, "'test.tga'", " detonated!"},
    {"empty tunnel file", ": > data/tunel.txt", "gauntlet --frames 60", "", 0, "after 60 frames: 2 objects", ""},
    {"missing tunnel file", "rm data/tunel.txt", "gauntlet --frames 60", "", 1,
     "gauntlet: no tunnel: cannot find the tunnel file tunel.txt", ""},
};

TEST(BadFiles, SimulationProgramsGoOn)
{
    for (const BadFile& c : SIMULATION_CASES) {
        SCOPED_TRACE(c.name);
        Stage stage;
        stage.shell(c.setup);
        const std::string program(c.program, std::strchr(c.program, ' '));
        std::string command = stage.isolated(program) + std::strchr(c.program, ' ') +
                              " --headless --dt 0.02 --seed 1 --stats";
        if (*c.events) command += " --events " + e2e::writeTemp(c.events);
        const auto r = e2e::run(command, 120, "", "", stage.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
        if (c.status == 0) {
            EXPECT_NE(r.err.find(" 0 objects with non-finite values"), std::string::npos) << r.err;
        }
        EXPECT_NE(r.out.find(c.stdoutHas), std::string::npos) << r.out;
    }
}

TEST(BadFiles, AMissingMeshIsNamedOnceUnderTheProgramsName)
{
    // The tunnel places two obstacles from Ring.wrl; the box of shapes one body. Either scene
    // cannot be built without it.
    for (const char* program : {"gauntlet", "cage-shapes"}) {
        SCOPED_TRACE(program);
        Stage stage;
        stage.shell("rm data/meshes/Ring.wrl");
        const auto r = e2e::run(stage.isolated(program) + " --headless --frames 3", 60, "", "", stage.path());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(e2e::count(r.err, "cannot find the mesh file 'Ring.wrl'"), 1) << r.err;
        EXPECT_EQ(r.err.rfind(std::string(program) + ": cannot find the mesh file 'Ring.wrl'; looked in:\n", 0), 0u)
            << r.err;
    }
}

// The tool: a clear message, the exit status of a batch run that saved nothing, and no file
// written or replaced.
TEST(BadFiles, TheToolSaysWhatIsWrongAndWritesNothing)
{
    const struct { const char* name; const char* setup; const char* file; const char* message; } cases[] = {
        {"a directory", "mkdir box.wrl", "box.wrl", "Soubor box.wrl se nepodarilo otevrit."},
        {"a file that cannot be read", "ln -s /nonexistent/box.wrl box.wrl", "box.wrl",
         "Soubor box.wrl se nepodarilo otevrit."},
        {"output that cannot be written", "cp data/meshes/Kostka.wrl box.wrl && mkdir box_NEW.wrl",
         "box.wrl", "Nepodarilo se otevrit soubor pro zapis\nSoubor se nepodarilo ulozit\n"},
        {"a mesh with no faces", "printf 'Coordinate { point [ 0 0 0 ] }\\n' > box.wrl", "box.wrl",
         "Section CoordIndex missing !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        stage.shell(c.setup);
        const auto r = e2e::run(e2e::bin("inertial") + " --no-preview " + c.file + " 0.1 1", 60, "",
                                "", stage.path());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        struct stat info;
        const bool outputExists = ::stat(stage.file("box_NEW.wrl").c_str(), &info) == 0;
        EXPECT_TRUE(!outputExists || S_ISDIR(info.st_mode)) << "a file was written";
    }
}

}  // namespace
