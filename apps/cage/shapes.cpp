// cage-shapes: bodies bouncing in a closed box.
#include "apps/cage/cage.h"

int main(int argc, char** argv)
{
    return cage::runCage(argc, argv, "cage-shapes", "Six assorted shapes bouncing in a closed box.",
                           cage::SHAPES);
}
