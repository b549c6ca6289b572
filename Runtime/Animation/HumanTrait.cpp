/*
 * Joins the core's body tables and one-hand tables into a single bone numbering and a single
 * muscle numbering, and answers name, mapping, parent and required-bone queries on them. Body IDs
 * come first, then the left hand, then the right. A mapping query on a finger ID subtracts that
 * hand's base, asks the one-hand table, and adds the same hand's base in the other numbering. The
 * full name lists are put together once, on first use, and copied out to callers.
 */
#include "Runtime/Animation/HumanTrait.h"

#include <mutex>

#include "Runtime/Animation/Core/Human.h"

namespace HumanTrait
{
namespace
{
// Each proximal finger bone hangs from its hand (17 left, 18 right); further phalanges from the
// previous one.
const int32_t kParentBone[kBoneCount] = {
    -1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8, 8, 11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10,
    17, 24, 25, 17, 27, 28, 17, 30, 31, 17, 33, 34, 17, 36, 37,
    18, 39, 40, 18, 42, 43, 18, 45, 46, 18, 48, 49, 18, 51, 52};

const char* HandPrefix(bool left) { return left ? "Left " : "Right "; }

struct NameLists
{
    std::vector<std::string> bones;
    std::vector<std::string> muscles;
};

// call_once makes concurrent first callers wait for a single build. The lists are never deleted,
// so the reference stays valid even during static destruction.
const NameLists& Names()
{
    static std::once_flag once;
    static NameLists* lists = nullptr;
    std::call_once(once, [] {
        lists = new NameLists();
        lists->bones.reserve(kBoneCount);
        lists->muscles.reserve(kMuscleCount);
        // The push order is the numbering: body 0..23, left hand 24..38, right hand 39..53. It has
        // to agree with the finger bases and with kParentBone.
        for (int32_t i = 0; i < kHumanBoneCount; ++i)
            lists->bones.push_back(GetBodyBoneName(i));
        for (bool left : {true, false})
            for (int32_t i = 0; i < kHandBoneCount; ++i)
                lists->bones.push_back(GetFingerBoneName(i, left));
        for (int32_t i = 0; i < kHumanMuscleCount; ++i)
            lists->muscles.push_back(GetBodyMuscleName(i));
        for (bool left : {true, false})
            for (int32_t i = 0; i < kHandMuscleCount; ++i)
                lists->muscles.push_back(GetFingerMuscleName(i, left));
    });
    return *lists;
}
} // namespace

namespace Body
{
int32_t BoneCount() { return kHumanBoneCount; }
int32_t MuscleCount() { return kHumanMuscleCount; }
} // namespace Body
namespace LeftFinger
{
int32_t BoneCount() { return kHandBoneCount; }
int32_t MuscleCount() { return kHandMuscleCount; }
bool IsLeftHand() { return true; }
} // namespace LeftFinger
namespace RightFinger
{
int32_t BoneCount() { return kHandBoneCount; }
int32_t MuscleCount() { return kHandMuscleCount; }
bool IsLeftHand() { return false; }
} // namespace RightFinger

std::vector<std::string> GetBoneNames() { return Names().bones; }
std::vector<std::string> GetMuscleNames() { return Names().muscles; }

std::string GetBodyBoneName(int32_t id) { return HumanBoneName(id); }
std::string GetBodyMuscleName(int32_t id) { return ::MuscleName(id); }

std::string GetFingerBoneName(int32_t index, bool left)
{
    std::string name = HandPrefix(left);
    // The parent table shows three phalanges to a finger, so index 4 is finger 1, phalanx 1.
    if (index >= 0 && index < kHandBoneCount)
        name.append(FingerName(index / kPhalangeCount)).append(" ").append(PhalangeName(index % kPhalangeCount));
    return name;
}
std::string GetLeftFingerBoneName(int32_t index) { return GetFingerBoneName(index, true); }
std::string GetRightFingerBoneName(int32_t index) { return GetFingerBoneName(index, false); }

std::string GetFingerMuscleName(int32_t index, bool left)
{
    std::string name = HandPrefix(left);
    if (index >= 0 && index < kHandMuscleCount)
        name.append(FingerName(index / kFingerDoFCount)).append(" ").append(FingerDoFName(index % kFingerDoFCount));
    return name;
}
std::string GetLeftFingerMuscleName(int32_t index) { return GetFingerMuscleName(index, true); }
std::string GetRightFingerMuscleName(int32_t index) { return GetFingerMuscleName(index, false); }

int32_t BoneFromMuscle(int32_t m)
{
    // The leading :: picks the core's function; without it the call would find this one again and
    // recurse without end.
    if (m >= 0 && m < kLeftFingerMuscleBase)
        return ::BoneFromMuscle(m);
    const bool left = m >= kLeftFingerMuscleBase && m < kRightFingerMuscleBase;
    if (!left && !(m >= kRightFingerMuscleBase && m < kMuscleCount))
        return -1;
    // Muscle 75 is hand muscle 3 of the right hand (75 - 72); the hand bone that comes back is
    // then raised by 39.
    const int32_t bone = HandBoneFromMuscle(m - (left ? kLeftFingerMuscleBase : kRightFingerMuscleBase));
    return bone < 0 ? -1 : bone + (left ? kLeftFingerBoneBase : kRightFingerBoneBase);
}

int32_t MuscleFromBone(int32_t b, int32_t dof)
{
    if (dof < 0 || dof > 2)
        return -1;
    if (b >= 0 && b < kLeftFingerBoneBase)
        return ::MuscleFromBone(b, dof);
    const bool left = b >= kLeftFingerBoneBase && b < kRightFingerBoneBase;
    if (!left && !(b >= kRightFingerBoneBase && b < kBoneCount))
        return -1;
    // Bone 40 asks for hand bone 1 of the right hand (40 - 39).
    const int32_t muscle = HandMuscleFromBone(b - (left ? kLeftFingerBoneBase : kRightFingerBoneBase), dof);
    return muscle < 0 ? -1 : muscle + (left ? kLeftFingerMuscleBase : kRightFingerMuscleBase);
}

bool RequiredBone(int32_t boneId) { return HumanBoneRequired(boneId) != 0; }

int32_t RequiredBoneCount()
{
    int32_t count = 0;
    // The loop covers body bones alone, so finger bones are not counted.
    for (int32_t i = 0; i < kHumanBoneCount; ++i)
        count += HumanBoneRequired(i) != 0 ? 1 : 0;
    return count;
}

// -1 stands both for an ID out of range and for bone 0, the root, which has no parent.
int32_t GetParentBone(int32_t boneId) { return boneId >= 0 && boneId < kBoneCount ? kParentBone[boneId] : -1; }
} // namespace HumanTrait
