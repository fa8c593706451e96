/*
 * Works out the two data folders afresh on each call, for the other functions to test, search or
 * hand to Coin. The second is derived from the running executable's path, and an empty string
 * takes its place when that path can't be read, so code walking the list has to cope with an empty
 * entry. A file lookup only records the paths it tried; turning them into a message is a separate
 * step.
 */
#include "shell/datapaths.h"

#include <Inventor/SoInput.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace datapaths {
namespace {

const char* const LOCAL = "data/";

// The folder of the running program, with a trailing slash, or "".
std::string programFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string exe(path, static_cast<size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat info;
    // On Linux a directory can be opened as a stream too, so the type is checked before the
    // opening.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::ifstream(path).good();
}

std::string workingDirectory()
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    const std::string dir = cwd;
    return dir.back() == '/' ? dir : dir + "/";
}

// `folder` (with a trailing slash) followed by `relative`, each leading "../" taking off one
// folder of `folder`, so that messages name the place plainly.
std::string join(std::string folder, std::string relative)
{
    while (relative.rfind("../", 0) == 0 && folder.size() > 1) {
        // The search starts before the trailing slash: "/opt/app/bin/" with "../share" becomes
        // "/opt/app/" with "share", and finally "/opt/app/share/".
        const auto slash = folder.rfind('/', folder.size() - 2);
        if (slash == std::string::npos) break;
        folder.erase(slash + 1);
        relative.erase(0, 3);
    }
    return folder + relative + "/";
}

}  // namespace

std::vector<std::string> candidates()
{
    const std::string bin = programFolder();
    return {LOCAL, bin.empty() ? "" : join(bin, VOIDRUN_DATA_FROM_BIN)};
}

bool found(const char* program)
{
    for (const std::string& folder : candidates())
        if (isDirectory(folder)) return true;
    std::fprintf(stderr, "%s: no data folder (meshes/, textures/, tunel.txt); looked for:\n%s", program,
                 describe(candidates()).c_str());
    return false;
}

void addToSearchList()
{
    // Each call puts its folder in front: meshes/ ends up first, then textures/.
    SoInput::addDirectoryFirst((std::string(LOCAL) + "textures/").c_str());
    SoInput::addDirectoryFirst((std::string(LOCAL) + "meshes/").c_str());
    // The list has two entries even when the second is empty, so this index is valid.
    const std::string installed = candidates()[1];
    if (installed.empty()) return;
    SoInput::addDirectoryLast((installed + "meshes/").c_str());
    SoInput::addDirectoryLast((installed + "textures/").c_str());
}

std::string find(const std::string& relative, std::vector<std::string>& tried)
{
    for (const std::string& folder : candidates()) {
        if (folder.empty()) continue;
        // Paths are appended without clearing, so one list can collect several lookups.
        tried.push_back(folder + relative);
        if (isFile(tried.back())) return tried.back();
    }
    return "";
}

std::string describe(const std::vector<std::string>& paths)
{
    const std::string cwd = workingDirectory();
    std::string text;
    for (const std::string& p : paths)
        text += "  " + (p.empty() || p[0] == '/' ? p : cwd + p) + "\n";
    return text;
}

}  // namespace datapaths
