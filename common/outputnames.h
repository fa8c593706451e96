// The names of the files `inertial` writes. The tool names its output by these rules, and the box
// programs name the same file when they tell a user how to prepare a mesh for --add; so the rule
// lives here, beside both, and neither side reaches into the other.
#ifndef VOIDRUN_COMMON_OUTPUTNAMES_H
#define VOIDRUN_COMMON_OUTPUTNAMES_H

#include <cctype>
#include <string>

namespace inertial {

// Where the file name part (after the last '/') starts.
inline std::size_t nameStart(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension starts (the last '.' of the file name part), or npos when there is none
// or the name only starts with a '.'.
inline std::size_t extensionStart(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot <= nameStart(fileName) ? std::string::npos : dot;
}

// Output name: "_NEW" before the first "." of the file name part (directories
// are left alone); appended when the file name has no "." or starts with one.
// "meshes.old/box.wrl" gives "meshes.old/box_NEW.wrl", "box" gives "box_NEW".
inline std::string newFileName(const std::string& fileName)
{
    const std::size_t start = nameStart(fileName);
    const std::size_t dot = fileName.find('.', start);
    if (dot == std::string::npos || dot == start) return fileName + "_NEW";
    return fileName.substr(0, dot) + "_NEW" + fileName.substr(dot);
}

// Name of the new VRML file written for an imported mesh: the file name less
// its extension, then "_NEW.wrl" ("part.stl" gives "part_NEW.wrl").
inline std::string importedFileName(const std::string& fileName)
{
    return fileName.substr(0, extensionStart(fileName)) + "_NEW.wrl";
}

// The name of a gzipped VRML file as plain text: ".gz" dropped, ".wrz" made ".wrl"
// ("part.wrl.gz" and "part.wrz" give "part.wrl"); other names are left alone.
inline std::string withoutCompression(const std::string& fileName)
{
    auto endsWith = [&](const char* end, std::size_t n) {
        if (fileName.size() < n + 1 || fileName.size() - n <= nameStart(fileName)) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(fileName[fileName.size() - n + i])) != end[i])
                return false;
        return true;
    };
    if (endsWith(".gz", 3)) return fileName.substr(0, fileName.size() - 3);
    if (endsWith(".wrz", 4)) return fileName.substr(0, fileName.size() - 4) + ".wrl";
    return fileName;
}

// The file `inertial FILE ...` writes for FILE: a mesh it imports from another format (a file
// without the "#VRML" header whose name has an extension other than .wrl or .vrml) gets
// importedFileName; a file its own VRML reader takes gets newFileName, a gzipped one (.gz, .wrz)
// newFileName of its plain name.
inline std::string outputFileName(const std::string& fileName, bool vrmlHeader)
{
    const std::size_t dot = extensionStart(fileName);
    std::string ext = dot == std::string::npos ? "" : fileName.substr(dot);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".gz" || ext == ".wrz") return newFileName(withoutCompression(fileName));
    const bool ownReader = vrmlHeader || ext.empty() || ext == ".wrl" || ext == ".vrml";
    return ownReader ? newFileName(fileName) : importedFileName(fileName);
}

}  // namespace inertial

#endif
