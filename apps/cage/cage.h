#pragma once

// The three box demonstrations share everything but their content table.
namespace cage {

// Frame steps after the damping keys: the gravity keys, G with the Up or Down arrow.
void gravityKeys();

// Runs a box program whose bodies `buildContent` creates.
int runCage(int argc, char** argv, void (*buildContent)());

}  // namespace cage
