#pragma once
// A small test human: an avatar skeleton in a T-pose (y up, facing +z, the right side on +x) with a
// root node, the 24 human bones and 15 bones per hand, any optional bone left out on request. Every
// node that plays a bone has its own Axes. The human holds the skeleton, its local reference pose,
// both hands and one collider per Axes.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Runtime/Animation/Core/HumanMuscle.h"
#include "Runtime/Animation/Core/HumanSetup.h"
#include "Runtime/Foundation/MemoryLabels.h"

struct TestHumanBone
{
    int32_t humanBone; // -1 for a hand bone
    int32_t handBone;  // -1 for a human bone
    bool left;         // the hand of a hand bone
    int32_t parentSlot;
    float x, y, z;
};

// Slots in parent-before-child order; slot 0 is the avatar root.
inline std::vector<TestHumanBone> TestHumanLayout()
{
    std::vector<TestHumanBone> b = {
        {-1, -1, false, -1, 0.0f, 0.0f, 0.0f},
        {kHips, -1, false, 0, 0.0f, 1.0f, 0.0f},
        {kLeftUpperLeg, -1, false, 1, -0.1f, 0.95f, 0.0f},
        {kRightUpperLeg, -1, false, 1, 0.1f, 0.95f, 0.0f},
        {kLeftLowerLeg, -1, false, 2, -0.1f, 0.5f, 0.01f},
        {kRightLowerLeg, -1, false, 3, 0.1f, 0.5f, 0.01f},
        {kLeftFoot, -1, false, 4, -0.1f, 0.08f, 0.0f},
        {kRightFoot, -1, false, 5, 0.1f, 0.08f, 0.0f},
        {kLeftToes, -1, false, 6, -0.1f, 0.02f, 0.12f},
        {kRightToes, -1, false, 7, 0.1f, 0.02f, 0.12f},
        {kSpine, -1, false, 1, 0.0f, 1.1f, 0.0f},
        {kChest, -1, false, 10, 0.0f, 1.3f, 0.0f},
        {kNeck, -1, false, 11, 0.0f, 1.55f, 0.0f},
        {kHead, -1, false, 12, 0.0f, 1.65f, 0.0f},
        {kLeftEye, -1, false, 13, -0.03f, 1.72f, 0.08f},
        {kRightEye, -1, false, 13, 0.03f, 1.72f, 0.08f},
        {kJaw, -1, false, 13, 0.0f, 1.62f, 0.05f},
        {kLeftShoulder, -1, false, 11, -0.05f, 1.5f, 0.0f},
        {kRightShoulder, -1, false, 11, 0.05f, 1.5f, 0.0f},
        {kLeftUpperArm, -1, false, 17, -0.18f, 1.5f, 0.0f},
        {kRightUpperArm, -1, false, 18, 0.18f, 1.5f, 0.0f},
        {kLeftLowerArm, -1, false, 19, -0.45f, 1.5f, 0.0f},
        {kRightLowerArm, -1, false, 20, 0.45f, 1.5f, 0.0f},
        {kLeftHand, -1, false, 21, -0.7f, 1.5f, 0.0f},
        {kRightHand, -1, false, 22, 0.7f, 1.5f, 0.0f},
    };
    // Finger bases across the palm, phalanges 3 cm apart outward.
    const float baseX[kFingerCount] = {0.72f, 0.79f, 0.79f, 0.79f, 0.78f};
    const float baseY[kFingerCount] = {1.49f, 1.5f, 1.5f, 1.5f, 1.5f};
    const float baseZ[kFingerCount] = {0.04f, 0.03f, 0.01f, -0.01f, -0.03f};
    for (int side = 0; side < 2; ++side)
    {
        const bool left = side == 0;
        const float sx = left ? -1.0f : 1.0f;
        const int32_t handSlot = left ? 23 : 24;
        for (int32_t f = 0; f < kFingerCount; ++f)
            for (int32_t p = 0; p < kPhalangeCount; ++p)
            {
                const int32_t parent = p == 0 ? handSlot : static_cast<int32_t>(b.size()) - 1;
                b.push_back({-1, f * kPhalangeCount + p, left, parent, sx * (baseX[f] + 0.03f * p), baseY[f], baseZ[f]});
            }
    }
    return b;
}

class TestHuman
{
public:
    // Human bones named in `without` are left out (their children hang from their parent); `withHands`
    // false leaves out both hands' fingers.
    explicit TestHuman(std::initializer_list<int32_t> without = {}, bool withHands = true)
    {
        const std::vector<TestHumanBone> layout = TestHumanLayout();
        std::vector<int32_t> nodeOfSlot(layout.size(), -1);
        std::vector<const TestHumanBone*> kept;
        std::vector<int32_t> parents;
        for (size_t slot = 0; slot < layout.size(); ++slot)
        {
            const TestHumanBone& bone = layout[slot];
            const bool omitted = (bone.humanBone >= 0 && std::find(without.begin(), without.end(), bone.humanBone) != without.end()) ||
                                 (bone.handBone >= 0 && !withHands);
            int32_t parentSlot = bone.parentSlot;
            while (parentSlot >= 0 && nodeOfSlot[parentSlot] < 0)
                parentSlot = layout[parentSlot].parentSlot;
            if (omitted)
                continue;
            nodeOfSlot[slot] = static_cast<int32_t>(kept.size());
            kept.push_back(&bone);
            parents.push_back(parentSlot >= 0 ? nodeOfSlot[parentSlot] : -1);
        }
        const uint32_t count = static_cast<uint32_t>(kept.size());
        skeleton = CreateSkeleton(count, count - 1, heap);
        global = CreateSkeletonPose(*skeleton, heap);
        local = CreateSkeletonPose(*skeleton, heap);
        human = AllocateAnimationRecord<Human>(heap, 16);
        leftHand = CreateHand(heap);
        rightHand = CreateHand(heap);
        human->m_Skeleton = skeleton;
        human->m_SkeletonPose = local;
        human->m_ColliderCount = count - 1;
        human->m_ColliderArray = AllocateAnimationArray<animation::Collider>(heap, count - 1, 16);
        for (uint32_t i = 0; i + 1 < count; ++i)
        {
            human->m_ColliderArray[i] = animation::Collider{};
            human->m_ColliderArray[i].m_X = XformIdentity();
            human->m_ColliderArray[i].m_Type = 1;
        }
        for (uint32_t n = 0; n < count; ++n)
        {
            const TestHumanBone& bone = *kept[n];
            skeleton->m_Node[n].m_ParentId = parents[n];
            skeleton->m_Node[n].m_AxesId = static_cast<int32_t>(n) - 1;
            skeleton->m_ID[n] = 0x1000u + n;
            global->m_X[n].t = float4(bone.x, bone.y, bone.z, 0.0f);
            if (bone.humanBone >= 0)
                human->m_HumanBoneIndex[bone.humanBone] = static_cast<int32_t>(n);
            if (bone.handBone >= 0)
                (bone.left ? leftHand : rightHand)->m_HandBoneIndex[bone.handBone] = static_cast<int32_t>(n);
        }
        if (withHands)
        {
            human->m_LeftHand = leftHand;
            human->m_RightHand = rightHand;
            human->m_HasLeftHand = human->m_HasRightHand = true;
        }
        SkeletonPoseComputeLocal(*skeleton, *global, *local);
    }
    ~TestHuman()
    {
        DestroyHand(leftHand, heap);
        DestroyHand(rightHand, heap);
        DestroyHuman(human, heap);
        DestroySkeletonPose(local, heap);
        DestroySkeletonPose(global, heap);
        DestroySkeleton(skeleton, heap);
    }
    TestHuman(const TestHuman&) = delete;
    TestHuman& operator=(const TestHuman&) = delete;

    // The avatar builder's order: mass folding, the setup, the colliders, then the left and right hands'
    // axes.
    void Setup()
    {
        HumanFoldMissingBoneMass(*human);
        HumanSetup(*human, *global);
        HumanSetupColliders(*human, *global);
        if (human->m_HasLeftHand)
            HandSetupAxes(*leftHand, *global, *skeleton, true);
        if (human->m_HasRightHand)
            HandSetupAxes(*rightHand, *global, *skeleton, false);
    }

    float4 Position(int32_t bone) const { return global->m_X[human->m_HumanBoneIndex[bone]].t; }

    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* global = nullptr; // the reference pose, global
    SkeletonPose* local = nullptr;  // the human's local reference pose
    Human* human = nullptr;
    Hand* leftHand = nullptr;
    Hand* rightHand = nullptr;
};
