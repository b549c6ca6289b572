// The camera-facing strip of line and trail renderers: side offsets in camera space, widths and
// colours interpolated along the points, the five-colour table's 18-bit steps, bounds in world space.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Meshes/LineBuilder.h"

namespace
{
std::vector<LineVertex> Build(LineParameters params, const std::vector<Vector3f>& points, MinMaxAABB* bounds = nullptr)
{
    std::vector<LineVertex> out(points.size() * 2);
    params.outVertices = out.data();
    params.outBounds = bounds;
    BuildLineStripVertices(params, points.data(), (int32_t)points.size());
    return out;
}

bool Same(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}
} // namespace

TEST(LineStripVertices, OffsetsAcrossTheLineByHalfTheWidthWithUVsAlongIt)
{
    GetGraphicsCaps().swapVertexColorRedBlue = false;
    LineParameters params;
    params.startWidth = 1.0f;
    params.endWidth = 0.0f;
    params.startColor = ColorRGBA32(255, 0, 0, 255);
    params.endColor = ColorRGBA32(0, 0, 255, 255);
    // Camera 5 units behind the points, looking along +z.
    params.cameraMatrix.SetTranslate(Vector3f(0, 0, 5));
    MinMaxAABB bounds;
    const std::vector<LineVertex> v = Build(params, {Vector3f(-1, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, &bounds);
    // A line along x in front of the camera: the side vector is vertical.
    EXPECT_NEAR(1.0f, std::fabs(v[0].position.y - v[1].position.y), 1e-5f);
    EXPECT_NEAR(v[0].position.y, -v[1].position.y, 1e-5f);
    EXPECT_NEAR(5.0f, v[0].position.z, 1e-5f);
    EXPECT_NEAR(-1.0f, v[0].position.x, 1e-5f);
    EXPECT_NEAR(0.25f, std::fabs(v[2].position.y), 1e-5f); // half of the middle width 0.5
    // Width 0 at the end: the last pair coincides.
    EXPECT_TRUE(Same(v[4].position, v[5].position));
    EXPECT_EQ(0.0f, v[0].u);
    EXPECT_EQ(1.0f, v[0].v);
    EXPECT_EQ(0.0f, v[1].v);
    EXPECT_EQ(0.5f, v[2].u);
    EXPECT_EQ(1.0f, v[5].u);
    // 0.5 x 255 + 0.5 truncates to 128.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 255), v[2].color);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), v[0].color);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), v[5].color);
    // Bounds grow by the world-space points.
    EXPECT_TRUE(Same(Vector3f(-1, 0, 0), bounds.GetMin()));
    EXPECT_TRUE(Same(Vector3f(1, 0, 0), bounds.GetMax()));
}

TEST(LineStripVertices, PointsAlongTheViewDirectionGiveCoincidingPairs)
{
    LineParameters params;
    params.startWidth = params.endWidth = 2.0f;
    const std::vector<LineVertex> v = Build(params, {Vector3f(0, 0, 1), Vector3f(0, 0, 3)});
    EXPECT_TRUE(Same(v[0].position, v[1].position));
    EXPECT_TRUE(Same(v[2].position, v[3].position));
    EXPECT_TRUE(Same(Vector3f(0, 0, 3), v[2].position));
}

TEST(LineStripVertices, TheColourTableStepsInEighteenBitsAndNeverReachesTheLastKey)
{
    GetGraphicsCaps().swapVertexColorRedBlue = false;
    TrailGradient table;
    table.colors[0] = ColorRGBA32(0, 0, 0, 0);
    table.colors[1] = ColorRGBA32(100, 100, 100, 100);
    table.colors[2] = ColorRGBA32(200, 0, 50, 255);
    table.colors[3] = ColorRGBA32(0, 0, 0, 0);
    table.colors[4] = ColorRGBA32(255, 255, 255, 255);
    LineParameters params;
    params.gradient = &table;
    const std::vector<LineVertex> v = Build(params, {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(2, 0, 1)});
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), v[0].color);
    // t = 0.5: u = 131071, key 1, fraction 255.
    EXPECT_EQ(ColorRGBA32(199, 0, 50, 254), v[2].color);
    // t = 1: key 3 with the fraction 255/256 towards key 4.
    EXPECT_EQ(ColorRGBA32(254, 254, 254, 254), v[4].color);
    EXPECT_EQ(v[4].color, v[5].color);
}
