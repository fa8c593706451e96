// The hands-on tools of the real programs, headless: a drag moves a body and replays exactly and
// never pulls it through a wall; B drops bodies and Backspace takes them away again; [ and ]
// change the simulated time per frame; the energy log; headless runs step 1/60 s; a missing mesh
// of the scene ends the start; --add FILE:N.
#include "runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

std::string poses(const e2e::Result& r)
{
    return e2e::linesStartingWith(r.err, "voidrun: body ");
}

// The objects count of the --stats line.
int objects(const e2e::Result& r)
{
    const auto at = r.err.find(" frames: ");
    return at == std::string::npos ? -1 : std::atoi(r.err.c_str() + at + 9);
}

std::string blocks(const std::string& options)
{
    return e2e::bin("cage-blocks") + " --headless --seed 1 " + options;
}

// A cube of cage-blocks (body 4, from (0, 10, 10) at (-5, 5, 0) units per second) is under the
// cursor at (313, 136) in frame 10 of a run at 1/60 s: grabbed there, dragged down and right.
const char* const DRAG =
    "5 cursor 313 136\n10 press BUTTON1\n20 cursor 420 140\n60 cursor 520 300\n100 release BUTTON1\n";

// The place of body `index` in the --poses lines.
std::vector<double> placeOf(const std::string& lines, int index)
{
    const std::string tag = "voidrun: body " + std::to_string(index) + " kind ";
    const auto at = lines.find(tag);
    std::vector<double> p(3, NAN);
    if (at == std::string::npos) return p;
    std::istringstream in(lines.substr(lines.find(" at ", at) + 4));
    in >> p[0] >> p[1] >> p[2];
    return p;
}

TEST(WorkbenchEndToEnd, ADragMovesTheBodyUnderTheCursorAndReplaysExactly)
{
    const std::string recording = e2e::tempPath(".events");
    const auto dragged = e2e::run(blocks("--dt 1/60 --frames 99 --poses --events " + e2e::writeTemp(DRAG) +
                                         " --record " + recording));
    const auto plain = e2e::run(blocks("--dt 1/60 --frames 99 --poses"));
    ASSERT_EQ(dragged.status, 0) << dragged.err;
    EXPECT_NE(poses(dragged), poses(plain));
    // Still held where the cursor holds it: on the plane of the grab (z about 10) under (520, 300).
    const std::vector<double> p = placeOf(poses(dragged), 4);
    EXPECT_NEAR(p[0], 20.2, 1.5);
    EXPECT_NEAR(p[1], -6, 1.5);
    // The program read the cursor while the button was held: the recording has each move.
    const std::string script = e2e::readFile(recording);
    for (const char* line : {"10 press BUTTON1\n", "10 cursor 313 136\n", "20 cursor 420 140\n", "60 cursor 520 300\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line << script;
    const auto replayed = e2e::run(e2e::bin("cage-blocks") + " --headless --poses --events " + recording);
    EXPECT_EQ(replayed.out, dragged.out);
    EXPECT_EQ(poses(replayed), poses(dragged));
    std::remove(recording.c_str());
}

TEST(WorkbenchEndToEnd, AHardDragNeverPullsABodyThroughAWall)
{
    // The cube taken in frame 2 and pulled far beyond the right wall, and then down through the
    // floor, for seconds, at the cap's step and at 1/60 s, with gravity on.
    for (const char* dt : {"0.1", "1/60"}) {
        SCOPED_TRACE(dt);
        const std::string events = "1 cursor 315 140\n2 press BUTTON1\n3 press G\n3 press DOWN_ARROW\n"
                                   "4 release G\n4 release DOWN_ARROW\n5 cursor 5000 140\n200 cursor 5000 5000\n";
        const auto r = e2e::run(blocks(std::string("--dt ") + dt + " --frames 400 --quiet --poses --events " +
                                       e2e::writeTemp(events)));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string lines = poses(r);
        for (int body = 1; body <= 4; ++body) {
            const std::vector<double> p = placeOf(lines, body);
            for (double c : p) EXPECT_LT(std::fabs(c), 25) << "body " << body << "\n" << lines;
        }
        EXPECT_GT(placeOf(lines, 4)[0], 18) << "pulled against the right wall\n" << lines;
    }
}

TEST(WorkbenchEndToEnd, BDropsBodiesAndBackspaceRestoresTheStart)
{
    const struct { const char* program; int start; } programs[] = {
        {"cage-blocks", 6}, {"cage-shapes", 8}, {"cage-craft", 3}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        const std::string run = e2e::bin(p.program) + " --headless --seed 2 --stats --poses --frames 80 --events ";
        const auto tap = e2e::run(run + e2e::writeTemp("10 press B\n11 release B\n"));
        EXPECT_EQ(objects(tap), p.start + 1) << tap.err;
        // Held: one at the press, then one each frame once held past a quarter second, for as
        // long as the upper half has room (the cubes keep finding it; the shapes' ring and the
        // aircraft soon do not).
        const auto held = e2e::run(run + e2e::writeTemp("10 press B\n50 release B\n"));
        if (p.start == 6) {
            EXPECT_EQ(objects(held), p.start + 26) << held.err;
        }
        EXPECT_GT(objects(held), p.start + 2) << held.err;
        const auto restarted = e2e::run(run + e2e::writeTemp("10 press B\n50 release B\n60 press BACKSPACE\n"
                                                             "61 release BACKSPACE\n"));
        EXPECT_EQ(objects(restarted), p.start) << restarted.err;
    }
    // Dropped bodies start in the upper half of the box, and a recording replays the drops.
    const std::string recording = e2e::tempPath(".events");
    const auto dropped = e2e::run(blocks("--dt 1/60 --frames 20 --poses --record " + recording + " --events " +
                                         e2e::writeTemp("10 press B\n11 release B\n12 press B\n13 release B\n")));
    for (int body : {6, 7}) EXPECT_GT(placeOf(poses(dropped), body)[1], 0) << poses(dropped);
    const auto replayed = e2e::run(e2e::bin("cage-blocks") + " --headless --poses --events " + recording);
    EXPECT_EQ(poses(replayed), poses(dropped));
    std::remove(recording.c_str());
}

// The rows of an energy log, each as its fields.
std::vector<std::vector<std::string>> readLog(const std::string& path, std::string& header)
{
    std::istringstream in(e2e::readFile(path));
    std::getline(in, header);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

TEST(WorkbenchEndToEnd, TheEnergyLogHasOneRowPerFrame)
{
    const std::string log = e2e::tempPath(".csv");
    const auto r = e2e::run(blocks("--dt 1/60 --frames 300 --stats --energy-log " + log + " --events " +
                                   e2e::writeTemp("5 press G\n5 press DOWN_ARROW\n6 release G\n6 release DOWN_ARROW\n")));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string header;
    const auto rows = readLog(log, header);
    EXPECT_EQ(header, "frame,time,dt,kinetic,potential,total,contacts,awake");
    ASSERT_EQ(rows.size(), 300u);
    double time = 0;
    int contacts = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 8u);
        EXPECT_EQ(std::stol(rows[i][0]), static_cast<long>(i + 1));
        time += std::stod(rows[i][2]);
        EXPECT_NEAR(std::stod(rows[i][1]), time, 1e-9);
        EXPECT_NEAR(std::stod(rows[i][5]), std::stod(rows[i][3]) + std::stod(rows[i][4]), 1e-6 * std::fabs(std::stod(rows[i][5])) + 1e-6);
        contacts += std::stoi(rows[i][6]);
        EXPECT_EQ(rows[i][7], "4") << "the four cubes, the camera body left out";
    }
    EXPECT_EQ(rows[0][2], "0") << "the first frame steps nothing";
    EXPECT_GT(contacts, 0) << "the cubes fall and meet the floor";
    // Under gravity the potential energy takes a share: it is not flat.
    EXPECT_NE(rows[10][4], rows[200][4]);
    // The last row's total is the energy --stats reports.
    const auto at = r.err.find("energy ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(rows.back()[5]), std::stod(r.err.substr(at + 7)), 1e-4 * std::fabs(std::stod(rows.back()[5])));
    std::remove(log.c_str());

    // A log that cannot be written is said before the run, status 1.
    const auto refused = e2e::run(blocks("--frames 5 --energy-log /nonexistent-folder/e.csv"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("/nonexistent-folder/e.csv"), std::string::npos) << refused.err;
}

TEST(WorkbenchEndToEnd, BracketsChangeTheSimulatedTimePerFrame)
{
    for (const char* program : {"cage-shapes", "gauntlet"}) {
        SCOPED_TRACE(program);
        const std::string log = e2e::tempPath(".csv");
        const std::string events = "10 press BRACKETLEFT\n11 release BRACKETLEFT\n12 press BRACKETLEFT\n"
                                   "13 release BRACKETLEFT\n20 press BRACKETRIGHT\n21 release BRACKETRIGHT\n"
                                   "30 press BRACKETLEFT\n30 release BRACKETLEFT\n"
                                   "31 press BRACKETLEFT\n31 release BRACKETLEFT\n"
                                   "32 press BRACKETLEFT\n32 release BRACKETLEFT\n"
                                   "33 press BRACKETLEFT\n33 release BRACKETLEFT\n"
                                   "34 press BRACKETLEFT\n34 release BRACKETLEFT\n";
        const auto r = e2e::run(e2e::bin(program) + " --headless --seed 1 --dt 0.02 --frames 40 --energy-log " + log +
                                " --events " + e2e::writeTemp(events));
        ASSERT_EQ(r.status, 0) << r.err;
        std::string header;
        const auto rows = readLog(log, header);
        ASSERT_EQ(rows.size(), 40u);
        const auto step = [&](int frame) { return std::stod(rows[frame - 1][2]); };
        EXPECT_NEAR(step(9), 0.02, 1e-9);
        EXPECT_NEAR(step(10), 0.01, 1e-9);
        EXPECT_NEAR(step(15), 0.005, 1e-9);
        EXPECT_NEAR(step(25), 0.01, 1e-9);
        EXPECT_NEAR(step(39), 0.02 / 16, 1e-9) << "never slower than 1/16";
        // The title says so.
        EXPECT_NE(r.err.find("[window title] Voidrun - time x1/4\n"), std::string::npos) << r.err;
        std::remove(log.c_str());
    }
}

// With a longest step, frames slower than it step only that long: a run whose frames come a
// twentieth of a second apart is the run of frames a sixtieth apart, in slow motion.
TEST(WorkbenchEndToEnd, ALongestStepCutsSlowFrames)
{
    const std::string log = e2e::tempPath(".csv");
    const std::string gravity = " --events " + e2e::writeTemp("2 press G\n2 press DOWN_ARROW\n3 release G\n3 release DOWN_ARROW\n");
    const auto slow = e2e::run(blocks("--dt 0.05 --max-step 1/60 --frames 120 --poses --energy-log " + log + gravity));
    ASSERT_EQ(slow.status, 0) << slow.err;
    std::string header;
    const auto rows = readLog(log, header);
    ASSERT_EQ(rows.size(), 120u);
    EXPECT_EQ(rows[0][2], "0");
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(std::stod(rows[i][2]), 1.0 / 60) << "frame " << i + 1;
    const auto paced = e2e::run(blocks("--dt 1/60 --frames 120 --poses" + gravity));
    EXPECT_EQ(poses(slow), poses(paced));
    EXPECT_EQ(slow.out, paced.out);
    std::remove(log.c_str());
}

TEST(WorkbenchEndToEnd, HeadlessRunsWithoutDtStepASixtiethOfASecond)
{
    for (const char* program : {"cage-shapes", "gauntlet"}) {
        SCOPED_TRACE(program);
        const std::string run = e2e::bin(program) + " --headless --seed 3 --frames 200 --stats --poses";
        const auto unset = e2e::run(run);
        const auto fraction = e2e::run(run + " --dt 1/60");
        const auto decimal = e2e::run(run + " --dt 0.016666666666666666");
        EXPECT_EQ(unset.out, fraction.out);
        EXPECT_EQ(poses(unset), poses(fraction));
        EXPECT_EQ(poses(unset), poses(decimal));
    }
    // The cube that starts at the centre's height moving up at 10 units per second is near
    // y = 10 after 60 frames: 59 steps of 1/60 s.
    const auto r = e2e::run(blocks("--frames 60 --poses"));
    EXPECT_NEAR(placeOf(poses(r), 1)[1], 59 * 10 / 60.0, 0.01) << poses(r);
    EXPECT_GT(std::fabs(placeOf(poses(r), 1)[1]), 5) << "a second of motion, not a few milliseconds";
}

TEST(WorkbenchEndToEnd, AMissingMeshOfTheSceneEndsTheStart)
{
    const struct { const char* program; const char* mesh; } cases[] = {
        {"cage-blocks", "Kostka.wrl"}, {"cage-shapes", "Ring.wrl"}, {"gauntlet", "Bomber.wrl"}, {"gauntlet", "CubeS.wrl"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " without " + c.mesh);
        const e2e::Stage stage;
        const std::string program = stage.isolated(c.program);
        stage.shell(std::string("rm data/meshes/") + c.mesh);
        const auto r = e2e::run(program + " --headless --frames 30 --stats", 60, "", "", stage.path());
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("cannot find the mesh file '") + c.mesh + "'; looked in:"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("data/meshes/"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("the scene cannot be built without ") + c.mesh), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("voidrun: after"), std::string::npos) << "no frame ran";
    }
}

TEST(WorkbenchEndToEnd, AddTakesACount)
{
    const auto r = e2e::run(blocks("--frames 30 --stats --add tests/data/cube.wrl:40"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(objects(r), 46);
    const auto full = e2e::run(blocks("--frames 30 --stats --add tests/data/cube.wrl:100000"));
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("no free place in the box for tests/data/cube.wrl (room for "), std::string::npos)
        << full.err;
    const auto bad = e2e::run(blocks("--frames 30 --add tests/data/cube.wrl:none"));
    EXPECT_EQ(bad.status, 1) << "a file of that name, which there is not";
    EXPECT_NE(bad.err.find("tests/data/cube.wrl:none"), std::string::npos) << bad.err;
}

}  // namespace
