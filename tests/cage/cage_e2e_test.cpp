// The box programs run headless with scripted keys; their stdout is checked line by line.
#include "runner.h"

#include <gtest/gtest.h>

namespace {

e2e::Result runCage(const std::string& program, const std::string& events, int frames)
{
    return e2e::run(e2e::bin(program) + " --headless --dt 0.0166 --seed 1 --frames " +
                    std::to_string(frames) + " --events " + e2e::writeTemp(events));
}

std::string repeat(const std::string& line, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

TEST(CageEndToEnd, GravityKeys)
{
    const struct { const char* name; std::string events; std::string out; } cases[] = {
        // Held over frames 3, 4, 5 and 6 (released before frame 7): four lines.
        {"G and Down", "3 press G\n3 press DOWN_ARROW\n7 release DOWN_ARROW\n7 release G\n",
         repeat("gravitace zapnuta\n", 4)},
        {"G and both arrows", "3 press G\n3 press UP_ARROW\n3 press DOWN_ARROW\n4 release G\n",
         "gravitace vypnuta\ngravitace zapnuta\n"},
        {"G and Up", "5 press UP_ARROW\n5 press G\n6 release G\n", "gravitace vypnuta\n"},
        {"arrows alone", "3 press UP_ARROW\n3 press DOWN_ARROW\n8 release UP_ARROW\n", ""},
        {"G alone", "3 press G\n9 release G\n", ""},
    };
    for (const char* program : {"cage-shapes", "cage-blocks", "cage-craft"}) {
        for (const auto& c : cases) {
            const auto r = runCage(program, c.events, 12);
            EXPECT_EQ(r.status, 0) << program << " " << c.name << ": " << r.err;
            EXPECT_EQ(r.out, c.out) << program << " " << c.name;
        }
    }
}

TEST(CageEndToEnd, HelpTextOfTheBoxes)
{
    const auto r = runCage("cage-craft", "2 press F1\n3 release F1\n", 5);
    EXPECT_NE(r.err.find("[message box] Start hry - Kolo 1 - nápověda\n"
                         "Tuto nápovědu vyvoláte opětovným stisknutím klavesy H/h nebo F1\n\n"
                         "Ostatni nastavení:\n\n"
                         "Zvýšení odporu prostředí\t\tT\n"
                         "Snížení odporu prostředí\t\tR\n"
                         "Zapnutí gravitace\t\t\tG+Sipka dolů\n"
                         "Vypnutí gravitace\t\t\tG+Sipka nahoru\n\n"
                         "\n[/message box]\n"),
              std::string::npos)
        << r.err;
}

TEST(CageEndToEnd, DampingDownStopsAboveZero)
{
    std::string events;
    int frame = 2;
    for (int i = 0; i < 5; ++i, frame += 3) events += std::to_string(frame) + " press T\n" + std::to_string(frame + 1) + " release T\n";
    for (int i = 0; i < 7; ++i, frame += 3) events += std::to_string(frame) + " press R\n" + std::to_string(frame + 1) + " release R\n";
    const auto r = runCage("cage-shapes", events, frame + 2);
    EXPECT_EQ(e2e::linesStartingWith(r.out, "Tlumeni: "), "Tlumeni: 0.1\nTlumeni: 0.2\nTlumeni: 0.3\nTlumeni: 0.4\nTlumeni: 0.5\n"
                     "Tlumeni: 0.4\nTlumeni: 0.3\nTlumeni: 0.2\nTlumeni: 0.1\nTlumeni: 1.49012e-08\n");
}

}  // namespace
