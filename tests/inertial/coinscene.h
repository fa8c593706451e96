// A written mesh file read by Coin, as the simulation programs read it, with
// the nodes the tests look at.
#ifndef VOIDRUN_TESTS_INERTIAL_COINSCENE_H
#define VOIDRUN_TESTS_INERTIAL_COINSCENE_H

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLWorldInfo.h>
#include <Inventor/nodes/SoSeparator.h>

#include <string>

#include "engine/findnode.h"

namespace inertial::testing {

class CoinScene {
public:
    explicit CoinScene(const std::string& text)
    {
        SoInput in;
        in.setBuffer(text.data(), text.size());
        root_ = SoDB::readAll(&in);
        if (root_ != nullptr) root_->ref();
    }
    ~CoinScene()
    {
        if (root_ != nullptr) root_->unref();
    }
    CoinScene(const CoinScene&) = delete;
    CoinScene& operator=(const CoinScene&) = delete;

    bool read() const { return root_ != nullptr; }

    // First node of type T in traversal order, or null.
    template <class T>
    const T* first() const
    {
        return root_ != nullptr ? findFirstNode<T>(root_) : nullptr;
    }

    // The face set of the first shape, or null.
    const SoVRMLIndexedFaceSet* faceSet() const
    {
        const SoVRMLShape* shape = first<SoVRMLShape>();
        SoNode* geometry = shape != nullptr ? shape->geometry.getValue() : nullptr;
        if (geometry == nullptr || !geometry->isOfType(SoVRMLIndexedFaceSet::getClassTypeId()))
            return nullptr;
        return static_cast<const SoVRMLIndexedFaceSet*>(geometry);
    }

    // The points of that face set, or null.
    const SoVRMLCoordinate* coordinates() const
    {
        const SoVRMLIndexedFaceSet* faces = faceSet();
        return faces != nullptr ? static_cast<const SoVRMLCoordinate*>(faces->coord.getValue())
                                : nullptr;
    }

private:
    SoSeparator* root_ = nullptr;
};

}  // namespace inertial::testing

#endif
