// cage-blocks: bodies bouncing in a closed box.
#include "apps/cage/cage.h"

int main(int argc, char** argv)
{
    return cage::runCage(argc, argv, "cage-blocks", "Four cubes bouncing in a closed box.",
                           cage::BLOCKS);
}
