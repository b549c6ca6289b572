#include <gtest/gtest.h>

#include <algorithm>

#include "MathTestUtility.h"
#include "Runtime/Math/Rotations.h"

static const float kPi = 3.1415927f;

TEST(Rotations, EulerToQuaternionMatchesMatrixPathOnRandomInputs)
{
    MathRandom random(42);
    for (int i = 0; i < 1000; ++i)
    {
        const Vector3f euler = random.Vector(-2 * kPi, 2 * kPi);
        Matrix3x3f m;
        EulerToMatrix(euler, m);
        EXPECT_TRUE(SameRotation(EulerToQuaternion(euler), MatrixToQuaternion(m), 2e-5f)) << i;

        // And the matrix of the quaternion is the Euler matrix.
        Matrix3x3f fromQuaternion;
        QuaternionToMatrix3x3(EulerToQuaternion(euler), fromQuaternion);
        EXPECT_TRUE(MatricesNear(fromQuaternion, m, 1e-5f)) << i;
    }
}

TEST(Rotations, QuaternionEulerRoundTripOnRandomRotations)
{
    MathRandom random(7);
    for (int i = 0; i < 1000; ++i)
    {
        const Quaternionf q = random.Rotation();
        const Vector3f euler = QuaternionToEuler(q);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(euler[k], -0.0001f);
            EXPECT_LE(euler[k], 6.2831855f);
        }
        EXPECT_TRUE(SameRotation(EulerToQuaternion(euler), q, 1e-3f)) << i;
    }
}

TEST(Rotations, EulerOrderIsZThenXThenY)
{
    EXPECT_TRUE(SameRotation(EulerToQuaternion(Vector3f(0, kPi / 2, 0)), Quaternionf(0, 0.70710677f, 0, 0.70710677f), 1e-6f));
    const Quaternionf q = EulerToQuaternion(Vector3f(0.4f, 0.5f, 0.6f));
    const Quaternionf composed = AxisAngleToQuaternion(Vector3f::yAxis, 0.5f) *
                                 (AxisAngleToQuaternion(Vector3f::xAxis, 0.4f) * AxisAngleToQuaternion(Vector3f::zAxis, 0.6f));
    EXPECT_TRUE(SameRotation(q, composed, 1e-6f));
    // Positive z turns +x towards +y.
    Matrix3x3f m;
    EulerToMatrix(Vector3f(0, 0, kPi / 2), m);
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
}

TEST(Rotations, QuaternionToEulerEdgeCases)
{
    EXPECT_TRUE(VectorsNear(QuaternionToEuler(AxisAngleToQuaternion(Vector3f::xAxis, -0.5f)), Vector3f(5.7831855f, 0, 0), 1e-5f));
    EXPECT_LT(QuaternionToEuler(AxisAngleToQuaternion(Vector3f::xAxis, -0.00005f)).x, 0.0f);

    Matrix3x3f m;
    Vector3f euler;
    EulerToMatrix(Vector3f(kPi / 2, 0.3f, 0.2f), m);
    EXPECT_FALSE(MatrixToEuler(m, euler));
    EXPECT_FLOAT_EQ(euler.x, 1.5707964f);
    EXPECT_EQ(euler.z, 0.0f);
    // y carries the combined yaw and roll: the rotation is unchanged.
    EXPECT_TRUE(SameRotation(EulerToQuaternion(euler), MatrixToQuaternion(m), 1e-3f));

    EulerToMatrix(Vector3f(-kPi / 2, 0.3f, 0.2f), m);
    EXPECT_FALSE(MatrixToEuler(m, euler));
    EXPECT_FLOAT_EQ(euler.x, 4.712389f);
    EXPECT_EQ(euler.z, 0.0f);
    EXPECT_TRUE(SameRotation(EulerToQuaternion(euler), MatrixToQuaternion(m), 1e-3f));

    EXPECT_EQ(MakePositive(-0.00005f), -0.00005f);
    EXPECT_FLOAT_EQ(MakePositive(-1.0f), -1.0f + 6.2831855f);
    EXPECT_FLOAT_EQ(MakePositive(6.3f), 6.3f - 6.2831855f);
    EXPECT_EQ(MakePositive(6.283f), 6.283f);
}

TEST(Rotations, MatrixToQuaternionBranches)
{
    Matrix3x3f m;
    m.SetScale(Vector3f(1, -1, -1)); // half turn about x, trace -1
    const Quaternionf q = MatrixToQuaternion(m);
    EXPECT_NEAR(q.x, 1.0f, 1e-7f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    m.SetScale(Vector3f(-1, 1, -1));
    EXPECT_TRUE(SameRotation(MatrixToQuaternion(m), Quaternionf(0, 1, 0, 0), 1e-6f));
    m.SetScale(Vector3f(-1, -1, 1));
    EXPECT_TRUE(SameRotation(MatrixToQuaternion(m), Quaternionf(0, 0, 1, 0), 1e-6f));
}

TEST(Rotations, SlerpCases)
{
    const Quaternionf identity = Quaternionf::identity();
    const Quaternionf quarterY = AxisAngleToQuaternion(Vector3f::yAxis, kPi / 2);
    EXPECT_TRUE(SameRotation(Slerp(identity, quarterY, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, kPi / 4), 1e-6f));
    // No clamping: t = 2 extrapolates to a half turn.
    EXPECT_TRUE(SameRotation(Slerp(identity, quarterY, 2.0f), AxisAngleToQuaternion(Vector3f::yAxis, kPi), 1e-5f));

    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    const Quaternionf result = Slerp(q, -q, 0.3f);
    EXPECT_NEAR(result.x, q.x, 1e-6f);
    EXPECT_NEAR(result.w, q.w, 1e-6f);

    // Dot exactly 0.95 takes the linear branch: the result is the normalised linear blend.
    const Quaternionf a(0, 0, 0, 1);
    const Quaternionf b(0, 0.31224990f, 0, 0.95f);
    ASSERT_EQ(Dot(a, b), 0.95f);
    const Quaternionf linear = Normalize(a + (b - a) * 0.25f);
    const Quaternionf blended = Slerp(a, b, 0.25f);
    EXPECT_EQ(blended.y, linear.y);
    EXPECT_EQ(blended.w, linear.w);

    const Quaternionf unit(0.6f, 0, 0, 0.8f);
    EXPECT_EQ(AngularDistance(unit, -unit), 0.0f);
    EXPECT_NEAR(AngularDistance(q, -q), 0.0f, 1e-3f);
    EXPECT_NEAR(AngularDistance(identity, quarterY), kPi / 2, 1e-6f);
}

TEST(Rotations, FromToRotation)
{
    Matrix3x3f m;
    FromToRotation(Vector3f::xAxis, Vector3f::yAxis, m);
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f::yAxis), -Vector3f::xAxis, 1e-6f)); // +90 about z

    FromToRotation(Vector3f::xAxis, -Vector3f::xAxis, m);
    const float elements[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    Matrix3x3f expected;
    std::copy(elements, elements + 9, expected.m_Data);
    EXPECT_TRUE(MatricesNear(m, expected, 1e-7f));

    FromToRotation(Vector3f::zAxis, Vector3f::zAxis, m);
    EXPECT_TRUE(m.IsIdentity());

    Matrix4x4f m4;
    m4.SetFromToRotation(Vector3f::xAxis, Vector3f::zAxis);
    EXPECT_TRUE(VectorsNear(m4.MultiplyPoint3(Vector3f::xAxis), Vector3f::zAxis, 1e-6f));
    EXPECT_EQ(m4.Get(3, 3), 1.0f);

    EXPECT_EQ(FromToQuaternionSafe(Vector3f::zero, Vector3f::yAxis), Quaternionf::identity());
    EXPECT_EQ(FromToQuaternionSafe(Vector3f::xAxis, Vector3f(0, 9e-6f, 0)), Quaternionf::identity());
    MathRandom random(11);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f from = random.Vector(-3, 3);
        const Vector3f to = random.Vector(-3, 3);
        const Quaternionf q = FromToQuaternionSafe(from, to);
        EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, Normalize(from)), Normalize(to), 1e-4f)) << i;
    }
}

TEST(Rotations, LookRotation)
{
    Matrix3x3f m;
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zero, Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity());
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::yAxis, Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity());

    Quaternionf q(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 3, 0), Vector3f::yAxis, &q));
    EXPECT_EQ(q, Quaternionf(9, 9, 9, 9));

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f::yAxis, &q));
    EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, Vector3f::zAxis), Vector3f::xAxis, 1e-6f));
    EXPECT_TRUE(VectorsNear(RotateVectorByQuat(q, Vector3f::yAxis), Vector3f::yAxis, 1e-6f));

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 1, 1), Vector3f::yAxis, &m));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f::zAxis), Normalize(Vector3f(0, 1, 1)), 1e-6f));
}

TEST(Rotations, AxisAngleMatrixMatchesQuaternion)
{
    MathRandom random(19);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f axis = Normalize(random.Vector(-1, 1));
        const float angle = random.Range(-kPi, kPi);
        Matrix3x3f m, fromQuaternion;
        m.SetAxisAngle(axis, angle);
        QuaternionToMatrix3x3(AxisAngleToQuaternion(axis, angle), fromQuaternion);
        EXPECT_TRUE(MatricesNear(m, fromQuaternion, 1e-5f)) << i;
    }
}
