/*
 * Looks for faults in a scene graph in two passes that share one Check, which keeps the first
 * fault and stops the rest of the work. The first pass walks the graph by its fields and children
 * and compares the kind of each held node with what the field's name calls for. Only when that
 * succeeds does a callback action traverse the graph and compare the index lists of shapes with
 * the lengths of the lists they point into. The order matters, because traversal already uses the
 * held nodes as the kinds their fields expect.
 */
#include "engine/meshcheck.h"

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoIndexedShape.h>
#include <Inventor/VRMLnodes/SoVRMLColor.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedLineSet.h>
#include <Inventor/VRMLnodes/SoVRMLNormal.h>
#include <Inventor/VRMLnodes/SoVRMLTextureCoordinate.h>

#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLAudioClip.h>
#include <Inventor/VRMLnodes/SoVRMLFontStyle.h>
#include <Inventor/VRMLnodes/SoVRMLGeometry.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLTexture.h>
#include <Inventor/VRMLnodes/SoVRMLTextureTransform.h>
#include <Inventor/fields/SoMFNode.h>
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/lists/SoFieldList.h>
#include <Inventor/nodes/SoGroup.h>

#include <set>
#include <string>

namespace {

struct Check
{
    // Empty means no fault so far, so a fault must be reported with a non-empty text.
    std::string problem;
    bool failed() const { return !problem.empty(); }
    void fail(const std::string& what)
    {
        // Later faults are dropped, so the checks can run on after a failure without hiding the
        // first message.
        if (problem.empty()) problem = what;
    }
};

// Every entry is -1 (the end of a face) or an index below `count`.
bool indicesBelow(const SoMFInt32& list, int count)
{
    // An empty list passes whatever `count` is; with a count of 0 any entry but -1 fails.
    for (int i = 0; i < list.getNum(); ++i)
        if (list[i] < -1 || list[i] >= count) return false;
    return true;
}

// Every face (a run of indices up to -1 or the end) has at least `least` corners.
bool facesHaveCorners(const SoMFInt32& list, int least)
{
    int corners = 0;
    for (int i = 0; i < list.getNum(); ++i) {
        if (list[i] == -1) {
            // Two -1 in a row make a face of no corners, which fails for any `least` above 0.
            if (corners < least) return false;
            corners = 0;
        } else {
            ++corners;
        }
    }
    // The last face may lack its closing -1. With `least` 3, the list 0 1 2 -1 3 4 passes its
    // first face and fails here with 2 corners; a list that is empty or ends in -1 arrives with 0
    // and passes.
    return corners == 0 || corners >= least;
}

int faceCount(const SoMFInt32& coordIndex)
{
    int faces = 0;
    // A final entry counts once whether or not it is -1, so 0 1 2 -1 3 4 5 and the same list with
    // a closing -1 both give 2.
    for (int i = 0; i < coordIndex.getNum(); ++i)
        if (coordIndex[i] == -1 || i + 1 == coordIndex.getNum()) ++faces;
    return faces;
}

// A property (normals, colours) given per vertex or per face, through its own index list or
// through the coordinate indices.
void checkProperty(Check& check, const char* what, int count, const SoMFInt32& ownIndex,
                   bool perVertex, const SoMFInt32& coordIndex)
{
    bool ok = true;
    // An index list of its own takes precedence over `perVertex`. Without one, per-vertex values
    // are picked by the coordinate indices, so a face using point 7 needs at least 8 values;
    // per-face values are taken in face order, so 2 faces need at least 2.
    if (ownIndex.getNum() > 0) ok = indicesBelow(ownIndex, count);
    else if (perVertex) ok = indicesBelow(coordIndex, count);
    else ok = faceCount(coordIndex) <= count;
    if (!ok) check.fail(std::string("a face uses a ") + what + " the file does not list");
}

// Returns the held node as a Node, or null both for an empty field and for a node of the wrong
// kind. Only the second is a fault, so callers can simply skip a property when they get null.
template <class Field, class Node>
Node* nodeOf(Check& check, const Field& field, const char* what)
{
    SoNode* node = field.getValue();
    if (!node) return nullptr;
    if (!node->isOfType(Node::getClassTypeId())) {
        check.fail(std::string("the ") + what + " field holds a node of another kind");
        return nullptr;
    }
    return static_cast<Node*>(node);
}

void checkVrmlFaceSet(Check& check, const SoVRMLIndexedFaceSet* faces)
{
    const auto* coord = nodeOf<SoSFNode, SoVRMLCoordinate>(check, faces->coord, "coord");
    // Without a coordinate node the count is 0, so any face that names a point is a fault, while
    // an empty index list still passes.
    const int points = coord ? coord->point.getNum() : 0;
    if (!indicesBelow(faces->coordIndex, points)) check.fail("a face names a point the file does not list");
    if (!facesHaveCorners(faces->coordIndex, 3)) check.fail("a face has fewer than three corners");
    if (const auto* normal = nodeOf<SoSFNode, SoVRMLNormal>(check, faces->normal, "normal"))
        checkProperty(check, "normal", normal->vector.getNum(), faces->normalIndex,
                      faces->normalPerVertex.getValue(), faces->coordIndex);
    if (const auto* color = nodeOf<SoSFNode, SoVRMLColor>(check, faces->color, "color"))
        checkProperty(check, "colour", color->color.getNum(), faces->colorIndex,
                      faces->colorPerVertex.getValue(), faces->coordIndex);
    // Texture coordinates have no per-face form, hence the fixed true.
    if (const auto* tex = nodeOf<SoSFNode, SoVRMLTextureCoordinate>(check, faces->texCoord, "texCoord"))
        checkProperty(check, "texture coordinate", tex->point.getNum(), faces->texCoordIndex, true,
                      faces->coordIndex);
}

void checkVrmlLineSet(Check& check, const SoVRMLIndexedLineSet* lines)
{
    const auto* coord = nodeOf<SoSFNode, SoVRMLCoordinate>(check, lines->coord, "coord");
    const int points = coord ? coord->point.getNum() : 0;
    if (!indicesBelow(lines->coordIndex, points)) check.fail("a line names a point the file does not list");
    // One point is enough for a line here; only an empty run between separators is refused.
    if (!facesHaveCorners(lines->coordIndex, 1)) check.fail("a line has no points");
    if (const auto* color = nodeOf<SoSFNode, SoVRMLColor>(check, lines->color, "color"))
        checkProperty(check, "colour", color->color.getNum(), lines->colorIndex,
                      lines->colorPerVertex.getValue(), lines->coordIndex);
}

// Called by the action before each shape is traversed, with the Check from meshIndicesValid as
// `data`. Returning ABORT ends the whole traversal at the first fault.
SoCallbackAction::Response visit(void* data, SoCallbackAction* action, const SoNode* node)
{
    Check& check = *static_cast<Check*>(data);
    if (node->isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) {
        checkVrmlFaceSet(check, static_cast<const SoVRMLIndexedFaceSet*>(node));
    } else if (node->isOfType(SoVRMLIndexedLineSet::getClassTypeId())) {
        checkVrmlLineSet(check, static_cast<const SoVRMLIndexedLineSet*>(node));
    } else if (node->isOfType(SoIndexedShape::getClassTypeId())) {
        // Inventor shapes take their points from the state the traversal has built.
        const auto* shape = static_cast<const SoIndexedShape*>(node);
        if (!indicesBelow(shape->coordIndex, action->getNumCoordinates()))
            check.fail("a face names a point the file does not list");
        // The minimum is 1 rather than 3 because this base class covers line sets as well as face
        // sets.
        if (!facesHaveCorners(shape->coordIndex, 1)) check.fail("a face has no corners");
        // An empty list is skipped, and one holding just -1 passes, so only real references are
        // compared with the normals in the state at this point.
        if (shape->normalIndex.getNum() > 0 && !indicesBelow(shape->normalIndex, action->getNumNormals()))
            check.fail("a face uses a normal the file does not list");
        if (shape->textureCoordIndex.getNum() > 0 &&
            !indicesBelow(shape->textureCoordIndex, action->getNumTextureCoordinates()))
            check.fail("a face uses a texture coordinate the file does not list");
    }
    return check.failed() ? SoCallbackAction::ABORT : SoCallbackAction::CONTINUE;
}

// The kind of node a VRML field of this name must hold. Coin's reader takes any node in any
// node field, and its nodes then use what they hold as the kind they expect.
SoType expectedType(const SbName& field)
{
    // Rules go by field name alone, whatever node the field belongs to. The table holds functions
    // rather than types, so a type is asked for only when a name matches.
    static const struct { const char* field; SoType (*type)(); } rules[] = {
        {"appearance", SoVRMLAppearance::getClassTypeId},
        {"geometry", SoVRMLGeometry::getClassTypeId},
        {"material", SoVRMLMaterial::getClassTypeId},
        {"texture", SoVRMLTexture::getClassTypeId},
        {"textureTransform", SoVRMLTextureTransform::getClassTypeId},
        {"coord", SoVRMLCoordinate::getClassTypeId},
        {"normal", SoVRMLNormal::getClassTypeId},
        {"color", SoVRMLColor::getClassTypeId},
        {"texCoord", SoVRMLTextureCoordinate::getClassTypeId},
        {"fontStyle", SoVRMLFontStyle::getClassTypeId},
        {"source", SoVRMLAudioClip::getClassTypeId},
    };
    for (const auto& rule : rules)
        if (field == rule.field) return rule.type();
    // The bad type stands for "no rule": the caller then accepts any node in the field but still
    // walks into it.
    return SoType::badType();
}

// Walks every node reachable through children and node fields, once each.
void checkNodeFields(Check& check, SoNode* node, std::set<SoNode*>& seen)
{
    // A node shared by several parents is entered once, and a graph that loops back on itself
    // still ends. The failure test also unwinds the recursion quickly once a fault is known.
    if (!node || check.failed() || !seen.insert(node).second) return;
    SoFieldList fields;
    const int count = node->getFields(fields);
    for (int i = 0; i < count; ++i) {
        SoField* field = fields[i];
        if (field->isOfType(SoSFNode::getClassTypeId())) {
            SoNode* held = static_cast<SoSFNode*>(field)->getValue();
            SbName name;
            node->getFieldName(field, name);
            const SoType expected = expectedType(name);
            // Derived kinds satisfy a rule, so an indexed face set is accepted where a geometry is
            // expected. An empty field is no fault.
            if (held && expected != SoType::badType() && !held->isOfType(expected))
                check.fail(std::string("the ") + name.getString() + " field of a " +
                           node->getTypeId().getName().getString() + " holds a " +
                           held->getTypeId().getName().getString());
            checkNodeFields(check, held, seen);
        } else if (field->isOfType(SoMFNode::getClassTypeId())) {
            // Lists of nodes are walked without a rule for their own entries; the fields of those
            // entries are checked in turn.
            const auto* list = static_cast<SoMFNode*>(field);
            for (int k = 0; k < list->getNum(); ++k) checkNodeFields(check, (*list)[k], seen);
        }
    }
    // A group keeps its children outside its fields, so the loop above does not reach them. Nodes
    // met both ways are filtered by `seen`.
    if (node->isOfType(SoGroup::getClassTypeId())) {
        auto* group = static_cast<SoGroup*>(node);
        for (int k = 0; k < group->getNumChildren(); ++k) checkNodeFields(check, group->getChild(k), seen);
    }
}

}  // namespace

bool meshIndicesValid(SoNode* root, std::string& problem)
{
    Check check;
    std::set<SoNode*> seen;
    checkNodeFields(check, root, seen);
    // Must return before the action is applied, since the callbacks and the traversal count on
    // fields holding the right kinds.
    if (check.failed()) {
        problem = check.problem;
        return false;
    }
    SoCallbackAction action;
    action.addPreCallback(SoVRMLIndexedFaceSet::getClassTypeId(), visit, &check);
    action.addPreCallback(SoVRMLIndexedLineSet::getClassTypeId(), visit, &check);
    action.addPreCallback(SoIndexedShape::getClassTypeId(), visit, &check);
    action.apply(root);
    // Copied on success too, which clears any text the caller had in `problem`.
    problem = check.problem;
    return !check.failed();
}
