/*
 * Builds a Box2D distance joint that acts as a rope, from the scaled anchors and a clamped maximum
 * length. The length is clamped both on stored values and in the setter, which also updates a
 * joint that already exists.
 */
#include "Runtime/Physics2D/DistanceJoint2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

KAVRA_IMPLEMENT_SERIALIZE(DistanceJoint2D)

namespace
{
const float kMinDistance = 0.005f;
const float kMaxDistance = 1000000.0f;
} // namespace

void DistanceJoint2D::ClampStoredValues()
{
    Super::ClampStoredValues();
    m_Distance = Box2DAdapter::Clamp(m_Distance, kMinDistance, kMaxDistance);
}

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
}

void DistanceJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    b2DistanceJointDef def;
    GetScaledAnchors(def.localAnchorA, def.localAnchorB);
    def.length = m_Distance;
    // A minimum below the maximum, with zero stiffness, makes Box2D enforce only the limits: with
    // a distance of 3, anchors 2 apart are left alone.
    def.minLength = 0.0f;
    def.maxLength = m_Distance;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    CreateJointFromDef(def);
}

void DistanceJoint2D::SetDistance(float distance)
{
    m_Distance = Box2DAdapter::Clamp(distance, kMinDistance, kMaxDistance);
    if (m_Joint != nullptr)
        Box2DAdapter::SetRope(*static_cast<b2DistanceJoint*>(m_Joint), m_Distance);
}
