#include "engine/collisionmesh.h"

#include "engine/meshwidth.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

std::uint64_t hashOf(const std::vector<SbVec3f>& corners)
{
    // FNV-1a over the bits of the corners.
    std::uint64_t h = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(corners.data());
    for (std::size_t k = 0; k < corners.size() * sizeof(SbVec3f); ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    return h;
}

// Each corner once (a closed mesh names every corner in three or more triangles), in an order
// of their bits.
std::vector<SbVec3f> distinctCorners(std::vector<SbVec3f> corners)
{
    auto order = [](const SbVec3f& x, const SbVec3f& y) { return std::memcmp(&x, &y, sizeof x) < 0; };
    auto same = [](const SbVec3f& x, const SbVec3f& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    std::sort(corners.begin(), corners.end(), order);
    corners.erase(std::unique(corners.begin(), corners.end(), same), corners.end());
    return corners;
}

bool sameCorners(const std::vector<SbVec3f>& a, const std::vector<SbVec3f>& b)
{
    // An empty vector's data may be null, which memcmp may not be given even for no bytes.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SbVec3f)) == 0);
}

}  // namespace

std::shared_ptr<const CollisionMesh> shareCollisionMesh(std::vector<SbVec3f> corners)
{
    // Meshes in use, by the hash of their corners; a mesh goes with the last body that used it.
    static std::unordered_multimap<std::uint64_t, std::weak_ptr<const CollisionMesh>> inUse;
    const std::uint64_t key = hashOf(corners);
    auto range = inUse.equal_range(key);
    for (auto it = range.first; it != range.second;) {
        std::shared_ptr<const CollisionMesh> mesh = it->second.lock();
        if (!mesh) {
            it = inUse.erase(it);
            continue;
        }
        if (sameCorners(mesh->triangles, corners)) return mesh;
        ++it;
    }
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->tree = buildMeshTree(corners);
    mesh->width = smallestWidth(corners);
    mesh->corners = distinctCorners(corners);
    mesh->triangles = std::move(corners);
    inUse.emplace(key, mesh);
    return mesh;
}
