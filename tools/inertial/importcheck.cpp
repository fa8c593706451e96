/*
 * Judges a mesh file by its first bytes and its total size, without reading the mesh itself.
 * checkImportHeader picks one checker by extension; each parses the counts in the header, works
 * out the fewest bytes such a mesh could take and compares that with the size. The outcome is a
 * HeaderCheck: either refused() with a message, or ok with whatever counts were found. Nothing is
 * shared between calls, and the size tests are lower bounds except for binary STL, where the size
 * must match exactly.
 */
#include "tools/inertial/importcheck.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace inertial {

namespace {

// The counts keep their zero defaults, so a refused check never reports faces or vertices, even
// when the header named some.
HeaderCheck refused(std::string message)
{
    HeaderCheck check;
    check.ok = false;
    check.message = std::move(message);
    return check;
}

// Goes from the highest byte down, so 0C 00 00 00 gives 12 on a machine of either byte order. The
// caller must make sure that at + 4 bytes exist, since the indexing is unchecked.
std::uint32_t littleEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether the text starts with the word (small letters), in any case, after blanks and a
// UTF-8 byte-order mark.
bool startsWithWord(std::string_view text, std::string_view word)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // i never passes text.size(), so the subtraction cannot wrap.
    if (text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
    return true;
}

// A whole decimal count, at most 2^63.
bool parseCount(const std::string& word, std::uint64_t& count)
{
    // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits. Signs, blanks
    // and an empty word fail too.
    if (word.empty() || word.size() > 18) return false;
    count = 0;
    for (char ch : word) {
        if (ch < '0' || ch > '9') return false;
        count = 10 * count + static_cast<std::uint64_t>(ch - '0');
    }
    return true;
}

// Bytes of one value of a PLY scalar type; 0 when the type is unknown.
std::uint64_t plyTypeBytes(const std::string& type)
{
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "int" || type == "uint" || type == "float" || type == "int32" ||
        type == "uint32" || type == "float32")
        return 4;
    if (type == "double" || type == "float64") return 8;
    return 0;
}

HeaderCheck checkStl(std::string_view head, std::uint64_t size)
{
    HeaderCheck check;
    if (size >= 84 && head.size() >= 84) {
        const std::uint32_t count = littleEndian32(head, 80);
        // The size is tested before the word "solid", because a binary file's free 80-byte header
        // may start with that word as well. Count is widened first: 50 * count would wrap in 32
        // bits from about 86 million triangles. With 12 triangles the file must have 84 + 600 =
        // 684 bytes.
        if (84 + 50 * std::uint64_t(count) == size) {
            check.binaryStl = true;
            check.stlTriangles = count;
            check.faces = count;
            return check;
        }
    }
    // Text STL states no count, so it passes with faces at zero.
    if (startsWithWord(head, "solid")) return check;
    std::ostringstream why;
    why << "not an STL file: it does not start with \"solid\" (text STL), and its " << size
        << " bytes are not the 84 + 50 per triangle that a binary STL";
    if (size >= 84 && head.size() >= 84) {
        const std::uint32_t count = littleEndian32(head, 80);
        why << " of its header's " << count << " triangles takes (" << 84 + 50 * std::uint64_t(count)
            << " bytes)";
    } else {
        why << " takes";
    }
    return refused(why.str());
}

HeaderCheck checkPly(std::string_view head, std::uint64_t size)
{
    const std::size_t end = head.find("end_header");
    // A carriage return is taken for files with CRLF line ends. A file of just "ply" gets past
    // this test and is refused below for its missing end_header.
    if (head.substr(0, 3) != "ply" || (head.size() > 3 && head[3] != '\n' && head[3] != '\r'))
        return refused("not a PLY file: it does not start with the line \"ply\"");
    if (end == std::string_view::npos) {
        // A head shorter than kHeaderBytes is the whole file, which tells a truncated file from an
        // overlong header.
        return refused(head.size() < kHeaderBytes
                           ? "PLY header not closed: the file ends before \"end_header\""
                           : "PLY header not closed by \"end_header\" within its first " +
                                 std::to_string(kHeaderBytes) + " bytes");
    }
    // The data starts after the line break that ends the end_header line; without one, nothing in
    // head counts as data.
    std::size_t body = head.find('\n', end);
    body = body == std::string_view::npos ? head.size() : body + 1;

    std::istringstream lines{std::string(head.substr(0, end))};
    std::string line, format;
    struct Element {
        std::string name;
        std::uint64_t count = 0;
        std::uint64_t bytes = 0;  // smallest size of one
    };
    std::vector<Element> elements;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "format") {
            words >> format;
        } else if (word == "element") {
            Element e;
            std::string count;
            words >> e.name >> count;
            if (!parseCount(count, e.count))
                return refused("PLY header: element \"" + e.name + "\" has no count it can hold (" +
                               count + ")");
            elements.push_back(e);
        } else if (word == "property") {
            // Properties belong to the element declared last, and back() needs one to exist.
            if (elements.empty()) return refused("PLY header: a property before any element");
            std::string type;
            words >> type;
            const bool ascii = format == "ascii";
            if (type == "list") {
                std::string countType;
                // In ascii a value counts as two bytes, a digit and a separator. An unknown type
                // adds nothing, which loosens the bound instead of refusing the file.
                words >> countType;
                // At the least the count of an empty list.
                elements.back().bytes += ascii ? 2 : plyTypeBytes(countType);
            } else {
                elements.back().bytes += ascii ? 2 : plyTypeBytes(type);
            }
        }
    }
    if (format != "ascii" && format != "binary_little_endian" && format != "binary_big_endian")
        return refused("PLY header: format \"" + format +
                       "\" is none of ascii, binary_little_endian, binary_big_endian");
    const std::uint64_t room = size > body ? size - body : 0;
    // Summed in double because count times bytes can pass 64 bits, and a wrapped product would
    // look small enough to fit. Eight vertices of three binary floats and twelve faces with a
    // uchar list count need 8 * 12 + 12 * 1 = 108 bytes.
    double needed = 0;
    for (const Element& e : elements) needed += double(e.count) * double(e.bytes);
    if (needed > double(room)) {
        std::ostringstream why;
        why << "PLY header claims more than the file holds:";
        for (const Element& e : elements) why << ' ' << e.count << ' ' << e.name << ',';
        why << " at least " << static_cast<std::uint64_t>(needed) << " bytes, but only " << room
            << " follow the header";
        return refused(why.str());
    }
    HeaderCheck check;
    // Other elements count towards the size above but are not reported.
    for (const Element& e : elements) {
        if (e.name == "vertex") check.vertices += e.count;
        if (e.name == "face") check.faces += e.count;
    }
    return check;
}

HeaderCheck checkOff(std::string_view head, std::uint64_t size)
{
    std::istringstream lines{std::string(head)};
    std::string line;
    std::vector<std::string> words;
    bool keyword = false;
    // The keyword, then the counts, skipping comments and blank lines.
    while (words.size() < 2 && std::getline(lines, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string word;
        while (in >> word) {
            if (!keyword) {
                // Only the ending is compared, so variants such as COFF or NOFF pass; the length
                // test keeps the subtraction from wrapping.
                if (word.size() < 3 || word.compare(word.size() - 3, 3, "OFF") != 0)
                    return refused("not an OFF file: it does not start with \"OFF\"");
                keyword = true;
                // The counts may follow on the keyword's own line, as in "OFF 8 6 0", or on later
                // ones.
                continue;
            }
            // The two-byte minimum holds for text only, so a binary file passes unmeasured, with
            // zero counts.
            if (word == "BINARY") return {};
            words.push_back(word);
        }
    }
    std::uint64_t vertices = 0, faces = 0;
    if (words.size() < 2 || !parseCount(words[0], vertices) || !parseCount(words[1], faces))
        return refused("OFF header: no vertex and face counts after \"OFF\"");
    // Each vertex three numbers, each face a count and three numbers, at two bytes a number.
    const double needed = 6.0 * double(vertices) + 8.0 * double(faces);
    // Eight vertices and six faces need 48 + 48 = 96 bytes. The header's own bytes are left in
    // size, which only makes the test more lenient.
    if (needed > double(size)) {
        std::ostringstream why;
        why << "OFF header claims more than the file holds: " << vertices << " vertices and "
            << faces << " faces, at least " << static_cast<std::uint64_t>(needed)
            << " bytes, but the file has " << size;
        return refused(why.str());
    }
    HeaderCheck check;
    check.vertices = vertices;
    check.faces = faces;
    return check;
}

}  // namespace

// The match is exact, so an extension in capitals would pass unchecked.
HeaderCheck checkImportHeader(const std::string& ext, std::string_view head, std::uint64_t size)
{
    if (ext == ".stl") return checkStl(head, size);
    if (ext == ".ply") return checkPly(head, size);
    if (ext == ".off") return checkOff(head, size);
    return {};
}

}  // namespace inertial
