#pragma once
// Pieces the forward, deferred and vertex-lit loops share: the render-queue callbacks of one run,
// the pass option check, the node's LOD fade and the growing of receiver bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"

// Per-entry data of the forward and vertex-lit loops.
struct ForwardObjectData
{
    float inverseScale;
    float lodFade;
    int32_t lightDataOffset; // -1: the object is not drawn
    int32_t subShaderIndex;
};

// The render manager's callbacks of one run, in key order.
class QueueCallbackCursor
{
public:
    QueueCallbackCursor(int32_t rangeMin, int32_t rangeMax, CullResults* results)
        : m_Manager(GetRenderManagerPtr()), m_RangeMax(rangeMax), m_Results(results)
    {
        if (m_Manager != nullptr)
            m_Next = m_Manager->GetCustomRenderCallbacks().lower_bound(rangeMin);
    }
    // Every callback not run yet whose key is at most queue.
    void RunUpTo(int32_t queue)
    {
        if (m_Manager == nullptr || m_Results == nullptr)
            return;
        const RenderManager::CustomRenderCallbacks& callbacks = m_Manager->GetCustomRenderCallbacks();
        while (m_Next != callbacks.end() && m_Next->first <= queue)
            (m_Next++)->second->RenderCustom(*m_Results);
    }
    // The rest of the range (below its end).
    void RunRemaining() { RunUpTo(m_RangeMax - 1); }

private:
    RenderManager* m_Manager;
    RenderManager::CustomRenderCallbacks::const_iterator m_Next;
    int32_t m_RangeMax;
    CullResults* m_Results;
};

// Whether every option bit the pass requires is enabled at the current quality level.
inline bool PassOptionsEnabled(const ShaderLang::Pass& pass, bool softVegetation)
{
    uint32_t required = (uint32_t)pass.GetLightModeWord() & 0xFFFFu;
    if (softVegetation)
        required &= ~(uint32_t)ShaderLang::kPassOptionSoftVegetation;
    return required == 0;
}

inline float NodeLODFade(const VisibleNode& node)
{
    float fade;
    static_assert(sizeof(node.lodFade) == sizeof(float), "the fade is a float's bits");
    memcpy(&fade, &node.lodFade, sizeof(fade));
    return fade;
}

// The bounds grown to hold the box.
inline void GrowBounds(MinMaxAABB& bounds, const AABB& box)
{
    const Vector3f lo = box.m_Center - box.m_Extent, hi = box.m_Center + box.m_Extent;
    bounds.m_Min = Vector3f(std::min(bounds.m_Min.x, lo.x), std::min(bounds.m_Min.y, lo.y), std::min(bounds.m_Min.z, lo.z));
    bounds.m_Max = Vector3f(std::max(bounds.m_Max.x, hi.x), std::max(bounds.m_Max.y, hi.y), std::max(bounds.m_Max.z, hi.z));
}
