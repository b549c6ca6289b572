/*
 * Gives each humanoid curve an index, a name and a name hash, and reads a curve's value or mask
 * bit by its index. BuildHumanoidCurveTable fills the shared name table, hashes the names and then
 * sets the flag that FindMuscleCurveIndex tests before it searches. The functions that take an
 * index split the range into consecutive blocks: motion, root, goals, muscles, left hand, right
 * hand. Their chained comparisons depend on that order.
 */
#include "Runtime/Animation/Core/HumanoidCurveTable.h"

#include "Runtime/Foundation/CRC32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace
{
struct HumanoidCurveEntry
{
    int32_t index;
    uint32_t hash;
};

char gHumanoidCurveNames[kHumanoidCurveCount][kHumanoidCurveNameSize];
HumanoidCurveEntry gHumanoidCurveEntries[kHumanoidCurveCount];
std::atomic<bool> gHumanoidCurveTableBuilt{false};

void SetCurveName(int32_t index, const std::string& name)
{
    char* slot = gHumanoidCurveNames[index];
    std::memset(slot, 0, kHumanoidCurveNameSize);
    // At most size - 1 characters are copied into the cleared slot, so the name always ends in a
    // zero. A longer name is cut, and its hash is then that of the cut text, because hashing reads
    // the slot.
    std::memcpy(slot, name.data(), std::min<size_t>(name.size(), kHumanoidCurveNameSize - 1));
}

void SetXformNames(int32_t base, const std::string& prefix)
{
    // The order must match XformComponent: offsets 0 to 2 are the translation, 3 to 6 the
    // rotation.
    static const char* const kComponents[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
    for (int32_t c = 0; c < 7; ++c)
        SetCurveName(base + c, prefix + kComponents[c]);
}

float XformComponent(const xform& x, int32_t component)
{
    return component < 3 ? x.t[component] : x.q[component - 3];
}

// Indexed by goal number, so the order must follow the goal constants of the pose.
const int32_t kGoalBones[kHumanGoalCount] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
} // namespace

void BuildHumanoidCurveTable()
{
    SetXformNames(kHumanoidMotionCurve, "Motion");
    SetXformNames(kHumanoidRootCurve, "Root");
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        SetXformNames(kHumanoidGoalCurve + 7 * g, HumanBoneName(kGoalBones[g]));
    for (int32_t m = 0; m < kHumanMuscleCount; ++m)
        SetCurveName(kHumanoidMuscleCurve + m, MuscleName(m));
    for (int32_t f = 0; f < kFingerCount; ++f)
        for (int32_t d = 0; d < kFingerDoFCount; ++d)
        {
            const std::string finger = std::string(FingerName(f)) + "." + FingerDoFName(d);
            SetCurveName(kHumanoidLeftHandCurve + f * kFingerDoFCount + d, "LeftHand." + finger);
            SetCurveName(kHumanoidRightHandCurve + f * kFingerDoFCount + d, "RightHand." + finger);
        }
    for (int32_t i = 0; i < kHumanoidCurveCount; ++i)
    {
        const char* name = gHumanoidCurveNames[i];
        gHumanoidCurveEntries[i] = {i, CRC32Finish(CRC32Update(CRC32Begin(), name, std::strlen(name)))};
    }
    std::sort(gHumanoidCurveEntries, gHumanoidCurveEntries + kHumanoidCurveCount,
              [](const HumanoidCurveEntry& a, const HumanoidCurveEntry& b) { return a.hash < b.hash; });
    // Stored last, with release order: a thread that reads true through the acquire load also sees
    // the finished names and entries.
    gHumanoidCurveTableBuilt.store(true, std::memory_order_release);
}

bool IsHumanoidCurveTableBuilt() { return gHumanoidCurveTableBuilt.load(std::memory_order_acquire); }

// Finds any curve of the table, not just muscles. Before the table is built the answer is -1, the
// same as for an unknown hash.
int32_t FindMuscleCurveIndex(uint32_t hash)
{
    if (!IsHumanoidCurveTableBuilt())
        return -1;
    for (const HumanoidCurveEntry& entry : gHumanoidCurveEntries)
        if (entry.hash == hash)
            return entry.index;
    return -1;
}

const char* HumanoidCurveName(int32_t index)
{
    // The flag is not tested here; before the build the zero-initialised table yields empty names.
    return index >= 0 && index < kHumanoidCurveCount ? gHumanoidCurveNames[index] : "";
}

bool HumanoidCurveMaskBit(const HumanPoseMask& mask, int32_t index)
{
    if (index < 0 || index >= kHumanoidCurveCount)
        return false;
    if (index < kHumanoidRootCurve)
        return true;
    if (index < kHumanoidGoalCurve)
        return HumanPoseMaskBit(mask, kHumanPoseMaskRootBit);
    // Seven curves share one goal bit: offset 18 in this block is goal 18 / 7 = 2, so bit 55.
    if (index < kHumanoidMuscleCurve)
        return HumanPoseMaskBit(mask, kHumanPoseMaskGoalBit + (index - kHumanoidGoalCurve) / 7);
    if (index < kHumanoidLeftHandCurve)
        return HumanPoseMaskBit(mask, index - kHumanoidMuscleCurve + kHumanPoseMaskMuscleBit);
    if (index < kHumanoidRightHandCurve)
        return HumanPoseMaskBit(mask, kHumanPoseMaskLeftHandBit);
    return HumanPoseMaskBit(mask, kHumanPoseMaskRightHandBit);
}

int32_t HumanoidCurveComponent(int32_t index)
{
    // The plain remainder works only while the motion, root and goal blocks each start at a
    // multiple of 7.
    return index >= 0 && index < kHumanoidMuscleCurve ? index % 7 : -1;
}

float GetHumanoidCurveValue(const HumanPose& pose, const xform& motionX, int32_t index)
{
    if (index < 0 || index >= kHumanoidCurveCount)
        return 0.0f;
    if (index < kHumanoidRootCurve)
        return XformComponent(motionX, index);
    if (index < kHumanoidGoalCurve)
        return XformComponent(pose.m_RootX, index - kHumanoidRootCurve);
    // Offset 18 reads goal 2, component 4, which is the y of its rotation.
    if (index < kHumanoidMuscleCurve)
        return XformComponent(pose.m_GoalArray[(index - kHumanoidGoalCurve) / 7].m_X, (index - kHumanoidGoalCurve) % 7);
    if (index < kHumanoidLeftHandCurve)
        return pose.m_DoFArray[index - kHumanoidMuscleCurve];
    if (index < kHumanoidRightHandCurve)
        return pose.m_LeftHandPose.m_DoFArray[index - kHumanoidLeftHandCurve];
    return pose.m_RightHandPose.m_DoFArray[index - kHumanoidRightHandCurve];
}
