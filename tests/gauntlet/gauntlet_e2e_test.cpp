// The game played through scripted input: headless, on the virtual clock, with a fixed seed.
#include "apps/gauntlet/tunnel.h"
#include "engine/sgomanager.h"
#include "runner.h"

#include <Inventor/SoInput.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

const std::string END_BOX = "[message box] Konec\nFighter znicen raketou\n[/message box]\n";
// A drifting obstacle 15 units ahead of the fighter and 2 below it, where its missiles fly
// (offsets in half widths of a 50-unit piece).
const char* const DRIFTING_OBSTACLE = "Kostka.wrl ( 0 -0.08 -0.6 ) ( 0 1 0 ) 0";

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string game(const std::string& events, int frames, double dt = 0.02)
{
    std::ostringstream args;
    args << e2e::bin("gauntlet") << " --headless --dt " << dt << " --seed 1 --frames " << frames
         << " --events " << e2e::writeTemp(events);
    return args.str();
}

// A working directory of its own for the game: the shipped meshes and textures, and the given
// tunnel file (none when empty).
class Stage
{
public:
    explicit Stage(const std::string& tunnel)
    {
        char name[] = "/tmp/voidrun-stage-XXXXXX";
        dir = mkdtemp(name);
        ::mkdir((dir + "/data").c_str(), 0755);
        for (const char* sub : {"meshes", "textures"}) {
            const std::string from = std::string(VOIDRUN_SOURCE_DIR) + "/data/" + sub;
            if (::symlink(from.c_str(), (dir + "/data/" + sub).c_str()) != 0) std::perror("symlink");
        }
        if (!tunnel.empty()) std::ofstream(dir + "/data/tunel.txt") << tunnel;
    }
    ~Stage()
    {
        for (const char* f : {"/data/meshes", "/data/textures", "/data/tunel.txt", "/data", ""})
            std::remove((dir + f).c_str());
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    // Runner prefix: run from this directory instead of the repository root.
    std::string prefix() const { return "cd '" + dir + "' &&"; }

private:
    std::string dir;
};

// How many objects the shipped tunnel builds: the identifiers the tunnel takes.
int shippedTunnelObjects()
{
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes/");
    SGOManager manager;
    const gauntlet::TunnelSummary s =
        gauntlet::loadTunnel(VOIDRUN_SOURCE_DIR "/data/tunel.txt", manager);
    manager.deleteAllObjects();
    SoInput::removeDirectory(VOIDRUN_SOURCE_DIR "/data/meshes/");
    return s.pieces + s.fixedObstacles + s.movingObstacles;
}

// The first piece header of the shipped tunnel: the piece the fighter starts in.
std::string firstPieceHeader()
{
    std::ifstream in(VOIDRUN_SOURCE_DIR "/data/tunel.txt");
    std::string word, header;
    while (in >> word) {
        if (word == "/*") {
            while (in >> word && word != "*/") {
            }
            continue;
        }
        header = word;
        // Type, then eight more tokens as the file writes them: "[0 0 0] [0 1 0] 0" and the like.
        std::string rest;
        std::getline(in, rest);
        return header + rest;
    }
    return "";
}

TEST(GauntletEndToEnd, ShippedTunnelIsReadToTheEnd)
{
    ASSERT_GT(shippedTunnelObjects(), 0);
    const auto r = e2e::run(game("", 3));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("gauntlet: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Coin error"), std::string::npos) << r.err;
}

TEST(GauntletEndToEnd, FlightAlongTheTunnelWithEveryControl)
{
    // Forward, a turn and a climb by keys, sideways, the brake; then mouse steering with the
    // virtual cursor off the centre; the view keys; mode 1 and back to mode 2.
    const std::string events =
        "3 press W\n30 release W\n"
        "32 press LEFT_ARROW\n36 release LEFT_ARROW\n40 press UP_ARROW\n42 release UP_ARROW\n"
        "44 press A\n46 release A\n48 press Q\n49 release Q\n"
        "60 press SPACE\n61 release SPACE\n"
        "62 press M\n63 release M\n63 cursor 300 250\n70 press LEFT_CONTROL\n70 cursor 330 240\n"
        "72 release LEFT_CONTROL\n75 press M\n76 release M\n"
        "80 press NUMBER_1\n81 release NUMBER_1\n81 press W\n85 release W\n"
        "90 press C\n91 release C\n92 press X\n93 release X\n94 press TAB\n96 release TAB\n"
        "100 press NUMBER_2\n101 release NUMBER_2\n";
    const auto r = e2e::run(game(events, 160));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Start missile"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(END_BOX), std::string::npos);
}

// Where --poses puts the bodies of one kind.
std::vector<std::array<double, 3>> placesOfKind(const std::string& poses, int kind)
{
    std::vector<std::array<double, 3>> places;
    std::istringstream lines(poses);
    const std::string tag = " kind " + std::to_string(kind) + " at ";
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(tag);
        if (at == std::string::npos) continue;
        std::istringstream numbers(line.substr(at + tag.size()));
        std::array<double, 3> p{};
        if (numbers >> p[0] >> p[1] >> p[2]) places.push_back(p);
    }
    return places;
}

TEST(GauntletEndToEnd, HeldKeysNeverTakeTheFighterThroughTheTunnelsWalls)
{
    // Full speed for minutes, into the walls, at each step up to the frame loop's cap.
    const struct { const char* keys; double dt; int frames; } cases[] = {
        {"1 press W\n", 0.1, 300},
        {"1 press W\n1 press E\n", 0.05, 1500},
        {"1 press W\n1 press E\n", 0.1, 1500},
        {"1 press W\n1 press E\n", 1.0 / 60, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + "dt " + std::to_string(c.dt));
        const auto r = e2e::run(game(c.keys, c.frames, c.dt) + " --poses", 120);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto fighter = placesOfKind(r.err, 2);
        const auto scenery = placesOfKind(r.err, 1);
        ASSERT_EQ(fighter.size(), 1u) << r.err;
        // Within the 50-unit cube of a piece (or of an obstacle in one).
        const bool inside = std::any_of(scenery.begin(), scenery.end(), [&](const auto& piece) {
            for (int i = 0; i < 3; ++i)
                if (std::abs(fighter[0][i] - piece[i]) > 25) return false;
            return true;
        });
        EXPECT_TRUE(inside) << "the fighter is at " << fighter[0][0] << " " << fighter[0][1] << " "
                            << fighter[0][2];
    }
}

TEST(GauntletEndToEnd, HoldingFFiresExactlyOneMissile)
{
    // The tunnel, the fighter and the camera body take the identifiers before the missile's.
    const int missileId = shippedTunnelObjects() + 2;
    const std::string launch = "Start missile\nID: " + std::to_string(missileId + 1) + "\n";
    const struct { const char* name; const char* events; } cases[] = {
        {"F held for 40 frames", "3 press F\n43 release F\n"},
        {"button held for 40 frames", "3 press BUTTON1\n43 release BUTTON1\n"},
        {"F pressed while the button is held", "3 press BUTTON1\n10 press F\n12 release F\n"
                                                "20 release BUTTON1\n"},
    };
    for (const auto& c : cases) {
        const auto r = e2e::run(game(c.events, 50));
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(e2e::count(r.out, "Start missile"), 1) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(launch), std::string::npos) << c.name << ": " << r.out;
    }
    // Two presses, two missiles with consecutive identifiers.
    const auto twice = e2e::run(game("3 press F\n4 release F\n10 press F\n11 release F\n", 15));
    EXPECT_EQ(e2e::count(twice.out, "Start missile"), 2) << twice.out;
    const size_t first = twice.out.find(launch);
    EXPECT_NE(first, std::string::npos) << twice.out;
    EXPECT_NE(twice.out.find("Start missile\nID: " + std::to_string(missileId + 2) + "\n", first),
              std::string::npos)
        << twice.out;
}

// A missile leaves 2 units below the craft with the craft's velocity: a craft sinking or sliding
// faster every frame ran into it before it had flown clear, and every shot fired while steering
// down ended the game.
TEST(GauntletEndToEnd, TheFighterDoesNotRunIntoTheMissileItJustFired)
{
    std::string everyTenFrames;
    for (int frame = 5; frame < 300; frame += 10)
        everyTenFrames += std::to_string(frame) + " press F\n" + std::to_string(frame + 1) + " release F\n";
    const struct { const char* name; std::string events; double dt; int frames; } cases[] = {
        {"E held, one shot", "2 press E\n32 press F\n33 release F\n", 1.0 / 60, 120},
        {"E held, one shot, 10 Hz", "2 press E\n7 press F\n8 release F\n", 0.1, 60},
        {"E held, a shot every 10 frames", "1 press E\n" + everyTenFrames, 0.1, 300},
        {"A held, a shot every 10 frames", "1 press A\n" + everyTenFrames, 1.0 / 60, 300},
    };
    for (const auto& c : cases) {
        const auto r = e2e::run(game(c.events, c.frames, c.dt) + " --poses");
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_NE(r.out.find("Start missile"), std::string::npos) << c.name;
        EXPECT_EQ(r.err.find(END_BOX), std::string::npos) << c.name;
        EXPECT_EQ(placesOfKind(r.err, 2).size(), 1u) << c.name << ": the fighter is gone";
    }
}

TEST(GauntletEndToEnd, MissileDestroysADriftingObstacle)
{
    // The starting piece with one drifting obstacle straight ahead of the fighter, level with
    // the missile's path, and nothing else.
    const Stage stage(firstPieceHeader() + "\nEND\n" + DRIFTING_OBSTACLE + "\nEND\n");
    const auto r = e2e::run(game("3 press F\n4 release F\n", 60), 60, stage.prefix());
    EXPECT_EQ(r.status, 0) << r.err;
    // Piece, obstacle, fighter, camera body: the missile takes identifier 4.
    EXPECT_EQ(r.out.rfind("Start missile\nID: 5\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Missile: Oba "), std::string::npos) << r.out;
    EXPECT_EQ(e2e::count(r.out, " detonated!\n"), 1) << r.out;
    EXPECT_EQ(r.err.find(END_BOX), std::string::npos);
}

// Mode 1, V: the camera body, 10 above and 20 behind the fighter, is steered. One frame of E
// sets it sinking at 1 unit/s; after 8 s, Space stops it 2 units above the fighter's level,
// so its missile, which leaves 2 units below it, flies straight into the fighter.
const char* const SHOT_INTO_THE_FIGHTER =
    "2 press NUMBER_1\n2 press V\n3 release V\n3 release NUMBER_1\n"
    "3 press E\n4 release E\n"
    "83 press SPACE\n84 press F\n85 release SPACE\n86 release F\n"
    "110 press T\n111 release T\n";

// The end of the game ends the run as a closed window does: the statistics and the poses come
// after the end box, the recording closes at the frame of the end, and its replay ends alike.
TEST(GauntletEndToEnd, TheGamesEndWritesWhatTheRunWasAskedFor)
{
    const Stage open("/* no piece */\n");
    const std::string recording = e2e::tempPath(".events");
    const auto r = e2e::run(game(SHOT_INTO_THE_FIGHTER, 200, 0.1) + " --stats --poses --record " + recording, 60,
                            open.prefix());
    EXPECT_EQ(r.status, 0) << r.err;
    const auto box = r.err.find(END_BOX);
    ASSERT_NE(box, std::string::npos) << r.err;
    const auto stats = r.err.find("voidrun: after ", box);
    ASSERT_NE(stats, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("voidrun: body 0 kind 4 ", stats), std::string::npos) << "the camera body is left\n" << r.err;
    const std::string frames = r.err.substr(stats + 15, r.err.find(' ', stats + 15) - stats - 15);
    EXPECT_LT(std::stoi(frames), 110) << "the game ended before the T press";
    EXPECT_TRUE(endsWith(e2e::readFile(recording), frames + " close\n")) << e2e::readFile(recording);

    const auto replayed = e2e::run(e2e::bin("gauntlet") + " --headless --stats --poses --events " + recording, 60,
                                   open.prefix());
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, r.out);
    EXPECT_EQ(e2e::linesStartingWith(replayed.err, "voidrun: body "), e2e::linesStartingWith(r.err, "voidrun: body "));
    EXPECT_NE(replayed.err.find("voidrun: after " + frames + " frames"), std::string::npos) << replayed.err;
    std::remove(recording.c_str());
}

TEST(GauntletEndToEnd, MissileFromTheCameraBodyIntoTheFighterEndsTheGame)
{
    // Mode 1, V: the camera body, 10 above and 20 behind the fighter, is steered. One frame of E
    // sets it sinking at 1 unit/s; after 8 s, Space stops it 2 units above the fighter's level,
    // so its missile, which leaves 2 units below it, flies straight into the fighter. The T
    // press after the hit must never be seen: the game ends in the frame of the hit.
    const std::string events =
        "2 press NUMBER_1\n2 press V\n3 release V\n3 release NUMBER_1\n"
        "3 press E\n4 release E\n"
        "83 press SPACE\n84 press F\n85 release SPACE\n86 release F\n"
        "110 press T\n111 release T\n";
    const Stage open("/* no piece: nothing else in the way */\n");
    const auto r = e2e::run(game(events, 200, 0.1), 60, open.prefix());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Start missile\nID: 3\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Missile: Oba "), std::string::npos) << r.out;
    // The box, and nothing after it: not the T press, not the end of the frame limit.
    EXPECT_NE(r.err.find(END_BOX), std::string::npos) << r.err;
    EXPECT_TRUE(endsWith(r.err, END_BOX)) << r.err;
    EXPECT_EQ(r.out.find("Tlumeni"), std::string::npos) << r.out;
    EXPECT_TRUE(endsWith(r.out, " detonated!\n")) << r.out;
}

}  // namespace
