/*
 * Pins down the memory budget and the wording of refusals. INERTIAL_MEMORY can lower the budget of
 * the machine but not raise it, and a value that is not understood leaves that budget in force.
 * The variable belongs to the whole process, so each test value has to be unset again before the
 * next test runs.
 */
#include "tools/inertial/memorybudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace inertial {
namespace {

// INERTIAL_MEMORY set for the life of the object, and unset again after.
class GivenMemory {
public:
    explicit GivenMemory(const char* value) { ::setenv("INERTIAL_MEMORY", value, 1); }
    ~GivenMemory() { ::unsetenv("INERTIAL_MEMORY"); }
};

TEST(MemoryBudget, TheEnvironmentLowersItAndWhatItDoesNotUnderstandIsLeftAside)
{
    ::unsetenv("INERTIAL_MEMORY");
    const std::uint64_t machine = memoryBudget();
    // The budget must exceed the smaller values below, or the minimum would hide whether they were
    // parsed.
    ASSERT_GT(machine, 16ull << 20);
    const struct {
        const char* value;
        std::uint64_t bytes;  // 0: the budget of the machine
    } cases[] = {
        {"123", 123},         {"500K", 500 << 10}, {"2M", 2 << 20},     {"1.5m", 3 << 19},
        {"1G", 1ull << 30},   {"0", 0},            {"", 0},             {"12X", 0},
        {"-5M", 0},           {"2MB", 0},          {"M", 0},            {"1e400", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const GivenMemory given(c.value);
        // A 0 in bytes has two meanings: "0" is a valid budget of nothing, while "" or "2MB" falls
        // back to the machine's.
        const bool understood = c.bytes > 0 || std::string(c.value) == "0";
        EXPECT_EQ(memoryBudget(), understood ? std::min(machine, c.bytes) : machine);
    }
}

TEST(MemoryBudget, ARefusalNamesTheMeshWhatItNeedsAndWhatThereIs)
{
    EXPECT_EQ(refusalIfTooLarge(1000, 1000, "its 10 triangles"), "");
    EXPECT_EQ(refusalIfTooLarge(3 << 20, 1 << 20, "its 65536 triangles"),
              "its 65536 triangles would need about 3 MB of memory, more than the 1 MB the tool"
              " can use (free memory, ulimit -v, INERTIAL_MEMORY)");
    // A closed mesh takes about 60 bytes a triangle.
    EXPECT_EQ(meshBytes(1000, 500), 60000u);
    // A mesh that needs exactly the budget passes, and one point more is refused. 60000 / 1048576
    // gives the 0.0572 MB.
    EXPECT_EQ(outgrown(1000, 500, 60000), "");
    EXPECT_EQ(outgrown(1000, 501, 60000),
              "the mesh outgrows the 0.0572 MB the tool can use (free memory, ulimit -v,"
              " INERTIAL_MEMORY) at 1000 triangles and 501 points read");
}

}  // namespace
}  // namespace inertial
