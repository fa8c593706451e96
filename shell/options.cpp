/*
 * Turns a command line into Settings by passing argv through two readers in turn. The program's
 * own options are taken out first, the window layer then takes its harness options from what
 * remains, and an argument still left is an error. parse only reports the outcome, while take acts
 * on it by printing and ending the process. The help text is put together here as well, from the
 * same Usage that decides whether --add is accepted.
 */
#include "shell/options.h"

#include "shell/optionreader.h"
#include "shell/windowsystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace options {
namespace {

// The keys the shell handles in every simulation program.
const char* const SHELL_KEYS =
    "  H, F1               help box\n"
    "  T / R               damping up / down\n"
    "  P                   pause and resume\n"
    "  N                   one simulation step while paused\n"
    "  Backspace           restart the scene from its start\n"
    "  F2                  overlay: frame rate, step time, objects, collisions, damping,\n"
    "                      restitution and friction\n"
    "  F3                  collision view: world boxes; the last step's contact points, normals\n"
    "                      and crossing triangles\n"
    "  F4                  plots of the last 10 s: energy, simulation step time, contacts\n"
    "  I                   inspector: the body under the cursor (or the grabbed one)\n"
    "  [ / ]               time scale half / double, from 1/16 to 1\n"
    "  Esc                 quit (as closing the window does)\n";

// The hands-on keys of the box programs.
const char* const BOX_KEYS =
    "  left button         grab a body and drag it (a spring at the grab point)\n"
    "  B                   drop a body into the box; held, one more each frame\n"
    "  right button drag   turn the view about the box's centre\n"
    "  wheel, + / -        zoom in / out\n"
    "  Home                the first view again\n"
    "  F5 / F6             restitution down / up, in tenths from 0 to 1\n"
    "  F7 / F8             friction down / up, in tenths from 0 to 2\n";

// Takes the program's own options out of argv; false with `error` set on a bad one.
bool takeOwnOptions(int& argc, char** argv, const Usage& usage, Parsed& p)
{
    // Starts past the program name. The reader holds a reference to p.error, so its messages land
    // there directly.
    OptionReader r{argc, argv, 1, p.error};
    // The next slot for an argument that is kept. It never passes r.i, so arguments not yet read
    // are not overwritten.
    int out = 1;
    for (; r.i < argc; ++r.i) {
        const std::string arg = argv[r.i];
        bool ok = true;
        if (arg == "--quiet") {
            p.settings.quiet = true;
        } else if (arg == "--fps") {
            // The largest double as the bound lets through every finite rate but turns away an
            // infinity.
            ok = r.number(p.settings.fps, std::numeric_limits<double>::max(), "a frame rate of 0 or more");
        } else if (usage.takesAdd && arg == "--add") {
            std::string value;
            AddedMesh added;
            ok = r.value(value) && parseAdded(value, added, p.error);
            if (ok) p.settings.added.push_back(added);
        } else if (arg == "--max-step") {
            // A step the loop's own cap already allows, and not none at all.
            const char* what = "a step above 0 and at most 0.1 seconds";
            // The fraction reader lets 0 through, so the lower bound needs the test that follows.
            // 1/60 passes, 0/5 and 0 do not.
            ok = r.fraction(p.settings.maxStep, 0.1, what);
            if (ok && !(p.settings.maxStep > 0)) {
                // The reader has moved on by now: argv[r.i] is the value, while `arg` still holds
                // the option.
                p.error = arg + " takes " + what + ", not '" + argv[r.i] + "'";
                ok = false;
            }
        } else if (arg == "--energy-log") {
            ok = r.value(p.settings.energyLog);
        } else if (arg == "--restitution" || arg == "--friction") {
            double v = 0;
            const bool restitution = arg == "--restitution";
            // Friction is bounded by the largest float, so the cast below stays within the range
            // of float.
            ok = restitution ? r.number(v, 1, "a restitution from 0 to 1")
                             : r.number(v, std::numeric_limits<float>::max(), "a friction coefficient of 0 or more");
            (restitution ? p.settings.restitution : p.settings.friction) = static_cast<float>(v);
        } else {
            // Kept for the window layer or for the refusal in parse. An --add given to a program
            // that does not take it comes this way too.
            argv[out++] = argv[r.i];
        }
        if (!ok) return false;
    }
    // From "prog --quiet --x 5" there remain "prog --x 5" and an argc of 3. The null keeps the
    // usual end mark of argv at its new place.
    argc = out;
    argv[argc] = nullptr;
    return true;
}

}  // namespace

bool parseAdded(const std::string& value, AddedMesh& added, std::string& error)
{
    // The whole value as one file is the answer unless a count is found, so the early returns
    // below need no more work.
    added = AddedMesh{value, 1};
    const auto colon = value.rfind(':');
    if (colon == std::string::npos) return true;
    const std::string count = value.substr(colon + 1);
    // A tail that is not all digits belongs to the name: "a:b.wrl" is one file, and so is
    // "a.wrl:-2". "a.wrl:3" means three bodies of a.wrl, and "a.wrl:0" is an error.
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) return true;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(count.c_str(), &end, 10);
    // errno catches a count too long for a long, which strtol would otherwise return as the
    // largest long.
    if (errno != 0 || n < 1 || n > MAX_ADD_COUNT) {
        error = "--add takes FILE or FILE:N with N from 1 to " + std::to_string(MAX_ADD_COUNT) + ", not '" +
                value + "'";
        return false;
    }
    added = AddedMesh{value.substr(0, colon), n};
    return true;
}

Parsed parse(int& argc, char** argv, const Usage& usage)
{
    Parsed p;
    // Searched before anything is taken out, so --help wins over a bad option elsewhere on the
    // line and argv stays as it was.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            p.outcome = Parsed::HELP;
            return p;
        }
    // The order matters: the window layer sees only what the first call left, and is not asked
    // once that call has failed. After an error argv may already be partly rearranged, so it
    // should not be read again.
    if (!takeOwnOptions(argc, argv, usage, p) || !windowsystem::takeOptions(argc, argv, p.error)) {
        p.outcome = Parsed::ERROR;
        return p;
    }
    if (argc > 1) {
        const std::string arg = argv[1];
        // Only the first argument left over is named. rfind with position 0 tests whether it
        // begins with a dash.
        p.error = (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'";
        p.outcome = Parsed::ERROR;
    }
    return p;
}

std::string usageText(const Usage& usage)
{
    std::string text = std::string("Usage: ") + usage.program + " [OPTION]...\n" + usage.summary +
                       "\n\nOptions:\n"
                       "  --help              show this help and exit\n"
                       "  --fps N             frames per second of the window (default 60; 0: no limit)\n"
                       "  --quiet             no collision report on standard output\n";
    if (usage.takesAdd)
        text += "  --add FILE.wrl[:N]  put the mesh into the box as one more body, or as N bodies\n"
                "                      (repeatable); the file needs its mass properties: run\n"
                "                      inertial on it first\n";
    // The defaults and limits are written out as text, so a change to DEFAULT_FPS, to the Settings
    // defaults or to the 0.1 in takeOwnOptions must be repeated here.
    text += "  --energy-log FILE   write one CSV row per frame, under the header\n"
            "                      frame,time,dt,kinetic,potential,total,contacts,awake\n"
            "  --restitution E     restitution of every contact, 0 to 1 (default 1: elastic)\n"
            "  --friction MU       Coulomb friction coefficient of every contact, 0 or more\n"
            "                      (default 0: frictionless)\n"
            "  --max-step S        the longest simulation step in seconds, above 0 and at most\n"
            "                      0.1 (default; S may be a fraction, 1/60): a frame slower than\n"
            "                      that steps S, and the simulation runs slower than the clock\n";
    // The program's own keys come before the shared ones; the box keys follow only where --add is
    // taken.
    text += std::string("\nHarness options, for scripted and headless runs:\n") +
            windowsystem::optionsHelp() + "\nKeys:\n" + usage.keys + SHELL_KEYS +
            (usage.takesAdd ? BOX_KEYS : "");
    return text;
}

// Returns only when the program is to run. std::exit does not destroy the callers' local objects,
// so this belongs early in main.
Settings take(int& argc, char** argv, const Usage& usage)
{
    const Parsed p = parse(argc, argv, usage);
    if (p.outcome == Parsed::HELP) {
        std::fputs(usageText(usage).c_str(), stdout);
        std::exit(0);
    }
    if (p.outcome == Parsed::ERROR) {
        std::fprintf(stderr, "%s: %s\n\n%s", usage.program, p.error.c_str(), usageText(usage).c_str());
        std::exit(2);
    }
    return p.settings;
}

}  // namespace options
