#include "tools/inertial/isolatedimport.h"

#include "tools/inertial/vrmlscene.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOIDRUN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VOIDRUN_ASAN 1
#endif

namespace inertial {

namespace {

// The frames of the pipe: a tag, a count, then the payload.
enum Tag : std::uint32_t {
    kExpected = 1,   // count: triangles to come at most; no payload
    kTriangles = 2,  // count: triangles; 9 doubles each
    kDone = 3,       // count: meshes read; no payload
    kFailed = 4,     // count: bytes of the message that follows
};

struct Frame {
    std::uint32_t tag;
    std::uint32_t count;
};

constexpr std::uint32_t kTrianglesPerFrame = 4096;

// What the child says when an allocation failed under its memory limit.
constexpr const char* kOutOfMemory = "out of memory";

// Row-major 4 x 4 transform in double precision.
struct Transform {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    Transform then(const aiMatrix4x4& local) const
    {
        const double l[4][4] = {{local.a1, local.a2, local.a3, local.a4},
                                {local.b1, local.b2, local.b3, local.b4},
                                {local.c1, local.c2, local.c3, local.c4},
                                {local.d1, local.d2, local.d3, local.d4}};
        Transform r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                r.m[i][j] = 0;
                for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * l[k][j];
            }
        return r;
    }

    void apply(const aiVector3D& p, double* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
    }
};

// The child's end of the pipe.
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}

    bool write(const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool frame(Tag tag, std::uint32_t count, const void* payload = nullptr, std::size_t size = 0)
    {
        const Frame f{tag, count};
        return write(&f, sizeof f) && (size == 0 || write(payload, size));
    }

    bool fail(const std::string& message)
    {
        return frame(kFailed, static_cast<std::uint32_t>(message.size()), message.data(),
                     message.size());
    }

private:
    int fd_;
};

// Triangles on their way down the pipe, a frame at a time.
struct Batches {
    Writer& out;
    std::vector<double> batch;

    bool flush()
    {
        const auto count = static_cast<std::uint32_t>(batch.size() / 9);
        const bool ok = count == 0 ||
                        out.frame(kTriangles, count, batch.data(), batch.size() * sizeof(double));
        batch.clear();
        return ok;
    }

    bool add(const double corners[9])
    {
        batch.insert(batch.end(), corners, corners + 9);
        return batch.size() < 9 * kTrianglesPerFrame || flush();
    }
};

struct Collector {
    const aiScene& scene;
    Batches& out;
    unsigned meshes = 0;

    // Sends the triangles of every mesh under node, in the coordinates of the scene's root.
    bool collect(const aiNode& node, const Transform& parent)
    {
        const Transform here = parent.then(node.mTransformation);
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            if (node.mMeshes[i] >= scene.mNumMeshes) continue;
            const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
            ++meshes;
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices != 3) continue;
                double corners[9];
                bool inside = true;
                for (unsigned k = 0; k < 3; ++k) {
                    inside = inside && face.mIndices[k] < mesh.mNumVertices;
                    if (inside) here.apply(mesh.mVertices[face.mIndices[k]], corners + 3 * k);
                }
                if (inside && !out.add(corners)) return false;
            }
        }
        for (unsigned c = 0; c < node.mNumChildren; ++c)
            if (node.mChildren[c] != nullptr && !collect(*node.mChildren[c], here)) return false;
        return true;
    }
};

std::size_t trianglesUnder(const aiScene& scene, const aiNode& node, int depth)
{
    std::size_t count = 0;
    for (unsigned i = 0; i < node.mNumMeshes; ++i)
        if (node.mMeshes[i] < scene.mNumMeshes) count += scene.mMeshes[node.mMeshes[i]]->mNumFaces;
    for (unsigned c = 0; c < node.mNumChildren && depth < 1000; ++c)
        if (node.mChildren[c] != nullptr) count += trianglesUnder(scene, *node.mChildren[c], depth + 1);
    return count;
}

// Resident memory of a process (bytes), or 0 when it cannot be read.
std::uint64_t residentBytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

#if !defined(VOIDRUN_ASAN)
// Address space of this process (bytes), or 0 when it cannot be read.
std::uint64_t virtualBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    if (!(statm >> size)) return 0;
    return size * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}
#endif

// The child: its own limits, the import, the triangles down the pipe. Never returns.
// The format library's reading in the child: every mesh down the pipe, then kDone.
void readWithAssimp(const std::string& fileName, Writer& out)
{
    Assimp::Importer importer;
    errno = 0;
    const aiScene* scene =
        importer.ReadFile(fileName, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
    // The library's XML parser takes a failed allocation for a malformed file, so a
    // failure after any allocation failed under the limit is the limit's.
    const bool outOfMemory = errno == ENOMEM;
    if (scene == nullptr) {
        const std::string why = importer.GetErrorString();
        out.fail(outOfMemory || why.find("bad_alloc") != std::string::npos ? kOutOfMemory : why);
    } else if (scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
        out.fail(outOfMemory ? kOutOfMemory : "no complete scene");
    } else {
        const std::size_t expected = trianglesUnder(*scene, *scene->mRootNode, 0);
        Batches batches{out, {}};
        batches.batch.reserve(9 * kTrianglesPerFrame);
        Collector collector{*scene, batches, 0};
        if (out.frame(kExpected, static_cast<std::uint32_t>(std::min<std::size_t>(expected, 0xffffffffu))) &&
            collector.collect(*scene->mRootNode, Transform{}) && batches.flush())
            out.frame(kDone, collector.meshes);
    }
}

// Coin's reading of a VRML (or Inventor) file, gzipped or not, in the child: the triangles of
// every shape as drawn, each corner moved by the transforms above its shape, then kDone with
// the number of shapes.
void readWithCoin(const std::string& fileName, Writer& out)
{
    const VrmlTriangles scene = readVrmlScene(fileName);
    if (!scene.ok) {
        out.fail(scene.message);
        return;
    }
    Batches batches{out, {}};
    const std::size_t count = scene.corners.size() / 9;
    if (!out.frame(kExpected, static_cast<std::uint32_t>(std::min<std::size_t>(count, 0xffffffffu))))
        return;
    for (std::size_t t = 0; t < count; ++t)
        if (!batches.add(&scene.corners[9 * t])) return;
    if (batches.flush()) out.frame(kDone, scene.shapes);
}

[[noreturn]] void runChild(const std::string& fileName, const ImportLimits& limits,
                           ImportReader reader, int fd)
{
    // A crash here is the child's own end: whatever this process had installed for fatal
    // signals (a fuzzer saving its input as a crash, say) is not for the child to run.
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ,
                       SIGINT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
        std::signal(signal, SIG_DFL);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    // Nothing of the library's on the tool's console, and no core file of a crash.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    const auto cpu = static_cast<rlim_t>(limits.seconds) + 2;
    rlimit seconds{cpu, cpu};
    ::setrlimit(RLIMIT_CPU, &seconds);
#if !defined(VOIDRUN_ASAN)
    // The address sanitizer reserves terabytes of address space; there the
    // parent's watch of the resident memory is the only limit.
    const std::uint64_t start = virtualBytes();
    if (start > 0) {
        rlimit memory{static_cast<rlim_t>(start + limits.bytes), static_cast<rlim_t>(start + limits.bytes)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
#endif
    Writer out(fd);
    int status = 0;
    try {
        if (reader == ImportReader::Coin) readWithCoin(fileName, out);
        else readWithAssimp(fileName, out);
    } catch (const std::bad_alloc&) {
        out.fail(kOutOfMemory);
        status = 1;
    } catch (const std::exception& e) {
        out.fail(e.what());
        status = 1;
    }
    ::close(fd);
    ::_exit(status);
}

std::string signalName(int signal)
{
    const char* name = ::strsignal(signal);
    return std::string(name != nullptr ? name : "signal") + " (signal " + std::to_string(signal) + ")";
}

std::string tooLong(const ImportLimits& limits)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3g", limits.seconds);
    return "the importer took longer than " + std::string(seconds) + " s";
}

std::string tooLarge(const ImportLimits& limits)
{
    return "the importer needed more than " + std::to_string(limits.bytes >> 20) + " MB of memory";
}

// The parent's end: frames as they come, under the child's limits.
class Reader {
public:
    Reader(int fd, pid_t child, const ImportLimits& limits)
        : fd_(fd), child_(child), limits_(limits),
          deadline_(std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(limits.seconds)))
    {
    }

    // Reads exactly size bytes; false at the end of the pipe, or when a limit
    // struck (stopped() then says which).
    bool read(void* data, std::size_t size)
    {
        char* p = static_cast<char*>(data);
        while (size > 0) {
            if (!watch()) return false;
            pollfd ready{fd_, POLLIN, 0};
            const int n = ::poll(&ready, 1, 50);
            if (n < 0 && errno != EINTR) return false;
            if (n <= 0) continue;
            const ssize_t got = ::read(fd_, p, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    const std::string& stopped() const { return stopped_; }

private:
    // Kills the child once it is past its time or its memory.
    bool watch()
    {
        if (!stopped_.empty()) return false;
        // What the child holds beyond the pages it shares with this process at its start.
        const std::uint64_t resident = residentBytes(child_);
        if (start_ == 0) start_ = resident;
        if (std::chrono::steady_clock::now() > deadline_) {
            stopped_ = tooLong(limits_);
        } else if (resident > start_ + limits_.bytes) {
            stopped_ = tooLarge(limits_);
        }
        if (stopped_.empty()) return true;
        ::kill(child_, SIGKILL);
        return false;
    }

    int fd_;
    pid_t child_;
    ImportLimits limits_;
    std::chrono::steady_clock::time_point deadline_;
    std::uint64_t start_ = 0;
    std::string stopped_;
};

}  // namespace

ImportLimits limitsFor(std::uint64_t contentBytes)
{
    ImportLimits limits;
    // Text formats parse at tens of megabytes a second here, and hold their
    // mesh in a few times the file's size.
    limits.seconds = 10 + static_cast<double>(contentBytes) / 5e6;
    limits.bytes = (256ull << 20) + 16 * contentBytes;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const std::uint64_t physical =
        pages > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))
                  : 0;
    if (physical > 0) limits.bytes = std::min(limits.bytes, physical / 2);
    return limits;
}

IsolatedImport importIsolated(const std::string& fileName, const ImportLimits& limits,
                              ImportReader reader,
                              const std::function<void(std::size_t)>& expected,
                              const std::function<bool(const double*, std::string&)>& triangle)
{
    IsolatedImport result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.message = "no pipe for the importer";
        return result;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.message = "no process for the importer";
        return result;
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fileName, limits, reader, fds[1]);
    }
    ::close(fds[1]);

    Reader in(fds[0], child, limits);
    std::vector<double> batch;
    bool finished = false;
    Frame frame;
    while (!finished && result.message.empty() && in.read(&frame, sizeof frame)) {
        switch (frame.tag) {
        case kExpected:
            expected(frame.count);
            break;
        case kTriangles:
            batch.resize(9 * std::size_t(frame.count));
            if (!in.read(batch.data(), batch.size() * sizeof(double))) break;
            for (std::size_t t = 0; t < frame.count && result.message.empty(); ++t) {
                std::string why;
                if (!triangle(&batch[9 * t], why)) result.message = why;
                ++result.triangles;
            }
            break;
        case kDone:
            result.meshes = frame.count;
            finished = true;
            break;
        case kFailed: {
            std::string why(std::min<std::uint32_t>(frame.count, 4096), '\0');
            result.message = in.read(why.data(), why.size()) ? why : "the importer failed";
            if (result.message.empty()) result.message = "the importer failed";
            if (result.message == kOutOfMemory) result.message = tooLarge(limits);
            break;
        }
        default:
            result.message = "the importer sent what it should not";
        }
    }
    ::close(fds[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!in.stopped().empty()) {
        result.message = in.stopped();
    } else if (result.message.empty() && !finished) {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            result.message = tooLong(limits);
        else if (WIFSIGNALED(status))
            result.message = "the importer crashed: " + signalName(WTERMSIG(status));
        else
            result.message = "the importer ended without a mesh (status " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    }
    result.ok = finished && result.message.empty();
    return result;
}

}  // namespace inertial
