/*
 * Checks the vector helpers mostly at their edges: zero, tiny, huge, parallel and opposite inputs,
 * where the plain formula overflows or has no direction to work with. A tolerance of 0 marks
 * results that must be exact.
 */
#include <gtest/gtest.h>

#include "MathTestUtility.h"
#include "Runtime/Math/VectorOperations.h"

TEST(NormalizeRobust, Table)
{
    struct Case { Vector3f in; Vector3f out; float invMagnitude; };
    // Squaring 1e30 overflows a float, so that row cannot take the length directly. In the last
    // row both parts are small enough to drop, which leaves the zero vector's answer: (0, 1, 0)
    // and 0.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, 0, 2), Vector3f(0, 0, 1), 0.5f},
        {Vector3f(1e30f, 1e30f, 0), Vector3f(0.70710677f, 0.70710677f, 0), 0.70710677f / 1e30f},
        {Vector3f(3, 3, 3), Vector3f(0.57735026f, 0.57735026f, 0.57735026f), 0.57735026f / 3.0f},
        {Vector3f(0, -4, 0), Vector3f(0, -1, 0), 0.25f},
        {Vector3f(9e-6f, -9e-6f, 0), Vector3f(0, 1, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        float invMagnitude = -1;
        const Vector3f result = NormalizeRobust(c.in, invMagnitude);
        EXPECT_TRUE(VectorsNear(result, c.out, 1e-6f)) << c.in.x;
        // The tolerance is relative, so rows that expect 0 must give exactly 0; the -1 above shows
        // up if nothing was written.
        EXPECT_NEAR(invMagnitude, c.invMagnitude, std::fabs(c.invMagnitude) * 1e-6f);
    }
    // The tiny component is dropped exactly.
    EXPECT_EQ(NormalizeRobust(Vector3f(1e-6f, 0, 2)).x, 0.0f);
}

TEST(OrthoNormalize, Fallbacks)
{
    Vector3f normal(0, 0, 0), tangent(0, 1, 0);
    OrthoNormalize(&normal, &tangent);
    EXPECT_EQ(normal, Vector3f(1, 0, 0));
    EXPECT_TRUE(VectorsNear(tangent, Vector3f(0, 1, 0), 0));

    normal = Vector3f(0, 0, 2);
    tangent = Vector3f(0, 0, 5);
    OrthoNormalize(&normal, &tangent);
    EXPECT_EQ(normal, Vector3f(0, 0, 1));
    EXPECT_TRUE(VectorsNear(tangent, Vector3f(0, -1, 0), 0));

    normal = Vector3f(0, 0, 1);
    tangent = Vector3f(1, 0, 1);
    Vector3f binormal(1, 0, 0); // in the plane of normal and tangent
    // Taking the normal's part out of (1, 0, 1) leaves (1, 0, 0). The binormal then has nothing
    // left of its own, so the cross product, (0, 1, 0), replaces it.
    OrthoNormalize3(&normal, &tangent, &binormal);
    EXPECT_TRUE(VectorsNear(tangent, Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(binormal, Cross(normal, tangent), 1e-6f));

    Vector3f u(2, 0, 0), v(1, 3, 0), w(1, 1, 4);
    // Before scaling to unit length, v loses its x part and becomes (0, 3, 0), and w loses x and y
    // and becomes (0, 0, 4).
    OrthoNormalizeFast(&u, &v, &w);
    EXPECT_TRUE(VectorsNear(u, Vector3f::xAxis, 1e-6f));
    EXPECT_TRUE(VectorsNear(v, Vector3f::yAxis, 1e-6f));
    EXPECT_TRUE(VectorsNear(w, Vector3f::zAxis, 1e-6f));
}

TEST(OrthogonalVector, PerpendicularAndUnit)
{
    MathRandom random(4);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f n = Normalize(random.Vector(-1, 1));
        const Vector3f o = OrthogonalVector(n);
        EXPECT_NEAR(Dot(n, o), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
    EXPECT_TRUE(VectorsNear(OrthogonalVector(Vector3f::xAxis), Vector3f::yAxis, 0));
}

TEST(MoveTowards, Cases)
{
    EXPECT_EQ(MoveTowards(Vector3f::zero, Vector3f(10, 0, 0), 3), Vector3f(3, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f::zero, Vector3f(10, 0, 0), 20), Vector3f(10, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f(1, 2, 3), Vector3f(1, 2, 3.000001f), 0), Vector3f(1, 2, 3));
}

TEST(Vector3Slerp, Cases)
{
    // Lengths 1 and 2 blend to 1.5 while the direction turns 45 degrees, so x and y are both about
    // 1.06.
    const Vector3f halfway = Vector3Slerp(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    EXPECT_NEAR(Magnitude(halfway), 1.5f, 1e-6f);
    EXPECT_NEAR(halfway.x, halfway.y, 1e-6f);
    EXPECT_TRUE(VectorsNear(Vector3Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f), Vector3f(0, 0, -1), 1e-6f));
    // Degenerate inputs blend linearly.
    EXPECT_EQ(Vector3Slerp(Vector3f::zero, Vector3f(2, 0, 0), 0.25f), Vector3f(0.5f, 0, 0));
    EXPECT_EQ(Vector3Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0));
}

TEST(RotateTowards, Cases)
{
    const Vector3f turned = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 0.1f, 0);
    EXPECT_TRUE(VectorsNear(turned, Vector3f(std::cos(0.1f), std::sin(0.1f), 0), 1e-6f));
    // The turn needed is about 1.571, under the 2.0 allowed, so the direction arrives; the length
    // gets only from 1 to 2.5 on its way to 5.
    EXPECT_TRUE(VectorsNear(RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 5, 0), 2.0f, 1.5f), Vector3f(0, 2.5f, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(RotateTowards(Vector3f(3, 0, 0), Vector3f(0, 1, 0), 2.0f, 10.0f), Vector3f(0, 1, 0), 1e-6f));
    EXPECT_EQ(RotateTowards(Vector3f::zero, Vector3f(4, 0, 0), 1.0f, 1.0f), Vector3f(1, 0, 0));
    // Opposite vectors turn about OrthogonalVector(current).
    EXPECT_TRUE(VectorsNear(RotateTowards(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 1.5707964f, 0), Vector3f(0, 0, -1), 1e-6f));
}
