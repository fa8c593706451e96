// --record and --events: a recording replays its run exactly, the same console lines and the same
// poses, with the seed it ran with; and what cannot be recorded is refused plainly.
#include "runner.h"

#include <gtest/gtest.h>

namespace {

const char* const PROGRAMS[] = {"gauntlet", "cage-shapes", "cage-blocks", "cage-craft"};

// One press and release of `key` at `frame`, the release `hold` frames later.
std::string tap(const std::string& key, int frame, int hold = 1)
{
    return std::to_string(frame) + " press " + key + "\n" + std::to_string(frame + hold) + " release " + key + "\n";
}

// Everything a user does, across every program's keys: firing and steering by keys and by mouse
// (the game), gravity (the boxes), damping, the view keys, a pause with single steps, a restart.
std::string busySession()
{
    return tap("F", 3) + tap("W", 10, 30) + tap("LEFT_ARROW", 45, 12) + tap("T", 60) + tap("T", 64) +
           "70 press G\n70 press DOWN_ARROW\n90 release DOWN_ARROW\n90 release G\n" + tap("M", 95) +
           "100 cursor 250 200\n110 cursor 400 300\n" + tap("F3", 115) + tap("P", 120) + tap("N", 125) +
           tap("N", 128) + tap("P", 131) + tap("BUTTON1", 140) + tap("R", 150) + tap("V", 160) +
           tap("BACKSPACE", 200) + tap("F", 210) + tap("SPACE", 230, 5);
}

std::string poses(const e2e::Result& r)
{
    return e2e::linesStartingWith(r.err, "voidrun: body ");
}

TEST(ReplayEndToEnd, AHeadlessRecordingReplaysItsRunExactly)
{
    for (const char* program : PROGRAMS) {
        SCOPED_TRACE(program);
        const std::string recording = e2e::tempPath(".events");
        // On its own seed (time and process), a step that is no round number: only the
        // recording can say what the run drew and stepped.
        const auto recorded = e2e::run(e2e::bin(program) + " --headless --dt 0.0173 --frames 300 --poses --record " +
                                       recording + " --events " + e2e::writeTemp(busySession()));
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        ASSERT_FALSE(poses(recorded).empty());
        const auto replayed = e2e::run(e2e::bin(program) + " --headless --poses --events " + recording);
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(replayed.out, recorded.out);
        EXPECT_EQ(poses(replayed), poses(recorded));
        // The recording ends the replay where the run ended.
        const auto counted = e2e::run(e2e::bin(program) + " --headless --stats --events " + recording);
        EXPECT_NE(counted.err.find("voidrun: after 300 frames: "), std::string::npos) << counted.err;
        std::remove(recording.c_str());
    }
    // The game's lines show that the session did something: launches, a collision, the damping.
    const std::string recording = e2e::tempPath(".events");
    const auto game = e2e::run(e2e::bin("gauntlet") + " --headless --dt 0.0173 --frames 300 --record " + recording +
                               " --events " + e2e::writeTemp(busySession()));
    for (const char* line : {"Start missile\n", "Tlumeni: 0.2\n", "Tlumeni: 0.1\n"})
        EXPECT_NE(game.out.find(line), std::string::npos) << line;
    std::remove(recording.c_str());
}

TEST(ReplayEndToEnd, TheRecordingIsAnEventsScriptWithItsSeedAndSteps)
{
    const std::string recording = e2e::tempPath(".events");
    const auto r = e2e::run(e2e::bin("cage-craft") + " --headless --dt 0.02 --frames 5 --seed 77 --record " + recording +
                            " --events " + e2e::writeTemp(tap("T", 2) + tap("ESCAPE", 4)));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = e2e::readFile(recording);
    EXPECT_EQ(text.rfind("# events recorded by: cage-craft --headless --dt 0.02 --frames 5 --seed 77 --record ", 0), 0u)
        << text;
    // The seed, a step per frame (the first is zero, the others as the clock measured them), the
    // keys in the frames that saw them, and the close at the frame Esc ended, which stepped no more.
    EXPECT_NE(text.find("\n# seed 77\n1 dt 0\n2 press T\n2 dt 0.01999999999998181\n3 release T\n3 dt "
                        "0.01999999999998181\n4 press ESCAPE\n4 close\n"),
              std::string::npos)
        << text;
    std::remove(recording.c_str());
}

TEST(ReplayEndToEnd, TheSeedOfTheCommandLineWinsOverTheRecordings)
{
    const std::string recording = e2e::tempPath(".events");
    const std::string run = e2e::bin("gauntlet") + " --headless --poses ";
    const auto recorded = e2e::run(run + "--dt 0.02 --frames 40 --seed 3 --record " + recording);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(poses(e2e::run(run + "--events " + recording)), poses(recorded));
    EXPECT_NE(poses(e2e::run(run + "--seed 4 --events " + recording)), poses(recorded));
    std::remove(recording.c_str());
}

TEST(ReplayEndToEnd, WhatCannotBeRecordedIsRefusedAndNothingIsOverwritten)
{
    const std::string script = e2e::writeTemp(tap("T", 2));
    const struct { std::string record; const char* message; } cases[] = {
        {"/no/such/folder/run.events", "cannot write the recording '/no/such/folder/run.events': No such file"},
        {"/tmp", "cannot write the recording '/tmp': Is a directory"},
        {script, "--record would write over the events file it replays; name another file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const auto r = e2e::run(e2e::bin("cage-blocks") + " --headless --frames 5 --events " + script +
                                " --record " + c.record);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(e2e::readFile(script), tap("T", 2));
}

}  // namespace
