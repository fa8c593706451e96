#include "shell/optionreader.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Whether `text` was read whole and in range by strtol or strtod.
bool readWhole(const std::string& text, const char* end) { return errno == 0 && end != text.c_str() && *end == '\0'; }

}  // namespace

bool OptionReader::value(std::string& v)
{
    if (i + 1 >= argc) {
        error = std::string(argv[i]) + " needs a value";
        return false;
    }
    v = argv[++i];
    return true;
}

bool OptionReader::count(long& v)
{
    const std::string option = argv[i];
    std::string text;
    if (!value(text)) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtol(text.c_str(), &end, 10);
    if (readWhole(text, end) && v >= 0) return true;
    error = option + " takes a whole number of 0 or more, not '" + text + "'";
    return false;
}

bool OptionReader::number(double& v, double most, const char* what)
{
    const std::string option = argv[i];
    std::string text;
    if (!value(text)) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    if (readWhole(text, end) && v >= 0 && v <= most) return true;  // false for NaN
    error = option + " takes " + what + ", not '" + text + "'";
    return false;
}
