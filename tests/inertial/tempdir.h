// A scratch directory for one test, removed with everything in it.
#ifndef VOIDRUN_TESTS_INERTIAL_TEMPDIR_H
#define VOIDRUN_TESTS_INERTIAL_TEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace inertial::testing {

class TempDir {
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "inertial_testXXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer; the unique name keeps
        // tests running at once apart.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    std::string write(const std::string& name, const std::string& text) const
    {
        // The unnamed stream closes at the end of this statement, so the text is flushed before
        // the caller gets the path.
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }

    // Names of the entries of the directory.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path)
{
    // A file that can't be opened reads as an empty string; binary mode keeps line ends unchanged
    // for exact comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The node of a written file: its text from "WorldInfo" on.
inline std::string nodeOf(const std::string& file)
{
    const std::size_t at = file.find("WorldInfo");
    return at == std::string::npos ? "" : file.substr(at);
}

}  // namespace inertial::testing

#endif
