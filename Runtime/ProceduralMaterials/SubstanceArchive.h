#pragma once
// A procedural-material package as the game's data holds it: the bytes the kit's linker reads, and
// at run time the linked data kept per prototype and the bookkeeping of one link pass.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"

class SubstanceArchive : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    KAVRA_DECLARE_SERIALIZE(SubstanceArchive)

public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    // The class callbacks: the generation service lives from post-initialise to cleanup.
    static void PostInitializeClass();
    static void CleanupClass();

    const uint8_t* GetPackageData() const { return m_PackageData.data(); }
    size_t GetPackageSize() const { return m_PackageData.size(); }
    dynamic_array<uint8_t>& GetPackageBytes() { return m_PackageData; }

    bool HasLinkedData(const std::string& prototype) const { return m_LinkedData.count(prototype) != 0; }
    const uint8_t* GetLinkedData(const std::string& prototype) const;
    bool SaveLinkedData(const std::string& prototype, const uint8_t* data, size_t size);

    // One link pass's bookkeeping.
    bool IsPushed() const { return m_Pushed; }
    void SetPushed(bool pushed) { m_Pushed = pushed; }
    std::set<std::string>& GetPushedPrototypes() { return m_PushedPrototypes; }
    void ResetPushState()
    {
        m_Pushed = false;
        m_PushedPrototypes.clear();
    }

private:
    dynamic_array<uint8_t> m_PackageData;
    bool m_Pushed = false;
    std::set<std::string> m_PushedPrototypes;
    std::map<std::string, uint8_t*> m_LinkedData;
};
