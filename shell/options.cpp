#include "shell/options.h"

#include "shell/windowsystem.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    "  Esc                 quit (as closing the window does)\n";

bool readFps(const std::string& text, double& fps)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < 0) return false;
    fps = v;
    return true;
}

// Takes the program's own options out of argv; false with `error` set on a bad one.
bool takeOwnOptions(int& argc, char** argv, const Usage& usage, Parsed& p)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool needsValue = arg == "--fps" || (usage.takesAdd && arg == "--add");
        if (needsValue && i + 1 >= argc) {
            p.error = arg + " needs a value";
            return false;
        }
        if (arg == "--help") {
            p.outcome = Parsed::HELP;
        } else if (arg == "--quiet") {
            p.settings.quiet = true;
        } else if (arg == "--fps") {
            const std::string value = argv[++i];
            if (!readFps(value, p.settings.fps)) {
                p.error = "--fps takes a frame rate of 0 or more, not '" + value + "'";
                return false;
            }
        } else if (needsValue) {
            p.settings.addFiles.push_back(argv[++i]);
        } else {
            argv[out++] = argv[i];
        }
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
