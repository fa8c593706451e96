#include "tools/inertial/meshwriter.h"

#include <fcntl.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/inertial/meshreader.h"
#include "tools/inertial/tokenizer.h"

namespace inertial {

namespace {

bool allFinite(const float* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

bool readWholeFile(const std::string& fileName, std::string& text)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    text = readText(in);
    return !in.bad();
}

// Mode for the new file: that of the file it replaces, else what a plain
// creation would give under the current umask.
mode_t modeFor(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file written through a temporary file in the same directory and a
// rename, so that readers never see a partial file and a failure leaves the
// previous file (if any) as it was. The text is handed over in pieces and
// written a megabyte at a time, so that a large mesh is never held whole.
class NewFile {
public:
    explicit NewFile(const std::string& path) : path_(path), tempName_(path.begin(), path.end())
    {
        const char suffix[] = ".tmpXXXXXX";
        tempName_.insert(tempName_.end(), suffix, suffix + sizeof suffix);  // with the final '\0'
        fd_ = ::mkstemp(tempName_.data());
        ok_ = fd_ >= 0 && ::fchmod(fd_, modeFor(path)) == 0;
        text_.reserve(2 * kBlock);
    }
    ~NewFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(tempName_.data());
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // The text not yet written: append to it, then call written().
    std::string& text() { return text_; }
    void written()
    {
        if (text_.size() >= kBlock) flush();
    }
    void append(std::string_view text)
    {
        text_.append(text);
        written();
    }
    // Whether the text so far ends with a line break (or nothing was written).
    bool atLineStart() const { return text_.empty() ? last_ == '\n' : text_.back() == '\n'; }

    // Writes the rest and renames the file to its name; false when any of it failed.
    bool finish()
    {
        flush();
        if (fd_ < 0) return false;
        ok_ = ::close(fd_) == 0 && ok_;
        fd_ = -1;
        ok_ = ok_ && std::rename(tempName_.data(), path_.c_str()) == 0;
        if (!ok_) ::unlink(tempName_.data());
        return ok_;
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;

    void flush()
    {
        if (!text_.empty()) last_ = text_.back();
        std::size_t done = 0;
        while (ok_ && done < text_.size()) {
            const ssize_t n = ::write(fd_, text_.data() + done, text_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok_ = false;
            else done += static_cast<std::size_t>(n);
        }
        text_.clear();
    }

    std::string path_;
    std::vector<char> tempName_;
    int fd_ = -1;
    bool ok_ = false;
    std::string text_;
    char last_ = '\n';
};

// A small VRML lexer, enough to find whole nodes: words, braces and brackets,
// strings in double quotes (with backslash escapes) and "#" comments.
class VrmlScanner {
public:
    explicit VrmlScanner(std::string_view text, std::size_t from = 0) : text_(text), pos_(from) {}

    // Next lexical item: a word, a string (with its quotes), or one of { } [ ].
    // Returns false at the end of the text; begin is where the item starts.
    bool next(std::string_view& item, std::size_t& begin)
    {
        while (pos_ < text_.size()) {
            const char ch = text_[pos_];
            if (ch == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
                ++pos_;
            } else {
                break;
            }
        }
        if (pos_ >= text_.size()) return false;
        begin = pos_;
        const char ch = text_[pos_];
        if (ch == '"') {
            for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_)
                if (text_[pos_] == '\\') ++pos_;
            pos_ = std::min(pos_ + 1, text_.size());
        } else if (isDelimiter(ch)) {
            ++pos_;
        } else {
            while (pos_ < text_.size() && !isDelimiter(text_[pos_]) && text_[pos_] != '"' &&
                   text_[pos_] != '#' && text_[pos_] != ',' &&
                   !std::isspace(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
        }
        item = text_.substr(begin, pos_ - begin);
        return true;
    }

    std::size_t position() const { return pos_; }

private:
    static bool isDelimiter(char ch) { return ch == '{' || ch == '}' || ch == '[' || ch == ']'; }

    std::string_view text_;
    std::size_t pos_;
};

// Reads the body of a node whose "{" has just been read, up to its "}".
// Returns false when the text ends first; titled tells whether the node's own
// title field is the string "IT&BB".
bool skipNodeBody(VrmlScanner& scanner, bool& titled)
{
    titled = false;
    int depth = 1;
    std::string_view item, previous;
    std::size_t at;
    while (depth > 0) {
        if (!scanner.next(item, at)) return false;
        if (item == "{" || item == "[") ++depth;
        else if (item == "}" || item == "]") --depth;
        else if (depth == 1 && previous == "title" && item == "\"IT&BB\"") titled = true;
        previous = item;
    }
    return true;
}

// Widens [begin, end) to whole lines when nothing but blanks shares them.
std::pair<std::size_t, std::size_t> wholeLines(std::string_view text, std::size_t begin,
                                               std::size_t end)
{
    std::size_t b = begin, e = end;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    while (e < text.size() && (text[e] == ' ' || text[e] == '\t' || text[e] == '\r')) ++e;
    if ((b == 0 || text[b - 1] == '\n') && (e == text.size() || text[e] == '\n'))
        return {b, std::min(e + 1, text.size())};
    return {begin, end};
}

}  // namespace

std::string withoutAnnotations(std::string_view text)
{
    if (text.find("WorldInfo") == std::string_view::npos) return std::string(text);
    std::string kept;
    std::size_t copied = 0;
    VrmlScanner scanner(text);
    std::string_view item, before1, before2;  // the two items before the current one
    std::size_t at = 0, at1 = 0, at2 = 0;
    while (scanner.next(item, at)) {
        if (item == "WorldInfo") {
            // The node starts at its DEF, if it has a name.
            const std::size_t start = before2 == "DEF" ? at2 : at;
            std::size_t brace;
            bool titled = false;
            if (scanner.next(item, brace) && item == "{" && skipNodeBody(scanner, titled) &&
                titled && start >= copied) {
                const auto [b, e] = wholeLines(text, start, scanner.position());
                kept.append(text.substr(copied, b - copied));
                copied = e;
            }
            before1 = before2 = {};
            continue;
        }
        before2 = before1;
        at2 = at1;
        before1 = item;
        at1 = at;
    }
    kept.append(text.substr(copied));
    return kept;
}

std::string annotationNode(const Matrix3& inertiaTensor, const Vec3& boxMin, const Vec3& boxMax,
                           float boundingRadius, double scale)
{
    std::ostringstream node;
    auto row = [&](const Vec3& v, double factor, const char* end) {
        node << "    " << v[0] * factor << ' ' << v[1] * factor << ' ' << v[2] * factor << end
             << '\n';
    };
    node << "WorldInfo {\n"
         << "  info\n"
         << "  [\n";
    row(inertiaTensor[0], scale * scale, "");
    row(inertiaTensor[1], scale * scale, "");
    row(inertiaTensor[2], scale * scale, ",");
    row(boxMin, scale, ",");
    row(boxMax, scale, ",");
    const double radius = boundingRadius;
    node << "    " << (radius + 0.02 * radius) * scale << ",\n";
    node << "  ]\n"
         << "  title \"IT&BB\"\n"
         << "}\n";
    return node.str();
}

namespace {

// Coordinate x on axis k of a point as the new file writes it: x is in local
// coordinates (meshPoints) or, with local unset, in input coordinates (the
// input's own point list).
double written(const ToolState& state, float x, int k, bool local)
{
    if (!local) return movedCoordinate(state, x, k);
    return double(x - state.localCentre[k]) * state.localScale;
}

// Whether the results and the moved points can be written as numbers.
bool writable(const ToolState& state, const std::vector<float>& points, bool local,
              std::ostream& out)
{
    bool finite = true;
    for (std::size_t i = 0; i < points.size() && finite; ++i)
        finite = std::isfinite(written(state, points[i], static_cast<int>(i % 3), local));
    if (!state.hasMassProperties || !finite || !allFinite(&state.inertiaTensor[0][0], 9) ||
        !allFinite(state.boxMin.data(), 3) || !allFinite(state.boxMax.data(), 3) ||
        !std::isfinite(state.boundingRadius) || !std::isfinite(state.localScale)) {
        out << "Vysledky vypoctu nejsou platna cisla, soubor se neuklada.\n";
        return false;
    }
    return true;
}

// Appends one number as an output stream writes it by default (six
// significant digits, as printf's %g), or, with exact set, the shortest text
// that reads back as the same float (nine digits where the value is a float
// times a scale other than 1).
void appendNumber(std::string& text, double value, bool exact, bool scaled)
{
    char digits[32];
    const std::to_chars_result r =
        !exact ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6)
        : scaled ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 9)
                 : std::to_chars(digits, digits + sizeof digits, static_cast<float>(value));
    text.append(digits, r.ptr);
}

// Appends the numbers of a point list after its "[", each point moved to the
// centre of mass: three points to a line, five blanks of indent, closed by "]".
void appendPointList(NewFile& file, const ToolState& state, const std::vector<float>& points,
                     bool local, bool exact)
{
    file.append("\n     ");
    const std::size_t count = points.size() / 3;
    for (std::size_t p = 0; p < count; ++p) {
        std::string& text = file.text();
        for (int k = 0; k < 3; ++k) {
            appendNumber(text, written(state, points[3 * p + k], k, local), exact,
                         state.localScale != 1.0);
            text += ' ';
        }
        if (p + 1 == count) text += ']';
        else if ((p + 1) % 3 == 0) text += ",\n     ";
        else text += ", ";
        file.written();
    }
}

// Ends the file with the node and gives it its name.
bool save(NewFile& file, const ToolState& state, std::ostream& out)
{
    // A file whose last line has no line end (a comment, say) would swallow the node's first line.
    if (!file.atLineStart()) file.append("\n");
    file.append(annotationNode(state.inertiaTensor, state.boxMin, state.boxMax, state.boundingRadius,
                               state.localScale));
    if (!file.finish()) {
        out << "Nepodarilo se otevrit soubor pro zapis\n";
        return false;
    }
    return true;
}

// An imported mesh has no VRML text to copy: a new VRML 2.0 file holds one
// shape with the moved points and the triangles.
bool writeImportedMesh(const ToolState& state, const std::string& fileName, std::ostream& out)
{
    if (!writable(state, state.meshPoints, true, out)) return false;
    NewFile file(importedFileName(fileName));
    file.append("#VRML V2.0 utf8\n"
                "# Moved to its centre of mass by inertial; the node at the end carries its mass\n"
                "# properties.\n"
                "Shape {\n"
                "  appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }\n"
                "  geometry IndexedFaceSet {\n"
                "    coord Coordinate {\n"
                "      point [");
    appendPointList(file, state, state.meshPoints, true, true);
    file.append("\n    }\n"
                "    coordIndex [\n");
    const std::vector<std::uint32_t>& corners = state.meshTriangles;
    for (std::size_t t = 0; t + 3 <= corners.size(); t += 3) {
        std::string& text = file.text();
        text += "      ";
        for (int k = 0; k < 3; ++k) {
            char digits[16];
            text.append(digits, std::to_chars(digits, digits + sizeof digits, corners[t + k]).ptr);
            text += ", ";
        }
        text += "-1,\n";
        file.written();
    }
    file.append("    ]\n"
                "  }\n"
                "}\n");
    return save(file, state, out);
}

// The input's text, gzipped or not (zlib reads plain files as they are); false when it cannot
// be read.
bool readSceneText(const std::string& fileName, std::string& text)
{
    gzFile in = ::gzopen(fileName.c_str(), "rb");
    if (in == nullptr) return false;
    char chunk[1 << 16];
    int got;
    while ((got = ::gzread(in, chunk, sizeof chunk)) > 0) text.append(chunk, std::size_t(got));
    return ::gzclose(in) == Z_OK && got == 0;
}

// Skips a bracketed or braced group whose opening item is next; false at the end of the text.
bool skipGroup(VrmlScanner& scanner)
{
    std::string_view item;
    std::size_t at;
    if (!scanner.next(item, at)) return false;
    if (item != "[" && item != "{") return true;  // a single item (a URL string, say)
    bool titled;
    return skipNodeBody(scanner, titled);
}

// The statements of a VRML text that cannot stand among a node's children:
// PROTO and EXTERNPROTO declarations and ROUTEs, each [begin, end) in the text.
struct Statements {
    std::vector<std::pair<std::size_t, std::size_t>> protos, routes;
};

Statements outsideStatements(std::string_view text)
{
    Statements found;
    VrmlScanner scanner(text);
    std::string_view item, ignored;
    std::size_t at, skip;
    int depth = 0;
    while (scanner.next(item, at)) {
        if (item == "{" || item == "[") ++depth;
        else if (item == "}" || item == "]") --depth;
        else if (depth == 0 && (item == "PROTO" || item == "EXTERNPROTO")) {
            // name, interface [ ... ], then the body { ... } or the URL(s).
            if (scanner.next(ignored, skip) && skipGroup(scanner) && skipGroup(scanner))
                found.protos.emplace_back(at, scanner.position());
        } else if (depth == 0 && item == "ROUTE") {
            if (scanner.next(ignored, skip) && scanner.next(ignored, skip) &&
                scanner.next(ignored, skip))
                found.routes.emplace_back(at, scanner.position());
        }
    }
    return found;
}

// Number text that reads back as the same float.
std::string floatText(double value)
{
    char digits[32];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value,
                                             std::chars_format::general, 9).ptr);
}

// A scene read through Coin keeps its text whole, transforms and all: it is
// put inside one Transform that moves the body as drawn by minus its centre
// of mass, so that the node appended describes the body the file draws.
bool writeSceneMesh(const ToolState& state, const std::string& fileName, std::ostream& out)
{
    std::string input;
    if (!readSceneText(fileName, input)) {
        out << "Vstupni soubor se od nacteni zmenil nebo ho nelze precist.\n";
        return false;
    }
    if (!writable(state, {}, true, out)) return false;
    const std::string text = withoutAnnotations(input);
    std::size_t bodyStart = 0;
    if (text.compare(0, 5, "#VRML") == 0) bodyStart = std::min(text.find('\n'), text.size());
    const std::string_view body = std::string_view(text).substr(bodyStart);
    const Statements outside = outsideStatements(body);

    NewFile file(newFileName(withoutCompression(fileName)));
    file.append(bodyStart > 0 ? text.substr(0, bodyStart) : "#VRML V2.0 utf8");
    file.append("\n# Moved to its centre of mass by inertial: the scene as drawn, in one Transform;"
                "\n# the node at the end carries its mass properties.\n");
    for (const auto& [b, e] : outside.protos) file.append(std::string(body.substr(b, e - b)) + "\n");
    const Vec3d centre = centreOfMassDouble(state);
    file.append("Transform {\n  translation " + floatText(-centre[0]) + ' ' + floatText(-centre[1]) +
                ' ' + floatText(-centre[2]) + "\n  children [\n");
    std::size_t copied = 0;
    std::vector<std::pair<std::size_t, std::size_t>> cut = outside.protos;
    cut.insert(cut.end(), outside.routes.begin(), outside.routes.end());
    std::sort(cut.begin(), cut.end());
    for (const auto& [b, e] : cut) {
        file.append(body.substr(copied, b - copied));
        copied = e;
    }
    file.append(body.substr(copied));
    file.append("\n  ]\n}\n");
    for (const auto& [b, e] : outside.routes) file.append(std::string(body.substr(b, e - b)) + "\n");
    return save(file, state, out);
}

}  // namespace

bool writeAnnotatedMesh(const ToolState& state, const std::string& fileName, std::ostream& out)
{
    if (state.imported) return writeImportedMesh(state, fileName, out);
    if (state.scene) return writeSceneMesh(state, fileName, out);

    // The input once more, as read moments ago: its text before the point
    // list is kept, the list is read again with the reader's own rules.
    std::string input;
    std::vector<float> points;
    std::string error;
    bool readable = readWholeFile(fileName, input) && state.pointListStart <= input.size();
    std::size_t listEnd = 0;
    if (readable) {
        Tokenizer tokens(input, state.pointListStart);
        readable = readPointList(tokens, points, error) && points.size() == 3 * state.pointCount;
        listEnd = tokens.position();
    }
    if (!readable) {
        out << "Vstupni soubor se od nacteni zmenil nebo ho nelze precist.\n";
        return false;
    }
    if (!writable(state, points, false, out)) return false;

    // The file's text around the point list loses any earlier annotation: the
    // programs read the first one they find, so only the new one may remain.
    NewFile file(newFileName(fileName));
    file.append(withoutAnnotations(std::string_view(input).substr(0, state.pointListStart)));
    appendPointList(file, state, points, false, false);
    file.append(withoutAnnotations(std::string_view(input).substr(listEnd)));
    return save(file, state, out);
}

std::string writtenFileName(const ToolState& state, const std::string& fileName)
{
    if (state.scene) return newFileName(withoutCompression(fileName));
    return state.imported ? importedFileName(fileName) : newFileName(fileName);
}

}  // namespace inertial
