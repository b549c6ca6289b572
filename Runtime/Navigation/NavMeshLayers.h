#pragma once
// The game's 32 navigation layers: a name, a traversal cost and which of them may be edited, per
// area number of the mesh's polygons. Path searches take their default costs from here.
#include <cstdint>
#include <string>

#include "Runtime/Objects/GlobalGameManager.h"

struct NavMeshLayerData
{
    enum { kNameEditable = 1, kCostEditable = 2 };
    std::string name;
    float cost = 1.0f;
    int32_t editType = kNameEditable | kCostEditable;

    static const char* GetTypeString() { return "NavMeshLayerData"; }
    // A field the user may not change shows with 0x10; the edit type itself is hidden too.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", (editType & kNameEditable) ? 0u : 0x10u);
        transfer.Align();
        transfer.Transfer(cost, "cost", (editType & kCostEditable) ? 0u : 0x10u);
        transfer.Transfer(editType, "editType", 0x11u);
    }
};

class NavMeshLayers : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(NavMeshLayers, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(NavMeshLayers)

public:
    enum { kLayerCount = 32, kBuiltinLayerCount = 3 };

    NavMeshLayers(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;

    // "Index out of bounds" and 0 past the last layer.
    float GetLayerCost(unsigned index) const;
    // Reaches every crowd agent's filter; no edit-type check.
    void SetLayerCost(unsigned index, float cost);
    // The first layer of exactly this name; -1 for none.
    int GetNavMeshLayerFromName(const std::string& name) const;
    const NavMeshLayerData& GetLayer(int index) const { return m_Layers[index]; }
    void SetLayerName(int index, const std::string& name) { m_Layers[index].name = name; }

    // "Built-in Layer %d" for 0..2, "User Layer %d" (from 0) after them.
    static std::string GetSlotName(int index);

private:
    NavMeshLayerData m_Layers[kLayerCount];
};

// The game's table, from its manager slot; null before "mainData" is read.
NavMeshLayers* GetNavMeshLayers();
