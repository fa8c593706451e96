// The program skeleton seen from outside: damping keys, help box, start-up failures, harness.
#include "runner.h"

#include <gtest/gtest.h>

namespace {

using e2e::bin;
using e2e::run;

// Presses and releases `key` once every four frames, `times` times, starting at frame 2.
std::string presses(const std::string& key, int times, int start = 2)
{
    std::string script;
    for (int i = 0; i < times; ++i) {
        // Four frames a press: with start 50, the twelfth press (i = 11) falls at frame 94 and its
        // release at 96. A caller's frame count has to reach past that.
        const int frame = start + 4 * i;
        // The release comes two frames after the press, which leaves the key up for two more
        // before the next one, so that each counts as a press of its own.
        script += std::to_string(frame) + " press " + key + "\n" + std::to_string(frame + 2) +
                  " release " + key + "\n";
    }
    return script;
}

// The damping lines of a run's output; the bodies' collision reports are left out.
std::string dampingLines(const std::string& out)
{
    // The filter keeps the order and the line ends, so a caller can compare the result with one
    // exact string.
    return e2e::linesStartingWith(out, "Tlumeni: ");
}

// Builds the command line only; the caller passes it to run(). The script goes into a new
// temporary file at each call, and the fixed step and seed make the run repeatable.
std::string headless(const std::string& program, const std::string& events, int frames)
{
    return bin(program) + " --headless --dt 0.02 --frames " + std::to_string(frames) +
           " --seed 1 --events " + e2e::writeTemp(events);
}

TEST(ShellEndToEnd, TwoPressesOfTRaiseTheDampingTwice)
{
    // T held for two frames counts once.
    const auto r = run(headless("cage-blocks", "5 press T\n7 release T\n12 press T\n14 release T\n", 40));
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole output is compared, not just the damping lines, so a collision report within these
    // 40 frames would fail the test too.
    EXPECT_EQ(r.out, "Tlumeni: 0.1\nTlumeni: 0.2\n");
}

// Each script presses more often than the damping can change, and a press at the bound prints
// nothing: the game's 11 + 12 presses give 10 + 11 lines.
TEST(ShellEndToEnd, DampingBoundsOfTheGameAndTheBoxes)
{
    // Ten presses of T reach 1; eleven of R come back down. The game never goes below 0.
    const std::string script = presses("T", 11) + presses("R", 12, 50);
    const auto game = run(headless("gauntlet", script, 110));
    EXPECT_EQ(game.status, 0) << game.err;
    // Steps of 0.1 are not exact in binary floating point, so the way down leaves 1.49012e-08
    // instead of 0. The game takes one more press to reach 0, and the twelfth R is silent.
    EXPECT_EQ(dampingLines(game.out),
              "Tlumeni: 0.1\nTlumeni: 0.2\nTlumeni: 0.3\nTlumeni: 0.4\nTlumeni: 0.5\n"
              "Tlumeni: 0.6\nTlumeni: 0.7\nTlumeni: 0.8\nTlumeni: 0.9\nTlumeni: 1\n"
              "Tlumeni: 0.9\nTlumeni: 0.8\nTlumeni: 0.7\nTlumeni: 0.6\nTlumeni: 0.5\n"
              "Tlumeni: 0.4\nTlumeni: 0.3\nTlumeni: 0.2\nTlumeni: 0.1\nTlumeni: 1.49012e-08\n"
              "Tlumeni: 0\n");

    // Five presses up and seven down give ten lines: the boxes stop at the tiny remainder, and the
    // last two presses of R print no 0.
    const auto box = run(headless("cage-blocks", presses("T", 5) + presses("R", 7, 30), 70));
    EXPECT_EQ(dampingLines(box.out),
              "Tlumeni: 0.1\nTlumeni: 0.2\nTlumeni: 0.3\nTlumeni: 0.4\nTlumeni: 0.5\n"
              "Tlumeni: 0.4\nTlumeni: 0.3\nTlumeni: 0.2\nTlumeni: 0.1\nTlumeni: 1.49012e-08\n");
}

TEST(ShellEndToEnd, HelpBoxOncePerPress)
{
    // The text runs from the opening marker to the closing one, so only a complete box counts as a
    // match.
    const std::string help =
        "[message box] Start hry - Kolo 1 - nápověda\n"
        "Tuto nápovědu vyvoláte opětovným stisknutím klavesy H/h nebo F1\n\n"
        "Volba ovládání:\n"
        "Relativní (mění se působící síla na těleso)\t\t\t1\n"
        "Relativní s autopilotem (default)\t\t\t\t2\n\n"
        "Přepnutí mezi klavesnicí a myší (default=klavesnice)\t\tM/m\n\n"
        "Ovládání stíhačky: \n"
        "Střelba\t\t\t\tF, levé tlačítko myši\n"
        "Ovládání translace\t\t\tA,S,W,D (Q-Nahoru,E-Dolu)\n"
        "Ovládání rotace šipkami\t\tKursorove šipky (CTRL+Left/Right - rotace kolem směrové osy)\n"
        "Ovládání rotace myší\t\tMyš (CTRL+Myš - rotace kolem směrové osy)\n"
        "Zastavení veškerého pohybu (ekvivalent ruční brzdě)\tSPACE\n\n"
        "Ostatni nastavení:\n\n"
        "Zvýšení odporu prostředí\t\tT\n"
        "Snížení odporu prostředí\t\tR\n"
        "Přepínání kamery\t\t\tV\n"
        "Pozice kamery\t\t\tX,C\n"
        "Pozice kamery (cileni)\t\tTab\n\n"
        // The shell's keys follow the game's text in the same box.
        "Keys of every program:\n\n"
        "Pause and resume\t\t\tP\n"
        "One step while paused\t\t\tN\n"
        "Restart from the start\t\t\tBackspace\n"
        "Overlay: frame rate, step, collisions\t\tF2\n"
        "Collision view: boxes, contacts, normals\tF3\n"
        "Plots: energy, step time, contacts\t\tF4\n"
        "Inspect the body under the cursor\t\tI\n"
        "Slow motion: time scale half / double\t[ / ]\n"
        "Quit\t\t\t\tEsc\n"
        "\n[/message box]\n";
    // H held over ten frames shows one box (the box clears the key); F1 shows another.
    const auto r = run(headless("gauntlet", "3 press H\n13 release H\n20 press F1\n21 release F1\n", 30));
    EXPECT_EQ(r.status, 0);
    // The box goes to stderr; stdout has to stay empty.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(e2e::count(r.err, help), 2) << r.err;
}

TEST(ShellEndToEnd, NoWindowSystemMeansStatusOne)
{
    for (const char* program : {"gauntlet", "cage-shapes", "cage-blocks", "cage-craft"}) {
        // Started without --headless, so the program needs a window. A hang would show as status
        // 124 from the time-out, not as 1.
        const auto r = run(bin(program), 20, "env -u DISPLAY");
        EXPECT_EQ(r.status, 1) << program;
        EXPECT_EQ(r.out, "") << program;
        EXPECT_NE(r.err.find("no X display"), std::string::npos) << program << ": " << r.err;
        // One line end means the message is a single line, with no usage text after it.
        EXPECT_EQ(e2e::count(r.err, "\n"), 1) << program;
    }
}

TEST(ShellEndToEnd, BadHarnessInputIsRefusedPlainly)
{
    // Refused arguments end with status 2, unlike the missing display above, which gives 1. The
    // bare --frames works as a case because args comes last on the command line, followed only by
    // redirections.
    const struct { std::string args; std::string message; } cases[] = {
        {"--frames many", "--frames takes a whole number"},
        {"--dt -1", "--dt takes a time step"},
        {"--frames", "--frames needs a value"},
        {"--events /nonexistent/events.txt", "cannot open the events file"},
        {"--events " + e2e::writeTemp("1 press SHIFTY\n"), "line 1: unknown key name 'SHIFTY'"},
    };
    for (const auto& c : cases) {
        const auto r = run(bin("cage-craft") + " --headless " + c.args, 20);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
}

TEST(ShellEndToEnd, AScreenshotThatCannotBeWrittenEndsWithStatusOne)
{
    // The first two paths are refused whatever the display. The third could be written, so the
    // missing display is what stops it. The last passes the folder check because /proc exists, but
    // no file can be created there.
    const struct { const char* path; std::string prefix; const char* message; } cases[] = {
        // Known before the run starts.
        {"/no/such/dir/x.png", "", "cannot write the screenshot /no/such/dir/x.png: there is no folder /no/such/dir\n"},
        {"/tmp", "", "cannot write the screenshot /tmp: it is a folder\n"},
        {"/tmp/voidrun-never.png", "env -u DISPLAY", "no X display to draw on"},
        // Known only when the picture is saved, after the run.
        {"/proc/voidrun.png", e2e::onXvfb(), "cannot write the screenshot /proc/voidrun.png\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = run(bin("cage-craft") + " --headless --frames 3 --screenshot " + c.path, 60, c.prefix);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A failed save must not be reported as a success as well.
        EXPECT_EQ(r.err.find("screenshot written"), std::string::npos) << r.err;
    }
}

TEST(ShellEndToEnd, ScriptedCloseEndsTheRunCleanly)
{
    // No --frames here: the close at frame 5 is what ends the run, and status 0 tells it from a
    // time-out, which would give 124.
    const auto r = run(bin("cage-shapes") + " --headless --events " + e2e::writeTemp("5 close\n"), 20);
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
