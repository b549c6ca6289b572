/*
 * Builds a human and a pose from raw words, asks ValidateHuman about the human, and sends accepted
 * ones through retargeting, global pose computation and the IK on pose buffers of their own.
 * RunInput takes its values from one WordReader whose position only moves forward, so a field's
 * place depends on the fields read before it. Encode walks the fields in the same sequence to make
 * seeds; a field added to one side has to be added to the other. The skeleton and reference pose
 * are made before the human that points at them and released after it.
 */
#pragma once
// Arbitrary bytes read as a human the way an avatar reader fills one: a skeleton (node and axes
// counts, then nodes, axes and the local reference pose), the human's bone, collider and hand
// indices, masses and factors, then a human pose. The human must pass ValidateHuman before it is
// retargeted and bent by the IK; nothing may crash or touch memory outside its records.
//
// Input: little-endian 32-bit words, in the order of Encode below; words past the end read as 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/HumanIK.h"
#include "Runtime/Animation/Core/HumanSetup.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace HumanFuzz
{
constexpr uint32_t kMaxNodes = 512;
constexpr uint32_t kMaxColliders = 64;

// read stays false when the counts are refused, and valid can be true only if read is.
struct Outcome
{
    bool read = false;
    bool valid = false;
};

class WordReader
{
public:
    WordReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint32_t Word()
    {
        uint32_t w = 0;
        // Only a whole word counts: with 6 bytes the first word is real and the second reads 0,
        // not the two bytes left. The position advances either way, so later reads stay at 0.
        if (m_Pos + 4 <= m_Size)
            std::memcpy(&w, m_Data + m_Pos, 4);
        m_Pos += 4;
        return w;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    float Float()
    {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    float4 Vector4() { return float4(Float(), Float(), Float(), Float()); }
    xform Xform()
    {
        // A transform takes ten words: the fourth components of translation and scale are not in
        // the input and are set to 0 and 1.
        const float4 t(Float(), Float(), Float(), 0.0f);
        const float4 q = Vector4();
        const float4 s(Float(), Float(), Float(), 1.0f);
        return xform(t, q, s);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

// The words of a human and a pose, for seeds.
class WordWriter
{
public:
    void Word(uint32_t w) { bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&w), reinterpret_cast<const uint8_t*>(&w) + 4); }
    void Int(int32_t i) { Word(static_cast<uint32_t>(i)); }
    void Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        Word(w);
    }
    void Vector4(const float4& v)
    {
        for (int i = 0; i < 4; ++i)
            Float(v[i]);
    }
    void Xform(const xform& x)
    {
        for (int i = 0; i < 3; ++i)
            Float(x.t[i]);
        Vector4(x.q);
        for (int i = 0; i < 3; ++i)
            Float(x.s[i]);
    }
    std::vector<uint8_t> bytes;
};

// The skeleton and its pose must be set, with a transform for each node. A null hand is written as
// -1 for each bone, and flag bit 2 is not set here, so a human without a right hand comes back
// with one whose indices are -1.
inline std::vector<uint8_t> Encode(const Human& human, const HumanPose& pose)
{
    WordWriter w;
    const Skeleton& skeleton = *human.m_Skeleton;
    w.Word(skeleton.m_Count);
    w.Word(skeleton.m_AxesCount);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        w.Int(skeleton.m_Node[i].m_ParentId);
        w.Int(skeleton.m_Node[i].m_AxesId);
    }
    for (uint32_t i = 0; i < skeleton.m_AxesCount; ++i)
    {
        const Axes& a = skeleton.m_AxesArray[i];
        w.Vector4(a.m_PreQ);
        w.Vector4(a.m_PostQ);
        w.Vector4(a.m_Sgn);
        w.Vector4(a.m_Limit.m_Min);
        w.Vector4(a.m_Limit.m_Max);
        w.Float(a.m_Length);
        w.Word(a.m_Type);
    }
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        w.Xform(human.m_SkeletonPose->m_X[i]);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        w.Int(human.m_HumanBoneIndex[b]);
        w.Float(human.m_HumanBoneMass[b]);
        w.Int(human.m_ColliderIndex[b]);
    }
    w.Word(human.m_ColliderCount);
    for (float f : {human.m_Scale, human.m_ArmTwist, human.m_ForeArmTwist, human.m_UpperLegTwist, human.m_LegTwist,
                    human.m_ArmStretch, human.m_LegStretch, human.m_FeetSpacing})
        w.Float(f);
    w.Word((human.m_HasLeftHand ? 1u : 0u) | (human.m_HasRightHand ? 2u : 0u));
    for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        for (int32_t b = 0; b < kHandBoneCount; ++b)
            w.Int(hand->IsNull() ? -1 : (*hand)->m_HandBoneIndex[b]);
    w.Xform(pose.m_RootX);
    w.Vector4(pose.m_LookAtPosition);
    w.Vector4(pose.m_LookAtWeight);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        w.Xform(goal.m_X);
        w.Float(goal.m_WeightT);
        w.Float(goal.m_WeightR);
    }
    for (float v : pose.m_DoFArray)
        w.Float(v);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        w.Float(pose.m_LeftHandPose.m_DoFArray[k]);
        w.Float(pose.m_RightHandPose.m_DoFArray[k]);
    }
    return w.bytes;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    WordReader r(data, size);
    // The counts decide how much input is needed: 12 words per node (parent, axes id and a
    // ten-word transform) and 22 per axes entry (five vectors, length and type). Two nodes and one
    // axes entry need 2 * 12 + 22 = 46 words, 184 bytes. The size compared includes the two count
    // words themselves, so the last two words of this part may still lie past the end and read as
    // 0.
    const uint32_t nodeCount = r.Word();
    const uint32_t axesCount = r.Word();
    // A reader refuses counts its bytes cannot back.
    if (nodeCount > kMaxNodes || axesCount > kMaxNodes || uint64_t(nodeCount) * 12 + uint64_t(axesCount) * 22 > size / 4)
    {
        if (out != nullptr)
            *out = outcome;
        return 0;
    }
    outcome.read = true;
    AnimationHeapAllocator heap(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(nodeCount, axesCount, heap);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        // Ids go in as read, negative or past the counts alike; nothing in this function follows
        // them, and ValidateHuman decides whether the human may be used.
        skeleton->m_Node[i].m_ParentId = r.Int();
        skeleton->m_Node[i].m_AxesId = r.Int();
        skeleton->m_ID[i] = i;
    }
    for (uint32_t i = 0; i < axesCount; ++i)
    {
        Axes& a = skeleton->m_AxesArray[i];
        a.m_PreQ = r.Vector4();
        a.m_PostQ = r.Vector4();
        a.m_Sgn = r.Vector4();
        a.m_Limit.m_Min = r.Vector4();
        a.m_Limit.m_Max = r.Vector4();
        a.m_Length = r.Float();
        a.m_Type = r.Word();
    }
    SkeletonPose* reference = CreateSkeletonPose(*skeleton, heap);
    for (uint32_t i = 0; i < nodeCount; ++i)
        reference->m_X[i] = r.Xform();
    // The bone words come before the collider count in the input, but the count is needed to
    // create the human, so they wait here. Bone b owns words 3b to 3b + 2: index, mass bits,
    // collider index.
    uint32_t colliderWords[kHumanBoneCount * 3];
    for (uint32_t& word : colliderWords)
        word = r.Word();
    // Folds the word into 0 to 64 instead of refusing it: 64 stays 64, 65 becomes 0 and 70 becomes
    // 5.
    const uint32_t colliderCount = r.Word() % (kMaxColliders + 1);
    Human* human = CreateHumanWithSkeleton(skeleton, reference, 0, colliderCount, heap);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        human->m_HumanBoneIndex[b] = static_cast<int32_t>(colliderWords[3 * b]);
        std::memcpy(&human->m_HumanBoneMass[b], &colliderWords[3 * b + 1], 4);
        human->m_ColliderIndex[b] = static_cast<int32_t>(colliderWords[3 * b + 2]);
    }
    for (float* f : {&human->m_Scale, &human->m_ArmTwist, &human->m_ForeArmTwist, &human->m_UpperLegTwist, &human->m_LegTwist,
                     &human->m_ArmStretch, &human->m_LegStretch, &human->m_FeetSpacing})
        *f = r.Float();
    const uint32_t flags = r.Word();
    // Both hands are made and filled whatever the flags say, so the words that follow keep their
    // places; the array keeps the pointers for release even when the human gets no right hand.
    Hand* hands[2] = {CreateHand(heap), CreateHand(heap)};
    for (Hand* hand : hands)
        for (int32_t b = 0; b < kHandBoneCount; ++b)
            hand->m_HandBoneIndex[b] = r.Int();
    // Flag bit 2 leaves the right hand out while its flag may still claim it.
    human->m_LeftHand = hands[0];
    human->m_RightHand = (flags & 4u) != 0 ? nullptr : hands[1];
    human->m_HasLeftHand = (flags & 1u) != 0;
    human->m_HasRightHand = (flags & 2u) != 0;
    HumanPose pose;
    pose.m_RootX = r.Xform();
    pose.m_LookAtPosition = r.Vector4();
    pose.m_LookAtWeight = r.Vector4();
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = r.Xform();
        goal.m_WeightT = r.Float();
        goal.m_WeightR = r.Float();
    }
    for (float& v : pose.m_DoFArray)
        v = r.Float();
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = r.Float();
        pose.m_RightHandPose.m_DoFArray[k] = r.Float();
    }

    outcome.valid = ValidateHuman(*human, "fuzz");
    if (outcome.valid)
    {
        SkeletonPose* local = CreateSkeletonPose(*skeleton, heap);
        SkeletonPose* global = CreateSkeletonPose(*skeleton, heap);
        SkeletonPose* scratch = CreateSkeletonPose(*skeleton, heap);
        HumanPose output;
        RetargetTo(*human, pose, nullptr, XformIdentity(), output, *local, *global);
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        // Look-at and goal weights are taken from the input pose, so the IK works with the values
        // read rather than with what the retarget left in output.
        output.m_LookAtPosition = pose.m_LookAtPosition;
        output.m_LookAtWeight = pose.m_LookAtWeight;
        for (int32_t g = 0; g < kHumanGoalCount; ++g)
        {
            output.m_GoalArray[g].m_WeightT = pose.m_GoalArray[g].m_WeightT;
            output.m_GoalArray[g].m_WeightR = pose.m_GoalArray[g].m_WeightR;
        }
        HumanIK(*human, output, *local, *global, *scratch);
        DestroySkeletonPose(scratch, heap);
        DestroySkeletonPose(global, heap);
        DestroySkeletonPose(local, heap);
    }
    DestroyHand(hands[1], heap);
    DestroyHand(hands[0], heap);
    DestroyHuman(human, heap);
    DestroySkeletonPose(reference, heap);
    DestroySkeleton(skeleton, heap);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace HumanFuzz
