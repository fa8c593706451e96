// The command line and the data lookup of the real programs: --help, refused options, --quiet,
// and the data found from another directory, from an installed copy, or not at all.
#include "runner.h"

#include <gtest/gtest.h>

namespace {

const char* const PROGRAMS[] = {"gauntlet", "cage-shapes", "cage-blocks", "cage-craft"};

TEST(OptionsEndToEnd, HelpOnEveryProgram)
{
    for (const char* program : PROGRAMS) {
        SCOPED_TRACE(program);
        // No display needed: the help comes before any window.
        const auto r = e2e::run(e2e::bin(program) + " --help", 20, "env -u DISPLAY");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind(std::string("Usage: ") + program + " [OPTION]...\n", 0), 0u) << r.out;
        for (const char* part : {"--fps N", "--quiet", "--frames N", "Keys:", "  T / R ", "  P ",
                                 "  Backspace ", "  F2 ", "  F3 ", "  Esc "})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        const bool box = std::string(program) != "gauntlet";
        EXPECT_EQ(r.out.find("--add FILE.wrl") != std::string::npos, box);
        EXPECT_EQ(r.out.find("G + Down arrow") != std::string::npos, box);
        EXPECT_EQ(r.out.find("fire a missile") != std::string::npos, !box);
    }
}

TEST(OptionsEndToEnd, RefusedCommandLinesEndWithStatusTwo)
{
    const struct { const char* args; const char* line; } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"extra", "unexpected argument 'extra'"},
        {"--fps -5", "--fps takes a frame rate of 0 or more, not '-5'"},
        {"--fps", "--fps needs a value"},
        {"--frames x", "--frames takes a whole number of 0 or more, not 'x'"},
    };
    for (const char* program : PROGRAMS)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.args);
            const auto r = e2e::run(e2e::bin(program) + " " + c.args, 20);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            // One line, then the usage.
            EXPECT_EQ(r.err.rfind(std::string(program) + ": " + c.line + "\n\nUsage: " + program, 0), 0u)
                << r.err;
        }
    const auto game = e2e::run(e2e::bin("gauntlet") + " --add tests/data/cube.wrl", 20);
    EXPECT_EQ(game.status, 2);
    EXPECT_EQ(game.err.rfind("gauntlet: unknown option '--add'\n", 0), 0u) << game.err;
}

TEST(OptionsEndToEnd, QuietLeavesOnlyTheKeyLines)
{
    // Collisions in the box programs, and in the game between drifting obstacles and a missile
    // that detonates on the tunnel.
    const std::string fire = "3 press F\n4 release F\n";
    for (const char* program : PROGRAMS) {
        SCOPED_TRACE(program);
        const bool game = std::string(program) == "gauntlet";
        const std::string run = e2e::bin(program) + " --headless --dt 0.05 --seed 1 --frames 150 --events " +
                                e2e::writeTemp(game ? fire : "");
        const auto loud = e2e::run(run);
        ASSERT_EQ(loud.status, 0) << loud.err;
        EXPECT_NE(loud.out.find("Konec tresk\n"), std::string::npos) << loud.out;
        EXPECT_EQ(loud.out.find(" detonated!\n") != std::string::npos, game);
        const auto quiet = e2e::run(run + " --quiet");
        EXPECT_EQ(quiet.status, 0) << quiet.err;
        EXPECT_EQ(quiet.out, game ? "Start missile\nID: 64\n" : "");
    }
    // The damping lines stay.
    const auto keys = e2e::run(e2e::bin("cage-shapes") + " --headless --dt 0.02 --frames 40 --quiet --events " +
                               e2e::writeTemp("5 press T\n6 release T\n"));
    EXPECT_EQ(keys.out, "Tlumeni: 0.1\n");
}

// The programs installed with `cmake --install` into a fresh prefix.
class Installed
{
public:
    Installed()
    {
        char name[] = "/tmp/voidrun-install-XXXXXX";
        prefix = mkdtemp(name);
        const auto r = e2e::run("cmake --install '" VOIDRUN_BIN_DIR "/..' --prefix '" + prefix + "'", 120);
        if (r.status != 0) ADD_FAILURE() << r.out << r.err;
    }
    ~Installed() { std::system(("rm -rf '" + prefix + "'").c_str()); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    std::string bin(const std::string& program) const { return prefix + "/bin/" + program; }
    std::string data() const { return prefix + "/share/voidrun"; }

private:
    std::string prefix;
};

// The end-of-run line of a short headless run of `command` from `cwd`.
e2e::Result shortRun(const std::string& command, const std::string& cwd)
{
    return e2e::run(command + " --headless --frames 3 --seed 1 --stats", 60, "", "", cwd);
}

std::string objects(const e2e::Result& r)
{
    const auto from = r.err.find("voidrun: after 3 frames: ");
    return from == std::string::npos ? "" : r.err.substr(from, r.err.find(',', from) - from);
}

TEST(OptionsEndToEnd, DataIsFoundFromAnyDirectoryAndWhenMissingNamed)
{
    const Installed installed;
    const e2e::Stage elsewhere;  // a directory of its own; its data/ copy is taken away below
    elsewhere.shell("rm -r data");
    for (const char* program : PROGRAMS) {
        SCOPED_TRACE(program);
        // What the program builds from the repository root, with the repository's data/.
        const auto home = shortRun(e2e::bin(program), VOIDRUN_SOURCE_DIR);
        ASSERT_NE(objects(home), "") << home.err;
        // The build tree's program and the installed one, from a directory without data/.
        for (const std::string& command : {e2e::bin(program), installed.bin(program)}) {
            const auto r = shortRun(command, elsewhere.path());
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(objects(r), objects(home));
            EXPECT_EQ(r.err.find("cannot find the mesh file"), std::string::npos) << r.err;
        }
    }

    // A data/ without a tunnel file: the game reads the installed one.
    elsewhere.shell("mkdir -p data/meshes");
    const auto partial = shortRun(installed.bin("gauntlet"), elsewhere.path());
    EXPECT_EQ(objects(partial), objects(shortRun(e2e::bin("gauntlet"), VOIDRUN_SOURCE_DIR)));

    // The installed data folder gone as well: no tunnel at all.
    e2e::run("mv '" + installed.data() + "' '" + installed.data() + ".away'", 10);
    const auto noTunnel = shortRun(installed.bin("gauntlet"), elsewhere.path());
    EXPECT_EQ(noTunnel.status, 1);
    EXPECT_EQ(noTunnel.out, "");
    EXPECT_NE(noTunnel.err.find("gauntlet: no tunnel: cannot find the tunnel file tunel.txt; looked for:\n"
                                "  " + elsewhere.path() + "/data/tunel.txt\n"
                                "  " + installed.data() + "/tunel.txt\n"),
              std::string::npos)
        << noTunnel.err;

    // And no data/ either: no program starts.
    elsewhere.shell("rm -r data");
    for (const char* program : PROGRAMS) {
        const auto r = shortRun(installed.bin(program), elsewhere.path());
        EXPECT_EQ(r.status, 1) << program;
        EXPECT_EQ(r.err, std::string(program) + ": no data folder (meshes/, textures/, tunel.txt); looked for:\n"
                         "  " + elsewhere.path() + "/data/\n  " + installed.data() + "/\n");
    }
}

}  // namespace
