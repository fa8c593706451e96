#pragma once

// The command line of a simulation program: its own options beside the window layer's harness
// options, --help, and the refusal of anything else.
//
//   --help          usage, options and the program's keys on stdout; status 0
//   --fps N         frames per second of the window (default 60; 0: as fast as it goes)
//   --quiet         no collision report on stdout
//   --add FILE[:N]  (box programs) one more body, or N, from an annotated mesh; repeatable
//   --energy-log FILE  one CSV row per frame: the energies, the contacts, the bodies awake
//   --restitution E    of every contact, 0 to 1 (default 1: elastic)
//   --friction MU      Coulomb friction of every contact, 0 or more (default 0: none)
//   --max-step S       the longest simulation step, above 0 and at most 0.1 s (default 0.1)
//
// An unknown option, a stray argument or a bad value: one line and the usage on stderr, status 2.

#include <string>
#include <vector>

namespace options {

const double DEFAULT_FPS = 60;

// One --add: a mesh file and how many bodies of it.
struct AddedMesh
{
    std::string file;
    long count = 1;
    bool operator==(const AddedMesh& o) const { return file == o.file && count == o.count; }
};

// Most bodies one --add may ask for: far more than a box can hold.
const long MAX_ADD_COUNT = 1000000;

struct Settings
{
    double fps = DEFAULT_FPS;            // 0: the loop is not paced
    bool quiet = false;
    std::vector<AddedMesh> added;        // in the order given
    std::string energyLog;               // "" when not asked for
    float restitution = 1;
    float friction = 0;
    double maxStep = 0;                  // 0: steps are cut at 0.1 s only
};

// The value of --add: FILE, or FILE:N with N a whole number from 1 to MAX_ADD_COUNT. False with
// `error` set to the reason when N is not one.
bool parseAdded(const std::string& value, AddedMesh& added, std::string& error);

// What --help says about a program.
struct Usage
{
    const char* program;   // "cage-shapes"
    const char* summary;   // one line: what the program is
    const char* keys;      // the program's own keys, one per line, indented
    bool takesAdd;         // whether --add is an option of the program
};

// Outcome of reading a command line, for the caller to act on.
struct Parsed
{
    enum Outcome { RUN, HELP, ERROR } outcome = RUN;
    Settings settings;
    std::string error;     // one line, for ERROR
};

// Takes the program's options and the harness options out of argv.
Parsed parse(int& argc, char** argv, const Usage& usage);

// The whole --help text.
std::string usageText(const Usage& usage);

// Parses the command line and acts on --help (exit 0) and on errors (exit 2); returns the settings.
Settings take(int& argc, char** argv, const Usage& usage);

}  // namespace options
