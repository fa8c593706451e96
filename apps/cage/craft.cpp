// cage-craft: bodies bouncing in a closed box.
#include "apps/cage/cage.h"

int main(int argc, char** argv)
{
    return cage::runCage(argc, argv, "cage-craft", "One aircraft bouncing in a closed box.",
                           cage::CRAFT);
}
