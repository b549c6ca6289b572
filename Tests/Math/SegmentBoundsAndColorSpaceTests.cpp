#include <gtest/gtest.h>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/SegmentBounds.h"

TEST(SegmentBounds, BatchBounds)
{
    const SegmentQuery one[1] = {{7, Vector3f(1, 2, 3), Vector3f(-1, 5, 3)}};
    MinMaxAABB bounds = CalculateSegmentBatchBounds(one, 1);
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, 2, 3));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 5, 3));
    bounds = CalculateSegmentBatchBounds(nullptr, 0);
    EXPECT_EQ(bounds.m_Min, Vector3f::infinityVec);
    EXPECT_EQ(bounds.m_Max, -Vector3f::infinityVec);
}

TEST(SegmentBounds, AnyBoxTable)
{
    const AABB boxes[2] = {AABB(Vector3f(10, 10, 10), Vector3f(1, 1, 1)), AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1))};
    struct Case { SegmentQuery segment; size_t count; bool hit; };
    const Case cases[] = {
        {{0, Vector3f(0, 0, 0), Vector3f(2, 0, 0)}, 2, true},      // touches the second box at x = 2
        {{0, Vector3f(0, 0, 0), Vector3f(1.99f, 0, 0)}, 2, false},
        {{0, Vector3f(0, 0, 0), Vector3f(2, 0, 0)}, 1, false},     // only the first box considered
        {{0, Vector3f(3, 1, 0), Vector3f(3, 1, 0)}, 2, true},      // a point on a face
        {{0, Vector3f(0, 0, 0), Vector3f(2, 0, 0)}, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentBoundsIntersectAnyAABB(c.segment, boxes, c.count), c.hit) << c.segment.to.x;

    EXPECT_TRUE(RayBoundsIntersectAnyAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 2.0f, boxes, 2));
    EXPECT_FALSE(RayBoundsIntersectAnyAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 1.5f, boxes, 2));
    EXPECT_TRUE(RayBoundsIntersectAnyAABB(Ray(Vector3f(5, 0, 0), Vector3f(-1, 0, 0)), 1.0f, boxes, 2));
}

static int32_t s_RequestedColorSpace = kLinearColorSpace;
static bool s_DeviceSupportsSRGB = true;
static int32_t TestSettingsColorSpace()
{
    return ValidateColorSpace(s_RequestedColorSpace, s_DeviceSupportsSRGB);
}

TEST(ColorSpace, ActiveColorSpace)
{
    SetValidatedColorSpaceQuery(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kUninitializedColorSpace);

    SetValidatedColorSpaceQuery(&TestSettingsColorSpace);
    s_RequestedColorSpace = kLinearColorSpace;
    s_DeviceSupportsSRGB = true;
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    s_DeviceSupportsSRGB = false; // linear asked for, but no sRGB support
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
    s_RequestedColorSpace = kGammaColorSpace;
    s_DeviceSupportsSRGB = true;
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);

    SetValidatedColorSpaceQuery(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kUninitializedColorSpace);
}
