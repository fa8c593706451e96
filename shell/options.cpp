#include "shell/options.h"

#include "shell/optionreader.h"
#include "shell/windowsystem.h"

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
    "  F2                  overlay: frame rate, step time, objects, collisions, damping\n"
    "  F3                  collision view: world boxes; the last step's contact points, normals\n"
    "                      and crossing triangles\n"
    "  Esc                 quit (as closing the window does)\n";

// Takes the program's own options out of argv; false with `error` set on a bad one.
bool takeOwnOptions(int& argc, char** argv, const Usage& usage, Parsed& p)
{
    OptionReader r{argc, argv, 1, p.error};
    int out = 1;
    for (; r.i < argc; ++r.i) {
        const std::string arg = argv[r.i];
        bool ok = true;
        if (arg == "--quiet") {
            p.settings.quiet = true;
        } else if (arg == "--fps") {
            ok = r.number(p.settings.fps, std::numeric_limits<double>::max(), "a frame rate of 0 or more");
        } else if (usage.takesAdd && arg == "--add") {
            std::string file;
            ok = r.value(file);
            if (ok) p.settings.addFiles.push_back(file);
        } else {
            argv[out++] = argv[r.i];
        }
        if (!ok) return false;
    }
    argc = out;
    argv[argc] = nullptr;
    return true;
}

}  // namespace

Parsed parse(int& argc, char** argv, const Usage& usage)
{
    Parsed p;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            p.outcome = Parsed::HELP;
            return p;
        }
    if (!takeOwnOptions(argc, argv, usage, p) || !windowsystem::takeOptions(argc, argv, p.error)) {
        p.outcome = Parsed::ERROR;
        return p;
    }
    if (argc > 1) {
        const std::string arg = argv[1];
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
        text += "  --add FILE.wrl      put the mesh into the box as one more body (repeatable);\n"
                "                      the file needs its mass properties: run inertial on it first\n";
    text += std::string("\nHarness options, for scripted and headless runs:\n") +
            windowsystem::optionsHelp() + "\nKeys:\n" + usage.keys + SHELL_KEYS;
    return text;
}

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
