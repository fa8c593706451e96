// The scripted-input file of the harness.
#include "shell/eventscript.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

// The lines are deliberately out of frame order, so the parser has to sort them as well as read
// them.
TEST(EventScript, ReadsEveryKindOfLine)
{
    std::istringstream in("# a comment\n"
                          "3 press LEFT_ARROW\n"
                          "\n"
                          "2 cursor 10 -5   # trailing comment\n"
                          "3 release BUTTON1\n"
                          "9 close\n"
                          "2 press NUMBER_1\n");
    EventScript script;
    std::string error;
    ASSERT_TRUE(parseEventScript(in, script, error)) << error;
    const std::vector<ScriptedEvent>& events = script.events;
    // Seven lines give five events, because the comment line and the blank line produce none.
    ASSERT_EQ(events.size(), 5u);
    // An ordinary comment sets no seed, and hasSteps stays false because there is no dt line.
    EXPECT_FALSE(script.hasSeed);
    EXPECT_FALSE(script.hasSteps);
    // Ordered by frame, file order within a frame.
    EXPECT_EQ(events[0].type, ScriptedEvent::CURSOR);
    EXPECT_EQ(events[0].y, -5);
    // This line comes last in the text but belongs to frame 2, so it lands after that frame's
    // cursor event and before both events of frame 3.
    EXPECT_EQ(events[1].code, SoKeyboardEvent::NUMBER_1);
    EXPECT_EQ(events[2].code, SoKeyboardEvent::LEFT_ARROW);
    // Keys and mouse buttons share the code field; isButton tells which kind it holds, and for
    // BUTTON1 the code is simply 1.
    EXPECT_TRUE(events[3].isButton);
    EXPECT_EQ(events[3].type, ScriptedEvent::RELEASE);
    EXPECT_EQ(events[3].code, 1);
    EXPECT_EQ(events[4].type, ScriptedEvent::CLOSE);
}

// The wheel arrives as buttons 4 (up) and 5 (down), one press per notch; a recording writes them.
TEST(EventScript, WheelNotchesAreButtonsFourAndFive)
{
    std::istringstream in("7 press BUTTON4\n7 release BUTTON4\n8 press BUTTON5\n");
    EventScript script;
    std::string error;
    ASSERT_TRUE(parseEventScript(in, script, error)) << error;
    ASSERT_EQ(script.events.size(), 3u);
    // The number in the name is also the value of the Inventor constant, so it needs no
    // translation.
    EXPECT_EQ(script.events[0].code, SoMouseButtonEvent::BUTTON4);
    EXPECT_EQ(script.events[2].code, SoMouseButtonEvent::BUTTON5);
    EXPECT_EQ(formatEvent(script.events[2]), "8 press BUTTON5");
}

TEST(EventScript, RejectsMalformedLinesWithTheirNumber)
{
    const struct { const char* text; const char* message; } cases[] = {
        {"1 press NOSUCHKEY\n", "line 1: unknown key name 'NOSUCHKEY'"},
        {"\n0 press Q\n", "line 2: expected a frame number"},
        {"x press Q\n", "line 1: expected a frame number"},
        {"4 jump Q\n", "line 1: unknown event 'jump'"},
        {"4 press\n", "line 1: expected a key or button name"},
        {"4 cursor 1\n", "line 1: expected two whole pixel coordinates"},
        {"4 cursor 1 2.5\n", "line 1: expected two whole pixel coordinates"},
        {"4 close now\n", "line 1: unexpected 'now'"},
        {"4 press BUTTON6\n", "line 1: unknown key name 'BUTTON6'"},
        {"4 press BUTTON0\n", "line 1: unknown key name 'BUTTON0'"},
        {"99999999999999999999999 press Q\n", "line 1: expected a frame number"},
        {"4 dt\n", "line 1: expected a time step of 0 or more seconds"},
        {"4 dt -0.1\n", "line 1: expected a time step"},
        {"4 dt nan\n", "line 1: expected a time step"},
        {"4 dt 1e999\n", "line 1: expected a time step"},
        {"4 dt 0.1s\n", "line 1: expected a time step"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EventScript script;
        std::string error;
        EXPECT_FALSE(parseEventScript(in, script, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix. That lets most of the dt cases give just the beginning of the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

TEST(EventScript, WhatARecordingWritesReadsBackTheSame)
{
    // A new ScriptedEvent is a key press by default, which is why the first one sets only its
    // frame and code.
    ScriptedEvent press, button, cursor, close, step, tiny;
    press.frame = 7;
    press.code = SoKeyboardEvent::BACKSPACE;
    button.frame = 8;
    button.type = ScriptedEvent::RELEASE;
    button.isButton = true;
    button.code = 3;
    cursor.frame = 8;
    cursor.type = ScriptedEvent::CURSOR;
    cursor.x = -12;
    cursor.y = 480;
    close.frame = 900;
    close.type = ScriptedEvent::CLOSE;
    // Steps as a frame clock measures them: differences of large times, and the capped 0.1f.
    step.frame = 9;
    step.type = ScriptedEvent::STEP;
    // Near 1.7e9 neighbouring doubles are about 2.4e-7 apart, so the difference is close to 0.0166
    // but not equal to it. Writing it with few digits would lose the real value.
    step.step = (1.7e9 + 0.0166) - 1.7e9;
    tiny = step;
    // Widened to double, 0.1f is about 0.10000000149, which differs from the double 0.1.
    tiny.step = static_cast<double>(0.1f);
    // 4294967295 is 2^32 - 1, the largest value of a 32-bit unsigned seed.
    std::string text = "# seed 4294967295\n";
    // The close of frame 900 is written before the steps of frame 9, so reading back also has to
    // reorder them.
    for (const ScriptedEvent& ev : {press, button, cursor, close, step, tiny}) text += formatEvent(ev) + "\n";
    // The search text stops after "9 dt ", leaving the number of digits open; the comparisons
    // after parsing check the value.
    EXPECT_NE(text.find("7 press BACKSPACE\n8 release BUTTON3\n8 cursor -12 480\n900 close\n9 dt "),
              std::string::npos)
        << text;

    std::istringstream in(text);
    EventScript script;
    std::string error;
    ASSERT_TRUE(parseEventScript(in, script, error)) << error;
    EXPECT_TRUE(script.hasSeed);
    EXPECT_EQ(script.seed, 4294967295u);
    EXPECT_TRUE(script.hasSteps);
    ASSERT_EQ(script.events.size(), 6u);
    EXPECT_EQ(script.events[0].code, SoKeyboardEvent::BACKSPACE);
    EXPECT_EQ(script.events[2].x, -12);
    // Stable by frame: the two steps of frame 9 before the close of frame 900, bit for bit.
    EXPECT_EQ(script.events[3].step, step.step);
    EXPECT_EQ(script.events[4].step, tiny.step);
    EXPECT_EQ(script.events[5].type, ScriptedEvent::CLOSE);
}

TEST(EventScript, OnlyAPlainSeedCommentGivesTheSeed)
{
    // The comment has to consist of the word seed and one number that fits an unsigned. The value
    // 4294967296 is one too large, and -1 must be refused explicitly because C++ stream extraction
    // into an unsigned would wrap it to 4294967295.
    const struct { const char* text; bool hasSeed; unsigned seed; } cases[] = {
        {"# seed 12\n", true, 12},
        {"  #seed 0   \n", true, 0},
        {"3 close # seed 5\n", true, 5},
        {"# seed the bodies\n", false, 0},
        {"# seed 12 13\n", false, 0},
        {"# seed 4294967296\n", false, 0},
        {"# seed -1\n", false, 0},
        {"# the seed 3\n", false, 0},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EventScript script;
        std::string error;
        // A comment that fails to give a seed is still a valid comment, so parsing succeeds in
        // every case here.
        ASSERT_TRUE(parseEventScript(in, script, error)) << c.text << error;
        EXPECT_EQ(script.hasSeed, c.hasSeed) << c.text;
        // Without a seed the field stays 0, so only hasSeed tells "# seed 0" from no seed at all.
        EXPECT_EQ(script.seed, c.seed) << c.text;
    }
}

}  // namespace
