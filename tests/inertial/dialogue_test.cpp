/*
 * Runs the tool's question-and-answer dialogue with given arguments and typed input, and compares
 * what it prints, the outcome it returns and the files it leaves. The fixture keeps a box mesh in
 * a scratch directory and hands one state object to each run, so a test that runs the tool more
 * than once assigns a fresh state in between. After a run, output_ holds the dialogue and results,
 * errors_ the warnings, notes and save message, and dir_ the files. The meshes are chosen so that
 * step, volume and centre of mass can be worked out by hand. A separate test at the end covers
 * command-line parsing without running the dialogue.
 */
#include "tools/inertial/dialogue.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <functional>

#include "tests/inertial/dialoguerun.h"
#include "tests/inertial/testmeshes.h"

namespace inertial {
namespace {

// The prompts are spelled out here and compared character for character, so a change of wording in
// the tool shows up as a failing test. The expected transcripts add a newline after the precision
// and step prompts, but none after the file prompt.
const char* const kPrecisionPrompt = "Nebyla/Spatne zadana presnost, zadejte znovu 1,2 nebo 3: ";
const char* const kStepExplanation =
    "Zadejte infinetisimalni prirustek (dt,krok)\n"
    "nebo pocet dilku na kolik chcete teleso rozdelit\n"
    "Kladne cislo  = zadavate krok\n"
    "Zaporne cislo = zadavate na kolik dilku se teleso rozdeli\n"
    "Nebyl/Spatne zadan krok, zadejte znovu: ";
const char* const kFilePrompt = "Zadejte vstupni soubor (k (K)=konec): ";

// Runs the dialogue in a scratch directory that holds box.wrl.
class Dialogue : public testing::DialogueRun {
protected:
    // A fatal assertion in the base SetUp only returns from that function, so its failure has to
    // be looked for here before the box is written into dir_.
    void SetUp() override
    {
        DialogueRun::SetUp();
        if (HasFatalFailure()) return;
        dir_.write("box.wrl", testing::vrmlText(testing::boxMesh({4, -1, -1}, {6, 1, 1})));
    }

    // Each call works on the same state_. Assign a new ToolState before a second call in one test,
    // or the second run starts from what the first one left.
    DialogueOutcome run(const std::vector<std::string>& args, const std::string& input,
                        const DialogueOptions& options = {})
    {
        return runOn(state_, args, input, options);
    }

    ToolState state_;
};

TEST_F(Dialogue, AsksForPrecisionThenStepThenFile)
{
    // With no arguments each line of input answers one prompt: precision 1, step 0.5, then the
    // file.
    const DialogueOutcome outcome = run({}, "1\n0.5\nbox.wrl\n");
    EXPECT_TRUE(outcome.openPreview);
    EXPECT_EQ(outcome.exitStatus, 0);
    const std::string expectedStart = std::string(kPrecisionPrompt) + "\n" + kStepExplanation +
                                      "\n"
                                      "Nebyl zadan vstupni soubor.\n" +
                                      kFilePrompt +
                                      "Soubor box.wrl otevren.\n"
                                      "\n"
                                      "Section Coordinate\n";
    EXPECT_EQ(output_.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(output_.find("krok: 0.5\npresnost: 1\n"), std::string::npos);
    // The last 14 characters are the whole message with its newline, so nothing may be printed
    // after it.
    EXPECT_EQ(output_.substr(output_.size() - 14), "Soubor ulozen\n");
    EXPECT_TRUE(std::filesystem::exists(dir_.file("box_NEW.wrl")));
}

TEST_F(Dialogue, CommandLineSettingsAskNothing)
{
    const DialogueOutcome outcome = run({"box.wrl", "0.5", "2"}, "");
    EXPECT_TRUE(outcome.openPreview);
    // rfind with position 0 matches only at the very start, so this also shows that no prompt came
    // before the file was opened.
    EXPECT_EQ(output_.rfind("Soubor box.wrl otevren.\n", 0), 0u) << output_;
    EXPECT_NE(output_.find("krok: 0.5\npresnost: 2\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("box_NEW.wrl")));
}

TEST_F(Dialogue, UnacceptableAnswersAreAskedAgain)
{
    // Each case starts with a given command line and answers only what is asked. Precision is
    // asked before the step, though it stands after it on the command line: with "abc" and "7" the
    // answer -1 goes to precision and 0.5 to the step. A whole line is one precision answer, so
    // "two words" costs one repeat, "2.5" another, and 2 is taken at the third prompt. A negative
    // step is a number of divisions: -10 on the box of edge 2 gives 2 / 10 = 0.2.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string expectedStart;
        std::string settings;
    } cases[] = {
        {"precision above 3", {"box.wrl", "0.5", "5"}, "3\n",
         std::string(kPrecisionPrompt) + "\n", "krok: 0.5\npresnost: 3\n"},
        {"precision 0 is taken", {"box.wrl", "0.5", "0"}, "", "Soubor box.wrl",
         "presnost: 0\n"},
        {"negative precision is taken, at the prompt too", {"box.wrl", "abc", "7"},
         "-1\n0.5\n", std::string(kPrecisionPrompt) + "\n" + kStepExplanation + "\n",
         "krok: 0.5\npresnost: -1\n"},
        {"precision not a number", {"box.wrl", "0.5"}, "two words\n2.5\n2\n",
         std::string(kPrecisionPrompt) + "\n" + kPrecisionPrompt + "\n" + kPrecisionPrompt +
             "\n",
         "presnost: 2\n"},
        {"step above 1000, explained again each time", {"box.wrl", "1500", "1"}, "2000\n0.5\n",
         std::string(kStepExplanation) + "\n" + kStepExplanation + "\n", "krok: 0.5\n"},
        {"step 0", {"box.wrl", "0", "1"}, "0\n-10\n",
         std::string(kStepExplanation) + "\n" + kStepExplanation + "\n", "krok: 0.2\n"},
        {"step not a number", {"box.wrl", "abc", "1"}, "1e99\nnan\n0.25\n",
         std::string(kStepExplanation) + "\n" + kStepExplanation + "\n" + kStepExplanation +
             "\n",
         "krok: 0.25\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings accepted in one case must not answer the prompts of the next.
        state_ = ToolState();
        const DialogueOutcome outcome = run(c.args, c.input);
        EXPECT_TRUE(outcome.openPreview);
        EXPECT_EQ(output_.substr(0, c.expectedStart.size()), c.expectedStart) << output_;
        EXPECT_NE(output_.find(c.settings), std::string::npos) << output_;
    }
}

TEST_F(Dialogue, EndOfInputAtAPromptEndsTheTool)
{
    // Input runs out at a different point in each run; the third answers precision and step first,
    // so it stops at the file prompt.
    const std::vector<std::vector<std::string>> argsByPrompt = {
        {}, {"box.wrl", "", "1"}, {}};
    const std::string inputByPrompt[] = {"", "", "1\n0.5\n"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        state_ = ToolState();
        const DialogueOutcome outcome = run(argsByPrompt[i], inputByPrompt[i]);
        EXPECT_FALSE(outcome.openPreview);
        EXPECT_EQ(outcome.exitStatus, kExitFailure);
        // The message begins with a newline because the cursor still stands behind the unanswered
        // prompt; the 31 characters include both newlines.
        EXPECT_EQ(output_.substr(output_.size() - 31), "\nVstup skoncil, program konci.\n");
    }
}

TEST_F(Dialogue, FileThatDoesNotOpenIsAskedForAgainAndKQuits)
{
    for (const char* quit : {"k", "K"}) {
        state_ = ToolState();
        const DialogueOutcome outcome = run({"missing.wrl", "0.5", "1"}, std::string(quit) + "\n");
        EXPECT_FALSE(outcome.openPreview);
        EXPECT_EQ(outcome.exitStatus, -1);
        // The whole output is compared: one failed opening, one prompt, and nothing more once k or
        // K is read.
        EXPECT_EQ(output_, std::string("Soubor missing.wrl se nepodarilo otevrit.\n") + kFilePrompt);
    }
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"box.wrl"}));

    state_ = ToolState();
    // File names are read word by word, unlike the precision answer: this single line answers two
    // prompts, first with a name that does not open, then with the box.
    EXPECT_TRUE(run({"missing.wrl", "0.5", "1"}, "other.wrl box.wrl\n").openPreview);
    EXPECT_EQ(output_.rfind(std::string("Soubor missing.wrl se nepodarilo otevrit.\n") +
                                kFilePrompt + "Soubor other.wrl se nepodarilo otevrit.\n" +
                                kFilePrompt + "Soubor box.wrl otevren.\n",
                            0),
              0u)
        << output_;
}

TEST_F(Dialogue, UnreadableMeshEndsTheTool)
{
    // Two ways to be unreadable, with different exit statuses: a file without the section looked
    // for ends with 0, while a section with something other than a number among its points ends
    // with kExitFailure. Neither opens the preview or leaves a new file.
    dir_.write("nosection.wrl", "Coordinate3 { point [ 0 0 0 ] }");
    dir_.write("broken.wrl", "Coordinate { point [ 0 0 0, 1 x 0 ] }");
    DialogueOutcome outcome = run({"nosection.wrl", "0.5", "1"}, "");
    EXPECT_FALSE(outcome.openPreview);
    EXPECT_EQ(outcome.exitStatus, 0);
    state_ = ToolState();
    outcome = run({"broken.wrl", "0.5", "1"}, "");
    EXPECT_FALSE(outcome.openPreview);
    EXPECT_EQ(outcome.exitStatus, kExitFailure);
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"box.wrl", "nosection.wrl", "broken.wrl"}));
}

TEST_F(Dialogue, NothingIsSavedWithoutSamples)
{
    // A step of 50 is far larger than the box of edge 2, so no grid node falls inside. The preview
    // still opens, but there is nothing to save.
    const DialogueOutcome outcome = run({"box.wrl", "50", "1"}, "");
    EXPECT_TRUE(outcome.openPreview);
    EXPECT_NE(output_.find("Uvnitr telesa nelezi zadny bod mrizky"), std::string::npos);
    EXPECT_EQ(output_.substr(output_.size() - 28), "Soubor se nepodarilo ulozit\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("box_NEW.wrl")));
}

// The box of the fixture with one change.
std::string boxText(const std::function<void(testing::Mesh&)>& change)
{
    testing::Mesh box = testing::boxMesh({4, -1, -1}, {6, 1, 1});
    change(box);
    return testing::vrmlText(box);
}

TEST_F(Dialogue, MeshesThatAreNotClosedAreSavedWithTheirCountsOnStderr)
{
    // A face is two triangles, six corner numbers. Taking one out leaves its four outer edges with
    // one triangle each, while its diagonal goes with it. Adding a triangle that is already there
    // gives each of its three edges a third user.
    const struct {
        const char* name;
        std::string text;
        std::string counts;  // the block's lines after its first
    } cases[] = {
        {"open box: the face x = 6 is missing",
         boxText([](testing::Mesh& m) { m.triangles.erase(m.triangles.begin() + 24, m.triangles.begin() + 30); }),
         "  4 edges used by one triangle only\n"},
        {"a triangle twice", boxText([](testing::Mesh& m) {
             m.triangles.insert(m.triangles.end(), {0, 2, 3});
         }),
         "  3 edges used by more than two triangles\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_ = ToolState();
        dir_.write("odd.wrl", c.text);
        // Two column directions, along y and z: each column still meets two faces.
        const DialogueOutcome outcome = run({"odd.wrl", "0.1", "2"}, "");
        EXPECT_TRUE(outcome.doubt);
        EXPECT_TRUE(outcome.saved);
        // The whole of stderr is compared, so the counts must be the only ones reported, and the
        // save message must come last.
        EXPECT_EQ(errors_,
                  "inertial: warning: the mesh is not a closed surface; the results may be wrong:\n" +
                      c.counts +
                      "  The exact values are not given: they hold only for a closed mesh.\n"
                      "inertial: wrote odd_NEW.wrl\n");
        EXPECT_EQ(output_.find("Exact values"), std::string::npos);
        EXPECT_EQ(output_.substr(output_.size() - 14), "Soubor ulozen\n");
    }
}

TEST_F(Dialogue, ColumnsWithAnOddNumberOfCrossingsAreCounted)
{
    // Open at x = 6: every column along x meets the surface once.
    dir_.write("odd.wrl", boxText([](testing::Mesh& m) {
                   m.triangles.erase(m.triangles.begin() + 24, m.triangles.begin() + 30);
               }));
    // The single crossing of such a column has no partner and is dropped, which leaves nothing
    // inside along x. The face is 2 wide, so at step 0.1 it is met by 20 x 20 = 400 columns, out
    // of a grid of 23 x 23 = 529.
    const DialogueOutcome outcome = run({"odd.wrl", "0.1", "3"}, "");
    EXPECT_TRUE(outcome.doubt);
    EXPECT_FALSE(outcome.saved);  // the pass along x found nothing inside
    EXPECT_NE(errors_.find("  400 of 529 sampled columns crossed the surface an odd number of "
                           "times (their last crossing was dropped)\n"),
              std::string::npos)
        << errors_;
}

TEST_F(Dialogue, AClosedMeshWhoseColumnsGrazeItIsToldApartFromAnOpenOne)
{
    // An octahedron with its corners on the axes: at step 0.0625 the grid's offsets cancel in
    // |y| + |z|, so some columns along x meet its edges at x = 0, entry and exit nearly at one
    // point. The mesh is closed; the grazing columns are counted, but not called holes.
    testing::Mesh octahedron;
    octahedron.points = {2, 0, 0, -2, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};
    octahedron.triangles = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4,
                            2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    dir_.write("octahedron.wrl", testing::vrmlText(octahedron));
    // The octahedron is 4 long along x, so 64 divisions give the step 4 / 64 = 0.0625 that makes
    // the columns graze.
    const DialogueOutcome outcome = run({"octahedron.wrl", "-64", "3"}, "");
    EXPECT_TRUE(outcome.doubt);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(errors_.rfind("inertial: warning: some columns graze the surface too closely to "
                            "count both crossings; the results may be off:\n",
                            0),
              0u)
        << errors_;
    // The number of columns is left out of the comparison; only the presence of the line is
    // required.
    EXPECT_NE(errors_.find(" sampled columns crossed the surface an odd number of times"),
              std::string::npos);
    // Each edge of the octahedron belongs to exactly two triangles, so no line about edges may
    // appear.
    EXPECT_EQ(errors_.find("edges"), std::string::npos);
    // Closed: the exact values are there to compare with.
    EXPECT_NE(output_.find("Exact values of the closed mesh (divergence theorem):\n"),
              std::string::npos);
}

TEST_F(Dialogue, AClosedMeshPrintsItsExactValuesAndNoWarning)
{
    const DialogueOutcome outcome = run({"box.wrl", "0.1", "1"}, "");
    EXPECT_FALSE(outcome.doubt);
    EXPECT_EQ(errors_, "inertial: wrote box_NEW.wrl\n");
    const std::size_t sampled = output_.find("Vysledny moment setrvacnosti:\n");
    // The whole block is in the program's transcript (e2e); here its place.
    const std::size_t exact =
        output_.find("Exact values of the closed mesh (divergence theorem):\nvolume: 8\n");
    ASSERT_NE(exact, std::string::npos) << output_;
    // If the sampled heading were missing, its position would be npos, the largest value, and this
    // comparison would fail as well.
    EXPECT_LT(sampled, exact);
    EXPECT_NE(output_.find(" % of its largest entry\n\nSoubor ulozen\n"), std::string::npos);
}

TEST_F(Dialogue, ExactOptionWritesTheExactTensor)
{
    // The node's last four value rows: box and radius.
    auto boxAndRadius = [](const std::string& file) {
        // The tensor's rows end without a comma except the last, so the first comma at a line end
        // after WorldInfo closes the tensor, and the text two characters on is what follows it.
        return file.substr(file.find(",\n", file.find("WorldInfo")) + 2);
    };
    run({"box.wrl", "0.1", "1"}, "");
    // Read now, because the second run writes to the same file name.
    const std::string sampled = testing::readFile(dir_.file("box_NEW.wrl"));
    state_ = ToolState();
    run({"box.wrl", "0.1", "1"}, "", DialogueOptions{true});
    const std::string exact = testing::readFile(dir_.file("box_NEW.wrl"));
    // For a cube of edge 2 the moment per unit mass about its centre is (2 * 2 + 2 * 2) / 12 =
    // 0.666667 on each axis, with zeros off the diagonal.
    EXPECT_NE(exact.find("  [\n    0.666667 0 0\n    0 0.666667 0\n    0 0 0.666667,\n"),
              std::string::npos)
        << exact;
    // Moved to the exact centre (5, 0, 0): the node's box and radius are those of the
    // corners at +-1, and the points are those corners.
    EXPECT_EQ(boxAndRadius(exact), "    -1.0497 -1.0497 -1.0497,\n    1.1503 1.1503 1.1503,\n"
                                   "    1.76669,\n  ]\n  title \"IT&BB\"\n}\n");
    EXPECT_NE(boxAndRadius(sampled), boxAndRadius(exact));
    EXPECT_NE(exact.find("point [\n     -1 -1 -1 , 1 -1 -1 , -1 1 -1 ,\n"), std::string::npos)
        << exact;

    // A mesh that is not closed has no exact values: the sampled tensor is
    // written, and the warning says so.
    dir_.write("open.wrl", boxText([](testing::Mesh& m) { m.triangles.resize(30); }));
    state_ = ToolState();
    EXPECT_TRUE(run({"open.wrl", "0.1", "1"}, "", DialogueOptions{true}).saved);
    EXPECT_NE(errors_.find("  --exact is not followed: the node carries the sampled tensor.\n"),
              std::string::npos)
        << errors_;
    EXPECT_EQ(testing::readFile(dir_.file("open_NEW.wrl")).find("0.666667"), std::string::npos);
}

TEST_F(Dialogue, DoubtIsWarnedAndOrientationAloneIsNoted)
{
    const testing::Mesh outer = testing::boxMesh({-1, -1, -1}, {1, 1, 1});
    const testing::Mesh inner = testing::boxMesh({-0.35f, -0.35f, -0.35f}, {0.35f, 0.35f, 0.35f});
    // Swapping two corners of a triangle reverses its winding. The mesh is taken by value, so the
    // caller's copy keeps its own.
    auto turned = [](testing::Mesh m) {
        for (std::size_t t = 0; t < m.triangles.size(); t += 3) std::swap(m.triangles[t + 1], m.triangles[t + 2]);
        return m;
    };
    // Swaps the second and third corners of the first two triangles only, so they disagree with
    // their neighbours.
    testing::Mesh twoFlipped = outer;
    std::swap(twoFlipped.triangles[1], twoFlipped.triangles[2]);
    std::swap(twoFlipped.triangles[4], twoFlipped.triangles[5]);
    // The outer box has volume 8 and the inner one 0.7 * 0.7 * 0.7 = 0.343. Wound alike they add
    // up to 8.343, though a ray counting crossings sees the inner box as a hole, hence the doubt.
    // With the inner one turned they subtract to 7.657 and both views agree. A wrong winding alone
    // gives a note, not a doubt, and the volume stays positive.
    const struct {
        const char* name;
        testing::Mesh mesh;
        std::vector<std::string> args;
        bool doubt;
        std::string errors;  // the first line on stderr
        std::string volume;  // the exact volume printed
    } cases[] = {
        {"the unit cube at one division", testing::boxMesh({0, 0, 0}, {1, 1, 1}), {"-1", "1"}, true,
         "inertial: warning: the grid of step 1 is too coarse for this mesh:", "volume: 1\n"},
        {"an inner box wound like the outer one", testing::merged(outer, inner), {"-32", "3"}, true,
         "inertial: warning: the winding and the ray parity describe different solids: 1 shell lies"
         " inside another and is wound the same way as it.",
         "volume: 8.343\n"},
        {"a hollow box", testing::merged(outer, turned(inner)), {"-32", "3"}, false,
         "inertial: wrote mesh_NEW.wrl", "volume: 7.657\n"},
        {"a box inside out", turned(outer), {"-32", "3"}, false,
         "inertial: note: the exact values are of the mesh wound consistently and outward: 1 of 1"
         " shell was wound inside out (the new file keeps the winding as read)",
         "volume: 8\n"},
        {"a box with two triangles flipped", twoFlipped, {"-32", "3"}, false, "", "volume: 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_ = ToolState();
        dir_.write("mesh.wrl", testing::vrmlText(c.mesh));
        const DialogueOutcome outcome = run({"mesh.wrl", c.args[0], c.args[1]}, "");
        EXPECT_TRUE(outcome.saved);
        EXPECT_EQ(outcome.doubt, c.doubt);
        // The case of the flipped triangles leaves its first line empty and is checked after the
        // loop instead. That check reads errors_ of the last run, so this case must stay last in
        // the table.
        if (!c.errors.empty()) {
            EXPECT_EQ(errors_.substr(0, errors_.find('\n')), c.errors) << errors_;
        }
        EXPECT_NE(output_.find(c.volume), std::string::npos) << output_;
        EXPECT_EQ(errors_.substr(errors_.rfind("inertial: wrote")), "inertial: wrote mesh_NEW.wrl\n");
    }
    // The flipped triangles are named in the note.
    EXPECT_EQ(errors_,
              "inertial: note: the exact values are of the mesh wound consistently and outward: 2"
              " triangles were wound against their neighbours (the new file keeps the winding as"
              " read)\ninertial: wrote mesh_NEW.wrl\n");
}

TEST_F(Dialogue, AGridTooLargeIsRefusedBeforeItIsSampled)
{
    // Asked for again at the prompt.
    run({"box.wrl", "-100000000", "1"}, "-16\n");
    // 100000000 divisions of an edge of 2 give the step 2e-08, and 1e+08 x 1e+08 nodes across make
    // 1e+16 columns. The text is checked in two parts because the estimated time between them is
    // not fixed. The answer -16 then gives 2 / 16 = 0.125.
    EXPECT_NE(output_.find("Soubor nacten.\n\nThe grid of step 2e-08 would have 1e+08 x 1e+08 x 1e+08"
                           " nodes in each of 1 passes (1e+16 columns): about "),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find(" s. Give a coarser step (fewer divisions).\n" + std::string(kStepExplanation) +
                           "\nkrok: 0.125\n"),
              std::string::npos)
        << output_;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("box_NEW.wrl")));

    // A run that may not ask ends with the usage status, nothing written.
    std::filesystem::remove(dir_.file("box_NEW.wrl"));
    state_ = ToolState();
    DialogueOptions batch;
    batch.batch = true;
    // A usable answer waits in the input, yet the run must end without taking it. The edge of 2 at
    // step 1e-9 gives the 2e+09 nodes of the message.
    const DialogueOutcome outcome = run({"box.wrl", "1e-9", "3"}, "-16\n", batch);
    EXPECT_EQ(outcome.exitStatus, kExitUsage);
    EXPECT_FALSE(outcome.openPreview);
    EXPECT_EQ(errors_.rfind("inertial: The grid of step 1e-09 would have 2e+09 x 2e+09 x 2e+09 nodes", 0),
              0u)
        << errors_;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("box_NEW.wrl")));
}

// Several shapes are the body the file draws: read through Coin, all measured together, with
// a note on how many; the new file moves them all.
TEST_F(Dialogue, SeveralShapesAreMeasuredTogether)
{
    const std::string box = testing::vrmlText(testing::boxMesh({4, -1, -1}, {6, 1, 1}));
    const std::string other = testing::vrmlText(testing::boxMesh({0, 0, 0}, {1, 1, 1}));
    // Only the part from Shape on is appended, so what stands before it in a mesh file occurs
    // once.
    dir_.write("two.wrl", box + other.substr(other.find("Shape")));
    DialogueOptions exact;
    exact.exact = true;  // moved to the exact centre
    const DialogueOutcome outcome = run({"two.wrl", "-32", "1"}, "", exact);
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.doubt);
    EXPECT_EQ(errors_, "inertial: note: two.wrl was read as the VRML scene it draws (2 shapes); its 2"
                       " shapes are measured together, as one body\ninertial: wrote two_NEW.wrl\n");
    EXPECT_NE(output_.find("\nVRML scene: 2 shapes, 16 points, 24 triangles\n"), std::string::npos)
        << output_;
    // Volumes 8 and 1 at x = 5 and 0.5.
    EXPECT_NE(output_.find("volume: 9\ncentre of mass x:4.5 y:0.0555556 z:0.0555556\n"),
              std::string::npos)
        << output_;
    // The new file draws the same body with its centre of mass at the origin: both shapes in
    // one Transform, and one node, of the body as measured.
    const std::string written = testing::readFile(dir_.file("two_NEW.wrl"));
    auto exactTensor = [](const std::string& out) {
        const std::size_t at = out.find("inertia tensor per unit mass");
        return at == std::string::npos ? "" : out.substr(at, out.find("sampled", at) - at);
    };
    // Kept before the written file is measured, since the next run replaces output_.
    const std::string tensor = exactTensor(output_);
    EXPECT_NE(written.find("Transform {\n  translation -4.5 -0.055555556 -0.055555556\n"),
              std::string::npos)
        << written;
    // The new file is fed back as input, this time without the exact option: it must read as the
    // same body, already centred.
    state_ = ToolState();
    ASSERT_TRUE(run({"two_NEW.wrl", "-32", "1"}, "").saved);
    EXPECT_NE(output_.find("volume: 9\ncentre of mass x:"), std::string::npos);
    // Starting from 1 keeps a value that was not read from passing as the expected 0.
    double x = 1, y = 1, z = 1;
    ASSERT_EQ(std::sscanf(output_.c_str() + output_.find("centre of mass x:"),
                          "centre of mass x:%lf y:%lf z:%lf", &x, &y, &z), 3);
    // The translation is written with a limited number of digits, so the centre comes back only
    // close to zero.
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    EXPECT_NEAR(z, 0, 1e-6);
    // Moving a body does not change its tensor about its own centre of mass, so the printed text
    // must match exactly.
    EXPECT_EQ(exactTensor(output_), tensor);
}

TEST(Arguments, OptionsAndPositionals)
{
    // The count passed along includes the program name. "-20" begins with a dash but is a number
    // of divisions, so it must stay positional and not be refused as an option.
    const char* plain[] = {"inertial", "box.wrl", "-20", "3"};
    Arguments a = parseArguments(4, plain);
    EXPECT_EQ(a.positional, (std::vector<std::string>{"box.wrl", "-20", "3"}));
    EXPECT_FALSE(a.noPreview);
    EXPECT_TRUE(a.error.empty());

    const char* batch[] = {"inertial", "--no-preview", "box.wrl", "0.5", "1"};
    a = parseArguments(5, batch);
    EXPECT_TRUE(a.noPreview);
    EXPECT_EQ(a.positional.size(), 3u);

    const char* help[] = {"inertial", "--help"};
    EXPECT_TRUE(parseArguments(2, help).help);

    const char* unknown[] = {"inertial", "--fast"};
    EXPECT_EQ(parseArguments(2, unknown).error, "unknown option --fast");
    // File, step and precision are the three positionals there can be; a fourth is an error.
    const char* many[] = {"inertial", "a", "1", "1", "extra"};
    EXPECT_EQ(parseArguments(5, many).error, "too many arguments");

    const char* exact[] = {"inertial", "--exact", "box.wrl"};
    EXPECT_TRUE(parseArguments(3, exact).exact);

    // Without a window a wrong precision is an error; with one, it is asked for.
    for (const char* precision : {"4", "9999", "abc"}) {
        const char* batchWrong[] = {"inertial", "--no-preview", "box.wrl", "0.5", precision};
        EXPECT_EQ(parseArguments(5, batchWrong).error,
                  std::string("precision must be 3 or less (1, 2 or 3), not ") + precision);
        const char* asking[] = {"inertial", "box.wrl", "0.5", precision};
        EXPECT_EQ(parseArguments(4, asking).error, "");
    }
    // Only values above 3 and text that is no number are refused; zero and negative precisions
    // pass here just as they do in the dialogue.
    for (const char* precision : {"-5", "0", "3"}) {
        const char* batch[] = {"inertial", "--no-preview", "box.wrl", "0.5", precision};
        EXPECT_EQ(parseArguments(5, batch).error, "") << precision;
    }
}

}  // namespace
}  // namespace inertial
