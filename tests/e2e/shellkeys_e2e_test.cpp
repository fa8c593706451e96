// The shell keys in scripted runs of the real programs: Esc, P and N, Backspace.
#include "runner.h"

#include <gtest/gtest.h>

namespace {

const char* const PROGRAMS[] = {"gauntlet", "cage-shapes", "cage-blocks", "cage-craft"};

// A headless run on the virtual clock with a fixed seed, ending with the poses of every body.
e2e::Result scripted(const std::string& program, const std::string& events, int frames,
                     const std::string& extra = "--dt 0.02")
{
    return e2e::run(e2e::bin(program) + " --headless --seed 3 --poses --stats --frames " +
                    std::to_string(frames) + " --events " + e2e::writeTemp(events) + " " + extra);
}

// One press and release of `key` at `frame`.
std::string tap(const std::string& key, int frame)
{
    return std::to_string(frame) + " press " + key + "\n" + std::to_string(frame + 1) +
           " release " + key + "\n";
}

std::string poses(const e2e::Result& r)
{
    return e2e::linesStartingWith(r.err, "voidrun: body ");
}

TEST(ShellKeysEndToEnd, EscEndsTheRunAsClosingTheWindowDoes)
{
    for (const char* program : PROGRAMS) {
        const auto r = scripted(program, tap("ESCAPE", 7), 500);
        EXPECT_EQ(r.status, 0) << program << ": " << r.err;
        // The teardown ran: the end-of-run lines came, after frame 7.
        EXPECT_NE(r.err.find("voidrun: after 7 frames: "), std::string::npos) << program << ": " << r.err;
    }
}

TEST(ShellKeysEndToEnd, PausedFramesDoNotAdvanceAndEachNIsOneStep)
{
    // 30 frames: a first step of zero, then 29 steps of 0.1 s, with a few collisions.
    const std::string dt = "--dt 0.1";
    const auto straight = scripted("cage-shapes", "", 30, dt);
    ASSERT_NE(straight.out.find("Tresk: 1\n"), std::string::npos) << straight.out;

    // Paused from frame 2; then 29 presses of N, each one step.
    std::string stepping = tap("P", 2);
    for (int i = 0; i < 29; ++i) stepping += tap("N", 4 + 3 * i);
    const auto stepped = scripted("cage-shapes", stepping, 4 + 3 * 29 + 5, dt);
    EXPECT_EQ(stepped.out, straight.out);
    EXPECT_EQ(poses(stepped), poses(straight));
    EXPECT_NE(stepped.err.find("[window title] Voidrun - paused (P resumes, N steps)\n"),
              std::string::npos)
        << stepped.err;

    // Paused over frames 10 to 29: twenty frames without a step. N while running does nothing.
    const auto pausedAWhile =
        scripted("cage-shapes", tap("N", 5) + tap("P", 10) + tap("P", 30), 50, dt);
    EXPECT_EQ(pausedAWhile.out, straight.out);
    EXPECT_EQ(poses(pausedAWhile), poses(straight));
    EXPECT_NE(pausedAWhile.err.find("[window title] Voidrun\n"), std::string::npos);
}

TEST(ShellKeysEndToEnd, TheCollisionViewChangesNothingOfTheRun)
{
    // The game with a missile that detonates on the tunnel, and the busiest box; F3 shows the
    // view from the second frame, hides it for a while, and shows it again.
    const struct { const char* program; std::string events; int frames; } cases[] = {
        {"gauntlet", tap("F", 3), 260},
        {"cage-blocks", "", 220},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto plain = scripted(c.program, c.events, c.frames);
        const auto viewed = scripted(c.program, c.events + tap("F3", 2) + tap("F3", 100) + tap("F3", 120), c.frames);
        ASSERT_EQ(viewed.status, 0) << viewed.err;
        EXPECT_NE(plain.out.find("Konec tresk"), std::string::npos);
        EXPECT_EQ(viewed.out, plain.out);
        EXPECT_NE(poses(viewed), "");
        EXPECT_EQ(poses(viewed), poses(plain));
    }
}

TEST(ShellKeysEndToEnd, BackspaceRestartsFromTheStartState)
{
    for (const char* program : PROGRAMS) {
        SCOPED_TRACE(program);
        // A fresh run of 40 frames, and a run restarted at frame 60 that then has 40 frames too
        // (the restart's frame steps by zero, as a first frame does). Damping and a pause before
        // the restart must not outlive it.
        const auto fresh = scripted(program, "", 40);
        const std::string before = tap("T", 10) + tap("T", 20) + tap("P", 50);
        const auto restarted = scripted(program, before + tap("BACKSPACE", 60), 99);
        ASSERT_EQ(restarted.status, 0) << restarted.err;
        EXPECT_FALSE(poses(fresh).empty());
        EXPECT_EQ(poses(restarted), poses(fresh));
    }
    // The drifting obstacles take their velocities from the seed: another seed, other poses, so
    // the comparison above sees the seed.
    const auto fresh = scripted("gauntlet", "", 40);
    const auto otherSeed = scripted("gauntlet", "", 40, "--dt 0.02 --seed 4");
    EXPECT_NE(poses(otherSeed), poses(fresh));
}

}  // namespace
