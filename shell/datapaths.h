#pragma once

// Where the programs find their data (meshes/, textures/, tunel.txt): the working directory's
// data/ first, as always, then the data folder installed beside the programs
// (`cmake --install` puts the programs in PREFIX/bin and the data in PREFIX/share/voidrun; the
// build tree mirrors that layout, its share/voidrun standing for the repository's data/).

#include <string>
#include <vector>

namespace datapaths {

// The data folders in lookup order, whether they exist or not: "data/" and the installed one
// (absolute, or empty when the program's own path cannot be read).
std::vector<std::string> candidates();

// Whether any data folder exists; when none does, nothing the program shows could be found, and
// `program` says so on stderr, naming the places looked at.
bool found(const char* program);

// Adds meshes/ and textures/ of each data folder to Coin's file search list: the working
// directory's first (data/meshes/, then data/textures/, in front of Coin's own list), the
// installed folder's after everything else.
void addToSearchList();

// The first of `relative` within the data folders that can be opened, or "" when none can;
// `tried` receives every path looked at, in order.
std::string find(const std::string& relative, std::vector<std::string>& tried);

// The places looked at, one per line, indented, for a message; relative ones are named from
// the working directory.
std::string describe(const std::vector<std::string>& paths);

}  // namespace datapaths
