// The command line of the simulation programs, as parsed (the programs' answers are tested end
// to end).
#include "shell/options.h"
#include "shell/optionreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The last field marks a box program: with true, --add is accepted and the help lists the orbit
// view's keys; with false, neither holds.
const options::Usage BOX{"cage-test", "A test box.", "  G                   gravity\n", true};
const options::Usage GAME{"game-test", "A test game.", "  W                   forward\n", false};

// Parses `args` (after the program name) and returns what stays in argv besides the name.
options::Parsed parse(std::vector<std::string> args, const options::Usage& usage,
                      std::vector<std::string>* rest = nullptr)
{
    // The program name goes in before the pointers are taken, because inserting may move the
    // strings.
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which is a by-value copy and so lives until this
    // function returns. Changing args after this point could leave them dangling.
    for (std::string& a : args) argv.push_back(&a[0]);
    // A real argv ends with a null pointer that argc does not count, so argc is taken from args,
    // not from argv.
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    const options::Parsed p = options::parse(argc, argv.data(), usage);
    if (rest)
        for (int i = 1; i < argc; ++i) rest->push_back(argv[i]);
    return p;
}

TEST(Options, ProgramOptions)
{
    const options::Parsed p = parse({"--fps", "30", "--add", "a.wrl", "--quiet", "--add", "b c.wrl"}, BOX);
    ASSERT_EQ(p.outcome, options::Parsed::RUN) << p.error;
    EXPECT_EQ(p.settings.fps, 30);
    EXPECT_TRUE(p.settings.quiet);
    // Meshes keep the order of the command line, even with other options between them, and a file
    // without a count means one body.
    EXPECT_EQ(p.settings.added, (std::vector<options::AddedMesh>{{"a.wrl", 1}, {"b c.wrl", 1}}));

    const options::Parsed defaults = parse({}, GAME);
    EXPECT_EQ(defaults.outcome, options::Parsed::RUN);
    EXPECT_EQ(defaults.settings.fps, 60);
    EXPECT_FALSE(defaults.settings.quiet);
    // Zero is a valid rate, not an error: FramePacer then does not wait between frames.
    EXPECT_EQ(parse({"--fps", "0"}, GAME).settings.fps, 0);
    // Here 0 means that no longest step was asked for. It can't be typed: --max-step 0 is refused,
    // as the table of refused lines shows.
    EXPECT_EQ(defaults.settings.maxStep, 0);
    EXPECT_EQ(parse({"--max-step", "1/60"}, BOX).settings.maxStep, 1.0 / 60);
    EXPECT_EQ(parse({"--max-step", "0.1"}, GAME).settings.maxStep, 0.1);
}

// FILE:N asks for N bodies; a colon not followed by a count is part of the name.
TEST(Options, AddTakesACount)
{
    // Only the first argument ends in a colon and a number, giving 40 bodies. In "b:c.wrl" the
    // text after the colon is no number, and in "d.wrl:" there is none, so both names stay whole
    // with a count of 1.
    const options::Parsed p = parse({"--add", "a.wrl:40", "--add", "b:c.wrl", "--add", "d.wrl:", "--energy-log",
                                     "e.csv"}, BOX);
    ASSERT_EQ(p.outcome, options::Parsed::RUN) << p.error;
    EXPECT_EQ(p.settings.added,
              (std::vector<options::AddedMesh>{{"a.wrl", 40}, {"b:c.wrl", 1}, {"d.wrl:", 1}}));
    EXPECT_EQ(p.settings.energyLog, "e.csv");
}

// A step may be written as a fraction, 1/60 being exactly the headless default.
TEST(Options, StepAsAFraction)
{
    // argv holds pointers to non-const char, so the texts are kept in strings that can be modified
    // rather than in literals.
    std::string option = "--dt", text = "1/60", error;
    char* argv[] = {&option[0], &text[0], nullptr};
    // The reader starts at index 0, on the option itself, and takes its value from the next
    // argument.
    OptionReader r{2, argv, 0, error};
    double v = 0;
    ASSERT_TRUE(r.fraction(v, 1e6, "a step")) << error;
    // Exact equality holds only if both parts are read as numbers and then divided; a rounded
    // decimal such as 0.016667 would differ.
    EXPECT_EQ(v, 1.0 / 60);
}

TEST(Options, HelpWinsOverEverythingElse)
{
    // An unknown option alone is an error, so parsing must not settle on that before it has looked
    // for --help further on.
    EXPECT_EQ(parse({"--bogus", "--help"}, GAME).outcome, options::Parsed::HELP);
    const std::string text = options::usageText(BOX);
    for (const char* part : {"Usage: cage-test", "A test box.", "--fps N", "--add FILE.wrl",
                             "--headless", "--events FILE", "G                   gravity",
                             "Backspace", "F2", "Esc", "F4", "[ / ]", "  I ", "--energy-log FILE",
                             "frame,time,dt,kinetic,potential,total,contacts,awake", "FILE.wrl[:N]",
                             "left button", "right button", "wheel", "Home", "  B "})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(options::usageText(GAME).find("--add"), std::string::npos);
    EXPECT_EQ(options::usageText(GAME).find("Home"), std::string::npos) << "the game has no orbit view";
}

TEST(Options, RefusedCommandLines)
{
    // The usage decides what is known: --add is an unknown option for the game, but lacks its
    // value in the box program. Limits are tried from just outside: 9223372036854775808 is 2^63,
    // one more than a 64-bit long holds, and 1000001 is one body too many. In "a.wrl:0" the ending
    // is a number, so it is refused as a count rather than kept in the name. Fractions are judged
    // by their value: 1/5 is 0.2, above the limit of 0.1.
    const struct { std::vector<std::string> args; const options::Usage* usage; const char* error; } cases[] = {
        {{"--bogus"}, &GAME, "unknown option '--bogus'"},
        {{"stray"}, &GAME, "unexpected argument 'stray'"},
        {{"--add", "x.wrl"}, &GAME, "unknown option '--add'"},
        {{"--add"}, &BOX, "--add needs a value"},
        {{"--fps"}, &BOX, "--fps needs a value"},
        {{"--fps", "-1"}, &BOX, "--fps takes a frame rate of 0 or more, not '-1'"},
        {{"--fps", "fast"}, &BOX, "--fps takes a frame rate of 0 or more, not 'fast'"},
        {{"--fps", "nan"}, &BOX, "--fps takes a frame rate of 0 or more, not 'nan'"},
        {{"--fps", "60x"}, &BOX, "--fps takes a frame rate of 0 or more, not '60x'"},
        {{"--fps", "inf"}, &BOX, "--fps takes a frame rate of 0 or more, not 'inf'"},
        {{"--seed", "9223372036854775808"}, &BOX,
         "--seed takes a whole number of 0 or more, not '9223372036854775808'"},
        {{"--frames", "-3"}, &BOX, "--frames takes a whole number of 0 or more, not '-3'"},
        {{"--dt"}, &BOX, "--dt needs a value"},
        {{"--dt", "1/0"}, &BOX, "--dt takes a time step in seconds of 0 or more (0.02, 1/60), not '1/0'"},
        {{"--dt", "1/x"}, &BOX, "--dt takes a time step in seconds of 0 or more (0.02, 1/60), not '1/x'"},
        {{"--dt", "-1/60"}, &BOX, "--dt takes a time step in seconds of 0 or more (0.02, 1/60), not '-1/60'"},
        {{"--add", "a.wrl:0"}, &BOX, "--add takes FILE or FILE:N with N from 1 to 1000000, not 'a.wrl:0'"},
        {{"--add", "a.wrl:1000001"}, &BOX,
         "--add takes FILE or FILE:N with N from 1 to 1000000, not 'a.wrl:1000001'"},
        {{"--energy-log"}, &GAME, "--energy-log needs a value"},
        {{"--max-step", "0"}, &BOX, "--max-step takes a step above 0 and at most 0.1 seconds, not '0'"},
        {{"--max-step", "0/60"}, &BOX, "--max-step takes a step above 0 and at most 0.1 seconds, not '0/60'"},
        {{"--max-step", "0.2"}, &BOX, "--max-step takes a step above 0 and at most 0.1 seconds, not '0.2'"},
        {{"--max-step", "1/5"}, &BOX, "--max-step takes a step above 0 and at most 0.1 seconds, not '1/5'"},
        {{"--max-step", "-1/60"}, &BOX, "--max-step takes a step above 0 and at most 0.1 seconds, not '-1/60'"},
    };
    for (const auto& c : cases) {
        const options::Parsed p = parse(c.args, *c.usage);
        EXPECT_EQ(p.outcome, options::Parsed::ERROR) << c.error;
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(p.error, c.error);
    }
}

// Whole numbers go straight into a long: one beyond the 53 bits of a double is kept exactly.
TEST(OptionReader, WholeNumbersAreReadExactly)
{
    // This is 2^53 + 1, the first whole number a double can't hold; read through a double it would
    // come back as 9007199254740992.
    std::string option = "--seed", text = "9007199254740993", error;
    char* argv[] = {&option[0], &text[0], nullptr};
    OptionReader r{2, argv, 0, error};
    long v = 0;
    ASSERT_TRUE(r.count(v)) << error;
    EXPECT_EQ(v, 9007199254740993L);
    // The index now stands on the value, so a loop that adds one goes on with the next option.
    EXPECT_EQ(r.i, 1);
}

}  // namespace
