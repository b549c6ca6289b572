#pragma once
// The humanoid description: which skeleton node plays each of the 24 human bones and 15 bones of each
// hand, the mass share of every bone, colliders, handles and tuning factors; and the fixed trait
// tables (names, hierarchy, required bones, masses, bone-muscle maps, default axes).
//
// The accessors take indices from scripts as well as from the engine: an index out of range gives -1,
// an empty name or an empty limit range, never a read outside the tables.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/MuscleSpace.h"
#include "Runtime/Animation/Core/OffsetPtr.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/Xform.h"

#include <cstdint>

// Human bone indices.
constexpr int32_t kHips = 0;
constexpr int32_t kLeftUpperLeg = 1;
constexpr int32_t kRightUpperLeg = 2;
constexpr int32_t kLeftLowerLeg = 3;
constexpr int32_t kRightLowerLeg = 4;
constexpr int32_t kLeftFoot = 5;
constexpr int32_t kRightFoot = 6;
constexpr int32_t kSpine = 7;
constexpr int32_t kChest = 8;
constexpr int32_t kNeck = 9;
constexpr int32_t kHead = 10;
constexpr int32_t kLeftShoulder = 11;
constexpr int32_t kRightShoulder = 12;
constexpr int32_t kLeftUpperArm = 13;
constexpr int32_t kRightUpperArm = 14;
constexpr int32_t kLeftLowerArm = 15;
constexpr int32_t kRightLowerArm = 16;
constexpr int32_t kLeftHand = 17;
constexpr int32_t kRightHand = 18;
constexpr int32_t kLeftToes = 19;
constexpr int32_t kRightToes = 20;
constexpr int32_t kLeftEye = 21;
constexpr int32_t kRightEye = 22;
constexpr int32_t kJaw = 23;

constexpr int32_t kHumanBoneCount = 24;
constexpr int32_t kHumanMuscleCount = 52;
constexpr int32_t kFingerCount = 5;
constexpr int32_t kPhalangeCount = 3;
constexpr int32_t kHandBoneCount = 15;
constexpr int32_t kFingerDoFCount = 4;
constexpr int32_t kHandMuscleCount = 20;
constexpr float kHumanDefaultMassSum = 82.5f;

// Handle and Collider share their names with engine classes: the core keeps its records apart.
namespace animation
{
struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex;
    uint32_t m_ID;
};

struct alignas(16) Collider
{
    xform m_X;
    uint32_t m_Type;
    uint32_t m_XMotionType;
    uint32_t m_YMotionType;
    uint32_t m_ZMotionType;
    float m_MinLimitX;
    float m_MaxLimitX;
    float m_MaxLimitY;
    float m_MaxLimitZ;
};
} // namespace animation

struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];

    void Reset();
};

struct alignas(16) Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount;
    OffsetPtr<animation::Handle> m_Handles;
    uint32_t m_ColliderCount;
    OffsetPtr<animation::Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    int32_t m_ColliderIndex[kHumanBoneCount];
    float m_Scale;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasLeftHand;
    bool m_HasRightHand;

    Human() { Reset(); }
    void Reset();
};

// Trait tables.
const char* HumanBoneName(int32_t bone);
uint8_t HumanBoneRequired(int32_t bone);
float HumanBoneDefaultMass(int32_t bone);
// The children of a bone in the human hierarchy (bones 0 to 16); 0 for leaves and bad indices.
int32_t HumanBoneChildCount(int32_t bone);
int32_t HumanBoneChild(int32_t bone, int32_t k);
const char* MuscleName(int32_t muscle);
int32_t MuscleFromBone(int32_t bone, int32_t axis);
int32_t BoneFromMuscle(int32_t muscle);
// 0 x, 1 y, 2 z; -1 out of range.
int32_t MuscleAxis(int32_t muscle);
// Null out of range.
const AxesDescription* HumanAxesDescription(int32_t bone);
const char* FingerName(int32_t finger);
const char* PhalangeName(int32_t phalange);
const char* FingerDoFName(int32_t dof);
int32_t HandMuscleFromBone(int32_t handBone, int32_t axis);
int32_t HandBoneFromMuscle(int32_t handMuscle);
const AxesDescription* HandAxesDescription(int32_t handBone);

void DestroyHuman(Human* human, AnimationAllocator& allocator);
Hand* CreateHand(AnimationAllocator& allocator);
void DestroyHand(Hand* hand, AnimationAllocator& allocator);

// The Axes of a set-up human (identity frames, an empty range, length 1 and type 3 for a missing
// bone or a node without Axes).
Axes DefaultAxes();
// The Axes of a node, or null when the node has none.
const Axes* HumanNodeAxes(const Human& human, int32_t node);
float HumanFootBottomHeight(const Human& human, bool left);
float4 HumanFootBottomHeightVector(const Human& human, bool left);
Axes HumanGetBoneAxes(const Human& human, int32_t bone);
void HumanCopyAxes(const Human& source, Human& destination);
void HandCopyAxes(const Hand& source, const Skeleton& sourceSkeleton, const Hand& destination, Skeleton& destinationSkeleton);
void HumanMuscleLimits(const Human& human, int32_t muscle, float& outMin, float& outMax);
float4 HumanBoneToAxesRotation(const Human& human, int32_t node, const float4& q);
float4 HumanAxesToBoneRotation(const Human& human, int32_t node, const float4& q);
xform HumanColliderXform(const Human& human, const xform& boneX, int32_t bone);
xform HumanHandleAxesXform(const Human& human, int32_t handle);
void HandFingerLengths(const Hand& hand, const Skeleton& skeleton, float* outLengths);
void HandFingerBasePositions(const Hand& hand, const SkeletonPose& global, float4* outPositions);
void HandFingerTipPositions(const Hand& hand, const Skeleton& skeleton, const SkeletonPose& global, float4* outPositions);
