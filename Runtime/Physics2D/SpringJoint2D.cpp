/*
 * Makes a Box2D distance joint and turns the stored frequency and damping ratio into its spring.
 * Create, the setters and MassChanged all end in ApplySpring, so a running joint follows the
 * fields without being rebuilt.
 */
#include "Runtime/Physics2D/SpringJoint2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

KAVRA_IMPLEMENT_SERIALIZE(SpringJoint2D)

namespace
{
const float kSpringMinDistance = 0.005f;
const float kSpringMaxValue = 1000000.0f;
} // namespace

void SpringJoint2D::ClampStoredValues()
{
    Super::ClampStoredValues();
    // The lower end keeps the rest distance above zero: a stored 0 becomes 0.005.
    m_Distance = Box2DAdapter::Clamp(m_Distance, kSpringMinDistance, kSpringMaxValue);
    m_DampingRatio = Box2DAdapter::Clamp(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = Box2DAdapter::Clamp(m_Frequency, 0.0f, kSpringMaxValue);
}

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 10.0f;
}

void SpringJoint2D::Create()
{
    if (!IsGameObjectActive())
        return;
    b2DistanceJointDef def;
    GetScaledAnchors(def.localAnchorA, def.localAnchorB);
    // Equal lengths and the def's default zero stiffness make the joint rigid at first;
    // ApplySpring sets the real spring right after.
    def.length = m_Distance;
    def.minLength = m_Distance;
    def.maxLength = m_Distance;
    CreateJointFromDef(def);
    // The stiffness needs both bodies' masses, known once the joint holds them.
    ApplySpring();
}

void SpringJoint2D::ApplySpring()
{
    // Without a joint the values wait in the fields for the next Create.
    if (m_Joint != nullptr)
        Box2DAdapter::SetSpring(*static_cast<b2DistanceJoint*>(m_Joint), m_Distance, m_Frequency, m_DampingRatio);
}

void SpringJoint2D::MassChanged()
{
    // For the same frequency, doubling both masses doubles the stiffness, so the old value would
    // no longer fit.
    ApplySpring();
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = Box2DAdapter::Clamp(distance, kSpringMinDistance, kSpringMaxValue);
    ApplySpring();
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = Box2DAdapter::Clamp(ratio, 0.0f, 1.0f);
    ApplySpring();
}

void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = Box2DAdapter::Clamp(frequency, 0.0f, kSpringMaxValue);
    ApplySpring();
}
