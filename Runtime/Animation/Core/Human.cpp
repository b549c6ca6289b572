/*
 * Holds the fixed tables of the humanoid model (bones, muscles, fingers) behind range-checked
 * lookups, and works on Human and Hand records through the Axes of their nodes. Bones, muscles and
 * hand bones are plain numbers that index the tables, so reordering one table means reordering
 * those that share its index. A bone number leads to a skeleton node and the node to an Axes
 * record, with a negative index at either step meaning there is none. Functions that find nothing
 * at the end of that path return a neutral value or leave the entry out.
 */
#include "Runtime/Animation/Core/Human.h"

#include <algorithm>
#include <array>

namespace
{
// The position in this list is the bone number used by the other bone tables: Hips is 0, LeftFoot
// 5, RightHand 18.
const char* const kHumanBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};

const uint8_t kHumanBoneRequired[kHumanBoneCount] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0,
                                                     0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};

// Relative weights that add up to 82.5, which Human::Reset divides out. Eyes and Jaw weigh 0 and
// so add nothing.
const float kHumanBoneDefaultMass[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f,
                                                      24.0f, 1.0f,  4.0f,  0.5f, 0.5f, 2.0f, 2.0f, 1.5f,
                                                      1.5f,  0.5f,  0.5f,  0.2f, 0.2f, 0.0f, 0.0f, 0.0f};

struct HumanChildren
{
    // Tells how many entries of child are real. Unused ones are zero-filled, and 0 is also the
    // number of Hips, so child must not be read past it.
    int32_t count;
    int32_t child[3];
};
// Covers bones 0 to 16; hands, toes, eyes and jaw (17 to 23) end their chains, and the lookups
// answer for them without touching the table. Row 10, Head, lists the eyes and the jaw.
const HumanChildren kHumanBoneChildren[17] = {
    {3, {1, 2, 7}}, {1, {3}},  {1, {4}},  {1, {5}},  {1, {6}},  {1, {19}}, {1, {20}},       {1, {8}}, {3, {9, 11, 12}},
    {1, {10}},      {3, {21, 22, 23}}, {1, {13}}, {1, {14}}, {1, {15}}, {1, {16}}, {1, {17}}, {1, {18}}};

// The position is the muscle number and also indexes kMuscleBone and kMuscleAxis: entry 25, Left
// Toes Up-Down, pairs with bone 19 and axis 2.
const char* const kMuscleNames[kHumanMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};

// Bone and axis (0 x, 1 y, 2 z) of every body muscle; the bone-to-muscle map is their inverse.
constexpr int32_t kMuscleBone[kHumanMuscleCount] = {7,  7,  7,  8,  8,  8,  9,  9,  9,  10, 10, 10, 21,
                                                    21, 22, 22, 23, 23, 1,  1,  1,  3,  3,  5,  5,  19,
                                                    2,  2,  2,  4,  4,  6,  6,  20, 11, 11, 13, 13, 13,
                                                    15, 15, 17, 17, 12, 12, 14, 14, 14, 16, 16, 18, 18};
constexpr int32_t kMuscleAxis[kHumanMuscleCount] = {2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 2, 1, 2, 1,
                                                    2, 1, 0, 2, 0, 2, 1, 2, 2, 1, 0, 2, 0, 2, 1, 2, 2, 1,
                                                    2, 1, 0, 2, 0, 2, 1, 2, 1, 2, 1, 0, 2, 0, 2, 1};

// Inverts the two muscle tables at compile time. Rows are first filled with -1, because a zero
// left in a free slot would name muscle 0. A bone and axis pair holds one muscle; a second one
// with the same pair would overwrite the first.
constexpr std::array<std::array<int32_t, 3>, kHumanBoneCount> BuildBoneMuscles()
{
    std::array<std::array<int32_t, 3>, kHumanBoneCount> table{};
    for (auto& row : table)
        row = {-1, -1, -1};
    for (int32_t m = 0; m < kHumanMuscleCount; ++m)
        table[kMuscleBone[m]][kMuscleAxis[m]] = m;
    return table;
}
constexpr std::array<std::array<int32_t, 3>, kHumanBoneCount> kBoneMuscles = BuildBoneMuscles();
// Checks one filled slot, one bone without muscles, and one gap in a bone that has some:
// LeftLowerLeg has x and z but no y.
static_assert(kBoneMuscles[19][2] == 25 && kBoneMuscles[0][0] == -1 && kBoneMuscles[3][1] == -1);

const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerDoFNames[kFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// One row per bone, in bone order. Rows 1 and 2, the upper legs, differ only in signs of the fifth
// group. Where the third and fourth groups are both 0 on an axis, kBoneMuscles has no muscle there
// either, as on y in row 3, so the tables have to be changed together.
const AxesDescription kHumanAxes[kHumanBoneCount] = {
    {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 1}, 1, 0},
    {{-0.268f, 0, 0, 1}, {1, 0, 0, 0}, {-60, -60, -90, 0}, {60, 60, 50, 0}, {1, 1, 1, 1}, 1, 0},
    {{-0.268f, 0, 0, 1}, {1, 0, 0, 0}, {-60, -60, -90, 0}, {60, 60, 50, 0}, {-1, -1, 1, 1}, 1, 0},
    {{0.839f, 0, 0, 1}, {1, 0, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {1, 1, -1, 1}, 1, 0},
    {{0.839f, 0, 0, 1}, {1, 0, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {-1, 1, -1, 1}, 1, 0},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -30, -50, 0}, {0, 30, 50, 0}, {1, 1, 1, 1}, 1, -2},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -30, -50, 0}, {0, 30, 50, 0}, {1, -1, 1, 1}, 1, -2},
    {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 1}, 1, 0},
    {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 1}, 1, 0},
    {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 1}, 1, 0},
    {{0, 0, 0, 1}, {-1, 0, 0, 0}, {-40, -40, -40, 0}, {40, 40, 40, 0}, {1, 1, 1, 1}, 1, 2},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -15, -15, 0}, {0, 15, 30, 0}, {1, 1, -1, 1}, 1, 0},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -15, -15, 0}, {0, 15, 30, 0}, {1, 1, 1, 1}, 1, 0},
    {{0, 0.268f, 0.364f, 1}, {0, 0, 1, 0}, {-90, -100, -60, 0}, {90, 100, 100, 0}, {1, 1, -1, 1}, 1, 0},
    {{0, -0.268f, -0.364f, 1}, {0, 0, 1, 0}, {-90, -100, -60, 0}, {90, 100, 100, 0}, {-1, 1, 1, 1}, 1, 0},
    {{0, 0.839f, 0, 1}, {0, 1, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {1, 1, -1, 1}, 1, 0},
    {{0, -0.839f, 0, 1}, {0, 1, 0, 0}, {-90, 0, -80, 0}, {90, 0, 80, 0}, {-1, 1, 1, 1}, 1, 0},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -40, -80, 0}, {0, 40, 80, 0}, {1, 1, -1, 1}, 1, 0},
    {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, -40, -80, 0}, {0, 40, 80, 0}, {1, 1, 1, 1}, 1, 0},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, -50, 0}, {0, 0, 50, 0}, {1, 1, 1, 1}, 1, 3},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, -50, 0}, {0, 0, 50, 0}, {1, 1, 1, 1}, 1, 3},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -20, -10, 0}, {0, 20, 15, 0}, {1, 1, -1, 1}, 1, 3},
    {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, -20, -10, 0}, {0, 20, 15, 0}, {1, -1, -1, 1}, 1, 3},
    {{0.09f, 0, 0, 1}, {1, 0, 0, 0}, {0, -10, -10, 0}, {0, 10, 10, 0}, {1, 1, -1, 1}, 1, 3}};

// Rows go finger by finger, three phalanges each, so row 5 is the distal bone of the index finger.
// Only the first row of each three has nonzero y entries in its third and fourth groups, matching
// the one Spread muscle per finger.
const AxesDescription kHandAxes[kHandBoneCount] = {
    {{0, 0.125f, 0.125f, 1}, {0, 1, 0, 0}, {0, -25, -20, 0}, {0, 25, 20, 0}, {-1, -1, 1, -1}, 1, 0},
    {{0, -0.2f, 0, 1}, {0, 1, 0, 0}, {0, 0, -40, 0}, {0, 0, 35, 0}, {-1, 1, 1, -1}, 1, 0},
    {{0, -0.2f, 0, 1}, {0, 1, 0, 0}, {0, 0, -40, 0}, {0, 0, 35, 0}, {-1, 1, 1, -1}, 1, 0},
    {{0, 0.08f, 0.3f, 1}, {0, 0, 1, 0}, {0, -20, -50, 0}, {0, 20, 50, 0}, {-1, -1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0.04f, 0.3f, 1}, {0, 0, 1, 0}, {0, -7.5f, -50, 0}, {0, 7.5f, 50, 0}, {-1, -1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, -0.04f, 0.3f, 1}, {0, 0, 1, 0}, {0, -7.5f, -50, 0}, {0, 7.5f, 50, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, -0.08f, 0.3f, 1}, {0, 0, 1, 0}, {0, -20, -50, 0}, {0, 20, 50, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0},
    {{0, 0, 0.33f, 1}, {0, 0, 1, 0}, {0, 0, -45, 0}, {0, 0, 45, 0}, {-1, 1, -1, -1}, 1, 0}};

bool InRange(int32_t i, int32_t count) { return i >= 0 && i < count; }

// The Axes of a human bone's node, or null for a missing bone or a node without Axes.
const Axes* BoneAxes(const Human& human, int32_t bone)
{
    if (!InRange(bone, kHumanBoneCount) || human.m_HumanBoneIndex[bone] < 0)
        return nullptr;
    return HumanNodeAxes(human, human.m_HumanBoneIndex[bone]);
}

// Indexes the node array directly, so callers rule out a negative node first.
Axes* MutableNodeAxes(Skeleton& skeleton, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    return axesId >= 0 ? &skeleton.m_AxesArray[axesId] : nullptr;
}

const float4 kHumanBoneAxisX(1.0f, 0.0f, 0.0f, 0.0f);
} // namespace

void Hand::Reset() { std::fill(m_HandBoneIndex, m_HandBoneIndex + kHandBoneCount, -1); }

// Overwrites the pointers and frees nothing, so handles and colliders the record owns must be
// released or handed over before.
void Human::Reset()
{
    m_RootX = XformIdentity();
    m_Skeleton = nullptr;
    m_SkeletonPose = nullptr;
    m_LeftHand = nullptr;
    m_RightHand = nullptr;
    m_HandlesCount = 0;
    m_Handles = nullptr;
    m_ColliderCount = 0;
    m_ColliderArray = nullptr;
    m_Scale = 1.0f;
    m_ArmTwist = m_ForeArmTwist = m_UpperLegTwist = m_LegTwist = 0.5f;
    m_ArmStretch = m_LegStretch = 0.05f;
    m_FeetSpacing = 0.0f;
    m_HasLeftHand = m_HasRightHand = false;
    float sum = 0.0f;
    for (int32_t i = 0; i < kHumanBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
        m_HumanBoneMass[i] = kHumanBoneDefaultMass[i];
        sum += kHumanBoneDefaultMass[i];
    }
    // Masses become fractions of the whole and add up to about 1: Hips gets 12 / 82.5, roughly
    // 0.145. The division needs the finished sum, hence a second loop.
    for (float& mass : m_HumanBoneMass)
        mass /= sum;
}

// The name lookups answer a bad number with an empty string, not null, so the result can be used
// as text without a check.
const char* HumanBoneName(int32_t bone) { return InRange(bone, kHumanBoneCount) ? kHumanBoneNames[bone] : ""; }
uint8_t HumanBoneRequired(int32_t bone) { return InRange(bone, kHumanBoneCount) ? kHumanBoneRequired[bone] : 0; }
float HumanBoneDefaultMass(int32_t bone) { return InRange(bone, kHumanBoneCount) ? kHumanBoneDefaultMass[bone] : 0.0f; }
int32_t HumanBoneChildCount(int32_t bone) { return InRange(bone, 17) ? kHumanBoneChildren[bone].count : 0; }
int32_t HumanBoneChild(int32_t bone, int32_t k)
{
    // The bone is tested before its row is read, then k against that row's own count: for Hips, k
    // = 2 gives 7 and k = 3 gives -1.
    return InRange(bone, 17) && InRange(k, kHumanBoneChildren[bone].count) ? kHumanBoneChildren[bone].child[k] : -1;
}
const char* MuscleName(int32_t muscle) { return InRange(muscle, kHumanMuscleCount) ? kMuscleNames[muscle] : ""; }
int32_t MuscleFromBone(int32_t bone, int32_t axis)
{
    // -1 stands both for a bad argument and for an axis without a muscle, such as any axis of
    // Hips.
    return InRange(bone, kHumanBoneCount) && InRange(axis, 3) ? kBoneMuscles[bone][axis] : -1;
}
int32_t BoneFromMuscle(int32_t muscle) { return InRange(muscle, kHumanMuscleCount) ? kMuscleBone[muscle] : -1; }
int32_t MuscleAxis(int32_t muscle) { return InRange(muscle, kHumanMuscleCount) ? kMuscleAxis[muscle] : -1; }
const AxesDescription* HumanAxesDescription(int32_t bone) { return InRange(bone, kHumanBoneCount) ? &kHumanAxes[bone] : nullptr; }
const char* FingerName(int32_t finger) { return InRange(finger, kFingerCount) ? kFingerNames[finger] : ""; }
const char* PhalangeName(int32_t phalange) { return InRange(phalange, kPhalangeCount) ? kPhalangeNames[phalange] : ""; }
const char* FingerDoFName(int32_t dof) { return InRange(dof, kFingerDoFCount) ? kFingerDoFNames[dof] : ""; }

int32_t HandMuscleFromBone(int32_t handBone, int32_t axis)
{
    if (!InRange(handBone, kHandBoneCount) || !InRange(axis, 3))
        return -1;
    const int32_t finger = handBone / kPhalangeCount;
    const int32_t phalange = handBone % kPhalangeCount;
    // Phalanges 0, 1, 2 map to slots 0, 2, 3, because slot 1 of each finger is Spread. Hand bone 5
    // is finger 1, phalange 2, so its muscle is 4 + 3 = 7.
    if (axis == 2)
        return finger * kFingerDoFCount + (phalange == 0 ? 0 : phalange + 1);
    // Spread exists only on the proximal bone: hand bone 3 with axis 1 gives muscle 5.
    if (axis == 1 && phalange == 0)
        return finger * kFingerDoFCount + 1;
    return -1;
}

int32_t HandBoneFromMuscle(int32_t handMuscle)
{
    if (!InRange(handMuscle, kHandMuscleCount))
        return -1;
    const int32_t finger = handMuscle / kFingerDoFCount;
    const int32_t d = handMuscle % kFingerDoFCount;
    // Undoes HandMuscleFromBone: muscle 7 is finger 1, slot 3, so bone 3 + 2 = 5. Slots 0 and 1
    // share the proximal bone, so muscles 4 and 5 both give 3.
    return finger * kPhalangeCount + (d <= 1 ? 0 : d - 1);
}

const AxesDescription* HandAxesDescription(int32_t handBone) { return InRange(handBone, kHandBoneCount) ? &kHandAxes[handBone] : nullptr; }

void DestroyHuman(Human* human, AnimationAllocator& allocator)
{
    if (human == nullptr)
        return;
    // The arrays are reached through the record, so they go before it. The skeleton, its pose and
    // the hands are not released here.
    AnimationAllocator::DeallocateIfNotNull(human->m_Handles.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(human->m_ColliderArray.Get(), allocator);
    allocator.Deallocate(human);
}

Hand* CreateHand(AnimationAllocator& allocator)
{
    Hand* hand = AllocateAnimationRecord<Hand>(allocator);
    if (hand != nullptr)
        hand->Reset();
    return hand;
}

void DestroyHand(Hand* hand, AnimationAllocator& allocator) { AnimationAllocator::DeallocateIfNotNull(hand, allocator); }

Axes DefaultAxes()
{
    Axes axes;
    axes.m_PreQ = QuatIdentity();
    axes.m_PostQ = QuatIdentity();
    axes.m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);
    // A minimum above the maximum makes an empty range, the same 1 and -1 that HumanMuscleLimits
    // reports for a muscle without Axes.
    axes.m_Limit.m_Min = float4(1.0f, 1.0f, 1.0f, 1.0f);
    axes.m_Limit.m_Max = float4(-1.0f, -1.0f, -1.0f, -1.0f);
    axes.m_Length = 1.0f;
    axes.m_Type = 3;
    return axes;
}

const Axes* HumanNodeAxes(const Human& human, int32_t node)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    // The node and its Axes index are each checked against the skeleton's counts, so callers need
    // only test for null. Negative numbers are ruled out before the unsigned casts, which would
    // turn them into large ones.
    if (skeleton == nullptr || node < 0 || static_cast<uint32_t>(node) >= skeleton->m_Count)
        return nullptr;
    const int32_t axesId = skeleton->m_Node[node].m_AxesId;
    return axesId >= 0 && static_cast<uint32_t>(axesId) < skeleton->m_AxesCount ? &skeleton->m_AxesArray[axesId] : nullptr;
}

float HumanFootBottomHeight(const Human& human, bool left)
{
    // The length in the foot's Axes serves as the height; a human without that foot, or without
    // Axes on it, gets 0.
    const Axes* axes = BoneAxes(human, left ? kLeftFoot : kRightFoot);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

float4 HumanFootBottomHeightVector(const Human& human, bool left)
{
    return float4(HumanFootBottomHeight(human, left), 0.0f, 0.0f, 0.0f);
}

Axes HumanGetBoneAxes(const Human& human, int32_t bone)
{
    const Axes* axes = BoneAxes(human, bone);
    return axes != nullptr ? *axes : DefaultAxes();
}

void HumanCopyAxes(const Human& source, Human& destination)
{
    Skeleton* destinationSkeleton = destination.m_Skeleton.Get();
    if (destinationSkeleton == nullptr)
        return;
    // Bones are matched by human bone number, since the two skeletons may number their nodes
    // differently. The whole record is copied, length and limits included; a bone lacking Axes on
    // either side leaves the destination unchanged.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const Axes* from = BoneAxes(source, bone);
        const int32_t node = destination.m_HumanBoneIndex[bone];
        Axes* to = node >= 0 ? MutableNodeAxes(*destinationSkeleton, node) : nullptr;
        if (from != nullptr && to != nullptr)
            *to = *from;
    }
}

void HandCopyAxes(const Hand& source, const Skeleton& sourceSkeleton, const Hand& destination, Skeleton& destinationSkeleton)
{
    for (int32_t bone = 0; bone < kHandBoneCount; ++bone)
    {
        // A node index means something only in its own skeleton, so each hand has to be passed
        // with the skeleton it was built for.
        const int32_t from = source.m_HandBoneIndex[bone];
        const int32_t to = destination.m_HandBoneIndex[bone];
        if (from < 0 || to < 0)
            continue;
        const int32_t fromAxes = sourceSkeleton.m_Node[from].m_AxesId;
        Axes* toAxes = MutableNodeAxes(destinationSkeleton, to);
        if (fromAxes >= 0 && toAxes != nullptr)
            *toAxes = sourceSkeleton.m_AxesArray[fromAxes];
    }
}

void HumanMuscleLimits(const Human& human, int32_t muscle, float& outMin, float& outMax)
{
    // The empty range is written first so that the early return reports it. A bad muscle number
    // becomes bone -1, for which BoneAxes returns null, and that return also keeps kMuscleAxis
    // from being read out of range. Muscle 21, Left Lower Leg Stretch, reads lane 2 of the limits
    // of bone 3.
    outMin = 1.0f;
    outMax = -1.0f;
    const Axes* axes = BoneAxes(human, BoneFromMuscle(muscle));
    if (axes == nullptr)
        return;
    const int32_t axis = kMuscleAxis[muscle];
    outMin = axes->m_Limit.m_Min[axis];
    outMax = axes->m_Limit.m_Max[axis];
}

float4 HumanBoneToAxesRotation(const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = HumanNodeAxes(human, node);
    // Multiplying by m_PostQ on the right turns the bone's frame into that of its axes. Without
    // Axes, q comes back as it was, not normalized.
    return axes != nullptr ? NormalizeQuat(QuatProduct(q, axes->m_PostQ)) : q;
}

float4 HumanAxesToBoneRotation(const Human& human, int32_t node, const float4& q)
{
    const Axes* axes = HumanNodeAxes(human, node);
    // The conjugate inverts a unit quaternion, so with unit inputs this takes back
    // HumanBoneToAxesRotation, up to rounding.
    return axes != nullptr ? NormalizeQuat(QuatProduct(q, QuatConjugate(axes->m_PostQ))) : q;
}

xform HumanColliderXform(const Human& human, const xform& boneX, int32_t bone)
{
    const Axes* axes = BoneAxes(human, bone);
    // The order of the tests matters: BoneAxes returns null for a bone number out of range, which
    // stops the evaluation before m_ColliderIndex is read with it.
    if (axes == nullptr || human.m_ColliderIndex[bone] < 0 || human.m_ColliderArray.IsNull())
        return XformIdentity();
    const xform frame(boneX.t, NormalizeQuat(QuatProduct(boneX.q, axes->m_PostQ)), boneX.s);
    return ComposeXform(frame, human.m_ColliderArray[human.m_ColliderIndex[bone]].m_X);
}

xform HumanHandleAxesXform(const Human& human, int32_t handle)
{
    if (!InRange(handle, static_cast<int32_t>(human.m_HandlesCount)) || human.m_SkeletonPose.IsNull())
        return XformIdentity();
    const animation::Handle& h = human.m_Handles[handle];
    // Made signed so that InRange can reject it at both ends; a parent without a node then ends in
    // identity.
    const int32_t bone = static_cast<int32_t>(h.m_ParentHumanIndex);
    const int32_t node = InRange(bone, kHumanBoneCount) ? human.m_HumanBoneIndex[bone] : -1;
    if (node < 0)
        return XformIdentity();
    const xform& d = human.m_SkeletonPose->m_X[node];
    const Axes* axes = HumanNodeAxes(human, node);
    const float4 postQ = axes != nullptr ? axes->m_PostQ : QuatIdentity();
    // The rotation of the bone's axes in the human's own pose. Below, the handle is turned out of
    // the bone by d.q and back through the inverse of a, which leaves it relative to the axes. d.t
    // is not used, so the offset counts from the bone's origin. With an identity m_PostQ the turns
    // cancel: a scale of 2 and a handle at x = 0.1 give x = 0.2.
    const float4 a = NormalizeQuat(QuatProduct(d.q, postQ));
    const float4 inverseA = QuatConjugate(a);
    const float4 t = RotateVector(inverseA, RotateVector(d.q, d.s * h.m_X.t));
    const float4 q = NormalizeQuat(QuatProduct(inverseA, NormalizeQuat(QuatProduct(d.q, h.m_X.q))));
    return xform(t, q, d.s * h.m_X.s);
}

void HandFingerLengths(const Hand& hand, const Skeleton& skeleton, float* outLengths)
{
    for (int32_t finger = 0; finger < kFingerCount; ++finger)
    {
        float length = 0.0f;
        for (int32_t phalange = 0; phalange < kPhalangeCount; ++phalange)
        {
            const int32_t node = hand.m_HandBoneIndex[finger * kPhalangeCount + phalange];
            // Bones that are missing or have no Axes add nothing: lengths 0.04 and 0.03 with no
            // distal bone give 0.07. An absent finger is written as 0.
            if (node < 0)
                continue;
            const int32_t axesId = skeleton.m_Node[node].m_AxesId;
            if (axesId >= 0)
                length += skeleton.m_AxesArray[axesId].m_Length;
        }
        outLengths[finger] = length;
    }
}

void HandFingerBasePositions(const Hand& hand, const SkeletonPose& global, float4* outPositions)
{
    for (int32_t finger = 0; finger < kFingerCount; ++finger)
    {
        const int32_t node = hand.m_HandBoneIndex[finger * kPhalangeCount];
        // A finger without a proximal bone leaves its entry as it was, so the caller has to fill
        // the array beforehand or check the index.
        if (node >= 0)
            outPositions[finger] = global.m_X[node].t;
    }
}

void HandFingerTipPositions(const Hand& hand, const Skeleton& skeleton, const SkeletonPose& global, float4* outPositions)
{
    for (int32_t finger = 0; finger < kFingerCount; ++finger)
    {
        // Offset 2 is the distal bone. It needs a node and Axes for an end point; otherwise the
        // entry is left as it was, as with the base positions.
        const int32_t node = hand.m_HandBoneIndex[finger * kPhalangeCount + 2];
        if (node >= 0 && skeleton.m_Node[node].m_AxesId >= 0)
            outPositions[finger] = SkeletonNodeEndPoint(skeleton, node, global);
    }
}
