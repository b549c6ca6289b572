/*
 * Pushes the component's four spring settings into a kit distance joint. Create builds or rebuilds
 * the whole description, UpdateFrames refreshes just the frames, and each setter stores its field
 * and lets Push patch the live joint. All three start from the description of the existing joint
 * where there is one, so settings they do not touch survive.
 */
#include "Runtime/Physics/SpringJoint.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/JointKit.h"

KAVRA_IMPLEMENT_SERIALIZE(SpringJoint)

void SpringJoint::Reset()
{
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::Create()
{
    NxDistanceJointDesc desc;
    // Starting from a simulating joint's description carries over what is not overwritten below;
    // otherwise the description keeps its defaults.
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitDescription(*m_Joint, desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    // The limits are sorted here, not in the setters: a minimum of 3 with a maximum of 1 gives the
    // kit 1 to 3, while both fields keep what was set.
    desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    desc.flags |= NX_DJF_MAX_DISTANCE_ENABLED | NX_DJF_MIN_DISTANCE_ENABLED | NX_DJF_SPRING_ENABLED;
    if (!SetupActors(desc, false))
        return ReleaseKitJoint();
    Commit(desc);
}

void SpringJoint::UpdateFrames(int32_t mask)
{
    if (!IsLive() || m_Joint == nullptr)
        return;
    NxDistanceJointDesc desc;
    SaveKitDescription(*m_Joint, desc);
    FillFrames(desc, mask);
    LoadKitDescription(*m_Joint, desc);
}

void SpringJoint::Push(Changed changed)
{
    if (m_Joint == nullptr)
        return;
    NxDistanceJointDesc desc;
    if (!SaveKitDescription(*m_Joint, desc))
        return;
    // One group is replaced per call. Either distance rewrites both limits, since changing one can
    // swap their order.
    if (changed == Changed::kSpring)
        desc.spring.spring = m_Spring;
    else if (changed == Changed::kDamper)
        desc.spring.damper = m_Damper;
    else
    {
        desc.minDistance = std::min(m_MinDistance, m_MaxDistance);
        desc.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    }
    LoadKitDescription(*m_Joint, desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    Push(Changed::kSpring);
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    Push(Changed::kDamper);
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    Push(Changed::kDistances);
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    Push(Changed::kDistances);
}
