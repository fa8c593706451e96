#include "tools/inertial/memorybudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace inertial {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// A line "Key: N kB" of /proc/meminfo, in bytes; 0 when not there.
std::uint64_t meminfo(const std::string& key)
{
    std::ifstream in("/proc/meminfo");
    std::string name, unit;
    std::uint64_t value = 0;
    while (in >> name >> value) {
        std::getline(in, unit);
        if (name == key + ":") return value * 1024;
    }
    return 0;
}

// The first number of a file, or kUnlimited where there is none ("max").
std::uint64_t numberIn(const std::string& path)
{
    std::ifstream in(path);
    std::uint64_t value = 0;
    return in >> value ? value : kUnlimited;
}

// What the memory limit of the process's control group leaves (v2, or v1's memory controller).
// The group's folder is its path under the hierarchy's mount, or, in a container that mounts
// its own group there, the mount itself.
std::uint64_t groupLeft()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string mount, limit, usage;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            mount = "/sys/fs/cgroup";
            limit = "/memory.max";
            usage = "/memory.current";
        } else if (controllers == "memory") {
            mount = "/sys/fs/cgroup/memory";
            limit = "/memory.limit_in_bytes";
            usage = "/memory.usage_in_bytes";
        } else {
            continue;
        }
        for (const std::string& folder : {mount + line.substr(second + 1), mount}) {
            const std::uint64_t max = numberIn(folder + limit), used = numberIn(folder + usage);
            if (max != kUnlimited && used != kUnlimited) return max > used ? max - used : 0;
        }
    }
    return kUnlimited;
}

// What ulimit -v leaves of the address space.
std::uint64_t addressSpaceLeft()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// INERTIAL_MEMORY as bytes; kUnlimited when not set or not understood.
std::uint64_t givenLimit()
{
    const char* text = std::getenv("INERTIAL_MEMORY");
    if (text == nullptr) return kUnlimited;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(*end)));
    const double scale = unit == 'K' ? 1024.0 : unit == 'M' ? 1048576.0 : unit == 'G' ? 1073741824.0 : 1.0;
    if (end == text || !(value >= 0) || (unit != '\0' && (scale == 1.0 || end[1] != '\0')))
        return kUnlimited;
    const double bytes = value * scale;
    return bytes < 1.8e19 ? static_cast<std::uint64_t>(bytes) : kUnlimited;
}

}  // namespace

std::uint64_t memoryBudget()
{
    std::uint64_t available = meminfo("MemAvailable");
    if (available == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        available = pages > 0 ? std::uint64_t(pages) * std::uint64_t(::sysconf(_SC_PAGESIZE)) : kUnlimited;
    }
    return std::min({available, groupLeft(), addressSpaceLeft(), givenLimit()});
}

namespace {

// Bytes in megabytes: three digits, whole above a thousand ("0.0625", "114", "3433").
std::string megabytes(std::uint64_t bytes)
{
    const double mb = double(bytes) / (1 << 20);
    std::ostringstream text;
    if (mb >= 1000) text << std::fixed;
    text.precision(mb >= 1000 ? 0 : 3);
    text << mb << " MB";
    return text.str();
}

// "the N MB the tool can use (...)"
std::string budgetText(std::uint64_t budget)
{
    return "the " + megabytes(budget) + " the tool can use (free memory, ulimit -v, INERTIAL_MEMORY)";
}

}  // namespace

std::string refusalIfTooLarge(std::uint64_t needed, std::uint64_t budget, const std::string& what)
{
    if (needed <= budget) return "";
    return what + " would need about " + megabytes(needed) + " of memory, more than " +
           budgetText(budget);
}

std::string outgrown(std::uint64_t triangles, std::uint64_t points, std::uint64_t budget)
{
    if (meshBytes(triangles, points) <= budget) return "";
    return "the mesh outgrows " + budgetText(budget) + " at " + std::to_string(triangles) +
           " triangles and " + std::to_string(points) + " points read";
}

}  // namespace inertial
