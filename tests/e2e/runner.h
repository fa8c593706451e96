#pragma once

// Runs a real program of the build, the way a user or a script would, and collects what it said.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

struct Result
{
    int status = -1;  // exit status; 124 when the time-out struck, -1 when it did not exit
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string tempPath(const std::string& suffix)
{
    char name[] = "/tmp/voidrun-e2e-XXXXXX";
    const int fd = mkstemp(name);
    ::close(fd);
    std::remove(name);
    return std::string(name) + suffix;
}

// Writes `text` to a fresh temporary file and returns its path.
inline std::string writeTemp(const std::string& text, const std::string& suffix = ".txt")
{
    const std::string path = tempPath(suffix);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs `command` (a shell command line) from `cwd` (the repository root unless given) with a
// time-out in seconds. `prefix` goes before the time-out (for example "env -u DISPLAY" or
// onXvfb()).
inline Result run(const std::string& command, int seconds = 60, const std::string& prefix = "",
                  const std::string& input = "", const std::string& cwd = VOIDRUN_SOURCE_DIR)
{
    const std::string out = tempPath(".out"), err = tempPath(".err"), in = writeTemp(input);
    const std::string line = "cd '" + cwd + "' && " + prefix + " timeout " +
                             std::to_string(seconds) + " " + command + " <'" + in + "' >'" + out +
                             "' 2>'" + err + "'";
    const int raw = std::system(line.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    std::remove(in.c_str());
    return r;
}

// The prefix that runs a command on an X server of its own, with a screen of `screen`.
inline std::string onXvfb(const std::string& screen = "1024x768x24")
{
    return std::string("'" VOIDRUN_SOURCE_DIR "/scripts/xvfb.sh' -s '-screen 0 ") + screen + "'";
}

inline std::string bin(const std::string& program)
{
    return std::string(VOIDRUN_BIN_DIR) + "/" + program;
}

// Counts the non-overlapping occurrences of `needle` in `text`.
inline int count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// A working directory of its own with a copy of the shipped data, to be spoiled by a test.
class Stage
{
public:
    Stage()
    {
        char name[] = "/tmp/voidrun-stage-XXXXXX";
        dir = mkdtemp(name);
        const std::string copy = "cp -r '" VOIDRUN_SOURCE_DIR "/data' '" + dir + "/data'";
        if (std::system(copy.c_str()) != 0) std::abort();
    }
    ~Stage() { std::system(("rm -rf '" + dir + "'").c_str()); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    const std::string& path() const { return dir; }
    std::string file(const std::string& relative) const { return dir + "/" + relative; }
    // A copy of the build's `program` in the stage's bin/. It has no installed data folder beside
    // it, so it sees only the stage's data/: what a test spoils there is not mended from the
    // repository's data.
    std::string isolated(const std::string& program) const
    {
        shell("mkdir -p bin && cp '" VOIDRUN_BIN_DIR "/" + program + "' bin/");
        return dir + "/bin/" + program;
    }
    // Runs a shell command in the stage, to set it up.
    void shell(const std::string& command) const
    {
        if (std::system(("cd '" + dir + "' && " + command).c_str()) != 0) std::abort();
    }

private:
    std::string dir;
};

// The lines of `text` that start with `prefix`, each with its line end.
inline std::string linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) kept += line + "\n";
    return kept;
}

}  // namespace e2e
