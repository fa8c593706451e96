#pragma once

#include <string>

class SoNode;

// Whether a freshly read graph is safe to draw and to test for contacts: every node field holds
// the kind of node its field expects, and every indexed shape indexes only what it has. Coin's
// reader accepts both faults, and its nodes then read past their lists or use one node as
// another (a crash while drawing, or while testing contacts). Fills `problem` with the first
// fault found.
bool meshIndicesValid(SoNode* root, std::string& problem);
