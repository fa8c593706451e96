#include "tools/inertial/meshimport.h"
#include "common/outputnames.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <vector>

#include "tools/inertial/meshtopology.h"

namespace inertial {

namespace {

// Extension of the file name part, with its dot, in small letters ("" if none).
std::string extensionOf(const std::string& fileName)
{
    const std::size_t dot = extensionStart(fileName);
    std::string ext = dot == std::string::npos ? "" : fileName.substr(dot);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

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

    void apply(const aiVector3D& p, std::vector<float>& out) const
    {
        for (int i = 0; i < 3; ++i)
            out.push_back(static_cast<float>(m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3]));
    }
};

// Appends the triangles of every mesh under node, in the coordinates of the
// scene's root: 9 floats each. Points and lines are left out.
void collectTriangles(const aiScene& scene, const aiNode& node, const Transform& parent,
                      std::vector<float>& corners, unsigned& meshes)
{
    const Transform here = parent.then(node.mTransformation);
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[i]];
        ++meshes;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (unsigned k = 0; k < 3; ++k) here.apply(mesh.mVertices[face.mIndices[k]], corners);
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        collectTriangles(scene, *node.mChildren[c], here, corners, meshes);
}

}  // namespace

bool importerReads(const std::string& fileName, std::istream& zdroj)
{
    char head[5] = {};
    zdroj.read(head, sizeof head);
    const bool vrmlHeader = zdroj.gcount() == 5 && std::string(head, 5) == "#VRML";
    zdroj.clear();
    zdroj.seekg(0);
    const std::string ext = extensionOf(fileName);
    if (vrmlHeader || ext == ".wrl" || ext == ".vrml" || ext.empty()) return false;
    return Assimp::Importer().IsExtensionSupported(ext);
}

ReadResult importMesh(ToolState& state, const std::string& fileName, std::ostream& out)
{
    out << "\n";
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(
        fileName, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
    if (scene == nullptr || scene->mRootNode == nullptr ||
        (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
        const std::string why = scene == nullptr ? importer.GetErrorString() : "no complete scene";
        out << "Import failed: " << why << " !!!\n";
        return ReadResult::Malformed;
    }
    std::vector<float> corners;
    unsigned meshes = 0;
    collectTriangles(*scene, *scene->mRootNode, Transform{}, corners, meshes);
    if (corners.empty()) {
        out << "Import failed: no triangles !!!\n";
        return ReadResult::Malformed;
    }
    if (!std::all_of(corners.begin(), corners.end(), [](float x) { return std::isfinite(x); })) {
        out << "Import failed: a coordinate is not a finite number !!!\n";
        return ReadResult::Malformed;
    }

    // One point per position, as the new file will list them.
    std::size_t distinct = 0;
    const std::vector<std::uint32_t> ids = weldPoints(corners.data(), corners.size() / 3, distinct);
    std::vector<float> points(3 * distinct);
    for (std::size_t c = 0; c < ids.size(); ++c)
        std::copy_n(&corners[3 * c], 3, &points[3 * std::size_t(ids[c])]);

    out << "Imported: " << meshes << (meshes == 1 ? " mesh, " : " meshes, ") << distinct
        << " points, " << ids.size() / 3 << " triangles\n";
    storeMesh(state, std::move(points), ids, std::move(corners), true);
    out << "Soubor nacten.\n\n";
    return ReadResult::Ok;
}

}  // namespace inertial
