// Base of the tests that run the whole dialogue as the program does: with a
// scratch directory as the working directory, what it prints kept.
#ifndef VOIDRUN_TESTS_INERTIAL_DIALOGUERUN_H
#define VOIDRUN_TESTS_INERTIAL_DIALOGUERUN_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/inertial/tempdir.h"
#include "tools/inertial/dialogue.h"

namespace inertial::testing {

class DialogueRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(::getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(previous_), 0); }

    // Runs the dialogue on state with input as standard input; its output and
    // warnings go to output_ and errors_.
    DialogueOutcome runOn(ToolState& state, const std::vector<std::string>& args,
                          const std::string& input, const DialogueOptions& options = {})
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        const DialogueOutcome outcome = runDialogue(state, args, in, out, err, options);
        output_ = out.str();
        errors_ = err.str();
        return outcome;
    }

    TempDir dir_;
    std::string output_;
    std::string errors_;

private:
    char previous_[4096] = {};
};

}  // namespace inertial::testing

#endif
