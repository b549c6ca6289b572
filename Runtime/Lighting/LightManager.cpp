/*
 * Threads the lights into a list through nodes obtained from the lights themselves. A null next
 * marks a node as unlisted, and adding, removing and the listed test all rest on that convention.
 * One global instance serves all callers and must exist before the accessor that returns a
 * reference is used.
 */
#include "Runtime/Lighting/LightManager.h"

#include <cstddef>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
LightManager* s_LightManager = nullptr;

void Unlink(LightListNode& node)
{
    if (node.next == nullptr)
        return;
    // The links are nulled after the neighbours are joined, so a second call does nothing. A loop
    // over the list must not unlink the light it stands on, since its step reads next.
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = node.next = nullptr;
}

} // namespace

LightManager::LightManager()
{
    m_Sentinel.previous = m_Sentinel.next = &m_Sentinel;
}

LightManager::~LightManager()
{
    // Unlinking resets each node, so a light that outlives the manager reads as unlisted.
    while (!IsEmpty())
        Unlink(*m_Sentinel.next);
}

Light& LightManager::Iterator::operator*() const
{
    return *m_Node->owner;
}

bool LightManager::IsListed(const Light& light)
{
    return const_cast<Light&>(light).GetListNode().next != nullptr;
}

void LightManager::AddLight(Light& light)
{
    LightListNode& node = light.GetListNode();
    Unlink(node);
    node.previous = m_Sentinel.previous;
    node.next = &m_Sentinel;
    m_Sentinel.previous->next = &node;
    m_Sentinel.previous = &node;
}

void LightManager::RemoveLight(Light& light)
{
    Unlink(light.GetListNode());
}

size_t LightManager::GetLightCount() const
{
    size_t count = 0;
    for (const LightListNode* node = m_Sentinel.next; node != &m_Sentinel; node = node->next)
        ++count;
    return count;
}

void LightManager::GetLights(int32_t type, int32_t layer, dynamic_array<Light*>& out)
{
    out.clear();
    // Layer 3 gives 8; a layer outside 0 to 31 gives 0, which matches no light.
    const uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    for (Light& light : *this)
        if (light.GetType() == type && (light.GetCullingMask() & bit) != 0)
            out.push_back(&light);
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}

LightManager& GetLightManager()
{
    return *s_LightManager;
}

void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = KAVRA_NEW(LightManager, kMemRenderer)();
}

void DestroyLightManager()
{
    KAVRA_DELETE(s_LightManager, kMemRenderer);
    s_LightManager = nullptr;
}
