#pragma once
// The component on a tree prefab: when such a tree stands in a scene as an ordinary object, it
// feeds the wind at its renderer's bounds to the renderer's shaders ("_Wind") before each draw.
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"

class Tree : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Tree, Component)
    KAVRA_DECLARE_SERIALIZE(Tree)

public:
    Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void InitializeClass();
    // The renderer sends "OnWillRenderObject" to this component.
    uint32_t CalculateSupportedMessages() override { return 16; }
    void OnWillRenderObject();
};
