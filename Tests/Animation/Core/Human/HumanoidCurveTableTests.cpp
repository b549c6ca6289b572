// The humanoid curve table: names by index, hashes against a bitwise CRC-32, lookups (case matters),
// mask bits and curve values read from a pose.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Animation/Core/HumanoidCurveTable.h"

namespace
{
// The reflected CRC-32 one bit at a time, independent of any table.
uint32_t BitwiseCrc32(const char* text)
{
    // The register starts as all ones and is inverted on return, so an empty string hashes to 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = text; *p != 0; ++p)
    {
        // The cast stops a byte above 0x7F from sign-extending into the upper 24 bits of the
        // register.
        crc ^= static_cast<uint8_t>(*p);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class HumanoidCurveTableTest : public ::testing::Test
{
protected:
    // Built once, before the first test of the suite; the lookups in the tests below depend on it.
    static void SetUpTestSuite() { BuildHumanoidCurveTable(); }
};

TEST_F(HumanoidCurveTableTest, NamesByIndex)
{
    struct Case
    {
        int32_t index;
        const char* name;
    };
    // The cases sit at block edges: 0..6 motion, 7..13 root, four goals of seven curves from 14,
    // body muscles from 42, and 20 finger curves for each hand from 94 and 114.
    const Case cases[] = {{0, "MotionT.x"},   {6, "MotionQ.w"},   {13, "RootQ.w"},
                          {14, "LeftFootT.x"}, {20, "LeftFootQ.w"}, {38, "RightHandQ.x"},
                          {42, "Spine Front-Back"}, {93, "Right Hand In-Out"}, {94, "LeftHand.Thumb.1 Stretched"},
                          {107, "LeftHand.Ring.Spread"}, {114, "RightHand.Thumb.1 Stretched"},
                          {133, "RightHand.Little.3 Stretched"}};
    for (const Case& c : cases)
        EXPECT_STREQ(HumanoidCurveName(c.index), c.name);
    // An index on either side of the range gives an empty string, not null: EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(HumanoidCurveName(134), "");
    EXPECT_STREQ(HumanoidCurveName(-1), "");
}

TEST_F(HumanoidCurveTableTest, HashesFindTheirIndices)
{
    EXPECT_EQ(FindMuscleCurveIndex(0x0934FEA1u), 0);
    EXPECT_EQ(FindMuscleCurveIndex(0x87A3E40Cu), 13);
    EXPECT_EQ(BitwiseCrc32("MotionT.x"), 0x0934FEA1u);
    // One letter in the wrong case changes the hash, and a hash that is not in the table reads as
    // -1.
    EXPECT_EQ(FindMuscleCurveIndex(BitwiseCrc32("motiont.x")), -1);
    EXPECT_EQ(FindMuscleCurveIndex(BitwiseCrc32("Spine Front-back")), -1);
    // Two names with the same hash would leave fewer than 134 entries here.
    std::set<uint32_t> hashes;
    for (int32_t i = 0; i < kHumanoidCurveCount; ++i)
    {
        const uint32_t hash = BitwiseCrc32(HumanoidCurveName(i));
        hashes.insert(hash);
        EXPECT_EQ(FindMuscleCurveIndex(hash), i) << HumanoidCurveName(i);
    }
    EXPECT_EQ(hashes.size(), 134u);
    // Building again changes nothing.
    BuildHumanoidCurveTable();
    EXPECT_EQ(FindMuscleCurveIndex(BitwiseCrc32("LeftHand.Index.Spread")), 99);
}

TEST_F(HumanoidCurveTableTest, MaskBits)
{
    const HumanPoseMask none{0u, 0u};
    // Curves 0..6 pass even with an empty mask; the two indices past the end, 134 and 135, do not.
    for (int32_t i = 0; i < kHumanoidCurveCount + 2; ++i)
        EXPECT_EQ(HumanoidCurveMaskBit(none, i), i < 7) << i;
    for (int32_t i = 0; i < kHumanoidCurveCount; ++i)
        EXPECT_TRUE(HumanoidCurveMaskBit(FullHumanPoseMask(), i)) << i;
    EXPECT_FALSE(HumanoidCurveMaskBit(FullHumanPoseMask(), 134));
    struct Case
    {
        int32_t bit, first, last;
    };
    // Bits 1..52 select one body muscle each, at curve 41 + bit, so 31 and 32 check the step from
    // word0 to word1 (curves 72 and 73). The other bits select whole blocks: bit 56 covers the
    // seven curves 35..41.
    const Case cases[] = {{0, 7, 13}, {53, 14, 20}, {56, 35, 41}, {1, 42, 42}, {31, 72, 72}, {32, 73, 73},
                          {52, 93, 93}, {57, 94, 113}, {58, 114, 133}};
    for (const Case& c : cases)
    {
        // The word is chosen before shifting, because shifting a 32-bit value by 32 or more is
        // undefined.
        const HumanPoseMask mask = c.bit < 32 ? HumanPoseMask{1u << c.bit, 0u} : HumanPoseMask{0u, 1u << (c.bit - 32)};
        // Starts at 7 because the motion curves pass under any of these masks.
        for (int32_t i = 7; i < kHumanoidCurveCount; ++i)
            EXPECT_EQ(HumanoidCurveMaskBit(mask, i), i >= c.first && i <= c.last) << "bit " << c.bit << " curve " << i;
    }
}

TEST_F(HumanoidCurveTableTest, ValuesFromThePose)
{
    HumanPose pose;
    pose.m_RootX = xform(float4(1.0f, 2.0f, 3.0f, 0.0f), float4(0.1f, 0.2f, 0.3f, 0.9f), float4(1.0f));
    // Values differ by goal and component, so a wrong offset shows: curve 41 is goal 3, component
    // 6, hence 0.8 + 3 = 3.8.
    for (int32_t g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = xform(float4(10.0f * g, 10.0f * g + 1, 10.0f * g + 2, 0.0f),
                                        float4(0.5f + g, 0.6f + g, 0.7f + g, 0.8f + g), float4(1.0f));
    for (int32_t k = 0; k < kHumanMuscleCount; ++k)
        pose.m_DoFArray[k] = 0.01f * k;
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = -0.01f * k;
        pose.m_RightHandPose.m_DoFArray[k] = 0.5f + 0.01f * k;
    }
    const xform motion(float4(7.0f, 8.0f, 9.0f, 0.0f), float4(0.0f, 0.6f, 0.0f, 0.8f), float4(1.0f));
    struct Case
    {
        int32_t index;
        float value;
    };
    // Curves 0..6 come from the separate motion transform, the rest from the pose. Curve 93 is
    // muscle 93 - 42 = 51, so 0.51; curve 133 is right-hand muscle 19, so 0.5 + 0.19 = 0.69.
    // Indices out of range read 0.
    const Case cases[] = {{0, 7.0f},  {4, 0.6f},   {6, 0.8f},   {7, 1.0f},   {13, 0.9f},  {14, 0.0f},
                          {20, 0.8f}, {21, 10.0f}, {41, 3.8f},  {42, 0.0f},  {93, 0.51f}, {95, -0.01f},
                          {113, -0.19f}, {114, 0.5f}, {133, 0.69f}, {134, 0.0f}, {-3, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetHumanoidCurveValue(pose, motion, c.index), c.value) << c.index;
    // The component is the position within a block of seven: 20 - 14 = 6 and 9 - 7 = 2. Muscle
    // curves have none and give -1.
    EXPECT_EQ(HumanoidCurveComponent(20), 6);
    EXPECT_EQ(HumanoidCurveComponent(9), 2);
    EXPECT_EQ(HumanoidCurveComponent(42), -1);
}
} // namespace
