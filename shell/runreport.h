#pragma once

// What a run leaves behind, on stderr at its end, for scripted and long runs: --stats gives one
// line about the simulation's state, --poses one line per body.

class FrameClock;
class SGOManager;

namespace runreport {

void stats(const SGOManager& manager, const FrameClock& clock);
void poses(const SGOManager& manager);

}  // namespace runreport
