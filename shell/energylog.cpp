/*
 * Writes the run's per-frame samples as CSV rows. A failed write only sets a flag, so callers log
 * on regardless and learn the result from close.
 */
#include "shell/energylog.h"

#include <cerrno>
#include <cstring>

const char* const EnergyLog::HEADER = "frame,time,dt,kinetic,potential,total,contacts,awake";

EnergyLog::~EnergyLog()
{
    if (file) std::fclose(file);
}

bool EnergyLog::open(const std::string& path, std::string& error)
{
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the energy log '" + path + "': " + std::strerror(errno);
        return false;
    }
    name = path;
    if (std::fprintf(file, "%s\n", HEADER) < 0) failed = true;
    return true;
}

void EnergyLog::write(const FrameSample& s)
{
    // Without an open log a row is dropped silently, so callers need not test first.
    if (!file) return;
    // Times in full, so that the steps add up to the time column; energies to nine digits.
    if (std::fprintf(file, "%ld,%.17g,%.17g,%.9g,%.9g,%.9g,%d,%d\n", s.frame, s.time, s.dt, s.kinetic,
                     s.potential, s.total, s.contacts, s.awake) < 0 ||
        std::fflush(file) != 0)
        failed = true;
}

bool EnergyLog::close()
{
    if (!file) return true;
    // fclose can still fail on the last buffered bytes.
    if (std::fclose(file) != 0) failed = true;
    // Null keeps the destructor from closing it again.
    file = nullptr;
    return !failed;
}
