/*
 * Stores a package's bytes, starts and stops the generation service with the class, and keeps
 * linked data per prototype. PackSubstances saves a lone material's link result here and finds it
 * again on a later pass. The archive owns those copies and frees them in its destructor, after the
 * service and the materials have dropped their pointers to it.
 */
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

KAVRA_IMPLEMENT_SERIALIZE(SubstanceArchive)

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The package holds no object references, so a remap pass has nothing to do here.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_PackageData(kMemDynamicArray)
{
}

SubstanceArchive::~SubstanceArchive()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ForgetPackage(this);
    // Materials keep their kit handles (the kit holds its own copy of the linked data).
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_ProceduralMaterial, &materials, false);
    for (Object* object : materials)
        static_cast<ProceduralMaterial*>(object)->ForgetPackagePointer(this);
    for (auto& entry : m_LinkedData)
        KAVRA_FREE(kMemSubstance, entry.second);
    m_LinkedData.clear();
    m_PushedPrototypes.clear();
}

void SubstanceArchive::PostInitializeClass()
{
    CreateSubstanceSystem();
}

void SubstanceArchive::CleanupClass()
{
    DestroySubstanceSystem();
}

const uint8_t* SubstanceArchive::GetLinkedData(const std::string& prototype) const
{
    auto it = m_LinkedData.find(prototype);
    return it != m_LinkedData.end() ? it->second : nullptr;
}

// Copies the data, so the caller keeps its own buffer. The size is not kept, which is why
// PackSubstances writes it ahead of the bytes. An existing entry is never replaced.
bool SubstanceArchive::SaveLinkedData(const std::string& prototype, const uint8_t* data, size_t size)
{
    if (HasLinkedData(prototype))
    {
        KAVRA_LOG_AT("Trying to save linked substance data to a package that already has it", LogMode::ScriptOrigin | LogMode::Warning);
        return false;
    }
    // Running out of memory returns null here, and the caller then falls back to a private copy.
    uint8_t* copy = static_cast<uint8_t*>(MallocWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        KAVRA_LOG_AT("Could not allocate memory for a Substance package linked data", LogMode::ScriptOrigin | LogMode::Warning);
        return false;
    }
    std::memcpy(copy, data, size);
    m_LinkedData[prototype] = copy;
    return true;
}
