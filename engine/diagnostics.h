#pragma once

// The lines the engine writes on stderr start with the name of the program that runs it, as the
// program's own lines do: "gauntlet: cannot find the mesh file 'Ring.wrl'".

#include <cerrno>

// The program's name as it was started, without its folder (glibc keeps it for us).
inline const char* programName()
{
    return program_invocation_short_name;
}
