/*
 * Turns OBJ, OFF, text STL and PLY files into one list of points and one of triangles. A format's
 * reader takes lines from a LineReader, turns their words into numbers and feeds a Builder, which
 * fans faces, watches the budget and keeps the first error. PLY parses its header first, then runs
 * one data loop over a text or a binary source of values. Readers end through Builder::finish,
 * which checks corners against the final point count and sets ok, so OBJ and PLY faces may precede
 * their points. After a failure the mesh still holds what was gathered so far.
 */
#include "tools/inertial/formatreaders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>

#include "tools/inertial/memorybudget.h"
#include "tools/inertial/meshtopology.h"

namespace inertial {

namespace {

// Lines of a file, without their line ends; a UTF-8 byte-order mark at the start is skipped.
class LineReader {
public:
    // Binary mode hands over the bytes unchanged, which binary PLY data need. A file that does not
    // open raises nothing here; open() has to be asked.
    explicit LineReader(const std::string& fileName) : in_(fileName, std::ios::binary)
    {
        char mark[3] = {};
        in_.read(mark, 3);
        if (!(in_.gcount() == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)) {
            // A file of fewer than three bytes leaves the stream in a failed state, in which seekg
            // would not move; clearing first lets such a file be read from its start.
            in_.clear();
            in_.seekg(0);
        }
    }
    bool open() const { return in_.is_open(); }
    bool next(std::string& line)
    {
        if (!std::getline(in_, line)) return false;
        // The "\r" of a "\r\n" line end survives binary mode and would otherwise break exact
        // comparisons such as the one with "ply".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }
    // After next() the stream stands just past that line's end, so binary data can be read on from
    // there. What is read this way does not count in number().
    std::ifstream& stream() { return in_; }

private:
    std::ifstream in_;
    std::size_t number_ = 0;
};

// The words of a text, at blanks; a "#" ends the text where comments has it.
std::vector<std::string_view> wordsOf(std::string_view text, bool comments)
{
    if (comments) text = text.substr(0, text.find('#'));
    // The words are views into the caller's text: that string must outlive them and stay unchanged
    // while they are in use.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t begin = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // Trailing blanks bring begin to the end of the text, and no empty word is added.
        if (i > begin) words.push_back(text.substr(begin, i - begin));
    }
    return words;
}

// Only word is folded to lower case; lower must be given in lower case already.
bool lowerEquals(std::string_view word, std::string_view lower)
{
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != lower[i]) return false;
    return true;
}

// A decimal number, finite; a leading "+" allowed.
bool parseReal(std::string_view word, double& value)
{
    // from_chars takes no leading "+" itself.
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so "1.5x" is refused; "inf" and "nan" do parse and are
    // stopped by the isfinite test.
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(value);
}

// The same whole-word rule: "3.0" stops at the point and is refused, as is a number beyond long
// long.
bool parseWhole(std::string_view word, long long& value)
{
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// Collects the mesh: points, and faces fanned into triangles.
class Builder {
public:
    Builder(FormatMesh& mesh, std::uint64_t budget) : mesh_(mesh), budget_(budget) {}

    bool point(const double* xyz)
    {
        // Keeps every point number below 0xffffffff, so that it fits the 32-bit corners.
        if (mesh_.points.size() / 3 >= 0xffffffffu) return fail("more points than the tool can number");
        mesh_.points.insert(mesh_.points.end(), xyz, xyz + 3);
        return withinBudget();
    }
    // One corner of the face being read: a point number from 0.
    void corner(std::uint32_t point) { face_.push_back(point); }
    // Ends the face: fanned from its first corner, or skipped (and counted) when it has
    // fewer than three distinct corners. Corners repeated one after the other count once.
    // False when the mesh has outgrown the budget.
    bool closeFace()
    {
        std::vector<std::uint32_t>& f = face_;
        // Corners 5 5 6 7 5 become 5 6 7 5 here, and the loop below drops the closing 5, leaving
        // one triangle.
        f.erase(std::unique(f.begin(), f.end()), f.end());
        while (f.size() > 1 && f.front() == f.back()) f.pop_back();
        if (f.size() < 3) {
            // Without corners and without openFace() there was no face, so nothing is counted; a
            // stray "endfacet" takes this way.
            if (!f.empty() || opened_) ++mesh_.skippedFaces;
        } else {
            // Corners 4 5 6 7 give the triangles 4 5 6 and 4 6 7. Every corner lands in a
            // triangle, so checking the triangles in finish() covers all the faces kept.
            for (std::size_t k = 1; k + 1 < f.size(); ++k)
                mesh_.triangles.insert(mesh_.triangles.end(), {f[0], f[k], f[k + 1]});
        }
        f.clear();
        opened_ = false;
        return withinBudget();
    }
    // A face with no corners is still one face (skipped).
    void openFace() { opened_ = true; }

    // The first reason stays, so a later failure cannot hide the cause. The result is false so
    // that a caller can return it directly.
    bool fail(std::string why)
    {
        if (mesh_.error.empty()) mesh_.error = std::move(why);
        return false;
    }
    // Every corner within the points; the result.
    FormatMesh& finish()
    {
        // Checked only now because OBJ and PLY may name a point before it is read. The message
        // numbers vertices from 1.
        const std::size_t count = mesh_.points.size() / 3;
        for (std::uint32_t p : mesh_.triangles)
            if (p >= count && mesh_.error.empty())
                mesh_.error = "a face names vertex " + std::to_string(p + 1ull) + ", but the file has " +
                              std::to_string(count);
        mesh_.ok = mesh_.error.empty();
        return mesh_;
    }

private:
    bool withinBudget()
    {
        // outgrown gives an empty text while the mesh fits. Asked after each point and each face,
        // it stops a huge file early instead of at its end.
        const std::string why = outgrown(mesh_.triangles.size() / 3, mesh_.points.size() / 3, budget_);
        return why.empty() || fail(why);
    }

    FormatMesh& mesh_;
    std::uint64_t budget_;
    std::vector<std::uint32_t> face_;
    bool opened_ = false;
};

std::string atLine(std::size_t line) { return " (line " + std::to_string(line) + ")"; }

// The first three words as a point.
bool readPoint(const std::vector<std::string_view>& words, std::size_t from, Builder& mesh,
               std::size_t line)
{
    double xyz[3];
    // from skips a leading keyword: 1 after the "v" of OBJ, 0 in OFF. Words after the third number
    // are ignored.
    for (int k = 0; k < 3; ++k) {
        if (from + k >= words.size()) return mesh.fail("a vertex of fewer than three numbers" + atLine(line));
        if (!parseReal(words[from + k], xyz[k]))
            return mesh.fail("\"" + std::string(words[from + k]) + "\" is not a finite number" + atLine(line));
    }
    return mesh.point(xyz);
}

FormatMesh& readObj(LineReader& in, Builder& mesh)
{
    std::string line, joined;
    // Points read so far, the base from which negative face numbers count back.
    std::size_t points = 0;
    while (in.next(line)) {
        // A line ending in a backslash goes on on the next one.
        if (!line.empty() && line.back() == '\\') {
            // A blank in place of the backslash keeps the words apart: "f 1 2\" followed by "3"
            // becomes "f 1 2 3". Line numbers in messages then name the last of the joined lines.
            line.back() = ' ';
            joined += line;
            continue;
        }
        joined += line;
        const std::vector<std::string_view> words = wordsOf(joined, true);
        if (!words.empty() && words[0] == "v") {
            if (!readPoint(words, 1, mesh, in.number())) break;
            ++points;
        } else if (!words.empty() && words[0] == "f") {
            mesh.openFace();
            for (std::size_t i = 1; i < words.size(); ++i) {
                long long index;
                // Only the part before the first "/" names the point: "7/2/5" gives 7.
                const std::string_view number = words[i].substr(0, words[i].find('/'));
                if (!parseWhole(number, index) || index == 0)
                    return mesh.fail("bad vertex \"" + std::string(words[i]) + "\"" + atLine(in.number())), mesh.finish();
                // Negative numbers count back from the last vertex read.
                const long long point = index < 0 ? static_cast<long long>(points) + index : index - 1;
                // With 8 points read, -1 gives 7, the last one, and -9 gives -1, refused here. A
                // positive number past the points read so far goes through and is left to
                // finish().
                if (point < 0 || point >= 0xffffffffll)
                    return mesh.fail("vertex " + std::string(number) + " out of range" + atLine(in.number())), mesh.finish();
                mesh.corner(static_cast<std::uint32_t>(point));
            }
            if (!mesh.closeFace()) break;
        }
        joined.clear();
    }
    return mesh.finish();
}

FormatMesh& readOff(LineReader& in, Builder& mesh)
{
    std::string line;
    std::vector<std::string_view> words;
    // The next line with words; comments and blank lines anywhere are passed over.
    auto nextWords = [&]() {
        while (in.next(line)) {
            words = wordsOf(line, true);
            if (!words.empty()) return true;
        }
        return false;
    };
    if (!nextWords()) return mesh.fail("empty file"), mesh.finish();
    const std::string_view keyword = words[0];
    // Prefixed keywords such as "COFF" or "NOFF" pass, since readPoint ignores what follows the
    // coordinates. The test below refuses a leading "4" or a small "n", which change the number of
    // coordinates.
    if (keyword.size() < 3 || keyword.substr(keyword.size() - 3) != "OFF")
        return mesh.fail("not an OFF file: it does not start with \"OFF\""), mesh.finish();
    if (keyword[0] == '4' || keyword.find('n') != std::string_view::npos)
        return mesh.fail("OFF of other than three dimensions (" + std::string(keyword) + ") is not read"), mesh.finish();
    // Copied into strings because nextWords() overwrites the line that words points into. The
    // counts may follow the keyword on its line or stand on later ones.
    std::vector<std::string> counts(words.begin() + 1, words.end());
    if (!counts.empty() && counts[0] == "BINARY")
        return mesh.fail("binary OFF is not read"), mesh.finish();
    while (counts.size() < 2 && nextWords()) counts.insert(counts.end(), words.begin(), words.end());
    long long vertices = -1, faces = -1;
    if (counts.size() < 2 || !parseWhole(counts[0], vertices) || !parseWhole(counts[1], faces) ||
        vertices < 0 || faces < 0)
        return mesh.fail("OFF header: no vertex and face counts after \"OFF\""), mesh.finish();
    for (long long v = 0; v < vertices; ++v) {
        if (!nextWords()) return mesh.fail("the file ends after " + std::to_string(v) + " of its " + std::to_string(vertices) + " vertices"), mesh.finish();
        if (!readPoint(words, 0, mesh, in.number())) return mesh.finish();
    }
    for (long long f = 0; f < faces; ++f) {
        if (!nextWords()) return mesh.fail("the file ends after " + std::to_string(f) + " of its " + std::to_string(faces) + " faces"), mesh.finish();
        long long n;
        // The line must hold the count and all n corners; further words are ignored.
        if (!parseWhole(words[0], n) || n < 0 || static_cast<std::size_t>(n) + 1 > words.size())
            return mesh.fail("bad face" + atLine(in.number())), mesh.finish();
        mesh.openFace();
        for (long long k = 1; k <= n; ++k) {
            long long index;
            // All the vertices have been read by now, so a corner can be checked at once, and the
            // cast below cannot lose bits.
            if (!parseWhole(words[k], index) || index < 0 || index >= vertices)
                return mesh.fail("vertex " + std::string(words[k]) + " out of range (" + std::to_string(vertices) + " vertices)" + atLine(in.number())), mesh.finish();
            mesh.corner(static_cast<std::uint32_t>(index));
        }
        if (!mesh.closeFace()) break;
    }
    return mesh.finish();
}

// Text STL: "vertex x y z" lines between "facet" and "endfacet", in any case; corners at one
// position are one point.
FormatMesh& readStlText(LineReader& in, Builder& mesh)
{
    // Its ids serve directly as point numbers, so a position must be added to the mesh exactly
    // when the welder grows.
    PointWelderOf<double> welder;
    std::string line;
    bool inFacet = false;
    while (in.next(line)) {
        const std::vector<std::string_view> words = wordsOf(line, false);
        if (words.empty()) continue;
        if (lowerEquals(words[0], "facet")) {
            // A facet without "endfacet" is closed by the next "facet"; one cut off by the end of
            // the file is closed after the loop.
            if (inFacet && !mesh.closeFace()) break;
            inFacet = true;
            mesh.openFace();
        } else if (lowerEquals(words[0], "vertex")) {
            double xyz[3];
            for (int k = 0; k < 3; ++k)
                if (k + 1u >= words.size() || !parseReal(words[k + 1], xyz[k]))
                    return mesh.fail("bad vertex" + atLine(in.number())), mesh.finish();
            const std::size_t known = welder.size();
            const std::uint32_t id = welder.add(xyz);
            // An unchanged size means the position is known already, and only its id is used as a
            // corner.
            if (welder.size() > known && !mesh.point(xyz)) return mesh.finish();
            mesh.corner(id);
        } else if (lowerEquals(words[0], "endfacet")) {
            if (!mesh.closeFace()) return mesh.finish();
            inFacet = false;
        }
    }
    if (inFacet) mesh.closeFace();
    return mesh.finish();
}

// PLY: a header of elements and their properties, then the elements' data in text or binary.
struct PlyProperty {
    std::string name;
    std::string type;       // of a scalar, or of a list's items
    std::string countType;  // empty unless a list
};
struct PlyElement {
    std::string name;
    long long count = 0;
    std::vector<PlyProperty> properties;
};

// Bytes of one value, at most 8; 0 marks an unknown type, by which the header check refuses it.
int plySize(const std::string& type)
{
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "int" || type == "uint" || type == "float" || type == "int32" || type == "uint32" ||
        type == "float32")
        return 4;
    if (type == "double" || type == "float64") return 8;
    return 0;
}

// Reads values in text, one word at a time, over lines.
class PlyText {
public:
    explicit PlyText(LineReader& in) : in_(in) {}
    bool value(const std::string&, double& v)
    {
        // Values may run over several lines, and blank lines are passed over. The type is not
        // needed, as all text values parse as reals.
        while (next_ >= words_.size()) {
            if (!in_.next(line_)) return false;
            words_ = wordsOf(line_, false);
            next_ = 0;
        }
        return parseReal(words_[next_++], v);
    }

private:
    LineReader& in_;
    std::string line_;
    std::vector<std::string_view> words_;
    std::size_t next_ = 0;
};

// Reads values in binary, in the file's byte order.
class PlyBinary {
public:
    PlyBinary(std::istream& in, bool bigEndian) : in_(in), swap_(bigEndian) {}
    bool value(const std::string& type, double& v)
    {
        const int size = plySize(type);
        unsigned char b[8];
        if (size == 0 || !in_.read(reinterpret_cast<char*>(b), size)) return false;
        // Puts the least significant byte first, as the code below takes it.
        if (swap_) std::reverse(b, b + size);
        const bool isSigned = type[0] != 'u';
        if (type == "float" || type == "float32") {
            float f;
            std::memcpy(&f, b, 4);
            v = f;
        } else if (size == 8) {
            std::memcpy(&v, b, 8);
        } else {
            std::uint32_t u = 0;
            // Bytes 34 12 (hexadecimal) build up as 12, then 1234.
            for (int i = size - 1; i >= 0; --i) u = u << 8 | b[i];
            // Shifting up and back extends the sign: the byte FE becomes FE000000, then -2 as a
            // char, while a uchar stays 254.
            v = isSigned ? double(static_cast<std::int32_t>(u << (32 - 8 * size)) >> (32 - 8 * size)) : u;
        }
        return std::isfinite(v);
    }

private:
    std::istream& in_;
    bool swap_;
};

template <class Values>
FormatMesh& readPlyData(const std::vector<PlyElement>& elements, Values& values, Builder& mesh)
{
    // Data have no markers between items, so values of unused elements and properties must be read
    // too, or all that follows would be misplaced.
    for (const PlyElement& e : elements) {
        for (long long item = 0; item < e.count; ++item) {
            double xyz[3] = {0, 0, 0};
            int found = 0;
            bool face = false;
            for (const PlyProperty& p : e.properties) {
                double v;
                if (p.countType.empty()) {
                    if (!values.value(p.type, v))
                        return mesh.fail("the " + e.name + " data end early or hold a bad number"), mesh.finish();
                    // Coordinates are picked by name, so they may come in any order and among
                    // other properties.
                    const int axis = p.name == "x" ? 0 : p.name == "y" ? 1 : p.name == "z" ? 2 : -1;
                    if (axis >= 0) {
                        xyz[axis] = v;
                        ++found;
                    }
                    continue;
                }
                double n;
                // The upper limit also keeps the conversion to int below in range.
                if (!values.value(p.countType, n) || n < 0 || n > 1e6)
                    return mesh.fail("a bad list count in the " + e.name + " data"), mesh.finish();
                const bool corners = e.name == "face" && (p.name == "vertex_indices" || p.name == "vertex_index");
                if (corners) {
                    face = true;
                    mesh.openFace();
                }
                for (int k = 0; k < int(n); ++k) {
                    if (!values.value(p.type, v))
                        return mesh.fail("the " + e.name + " data end early or hold a bad number"), mesh.finish();
                    // Checked before the cast, which is undefined for a double outside the
                    // target's range.
                    if (corners && (v < 0 || v >= 0xffffffffu))
                        return mesh.fail("vertex " + std::to_string(v) + " out of range"), mesh.finish();
                    if (corners) mesh.corner(static_cast<std::uint32_t>(v));
                }
            }
            if (face && !mesh.closeFace()) return mesh.finish();
            if (e.name == "vertex" && (found < 3 || !mesh.point(xyz))) {
                if (found < 3) mesh.fail("the vertices have no x, y and z");
                return mesh.finish();
            }
        }
    }
    return mesh.finish();
}

FormatMesh& readPly(LineReader& in, Builder& mesh)
{
    std::string line, format;
    std::vector<PlyElement> elements;
    if (!in.next(line) || line != "ply") return mesh.fail("not a PLY file"), mesh.finish();
    while (true) {
        if (!in.next(line)) return mesh.fail("PLY header not closed by \"end_header\""), mesh.finish();
        const std::vector<std::string_view> w = wordsOf(line, false);
        if (w.empty()) continue;
        if (w[0] == "end_header") break;
        if (w[0] == "format" && w.size() > 1) format = std::string(w[1]);
        if (w[0] == "element" && w.size() > 2) {
            PlyElement e;
            e.name = std::string(w[1]);
            if (!parseWhole(w[2], e.count) || e.count < 0)
                return mesh.fail("PLY header: a bad count of " + e.name), mesh.finish();
            elements.push_back(e);
        }
        if (w[0] == "property" && !elements.empty()) {
            PlyProperty p;
            if (w.size() > 4 && w[1] == "list") p = {std::string(w[4]), std::string(w[3]), std::string(w[2])};
            else if (w.size() > 2) p = {std::string(w[2]), std::string(w[1]), ""};
            // A "property list" line with too few words ends up as a scalar of type "list", or
            // with no type at all, and is refused here as well.
            if (plySize(p.type) == 0 || (!p.countType.empty() && plySize(p.countType) == 0))
                return mesh.fail("PLY header: unknown type in \"" + line + "\""), mesh.finish();
            elements.back().properties.push_back(p);
        }
    }
    if (format == "ascii") {
        PlyText values(in);
        return readPlyData(elements, values, mesh);
    }
    if (format == "binary_little_endian" || format == "binary_big_endian") {
        // The data start right after the line end of "end_header", where the line reader has left
        // the stream.
        PlyBinary values(in.stream(), format == "binary_big_endian");
        return readPlyData(elements, values, mesh);
    }
    return mesh.fail("PLY header: unknown format \"" + format + "\""), mesh.finish();
}

}  // namespace

// Compares exactly: the extension must come with its dot and in lower case.
MeshFormat ownFormat(const std::string& ext)
{
    if (ext == ".obj") return MeshFormat::Obj;
    if (ext == ".off") return MeshFormat::Off;
    if (ext == ".stl") return MeshFormat::StlText;
    if (ext == ".ply") return MeshFormat::Ply;
    return MeshFormat::None;
}

// The readers return a reference to the local mesh, which is copied into the result before the
// local goes away.
FormatMesh readFormat(MeshFormat format, const std::string& fileName, std::uint64_t budget)
{
    FormatMesh mesh;
    LineReader in(fileName);
    Builder builder(mesh, budget);
    if (!in.open()) return builder.fail("the file cannot be read"), builder.finish();
    switch (format) {
    case MeshFormat::Obj: return readObj(in, builder);
    case MeshFormat::Off: return readOff(in, builder);
    case MeshFormat::StlText: return readStlText(in, builder);
    case MeshFormat::Ply: return readPly(in, builder);
    case MeshFormat::None: break;
    }
    return builder.fail("no reader for this format"), builder.finish();
}

}  // namespace inertial
