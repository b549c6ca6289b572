#pragma once
// The base of every asset that carries its own name, serialized as "m_Name".
#include <string>

#include "Runtime/Foundation/ConstantString.h"
#include "Runtime/Objects/EditorExtension.h"

class NamedObject : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    KAVRA_DECLARE_SERIALIZE(NamedObject)

public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) { m_Name.SetEmpty(); }
    ~NamedObject() override { m_Name.Release(); }

    const char* GetName() const override { return m_Name.c_str(); }
    // Nothing when the text is unchanged.
    void SetName(const char* name) override;

private:
    ConstantString m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    // Readers start from an empty name, so stored data without one ends unnamed.
    std::string name;
    if (!transfer.IsReading())
        name = m_Name.c_str();
    transfer.Transfer(name, "m_Name", 1);
    if (transfer.IsReading())
        m_Name.Assign(name.c_str(), GetMemoryLabel());
}
