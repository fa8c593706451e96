/*
 * Decides whether a VRML 2.0 text needs its scene drawn, and draws it through Coin when asked. The
 * decision is lexical: words outside comments and strings are matched against node names, with no
 * parsing of the structure. The reading loads the whole scene graph, then walks it with a callback
 * action that turns each shape into triangles and appends their transformed corners to the result.
 * Failures come back as a message with ok left false.
 */
#include "tools/inertial/vrmlscene.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <cctype>
#include <set>

namespace inertial {

namespace {

// Nodes that place, pick, repeat or fetch what is drawn, or draw a body of
// their own: under any of them the point list as written is not the body drawn.
const std::set<std::string_view> kSceneNodes = {
    "Transform", "Billboard", "LOD", "Switch", "Inline", "PROTO", "EXTERNPROTO", "USE",
    "Box", "Cone", "Cylinder", "Sphere", "ElevationGrid", "Extrusion", "Text"};

bool isWordChar(char ch)
{
    return !std::isspace(static_cast<unsigned char>(ch)) && ch != ',' && ch != '#' && ch != '"' &&
           ch != '{' && ch != '}' && ch != '[' && ch != ']';
}

// Calls word(w) for every word of the VRML text outside comments and strings.
template <class Word>
void forEachWord(std::string_view text, const Word& word)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '#') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (ch == '"') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. An unclosed string leaves i past the end of the text, which ends the outer
            // loop.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
        } else if (isWordChar(ch)) {
            const std::size_t begin = i;
            while (i < text.size() && isWordChar(text[i])) ++i;
            word(text.substr(begin, i - begin));
        } else {
            ++i;
        }
    }
}

struct Collected {
    VrmlTriangles* result;
    const SoNode* lastShape = nullptr;
};

void collectTriangle(void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1,
                     const SoPrimitiveVertex* v2, const SoPrimitiveVertex* v3)
{
    Collected& collected = *static_cast<Collected*>(data);
    // Coin's matrices act on row vectors: p' = p M, the translation in the last row.
    const SbMatrix& m = action->getModelMatrix();
    // The products are summed in double although Coin's points and matrices are float. With a
    // translation of (10, 0, 0) alone, the point (1, 2, 3) becomes (11, 2, 3).
    for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
        const SbVec3f& p = v->getPoint();
        for (int j = 0; j < 3; ++j)
            collected.result->corners.push_back(double(p[0]) * m[0][j] + double(p[1]) * m[1][j] +
                                                double(p[2]) * m[2][j] + double(m[3][j]));
    }
    const SoNode* shape = action->getCurPathTail();
    // A shape's triangles arrive together, so a change of node starts the next shape; one that
    // yields no triangles is not counted.
    if (shape != collected.lastShape) {
        collected.lastShape = shape;
        ++collected.result->shapes;
    }
}

void keepReadError(const SoError* error, void* data)
{
    std::string& message = *static_cast<std::string*>(data);
    // The first error is kept; later ones do not replace it.
    if (message.empty()) message = error->getDebugString().getString();
}

}  // namespace

bool isGzipped(std::string_view head)
{
    // The casts matter where char is signed: 0x8b would otherwise compare as a negative number.
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
           static_cast<unsigned char>(head[1]) == 0x8b;
}

std::string sceneReason(std::string_view text)
{
    if (text.substr(0, 10) != "#VRML V2.0") return "";
    // The set drops repeats and sorts: two Shapes, two Transforms and a Box give "2 shapes, Box,
    // Transform".
    std::set<std::string> reasons;
    int shapes = 0;
    forEachWord(text, [&](std::string_view word) {
        if (word == "Shape") ++shapes;
        else if (kSceneNodes.count(word) > 0) reasons.insert(std::string(word));
    });
    std::string reason;
    if (shapes > 1) reason = std::to_string(shapes) + " shapes";
    for (const std::string& node : reasons) reason += (reason.empty() ? "" : ", ") + node;
    return reason;
}

VrmlTriangles readVrmlScene(const std::string& fileName)
{
    VrmlTriangles result;
    SoDB::init();
    std::string readError;
    SoReadError::setHandlerCallback(keepReadError, &readError);
    SoInput in;
    if (!in.openFile(fileName.c_str(), TRUE)) {
        result.message = "Coin cannot open the file";
        return result;
    }
    SoSeparator* root = SoDB::readAll(&in);
    if (root == nullptr) {
        result.message = readError.empty() ? "Coin cannot read the file as a scene" : readError;
        // Coin's messages run over several lines: the first says what.
        result.message = result.message.substr(0, result.message.find('\n'));
        return result;
    }
    // The root arrives with a reference count of zero; without this reference, applying the action
    // could delete it.
    root->ref();
    Collected collected{&result};
    SoCallbackAction action;
    action.addTriangleCallback(SoShape::getClassTypeId(), collectTriangle, &collected);
    action.apply(root);
    root->unref();
    // A scene that draws no triangles also ends here, with corners empty and shapes 0.
    result.ok = true;
    return result;
}

}  // namespace inertial
