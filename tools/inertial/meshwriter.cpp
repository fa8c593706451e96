#include "tools/inertial/meshwriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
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
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// Writes text to path through a temporary file in the same directory and a
// rename, so that readers never see a partial file and a failure leaves the
// previous file (if any) as it was.
bool replaceFile(const std::string& path, const std::string& text)
{
    std::vector<char> tempName(path.begin(), path.end());
    const char suffix[] = ".tmpXXXXXX";
    tempName.insert(tempName.end(), suffix, suffix + sizeof suffix);  // with the final '\0'
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, modeFor(path)) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tempName.data(), path.c_str()) == 0;
    if (!ok) ::unlink(tempName.data());
    return ok;
}

}  // namespace

std::string newFileName(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.find('.', nameStart);
    if (dot == std::string::npos || dot == nameStart) return fileName + "_NEW";
    return fileName.substr(0, dot) + "_NEW" + fileName.substr(dot);
}

std::string annotationNode(const Matrix3& inertiaTensor, const Vec3& boxMin, const Vec3& boxMax,
                           float boundingRadius)
{
    std::ostringstream node;
    auto row = [&](const Vec3& v, const char* end) {
        node << "    " << v[0] << ' ' << v[1] << ' ' << v[2] << end << '\n';
    };
    node << "WorldInfo {\n"
         << "  info\n"
         << "  [\n";
    row(inertiaTensor[0], "");
    row(inertiaTensor[1], "");
    row(inertiaTensor[2], ",");
    row(boxMin, ",");
    row(boxMax, ",");
    const double radius = boundingRadius;
    node << "    " << radius + 0.02 * radius << ",\n";
    node << "  ]\n"
         << "  title \"IT&BB\"\n"
         << "}\n";
    return node.str();
}

bool writeAnnotatedMesh(const ToolState& state, const std::string& fileName, std::ostream& out)
{
    const Vec3& centre = state.centreOfMass;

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

    std::vector<float> moved(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) moved[i] = points[i] - centre[i % 3];
    const float radius = state.boundingRadius;
    if (!state.hasMassProperties || !allFinite(moved.data(), moved.size()) ||
        !allFinite(&state.inertiaTensor[0][0], 9) || !allFinite(state.boxMin.data(), 3) ||
        !allFinite(state.boxMax.data(), 3) || !std::isfinite(radius)) {
        out << "Vysledky vypoctu nejsou platna cisla, soubor se neuklada.\n";
        return false;
    }

    // Point list: three points to a line, five blanks of indent.
    std::ostringstream text;
    text.write(input.data(), static_cast<std::streamsize>(state.pointListStart));
    text << "\n     ";
    const std::size_t count = moved.size() / 3;
    for (std::size_t p = 0; p < count; ++p) {
        text << moved[3 * p] << ' ' << moved[3 * p + 1] << ' ' << moved[3 * p + 2] << ' ';
        if (p + 1 == count) text << ']';
        else if ((p + 1) % 3 == 0) text << ",\n     ";
        else text << ", ";
    }
    text.write(input.data() + listEnd, static_cast<std::streamsize>(input.size() - listEnd));
    // A file whose last line has no line end (a comment, say) would swallow the node's first line.
    if (!input.empty() && input.back() != '\n') text << '\n';
    text << annotationNode(state.inertiaTensor, state.boxMin, state.boxMax, radius);

    if (!replaceFile(newFileName(fileName), text.str())) {
        out << "Nepodarilo se otevrit soubor pro zapis\n";
        return false;
    }
    return true;
}

}  // namespace inertial
