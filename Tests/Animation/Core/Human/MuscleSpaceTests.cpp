// Bone axes and muscle space: the limit mapping in both directions, the three parameterisations and
// Euler angles, the plain tangent of nodes without Axes, and the Axes built from a description.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/MuscleSpace.h"
#include "Support/AnimationCoreTestSupport.h"

namespace
{
// Pi / 180, degrees to radians.
constexpr float kMuscleDeg = 0.0174532924f;

// A chain of three nodes in which node 1 owns the single Axes entry and node 2 has none. Rotation
// and Muscles are the two directions of the mapping on node 1, and both go through the same pose.
class MuscleSpaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        skeleton = CreateSkeleton(3, 1, heap);
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[1].m_AxesId = 0;
        skeleton->m_Node[2].m_ParentId = 1;
        pose = CreateSkeletonPose(*skeleton, heap);
        // Symmetric limits of 40 degrees are the default; a test that needs other limits or
        // another type overrides them before its first conversion.
        SetLimits(float4(-40.0f, -40.0f, -40.0f, 0.0f), float4(40.0f, 40.0f, 40.0f, 0.0f));
        axes().m_Type = 1;
    }
    void TearDown() override
    {
        // Both objects go back to the heap here, while the heap member is still alive.
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(skeleton, heap);
    }
    // A live reference into the skeleton, so an edit through it takes effect at the next
    // conversion.
    Axes& axes() { return skeleton->m_AxesArray[0]; }
    void SetLimits(const float4& minDegrees, const float4& maxDegrees)
    {
        // Limits are stored in radians although the tests give them in degrees.
        axes().m_Limit.m_Min = minDegrees * kMuscleDeg;
        axes().m_Limit.m_Max = maxDegrees * kMuscleDeg;
    }
    // Muscle values to local rotation: writes them to node 1 and returns the quaternion this
    // leaves in the pose.
    float4 Rotation(const float4& dof)
    {
        SkeletonSetDoF(*skeleton, *pose, dof, 1);
        return pose->m_X[1].q;
    }
    // Local rotation to muscle values. It overwrites the rotation of node 1, so whatever Rotation
    // left there is lost.
    float4 Muscles(const float4& q)
    {
        pose->m_X[1].q = q;
        return SkeletonGetDoF(*skeleton, *pose, 1);
    }
    AnimationHeapAllocator heap{kMemAnimation};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
};

// Quaternion for a turn about one coordinate axis, 0 to 2 for x to z; the components hold the sine
// and cosine of half the angle.
float4 AxisAngle(int axis, float degrees)
{
    const float h = degrees * kMuscleDeg * 0.5f;
    float c[3] = {0.0f, 0.0f, 0.0f};
    c[axis] = std::sin(h);
    return float4(c[0], c[1], c[2], std::cos(h));
}

TEST_F(MuscleSpaceTest, FullValueTurnsTheBoneToItsLimitAndReadsBack)
{
    struct Case
    {
        int axis;
        float value;
        float degrees;
    };
    // The value scales the limit angle itself, not its tangent: -0.5 on z gives 0.5 * -40 = -20
    // degrees.
    const Case cases[] = {{0, 1.0f, 40.0f}, {0, -1.0f, -40.0f}, {1, 1.0f, 40.0f},
                          {1, -1.0f, -40.0f}, {2, 1.0f, 40.0f}, {2, -0.5f, -20.0f}};
    for (const Case& c : cases)
    {
        float v[3] = {0.0f, 0.0f, 0.0f};
        v[c.axis] = c.value;
        const float4 q = Rotation(float4(v[0], v[1], v[2], 0.0f));
        EXPECT_TRUE(AnimTestSameRotation(q, AxisAngle(c.axis, c.degrees), 2e-4f)) << "axis " << c.axis;
        // The half-angle tangent of the turn.
        EXPECT_NEAR(q[c.axis] / q.w(), std::tan(c.degrees * 0.5 * kMuscleDeg), 2e-4);
        EXPECT_NEAR(Muscles(q)[c.axis], c.value, 1e-4f) << "axis " << c.axis;
    }
}

TEST_F(MuscleSpaceTest, RotationBeyondTheLimitReadsBeyondOne)
{
    // Reading does not clamp: 80 / 40 = 2 and -60 / 40 = -1.5.
    EXPECT_NEAR(Muscles(AxisAngle(2, 80.0f)).z(), 2.0f, 1e-4f);
    EXPECT_NEAR(Muscles(AxisAngle(0, -60.0f)).x(), -1.5f, 1e-4f);
}

TEST_F(MuscleSpaceTest, ZeroRangeGivesNoTurn)
{
    // Only x loses its range. Writing any x value then gives no turn, and reading a 30 degree turn
    // must give exactly 0 rather than the result of a division by the zero limit.
    SetLimits(float4(0.0f, -40.0f, -40.0f, 0.0f), float4(0.0f, 40.0f, 40.0f, 0.0f));
    EXPECT_TRUE(AnimTestSameRotation(Rotation(float4(0.7f, 0.0f, 0.0f, 0.0f)), QuatIdentity(), 1e-6f));
    EXPECT_TRUE(AnimTestSameRotation(Rotation(float4(-0.7f, 0.0f, 0.0f, 0.0f)), QuatIdentity(), 1e-6f));
    EXPECT_EQ(Muscles(AxisAngle(0, 30.0f)).x(), 0.0f);
}

TEST_F(MuscleSpaceTest, NegativeSignTurnsTheOtherWay)
{
    // The sign is applied in both directions: 1 turns to -40 degrees, and -40 degrees reads back
    // as 1.
    axes().m_Sgn = float4(-1.0f, 1.0f, 1.0f, 1.0f);
    const float4 q = Rotation(float4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(AnimTestSameRotation(q, AxisAngle(0, -40.0f), 2e-4f));
    EXPECT_NEAR(Muscles(q).x(), 1.0f, 1e-4f);
}

TEST_F(MuscleSpaceTest, NodeWithoutAxesUsesThePlainTangent)
{
    // Without Axes there are no limits, and the value is taken as the half-angle tangent: 0.5
    // becomes the normalised (0.5, 0, 0, 1), and x / w reads 0.5 again.
    SkeletonSetDoF(*skeleton, *pose, float4(0.5f, 0.0f, 0.0f, 0.0f), 2);
    EXPECT_TRUE(BitEqual(pose->m_X[2].q, NormalizeQuat(float4(0.5f, 0.0f, 0.0f, 1.0f))));
    EXPECT_TRUE(AnimTestNear(SkeletonGetDoF(*skeleton, *pose, 2), float4(0.5f, 0.0f, 0.0f, 0.0f), 1e-6f));
    // A half turn has w = 0, where the tangent has no finite value; the read gives about 1e6
    // instead of infinity.
    pose->m_X[2].q = float4(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(SkeletonGetDoF(*skeleton, *pose, 2).x(), 1e6f, 1.0f);
}

TEST_F(MuscleSpaceTest, ZeroMusclesGiveThePreAndPostFrames)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(5);
    axes().m_PreQ = AnimTestRandomQuat(rng);
    axes().m_PostQ = AnimTestRandomQuat(rng);
    const float4 q = Rotation(float4(0.0f, 0.0f, 0.0f, 0.0f));
    // With zero muscles the turn between the two frames is the identity, so the local rotation is
    // PreQ times the inverse of PostQ. The other tests of node 1 that leave both frames alone
    // cannot see this product.
    EXPECT_TRUE(AnimTestSameRotation(q, NormalizeQuat(QuatProduct(axes().m_PreQ, QuatConjugate(axes().m_PostQ))), 1e-5f));
    EXPECT_TRUE(AnimTestNear(Muscles(q), float4(0.0f, 0.0f, 0.0f, 0.0f), 1e-5f));
}

// Every parameterisation, type 3 (Euler) included, is inverted by the reading direction.
TEST_F(MuscleSpaceTest, RoundTripForEveryType)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (uint32_t type : {1u, 2u, 3u, 7u})
    {
        // The Euler limits keep y between -60 and 70 degrees. At 90 degrees on the middle axis the
        // x and z angles can no longer be told apart and the round trip would fail. Uneven limits
        // also show that the two signs use different ends: x = -1 means -120 degrees, x = 1 means
        // 90.
        if (type == 3)
            SetLimits(float4(-120.0f, -60.0f, -100.0f, 0.0f), float4(90.0f, 70.0f, 150.0f, 0.0f));
        else
            SetLimits(float4(-90.0f, -100.0f, -60.0f, 0.0f), float4(90.0f, 100.0f, 100.0f, 0.0f));
        axes().m_Type = type;
        for (int i = 0; i < 200; ++i)
        {
            // New frames and signs on each pass, set before Rotation, since both directions must
            // see the same Axes.
            axes().m_PreQ = AnimTestRandomQuat(rng);
            axes().m_PostQ = AnimTestRandomQuat(rng);
            axes().m_Sgn = float4(value(rng) < 0 ? -1.0f : 1.0f, value(rng) < 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
            const float4 dof(value(rng), value(rng), value(rng), 0.0f);
            EXPECT_TRUE(AnimTestNear(Muscles(Rotation(dof)), dof, 2e-4f)) << "type " << type;
        }
    }
}

// Euler angles: the value maps through the limits onto the angle of each axis, x applied first.
TEST_F(MuscleSpaceTest, EulerTypeTurnsZThenYThenX)
{
    axes().m_Type = 3;
    // With limits of 40 degrees these values are 20 degrees on x, -10 on y and 40 on z.
    const float4 q = Rotation(float4(0.5f, -0.25f, 1.0f, 0.0f));
    const AnimTestQuat expected = AnimTestQuat::From(AxisAngle(2, 40.0f)) * AnimTestQuat::From(AxisAngle(1, -10.0f)) *
                                  AnimTestQuat::From(AxisAngle(0, 20.0f));
    EXPECT_TRUE(AnimTestSameRotation(q, expected.ToFloat4(), 1e-5f));
}

TEST_F(MuscleSpaceTest, SetupPointsTheBoneAtItsChild)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i)
    {
        // The global transforms are random per node and not computed from the hierarchy, so parent
        // and child have unrelated positions and rotations.
        SkeletonPose* global = CreateSkeletonPose(*skeleton, heap);
        for (uint32_t n = 0; n < 3; ++n)
            global->m_X[n] = AnimTestRandomXform(rng);
        // Odd passes use the mirrored side, so both sides get ten random poses.
        const bool mirror = (i & 1) != 0;
        const AxesDescription description = {{-0.268f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f},
                                             {-60.0f, -60.0f, -90.0f, 0.0f}, {60.0f, 60.0f, 50.0f, 0.0f},
                                             {1.0f, -1.0f, 1.0f, 1.0f}, 1, 0};
        SkeletonSetupAxes(*skeleton, *global, description, 1, 2, mirror, 1.5f);
        // The side factor multiplies the described sign on x, z and w but leaves y alone: (1, -1,
        // 1, 1) becomes (-1, -1, -1, -1) when mirror is false.
        const float f = mirror ? 1.0f : -1.0f;
        const float4 d = global->m_X[2].t - global->m_X[1].t;
        // The last argument scales the distance from the bone to its child.
        EXPECT_NEAR(axes().m_Length, Length4(d) * 1.5f, 1e-4f);
        EXPECT_TRUE(AnimTestNear(axes().m_Sgn, float4(f, -1.0f, f, f), 0.0f));
        EXPECT_TRUE(AnimTestNear(axes().m_Limit.m_Max, float4(60.0f, 60.0f, 50.0f, 0.0f) * kMuscleDeg, 1e-6f));
        EXPECT_EQ(axes().m_Type, 1u);
        // The reference rotation's frame carries its bone axis along d.
        const float4 frame = NormalizeQuat(QuatProduct(global->m_X[1].q, axes().m_PostQ));
        EXPECT_TRUE(AnimTestNear(RotateVector(frame, float4(1.0f, 0.0f, 0.0f, 0.0f)), NormalizeVector3(d), 1e-4f));
        // With no muscle the global frame is the reference frame turned by the pre-rotation.
        SkeletonSetDoF(*skeleton, *pose, float4(0.0f, 0.0f, 0.0f, 0.0f), 1);
        // Puts the local rotation under the parent's global one, to compare it with the reference
        // rotation in the same space.
        const float4 zeroGlobal = NormalizeQuat(QuatProduct(global->m_X[0].q, pose->m_X[1].q));
        // Multiplying by PostQ cancels the inverse PostQ inside the local rotation, so only the
        // parent and PreQ remain.
        const float4 zeroFrame = NormalizeQuat(QuatProduct(zeroGlobal, axes().m_PostQ));
        // Giving w the side factor inverts the turn on one side, because (x, -w) is the opposite
        // rotation of (x, w). A half-angle tangent of 0.268 is about 15 degrees, so the turn is
        // about 30 degrees one way or the other.
        const float4 pre = NormalizeQuat(float4(-0.268f, 0.0f, 0.0f, f));
        EXPECT_TRUE(AnimTestSameRotation(zeroFrame, NormalizeQuat(QuatProduct(pre, frame)), 1e-4f));
        DestroySkeletonPose(global, heap);
    }
}

TEST_F(MuscleSpaceTest, FootAxisPointsDownWithTheAnkleHeight)
{
    SkeletonPose* global = CreateSkeletonPose(*skeleton, heap);
    global->m_X[1].t = float4(0.1f, 0.08f, 0.0f, 0.0f);
    // An arbitrary tilt, so the downward axis checked below has to come from PostQ and not from
    // the node's own orientation.
    global->m_X[1].q = NormalizeQuat(float4(0.2f, 0.1f, 0.3f, 1.0f));
    const AxesDescription foot = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -30.0f, -50.0f, 0.0f},
                                  {0.0f, 30.0f, 50.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 1, -2};
    // A child index of -1 means there is no child to point at. The length comes from the last
    // argument alone, and its sign is dropped: -0.08 is stored as 0.08.
    SkeletonSetupAxes(*skeleton, *global, foot, 1, -1, true, -0.08f);
    EXPECT_NEAR(axes().m_Length, 0.08f, 1e-7f);
    const float4 frame = NormalizeQuat(QuatProduct(global->m_X[1].q, axes().m_PostQ));
    EXPECT_TRUE(AnimTestNear(RotateVector(frame, float4(1.0f, 0.0f, 0.0f, 0.0f)), float4(0.0f, -1.0f, 0.0f, 0.0f), 1e-5f));
    DestroySkeletonPose(global, heap);
}

TEST_F(MuscleSpaceTest, NodeWithoutAxesIsNotSetUp)
{
    SkeletonPose* global = CreateSkeletonPose(*skeleton, heap);
    // A copy by value; a reference from axes() would change along with the skeleton and the
    // comparison would prove nothing.
    const Axes before = axes();
    const AxesDescription any = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 1, 1};
    // Node 2 has no entry of its own, so a setup that ignored this could end up writing to entry
    // 0, which belongs to node 1. The exact comparisons show that entry unchanged.
    SkeletonSetupAxes(*skeleton, *global, any, 2, -1, true, 1.0f);
    EXPECT_TRUE(BitEqual(axes().m_PreQ, before.m_PreQ));
    EXPECT_EQ(axes().m_Length, before.m_Length);
    DestroySkeletonPose(global, heap);
}
} // namespace
