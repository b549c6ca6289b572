/*
 * Computes the world-space box of an occlusion area from its stored centre and size and the game
 * object's Transform, falling back to the stored values when there is no Transform.
 */
#include "Runtime/Lighting/OcclusionArea.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(OcclusionArea)

namespace
{
Transform* AreaTransform(OcclusionArea& area)
{
    GameObject* go = area.GetGameObjectPtr();
    return go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
}
} // namespace

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1, 1, 1);
    m_Center = Vector3f::zero;
    m_IsViewVolume = true;
}

Vector3f OcclusionArea::GetWorldCenter()
{
    Transform* transform = AreaTransform(*this);
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

Vector3f OcclusionArea::GetWorldExtent()
{
    Transform* transform = AreaTransform(*this);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    // Absolute values keep the half size positive under a mirroring scale: size (2, 4, 6) with
    // scale (-1, 0.5, 2) gives (1, 1, 6). Rotation is not applied.
    return Vector3f(std::fabs(m_Size.x * scale.x), std::fabs(m_Size.y * scale.y), std::fabs(m_Size.z * scale.z)) * 0.5f;
}
