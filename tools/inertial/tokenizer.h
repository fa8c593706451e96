// Tokens of a mesh text: runs of characters separated by white space. Commas
// count as white space (VRML uses them only to separate values), and "[" and
// "]" are tokens of their own even when glued to a word or a number, so
// "point[", "1 2 3,4 5 6" and "6]" all split the way a reader expects. A "#"
// starts a comment that runs to the end of its line, as in VRML, wherever it
// stands: between the numbers of a list as well.
#ifndef VOIDRUN_TOOLS_INERTIAL_TOKENIZER_H
#define VOIDRUN_TOOLS_INERTIAL_TOKENIZER_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace inertial {

class Tokenizer {
public:
    // Reads text from byte offset start on. The text must outlive the tokenizer.
    explicit Tokenizer(std::string_view text, std::size_t start = 0) : text_(text), pos_(start) {}

    // Next token, or false at the end of the text (token is then left alone).
    bool next(std::string_view& token);

    // Reads tokens until one equals word; the current token (the last one read)
    // counts first. Returns whether word was found; the scan never rewinds.
    bool scanFor(std::string_view word, std::string_view& current);

    // Byte offset just after the last token read.
    std::size_t position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_;
};

// The rest of the stream as text, read in large blocks.
std::string readText(std::istream& in);

// Parses a whole token as a decimal number: optional sign, digits with an
// optional fraction, optional exponent. Anything else (trailing characters,
// "nan", "inf", hexadecimal) is refused.
bool parseNumber(std::string_view token, double& value);

// As parseNumber, and the value must be finite as a float.
bool parseFloat(std::string_view token, float& value);

}  // namespace inertial

#endif
