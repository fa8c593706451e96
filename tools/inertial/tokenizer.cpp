/*
 * Splits a text into tokens and turns tokens into numbers. The tokenizer walks forward through the
 * text with a single position, so a token passed over does not come back. Number parsing checks
 * the whole token against a decimal grammar before converting it, so trailing characters make it
 * fail.
 */
#include "tools/inertial/tokenizer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <string>

namespace inertial {

namespace {

bool isBlank(char ch)
{
    // The cast matters: isspace is undefined for a negative char.
    return ch == ',' || std::isspace(static_cast<unsigned char>(ch)) != 0;
}

bool isBracket(char ch) { return ch == '[' || ch == ']'; }

}  // namespace

bool Tokenizer::next(std::string_view& token)
{
    // Blanks, and comments from "#" to the end of the line, as VRML has them.
    while (pos_ < text_.size() && (isBlank(text_[pos_]) || text_[pos_] == '#')) {
        if (text_[pos_] == '#') {
            while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
        } else {
            ++pos_;
        }
    }
    if (pos_ >= text_.size()) return false;
    const std::size_t begin = pos_;
    // A bracket is a token by itself even with no blank around it: "[1,2]" gives "[", "1", "2" and
    // "]".
    if (isBracket(text_[pos_])) {
        ++pos_;
    } else {
        while (pos_ < text_.size() && !isBlank(text_[pos_]) && !isBracket(text_[pos_]) &&
               text_[pos_] != '#')
            ++pos_;
    }
    token = text_.substr(begin, pos_ - begin);
    return true;
}

bool Tokenizer::scanFor(std::string_view word, std::string_view& current)
{
    // current is compared before anything is read, so a match already in hand consumes nothing. On
    // failure it keeps the last token read.
    while (current != word) {
        if (!next(current)) return false;
    }
    return true;
}

std::string readText(std::istream& in)
{
    std::string text;
    // Reserved whole where the stream can tell its length: no copies on the way.
    const std::istream::pos_type start = in.tellg();
    if (start != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        if (end != std::istream::pos_type(-1) && end >= start)
            text.reserve(static_cast<std::size_t>(end - start));
        in.seekg(start);
    }
    // A failed tellg or seekg leaves the fail bit set, and the reads below would then return
    // nothing.
    in.clear();
    char chunk[1 << 16];
    // The last, short read fails but still has a count: 70000 characters come as 65536 and then
    // 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    return text;
}

bool parseNumber(std::string_view token, double& value)
{
    std::size_t i = 0;
    auto digits = [&]() {
        const std::size_t from = i;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) ++i;
        return i - from;
    };
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < token.size() && token[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
    if (mantissa == 0) return false;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != token.size()) return false;
    // Correctly rounded, as strtod; from_chars takes no "+" and leaves values
    // beyond double's range to strtod's rules (infinity refused, underflow to 0).
    const std::size_t skip = token[0] == '+' ? 1 : 0;
    const std::from_chars_result r =
        std::from_chars(token.data() + skip, token.data() + token.size(), value);
    if (r.ec != std::errc()) {
        // strtod needs a terminated string, which a view does not promise. "1e999" becomes
        // infinity here and is refused below.
        const std::string copy(token);
        value = std::strtod(copy.c_str(), nullptr);
    }
    return std::isfinite(value);
}

bool parseFloat(std::string_view token, float& value)
{
    double d;
    // Checked before the cast, which is undefined beyond float's range; value stays untouched on
    // failure.
    if (!parseNumber(token, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(d);
    return true;
}

}  // namespace inertial
