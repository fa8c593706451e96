#pragma once

// --energy-log FILE: one CSV row per frame, under the header
//   frame,time,dt,kinetic,potential,total,contacts,awake
// time is the simulated time (the sum of the steps), dt the frame's step (0 in a frame that did
// not advance), the energies those of the moving bodies (the camera body left out), contacts the
// contacts answered in the frame's step and awake the bodies that are neither static nor asleep.
// Each frame's row reaches the file at the end of the frame.

#include "shell/framesample.h"

#include <cstdio>
#include <string>

class EnergyLog
{
public:
    static const char* const HEADER;

    EnergyLog() = default;
    ~EnergyLog();
    EnergyLog(const EnergyLog&) = delete;
    EnergyLog& operator=(const EnergyLog&) = delete;

    // Creates or empties `path` and writes the header; false with `error` set to one line.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file != nullptr; }
    void write(const FrameSample& sample);
    // Closes the file; false when a row could not be written.
    bool close();
    const std::string& path() const { return name; }

private:
    std::FILE* file = nullptr;  // owned
    std::string name;
    bool failed = false;
};
