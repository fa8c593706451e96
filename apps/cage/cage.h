#pragma once

// The three box demonstrations share everything but their content table.
#include "apps/cage/scene.h"

namespace cage {

// Frame steps after the damping keys: the gravity keys, G with the Up or Down arrow.
void gravityKeys();

// Runs a box program with the bodies of `table`.
int runCage(int argc, char** argv, const Table& table);

}  // namespace cage
