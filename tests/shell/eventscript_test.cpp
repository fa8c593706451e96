// The scripted-input file of the harness.
#include "shell/eventscript.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(EventScript, ReadsEveryKindOfLine)
{
    std::istringstream in("# a comment\n"
                          "3 press LEFT_ARROW\n"
                          "\n"
                          "2 cursor 10 -5   # trailing comment\n"
                          "3 release BUTTON1\n"
                          "9 close\n"
                          "2 press NUMBER_1\n");
    std::vector<ScriptedEvent> events;
    std::string error;
    ASSERT_TRUE(parseEventScript(in, events, error)) << error;
    ASSERT_EQ(events.size(), 5u);
    // Ordered by frame, file order within a frame.
    EXPECT_EQ(events[0].type, ScriptedEvent::CURSOR);
    EXPECT_EQ(events[0].y, -5);
    EXPECT_EQ(events[1].code, SoKeyboardEvent::NUMBER_1);
    EXPECT_EQ(events[2].code, SoKeyboardEvent::LEFT_ARROW);
    EXPECT_TRUE(events[3].isButton);
    EXPECT_EQ(events[3].type, ScriptedEvent::RELEASE);
    EXPECT_EQ(events[3].code, 1);
    EXPECT_EQ(events[4].type, ScriptedEvent::CLOSE);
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
        {"4 press BUTTON4\n", "line 1: unknown key name 'BUTTON4'"},
        {"99999999999999999999999 press Q\n", "line 1: expected a frame number"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        std::vector<ScriptedEvent> events;
        std::string error;
        EXPECT_FALSE(parseEventScript(in, events, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

}  // namespace
