#pragma once
// Scenes for the collision benchmarks: meshes made of subdivided cubes, and a closed box with
// N cubes flying about in it, built through the box programs' scene code.
//
// Stands in for the shipped meshes until data/meshes/ holds them: the block is the edge-2 cube
// of the test data, each face cut into k × k squares (12 k² triangles), with the cube's mass
// properties; the cage is an inward-facing box.

#include <string>

class SGOManager;
class SoSeparator;

namespace bench {

// A cube of half edge `half` centred on the origin, each face cut into k × k squares of two
// triangles each, wound outwards (or inwards, for the inside of a cage). Unreferenced.
SoSeparator* subdividedCube(int k, float half, bool inward);

// Writes the block and cage meshes, with their mass-property annotations, into a fresh
// directory that Coin searches first; removes them when it goes.
class BoxSceneFiles
{
public:
    // `k`: subdivisions of the block's faces; `cageHalf`: half the cage's inner edge.
    BoxSceneFiles(int k, float cageHalf);
    ~BoxSceneFiles();
    BoxSceneFiles(const BoxSceneFiles&) = delete;
    BoxSceneFiles& operator=(const BoxSceneFiles&) = delete;

    static const char* block() { return "BenchBlock.wrl"; }
    static const char* cage() { return "BenchCage.wrl"; }

private:
    std::string dir;
};

// The cage (a static region, object 0) and `bodies` blocks of mass 10 to 100 on a grid of
// spacing 5 inside it, moving at up to 8 units per second in directions from a fixed seed.
// Needs the files of a BoxSceneFiles whose cage fits the grid.
void buildBoxScene(SGOManager& manager, int bodies);

// Half the inner edge of a cage that holds `bodies` blocks on their grid.
float cageHalfFor(int bodies);

// The cage and `bodies` blocks of mass 10 to 100 lying still on its floor, a grid of spacing 5,
// unturned, a hair above it: under gravity they settle at once. Needs the files of a
// BoxSceneFiles of cageHalfOfFloorFor(bodies).
void buildFloorScene(SGOManager& manager, int bodies);
float cageHalfOfFloorFor(int bodies);

}  // namespace bench
