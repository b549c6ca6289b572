/*
 * Pins down the numbering of human bones and muscles that HumanTrait hands out, since names,
 * parents and the bone-to-muscle mapping all share those indices. Bones and muscles are each
 * numbered as body, then left fingers, then right fingers. Fixed tables check the edges of those
 * ranges and the answers to bad indices, while loops over the whole range check that the two
 * mapping directions agree.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/HumanTrait.h"

namespace
{
// An index into one of the full name lists and the exact text expected there.
struct NameCase
{
    int32_t id;
    const char* name;
};

// The cases sit on both sides of each boundary: the body ends at 23, the left fingers fill 24 to
// 38 and the right ones 39 to 53, five fingers of three bones each.
TEST(HumanTrait, BoneNamesAtTheHandBoundaries)
{
    const std::vector<std::string> names = HumanTrait::GetBoneNames();
    ASSERT_EQ(names.size(), 54u);
    const NameCase cases[] = {{0, "Hips"},
                              {23, "Jaw"},
                              {24, "Left Thumb Proximal"},
                              {38, "Left Little Distal"},
                              {39, "Right Thumb Proximal"},
                              {52, "Right Little Intermediate"},
                              {53, "Right Little Distal"}};
    for (const NameCase& c : cases)
        EXPECT_EQ(names[c.id], c.name) << c.id;
}

// Fingers have four muscles each, with Spread in second place. The right little finger starts at
// 72 + 4 * 4 = 88, so its Spread is 89 and its last stretch 91.
TEST(HumanTrait, MuscleNamesAtTheHandBoundaries)
{
    const std::vector<std::string> names = HumanTrait::GetMuscleNames();
    ASSERT_EQ(names.size(), 92u);
    const NameCase cases[] = {{0, "Spine Front-Back"},
                              {51, "Right Hand In-Out"},
                              {52, "Left Thumb 1 Stretched"},
                              {53, "Left Thumb Spread"},
                              {71, "Left Little 3 Stretched"},
                              {72, "Right Thumb 1 Stretched"},
                              {89, "Right Little Spread"},
                              {91, "Right Little 3 Stretched"}};
    for (const NameCase& c : cases)
        EXPECT_EQ(names[c.id], c.name) << c.id;
}

// Writing to a returned list must not show up in a later call.
TEST(HumanTrait, EachRequestGetsItsOwnCopy)
{
    std::vector<std::string> first = HumanTrait::GetBoneNames();
    first[0] = "changed";
    EXPECT_EQ(HumanTrait::GetBoneNames()[0], "Hips");
}

// Finger indices here count from zero within one hand, not from the full list: 17 is 4 * 4 + 1,
// the little finger's Spread. Past 15 bones or 20 muscles only the side remains, whereas the body
// functions give an empty string.
TEST(HumanTrait, FingerNamesOutOfRangeAreThePrefixAlone)
{
    EXPECT_EQ(HumanTrait::GetFingerBoneName(15, true), "Left ");
    EXPECT_EQ(HumanTrait::GetFingerBoneName(-1, false), "Right ");
    EXPECT_EQ(HumanTrait::GetFingerMuscleName(20, true), "Left ");
    EXPECT_EQ(HumanTrait::GetRightFingerMuscleName(17), "Right Little Spread");
    EXPECT_EQ(HumanTrait::GetLeftFingerBoneName(0), "Left Thumb Proximal");
    EXPECT_EQ(HumanTrait::GetBodyBoneName(24), "");
    EXPECT_EQ(HumanTrait::GetBodyMuscleName(52), "");
}

// A proximal finger bone has its Spread on degree 1 and a stretch on degree 2; degree 0 has none.
// So 24 with 1 gives 53, and 39 with 2 gives 72. A bone or degree out of range yields the same -1
// as a pair without a muscle.
TEST(HumanTrait, MappingCases)
{
    struct Case
    {
        int32_t bone, dof, muscle;
    };
    const Case toMuscle[] = {{24, 1, 53}, {24, 0, -1}, {25, 2, 54}, {0, 0, -1}, {39, 2, 72}, {53, 2, 91},
                             {54, 2, -1}, {-1, 0, -1}, {24, 3, -1}, {24, -1, -1}};
    for (const Case& c : toMuscle)
        EXPECT_EQ(HumanTrait::MuscleFromBone(c.bone, c.dof), c.muscle) << c.bone << "/" << c.dof;
    EXPECT_EQ(HumanTrait::BoneFromMuscle(53), 24);
    EXPECT_EQ(HumanTrait::BoneFromMuscle(92), -1);
    EXPECT_EQ(HumanTrait::BoneFromMuscle(-1), -1);
    EXPECT_EQ(HumanTrait::BoneFromMuscle(91), 53);
}

// Every bone's every degree of freedom that has a muscle maps back; every muscle is reached exactly
// once; each muscle name belongs to its bone's side.
TEST(HumanTrait, BoneMuscleRoundTripForEveryBoneAndDegreeOfFreedom)
{
    std::vector<int32_t> reached(HumanTrait::kMuscleCount, 0);
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
        for (int32_t dof = 0; dof < 3; ++dof)
        {
            const int32_t muscle = HumanTrait::MuscleFromBone(bone, dof);
            if (muscle == -1)
                continue;
            // These two are assertions because the muscle is used as an index into reached just
            // below.
            ASSERT_GE(muscle, 0);
            ASSERT_LT(muscle, HumanTrait::kMuscleCount);
            EXPECT_EQ(HumanTrait::BoneFromMuscle(muscle), bone) << bone << "/" << dof;
            ++reached[muscle];
        }
    // A count of 0 would be a muscle no bone drives, and 2 a muscle claimed by two pairs. Of the
    // 54 * 3 = 162 pairs, 92 must therefore have a muscle.
    for (int32_t m = 0; m < HumanTrait::kMuscleCount; ++m)
        EXPECT_EQ(reached[m], 1) << m;
    const std::vector<std::string> muscles = HumanTrait::GetMuscleNames();
    // Body muscles are left out because some, such as "Spine Front-Back", carry no side.
    for (int32_t m = HumanTrait::kLeftFingerMuscleBase; m < HumanTrait::kMuscleCount; ++m)
    {
        const int32_t bone = HumanTrait::BoneFromMuscle(m);
        const bool left = bone < HumanTrait::kRightFingerBoneBase;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the name begins with the prefix.
        EXPECT_EQ(muscles[m].rfind(left ? "Left " : "Right ", 0), 0u) << m;
    }
}

// The root and an index out of range both answer -1 as parent, and an invalid bone counts as not
// required.
TEST(HumanTrait, RequiredBonesAndParents)
{
    EXPECT_EQ(HumanTrait::RequiredBoneCount(), 15);
    EXPECT_TRUE(HumanTrait::RequiredBone(0));
    EXPECT_FALSE(HumanTrait::RequiredBone(8));
    EXPECT_FALSE(HumanTrait::RequiredBone(24));
    EXPECT_FALSE(HumanTrait::RequiredBone(-1));
    EXPECT_EQ(HumanTrait::GetParentBone(0), -1);
    EXPECT_EQ(HumanTrait::GetParentBone(54), -1);
    EXPECT_EQ(HumanTrait::GetParentBone(-1), -1);
    // Parents come before their children; proximal finger bones hang from their hand.
    for (int32_t bone = 1; bone < HumanTrait::kBoneCount; ++bone)
        EXPECT_LT(HumanTrait::GetParentBone(bone), bone) << bone;
    // For finger 2 this checks bones 30 and 45 against the two hands, and bone 46 against 45.
    for (int32_t finger = 0; finger < 5; ++finger)
    {
        EXPECT_EQ(HumanTrait::GetParentBone(24 + finger * 3), 17);
        EXPECT_EQ(HumanTrait::GetParentBone(39 + finger * 3), 18);
        EXPECT_EQ(HumanTrait::GetParentBone(40 + finger * 3), 39 + finger * 3);
    }
}

// The group sizes must add up to the full lists: 24 + 15 + 15 = 54 bones and 52 + 20 + 20 = 92
// muscles.
TEST(HumanTrait, GroupConstants)
{
    EXPECT_EQ(HumanTrait::Body::BoneCount(), 24);
    EXPECT_EQ(HumanTrait::Body::MuscleCount(), 52);
    EXPECT_EQ(HumanTrait::LeftFinger::BoneCount(), 15);
    EXPECT_EQ(HumanTrait::LeftFinger::MuscleCount(), 20);
    EXPECT_TRUE(HumanTrait::LeftFinger::IsLeftHand());
    EXPECT_EQ(HumanTrait::RightFinger::BoneCount(), 15);
    EXPECT_EQ(HumanTrait::RightFinger::MuscleCount(), 20);
    EXPECT_FALSE(HumanTrait::RightFinger::IsLeftHand());
}
} // namespace
