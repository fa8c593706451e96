/*
 * Reads option values from argv through a shared position `i`, which starts on the option and ends
 * on its value, so the caller's own step then reaches the next argument. The number readers demand
 * that the whole text is a number within range, and leave a one-line message in `error` when it is
 * not.
 */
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
    // Copied first, because value() moves `i` on and argv[i] is then no longer the option.
    const std::string option = argv[i];
    std::string text;
    if (!value(text)) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would make a good value
    // fail.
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
    // An infinity, which strtod accepts as text, fails against a finite `most`.
    if (readWhole(text, end) && v >= 0 && v <= most) return true;  // false for NaN
    error = option + " takes " + what + ", not '" + text + "'";
    return false;
}

bool OptionReader::fraction(double& v, double most, const char* what)
{
    const std::string option = argv[i];
    if (i + 1 < argc) {
        // Only a look ahead: without a slash `i` stays put, and number() reads the same argument.
        const std::string text = argv[i + 1];
        const auto slash = text.find('/');
        if (slash != std::string::npos) {
            ++i;
            char* end = nullptr;
            // Named strings, since `end` points into them when readWhole looks at it.
            const std::string top = text.substr(0, slash), bottom = text.substr(slash + 1);
            errno = 0;
            const double a = std::strtod(top.c_str(), &end);
            const bool aWhole = readWhole(top, end);
            errno = 0;
            const double b = std::strtod(bottom.c_str(), &end);
            // 1/60 gives 0.01667. A zero B is divided too, but the b > 0 test below then refuses
            // the result.
            v = a / b;
            if (aWhole && readWhole(bottom, end) && a >= 0 && b > 0 && v <= most) return true;
            error = option + " takes " + what + ", not '" + text + "'";
            return false;
        }
    }
    return number(v, most, what);
}
