#pragma once

// The three box demonstrations share everything but their content table.
#include "apps/cage/scene.h"

namespace cage {

// Frame steps after the damping keys: the gravity keys, G with the Up or Down arrow.
void gravityKeys();

// Runs the box program `name` with the bodies of `table`; `summary` says what it shows.
int runCage(int argc, char** argv, const char* name, const char* summary, const Table& table);

}  // namespace cage
