/*
 * Fills a joint descriptor with all six motions locked and commits it, and refreshes the frames of
 * a live joint in place.
 */
#include "Runtime/Physics/FixedJoint.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/JointKit.h"

KAVRA_IMPLEMENT_SERIALIZE(FixedJoint)

void FixedJoint::Create()
{
    NxD6JointDesc desc;
    // Only a simulating joint passes its settings on; otherwise the descriptor keeps its defaults.
    if (m_Joint != nullptr && m_Joint->getState() == NX_JS_SIMULATING)
        SaveKitDescription(*m_Joint, desc);
    desc.xMotion = desc.yMotion = desc.zMotion = NX_D6JOINT_MOTION_LOCKED;
    desc.swing1Motion = desc.swing2Motion = desc.twistMotion = NX_D6JOINT_MOTION_LOCKED;
    if (!SetupActors(desc, false))
        return ReleaseKitJoint();
    Commit(desc);
}

void FixedJoint::UpdateFrames(int32_t mask)
{
    if (!IsLive() || m_Joint == nullptr)
        return;
    NxD6JointDesc desc;
    // Reading everything back first keeps the settings that FillFrames does not touch.
    SaveKitDescription(*m_Joint, desc);
    FillFrames(desc, mask);
    LoadKitDescription(*m_Joint, desc);
}
