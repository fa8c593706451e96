#pragma once

#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoNode.h>

// The first node of type T (derived types included) under `root`, in traversal order, or null.
// Unlike the tail of a search path, this also reaches nodes that VRML grouping nodes hold as
// hidden children, such as the children of a Transform.
template <class T>
T* findFirstNode(SoNode* root)
{
    struct Search
    {
        static SoCallbackAction::Response found(void* data, SoCallbackAction*, const SoNode* node)
        {
            *static_cast<const SoNode**>(data) = node;
            return SoCallbackAction::ABORT;
        }
    };
    const SoNode* node = nullptr;
    SoCallbackAction action;
    action.addPreCallback(T::getClassTypeId(), &Search::found, &node);
    action.apply(root);
    return const_cast<T*>(static_cast<const T*>(node));
}
