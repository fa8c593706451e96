// GoogleTest main for every test program: Coin is initialised once per process.
#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
