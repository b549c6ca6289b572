#pragma once
// The thin base of game objects, components and named assets.
#include "Runtime/Objects/ObjectDefines.h"

class EditorExtension : public Object
{
    KAVRA_DECLARE_OBJECT_CLASS(EditorExtension, Object)
    KAVRA_DECLARE_SERIALIZE(EditorExtension)

public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    // Prefab parents exist only at authoring time.
    virtual bool IsPrefabParent() const { return false; }
};

template<class TransferFunction>
void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
