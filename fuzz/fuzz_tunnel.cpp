// Tunnel description files, built into a real manager with the shipped meshes.
#include "apps/gauntlet/tunnel.h"
#include "engine/sgomanager.h"
#include "quietcoin.h"

#include <Inventor/SoInput.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

bool initialise()
{
    initialiseQuietCoin();
    // Must follow Coin's initialisation, which sets up the search list; being first, this folder
    // wins over others for the same mesh name.
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes/");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static local, so the folder joins the list once per process, not once per input.
    static const bool ready = initialise();
    (void)ready;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream warnings;
    SGOManager manager;
    gauntlet::buildTunnel(in, manager, warnings, "fuzz");
    manager.step(1000, 0.02);
    // Empties the manager before its destructor runs, as the shell's teardown does.
    manager.deleteAllObjects();
    return 0;
}
