#include "Runtime/Navigation/NavMeshLayers.h"

#include <cstdio>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(NavMeshLayers)

NavMeshLayers* GetNavMeshLayers()
{
    return static_cast<NavMeshLayers*>(GetManagerPtrFromContext(ManagerContext::kNavMeshLayers));
}

NavMeshLayers::NavMeshLayers(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Names stay empty until reset or loaded; costs and edit types start as the defaults, so entries a
    // stored table lacks are complete.
    m_Layers[1].editType = 0;
    m_Layers[0].editType = m_Layers[2].editType = NavMeshLayerData::kCostEditable;
    m_Layers[2].cost = 2.0f;
}

std::string NavMeshLayers::GetSlotName(int index)
{
    char text[32];
    if (index < kBuiltinLayerCount)
        snprintf(text, sizeof(text), "Built-in Layer %d", index);
    else
        snprintf(text, sizeof(text), "User Layer %d", index - kBuiltinLayerCount);
    return text;
}

// Stored entries are matched by their slot names, so a file with fewer leaves the rest as they
// were and one with more has its extra entries skipped: the table always holds 32.
template<class TransferFunction>
void NavMeshLayers::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    for (int i = 0; i < kLayerCount; ++i)
    {
        const std::string slot = GetSlotName(i);
        transfer.Transfer(m_Layers[i], slot.c_str());
    }
}

void NavMeshLayers::Reset()
{
    Super::Reset();
    m_Layers[0].name = "Default";
    m_Layers[0].cost = 1.0f;
    m_Layers[0].editType = NavMeshLayerData::kCostEditable;
    m_Layers[1].name = "Not Walkable";
    m_Layers[1].cost = 1.0f;
    m_Layers[1].editType = 0;
    m_Layers[2].name = "Jump";
    m_Layers[2].cost = 2.0f;
    m_Layers[2].editType = NavMeshLayerData::kCostEditable;
    for (int i = kBuiltinLayerCount; i < kLayerCount; ++i)
    {
        m_Layers[i].cost = 1.0f;
        m_Layers[i].editType = NavMeshLayerData::kNameEditable | NavMeshLayerData::kCostEditable;
    }
}

float NavMeshLayers::GetLayerCost(unsigned index) const
{
    if (index >= (unsigned)kLayerCount)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Layers[index].cost;
}

void NavMeshLayers::SetLayerCost(unsigned index, float cost)
{
    if (index >= (unsigned)kLayerCount)
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Layers[index].cost = cost;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetLayerCost((int)index, cost);
}

int NavMeshLayers::GetNavMeshLayerFromName(const std::string& name) const
{
    for (int i = 0; i < kLayerCount; ++i)
        if (m_Layers[i].name == name)
            return i;
    return -1;
}
