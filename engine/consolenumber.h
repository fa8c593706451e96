#pragma once

// A number written as a stream writes it by default (printf's %g with the stream's precision, in
// the C locale), without the stream's formatting machinery: the contact reports write many
// numbers a step, and a stream's own way through vsnprintf costs more than the step's physics.

#include <charconv>
#include <cmath>
#include <locale>
#include <ostream>

// Writes `value` as `out << value` would (nothing to a failed stream). Streams set otherwise than by default (another
// precision, a float field, shown point or sign, upper case, a width, another locale), and
// values that are not finite, go through the stream itself.
inline void writeNumber(std::ostream& out, double value)
{
    if (!out) return;  // a failed stream writes nothing
    const std::ios::fmtflags special = std::ios::floatfield | std::ios::showpoint | std::ios::showpos |
                                       std::ios::uppercase;
    if (!std::isfinite(value) || (out.flags() & special) || out.width() != 0 || out.precision() <= 0 ||
        out.precision() > 17 || out.getloc() != std::locale::classic()) {
        out << value;
        return;
    }
    char text[48];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                                                   static_cast<int>(out.precision()));
    out.write(text, end.ptr - text);
}
