#pragma once
// A component class of older content with nothing of its own: files may still list it, so it
// loads as a bare component.
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"

class Pipeline : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Pipeline, Component)
    KAVRA_DECLARE_SERIALIZE(Pipeline)

public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

template<class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
