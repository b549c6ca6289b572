/*
 * Exercises the geometric queries between boxes, planes, rays, triangles and spheres, largely
 * through tables of cases at or just past exact contact. Several queries come in an exclusive and
 * an inclusive form, and touching shapes are where the two must differ. Planes keep the side where
 * normal · point + d is at least 0, and ray results are multiples of the direction vector as
 * given, not lengths. Box transforms are checked against individually moved corners over many
 * generated matrices. Output variables are often preset to odd values so that a missing write is
 * noticed.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "MathTestUtility.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Rotations.h"

// For a point inside or on the box, the result must be the same bits as the input, not just an
// equal value. That is why the comparison uses memcmp: -0.0f == 0.0f is true, but their bytes
// differ, and one of the points has x = -0.0f.
TEST(Bounds, ClosestPointInsideReturnsThePointItself)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Vector3f points[] = {Vector3f(0.5f, -0.25f, 0.1f), Vector3f(1, 1, -1), Vector3f(-0.0f, 0, 0)};
    for (const Vector3f& p : points)
    {
        Vector3f closest(9, 9, 9);
        float sqrDistance = -1;
        CalculateClosestPoint(p, box, closest, sqrDistance);
        EXPECT_EQ(std::memcmp(&closest, &p, sizeof(p)), 0);
        EXPECT_EQ(sqrDistance, 0.0f);
        EXPECT_EQ(CalculateSqrDistance(p, box), 0.0f);
    }
    Vector3f closest;
    float sqrDistance;
    // x clamps from 3 to 1 and z from -2 to -1, so the squared distance is 2 * 2 + 1 * 1 = 5.
    CalculateClosestPoint(Vector3f(3, 0, -2), box, closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(1, 0, -1));
    EXPECT_EQ(sqrDistance, 5.0f);
    EXPECT_EQ(CalculateSqrDistance(Vector3f(3, 0, -2), box), 5.0f);
}

// The two box types number their corners differently, so corner indices can't be carried over from
// one to the other.
TEST(Bounds, CornerOrders)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Vector3f v[8];
    box.GetVertices(v);
    // Here the index acts as a bit pattern: bit 0 picks +x, bit 1 +y and bit 2 +z. Index 6 is
    // binary 110, hence (-1, 2, 3).
    EXPECT_EQ(v[0], Vector3f(-1, -2, -3));
    EXPECT_EQ(v[1], Vector3f(1, -2, -3));
    EXPECT_EQ(v[2], Vector3f(-1, 2, -3));
    EXPECT_EQ(v[6], Vector3f(-1, 2, 3));
    EXPECT_EQ(v[7], Vector3f(1, 2, 3));
    // This order goes round each z face instead, so corners 2 and 3, and likewise 6 and 7, trade
    // places compared with the order above.
    MinMaxAABB(box).GetVertices(v);
    EXPECT_EQ(v[2], Vector3f(1, 2, -3));
    EXPECT_EQ(v[3], Vector3f(-1, 2, -3));
    EXPECT_EQ(v[6], Vector3f(1, 2, 3));
    EXPECT_EQ(v[7], Vector3f(-1, 2, 3));
}

TEST(Bounds, InsideAndIntersectionBoundaryTable)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(unit.IsInside(Vector3f(1, 0, -1)));       // on a face
    EXPECT_FALSE(unit.IsInside(Vector3f(1.0001f, 0, 0)));
    EXPECT_TRUE(MinMaxAABB(unit).IsInside(Vector3f(1, 1, 1)));
    EXPECT_FALSE(MinMaxAABB(unit).IsInside(Vector3f(0, -1.5f, 0)));

    struct Case { AABB other; bool exclusive; bool inclusive; };
    // Boxes touch when their centres differ by the sum of their extents on some axis, here 1 + 1 =
    // 2. At 2 only the inclusive test accepts, at 1.5 both do and at 2.01 neither does. The last
    // case is a box of zero size at the centre, which still counts as an overlap in both.
    const Case cases[] = {
        {AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true},  // touching faces
        {AABB(Vector3f(2, 2, 2), Vector3f(1, 1, 1)), false, true},  // touching corners
        {AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1)), true, true},
        {AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1)), false, false},
        {AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBAABB(unit, c.other), c.exclusive) << c.other.m_Center.x;
        EXPECT_EQ(IntersectAABBAABBInclusive(unit, c.other), c.inclusive) << c.other.m_Center.x;
    }

    // The first box covers x from 0 to 1 and so ends on the outer face; the second covers -0.1 to
    // 1.1 and sticks out by 0.1.
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), unit)); // shares faces
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.6f, 1, 1)), unit));
}

TEST(Bounds, EncapsulateAndCombine)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The x range grows from -1..1 to -1..3. Both centre and extent have to change, to 1 and 2,
    // while the -1 side stays where it was.
    box.Encapsulate(Vector3f(3, 0, 0));
    EXPECT_EQ(box.m_Center, Vector3f(1, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 1, 1));

    // A default box has min at +infinity and max at -infinity, so it is the neutral element:
    // taking component-wise minima and maxima with it returns the other box.
    const MinMaxAABB empty;
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const MinMaxAABB b(Vector3f(-1, 2, 0), Vector3f(0, 3, 0.5f));
    MinMaxAABB r = CombineMinMaxAABB(empty, b);
    EXPECT_EQ(r.m_Min, b.m_Min);
    EXPECT_EQ(r.m_Max, b.m_Max);
    r = CombineMinMaxAABB(a, empty);
    EXPECT_EQ(r.m_Min, a.m_Min);
    EXPECT_EQ(r.m_Max, a.m_Max);
    r = CombineMinMaxAABB(a, b);
    EXPECT_EQ(r.m_Min, Vector3f(-1, 0, 0));
    EXPECT_EQ(r.m_Max, Vector3f(1, 3, 1));
    // Two empty boxes must stay empty, not turn into a box that looks valid.
    r = CombineMinMaxAABB(empty, empty);
    EXPECT_FALSE(r.IsValid());
}

// Compares three ways of moving a box. Each result must contain the eight corners moved by the
// matching matrix, whatever the rotation, scale or shear.
TEST(Bounds, WorldBoxOfTransformedBoxContainsTransformedCorners)
{
    MathRandom random(2024);
    for (int i = 0; i < 500; ++i)
    {
        const AABB box(random.Vector(-5, 5), random.Vector(0, 3));
        const Vector3f position = random.Vector(-20, 20);
        const Quaternionf rotation = random.Rotation();
        Matrix4x4f m;
        // Scale factors may be negative, so mirrored matrices are covered too; the extents must
        // not come out negative for them.
        m.SetTRS(position, rotation, random.Vector(-2, 2));
        if (i % 4 == 0)
            m.Get(0, 1) += 0.7f; // shear

        AABB world, byCorners, byPosRot;
        TransformAABB(box, m, world);
        TransformAABBByCorners(box, m, byCorners);
        // The position-and-rotation form knows nothing of scale or shear, so its corners are
        // checked against a separate matrix without them.
        Matrix4x4f rigid;
        rigid.SetTR(position, rotation);
        TransformAABBByPosRot(box, position, rotation, byPosRot);

        // Rounding error grows with the size of the coordinates, so the tolerance does as well:
        // with a centre 20 units from the origin it is 1e-4 * 21 = 0.0021 per axis.
        const float slack = 1e-4f;
        const AABB grown(world.m_Center, world.m_Extent + Vector3f(slack, slack, slack) * (1 + Magnitude(world.m_Center)));
        const AABB grownCorners(byCorners.m_Center,
                                byCorners.m_Extent + Vector3f(slack, slack, slack) * (1 + Magnitude(byCorners.m_Center)));
        const AABB grownPosRot(byPosRot.m_Center,
                               byPosRot.m_Extent + Vector3f(slack, slack, slack) * (1 + Magnitude(byPosRot.m_Center)));
        Vector3f corners[8];
        box.GetVertices(corners);
        for (const Vector3f& corner : corners)
        {
            EXPECT_TRUE(grown.IsInside(m.MultiplyPoint3(corner))) << i;
            EXPECT_TRUE(grownCorners.IsInside(m.MultiplyPoint3(corner))) << i;
            EXPECT_TRUE(grownPosRot.IsInside(rigid.MultiplyPoint3(corner))) << i;
        }
        // For affine matrices the extent form is as tight as the corner form.
        EXPECT_TRUE(VectorsNear(world.m_Extent, byCorners.m_Extent, 1e-3f * (1 + Magnitude(world.m_Extent)))) << i;

        // And the inverse move brings the box centre back.
        AABB back;
        // Just the centre is compared, because enclosing a rotated box in an axis-aligned one
        // twice can leave the extents larger than they were at the start.
        InverseTransformAABBByPosRot(byPosRot, position, rotation, back);
        EXPECT_TRUE(VectorsNear(back.m_Center, box.m_Center, 1e-3f)) << i;
    }
}

// The box is both input and output, so the function must finish reading the centre and extent
// before it overwrites them.
TEST(Bounds, TransformAABBAliasesInputAndOutput)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 0, 0), EulerToQuaternion(Vector3f(0, 0.5f, 0)), Vector3f(2, 2, 2));
    AABB expected;
    // This has to run first, since the next call replaces the input.
    TransformAABB(box, m, expected);
    TransformAABB(box, m, box);
    EXPECT_EQ(box, expected);
}

// A box is kept when the signed distance of its centre plus its extent projected on the normal is
// at least 0. At x = -1.01 the sum is -1.01 + 1 = -0.01, just enough to reject.
TEST(Planes, PlaneTestAtDistanceZeroKeepsTheBox)
{
    const Plane plane(Vector3f(1, 0, 0), 0);
    struct Case { AABB box; bool kept; };
    const Case cases[] = {
        {AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1)), true},   // s = -1 + 1 = 0: touching from behind
        {AABB(Vector3f(-1.01f, 0, 0), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), true},    // a point on the plane
        {AABB(Vector3f(5, 0, 0), Vector3f(0, 0, 0)), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBPlanes(c.box, &plane, 1), c.kept) << c.box.m_Center.x;
        EXPECT_EQ(TestPlanesAABB(&plane, 1, c.box), c.kept);
        // The last argument is a bit mask here, not a count; 1 selects plane 0.
        EXPECT_EQ(IntersectAABBPlanesMasked(c.box, &plane, 1), c.kept);
    }
    // With a count of zero or less there is no plane to reject the box, so even one well behind
    // the plane is kept.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(-9, 0, 0), Vector3f(1, 1, 1)), &plane, 0));
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(-9, 0, 0), Vector3f(1, 1, 1)), &plane, -3));
}

// Normals point into the cube. Plane 1 gives -x + 1 >= 0, that is x <= 1. FrustumAndMasks relies
// on plane 0 being the x = -1 side, so keep the order.
static void MakeCubeFrustum(Plane planes[6])
{
    // The box [-1, 1]^3 as six inward planes.
    planes[0] = Plane(1, 0, 0, 1);
    planes[1] = Plane(-1, 0, 0, 1);
    planes[2] = Plane(0, 1, 0, 1);
    planes[3] = Plane(0, -1, 0, 1);
    planes[4] = Plane(0, 0, 1, 1);
    planes[5] = Plane(0, 0, -1, 1);
}

TEST(Planes, FrustumAndMasks)
{
    Plane planes[6];
    MakeCubeFrustum(planes);
    const AABB inside(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // This box covers x from -3.5 to -2.5. Against plane 0 it scores -3 + 0.5 + 1 = -1.5, while
    // the other five planes accept it.
    const AABB left(Vector3f(-3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(IntersectAABBFrustum(inside, planes));
    EXPECT_FALSE(IntersectAABBFrustum(left, planes));
    EXPECT_TRUE(TestPlanesAABB(planes, 6, inside));
    EXPECT_FALSE(TestPlanesAABB(planes, 6, left));
    // Plane 0 rejects the left box; masking it out keeps the box.
    EXPECT_TRUE(IntersectAABBPlanesMasked(left, planes, 63 & ~1u));
    EXPECT_FALSE(IntersectAABBPlanesMasked(left, planes, 1));
    // An empty mask tests no plane, so nothing can reject the box.
    EXPECT_TRUE(IntersectAABBPlanesMasked(left, planes, 0));
}

// The mask has 32 bits, one for each plane it can select, so the counted version must not look
// beyond index 31 either.
TEST(Planes, ManyPlanesStopAtThirtyTwo)
{
    Plane planes[40];
    for (Plane& p : planes)
        p = Plane(0, 1, 0, 100); // keeps everything
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The box would score 0 + 1 - 100 = -99 here, so a lookup that reached index 35 would fail the
    // next check.
    planes[35] = Plane(0, 1, 0, -100); // would reject, but lies beyond the first 32
    EXPECT_TRUE(TestPlanesAABB(planes, 40, box));
    // Plane 36 maps to mask bit 4, which is already set: still only planes 0..31.
    planes[31] = Plane(0, 1, 0, -100);
    EXPECT_FALSE(TestPlanesAABB(planes, 40, box));
    // The top bit alone selects plane 31, the one that now rejects; the mask after it selects the
    // other 31 planes, which accept.
    EXPECT_FALSE(IntersectAABBPlanesMasked(box, planes, 0x80000000u));
    EXPECT_TRUE(IntersectAABBPlanesMasked(box, planes, 0x7fffffffu));
}

TEST(Planes, OutsideDistanceIsTheSmallestBehind)
{
    const Plane planes[3] = {Plane(1, 0, 0, -1), Plane(0, 1, 0, -3), Plane(0, 0, 1, 5)};
    // The origin lies 1 behind the first plane, 3 behind the second and in front of the third. The
    // result is the smaller of the two depths, as a positive number.
    EXPECT_EQ(CalculateOutsideDistance(Vector3f(0, 0, 0), planes, 3), 1.0f);
    // Now the signed distances are 1, 1 and 5; with no plane violated the result is 0.
    EXPECT_EQ(CalculateOutsideDistance(Vector3f(2, 4, 0), planes, 3), 0.0f);
    EXPECT_EQ(CalculateOutsideDistance(Vector3f(0, 0, 0), planes, 0), 0.0f);
}

TEST(Planes, RayAndSegmentPlane)
{
    const Plane plane(Vector3f(0, 1, 0), -2); // y = 2
    float distance = -1;
    // The direction has length 2, so the plane 2 units away is reached at parameter 1.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 2, 0)), plane, &distance));
    EXPECT_EQ(distance, 1.0f);
    distance = -1;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, 1, 0)), plane, &distance));
    EXPECT_EQ(distance, -1.0f); // behind, written
    distance = -1;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), plane, &distance));
    EXPECT_EQ(distance, 0.0f); // at exactly 0, written
    // An arbitrary value that must survive: for a parallel ray there is no parameter to report.
    distance = 7;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), plane, &distance));
    EXPECT_EQ(distance, 7.0f); // parallel, untouched

    Vector3f point;
    // The segment crosses y = 2 halfway, at t = 2 / 4 = 0.5. Further down, ending exactly on the
    // plane still counts, but stopping at y = 1 does not.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 4, 0), plane, &point));
    EXPECT_EQ(point, Vector3f(1, 2, 0));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 2, 0), plane, &point)); // t = 1
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 1, 0), plane, &point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(3, 0, 0), plane, &point));
}

TEST(Rays, RayAABBTable)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The enter and exit values are compared for hits only; in the other rows they are
    // placeholders.
    struct Case { Ray ray; bool hit; float enter; float exit; };
    // An origin inside the box gives a negative enter value, here -1. The last ray starts at z =
    // -3 and moves 2 per unit, so it enters at (-1 + 3) / 2 = 1 and leaves at (1 + 3) / 2 = 2.
    const Case cases[] = {
        {Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4, 6},
        {Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), true, -1, 1},      // origin inside
        {Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},      // box behind
        {Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0},     // passes above
        {Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), true, 4, 6},      // grazes the top face
        {Ray(Vector3f(-5, -5, 0), Vector3f(1, 1, 0)), true, 4, 6},
        {Ray(Vector3f(0, 0, -3), Vector3f(0, 0, 2)), true, 1, 2},      // direction not normalised
    };
    for (const Case& c : cases)
    {
        float enter = 99, exit = 99;
        EXPECT_EQ(IntersectRayAABB(c.ray, box, &enter, &exit), c.hit) << c.ray.m_Origin.x << " " << c.ray.m_Origin.y;
        // The overloads with fewer outputs must agree with the full one.
        EXPECT_EQ(IntersectRayAABB(c.ray, box), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(enter, c.enter);
            EXPECT_FLOAT_EQ(exit, c.exit);
            float enterOnly = 99;
            EXPECT_TRUE(IntersectRayAABB(c.ray, box, &enterOnly));
            EXPECT_FLOAT_EQ(enterOnly, c.enter);
        }
    }
}

TEST(Rays, RayAABBUnorderedSlabKeepsRunningValues)
{
    // A ray along the box's x = -1 face: the x slab gives 0 * inf = NaN, which must not reject.
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    float enter = 0, exit = 0;
    // With x ignored, the y slab decides: (-1 + 5) / 1 = 4 and (1 + 5) / 1 = 6.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-1, -5, 0), Vector3f(0, 1, 0)), box, &enter, &exit));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    EXPECT_FLOAT_EQ(exit, 6.0f);
    // Half a unit further out, both x products are +infinity. The entry then lies beyond every
    // finite exit, so the ray misses.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-1.5f, -5, 0), Vector3f(0, 1, 0)), box));
}

// Edges belong to the triangle and both faces can be hit. In the miss at (0.6, 0.6) the weights
// add up to 1.2, which is more than 1.
TEST(Rays, RayTriangleBoundaryTable)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case { Vector3f origin; Vector3f direction; bool hit; float t; };
    const Case cases[] = {
        {Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1), true, 1},   // front face
        {Vector3f(0.25f, 0.25f, -1), Vector3f(0, 0, 1), true, 1},   // back face
        {Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1), true, 1},     // u + v = 1
        {Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1), true, 1},        // u = 0
        {Vector3f(0.5f, 0, 1), Vector3f(0, 0, -1), true, 1},        // v = 0
        {Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, 1), true, 0},    // t = 0
        {Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1), false, 0},
        {Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1), false, 0},   // pointing away
        {Vector3f(0.25f, 0.25f, 1), Vector3f(1, 0, 0), false, 0},   // parallel
    };
    for (const Case& k : cases)
    {
        float t = -5;
        const Ray ray(k.origin, k.direction);
        EXPECT_EQ(IntersectRayTriangle(ray, a, b, c, &t), k.hit) << k.origin.x << " " << k.origin.y << " " << k.origin.z;
        EXPECT_EQ(IntersectRayTriangle(ray, a, b, c), k.hit);
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(t, k.t);
        }
    }
}

TEST(Spheres, SphereTests)
{
    const Sphere a(Vector3f(0, 0, 0), 1);
    const Sphere touching(Vector3f(3, 0, 0), 2);
    // The centres are 3 apart and the radii add up to 1 + 2 = 3, so this is exact contact. The box
    // below starts at x = 1, right on the unit sphere.
    EXPECT_FALSE(IntersectSphereSphere(a, touching));
    EXPECT_TRUE(IntersectSphereSphereInclusive(a, touching));
    const AABB box(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBSphere(box, a));
    EXPECT_TRUE(IntersectAABBSphereInclusive(box, a));

    float nearD = 0, farD = 0;
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), a, &nearD, &farD));
    EXPECT_FLOAT_EQ(nearD, 4);
    EXPECT_FLOAT_EQ(farD, 6);
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), a));  // behind
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), a, &nearD, &farD)); // inside
    // From inside, the near crossing lies behind the origin at -1.5, and the ray still counts as a
    // hit.
    EXPECT_LT(nearD, 0.0f);
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(-5, 1.5f, 0), Vector3f(1, 0, 0)), a));

    // The direction has length 2 and must not scale the result: the offset from the x axis is (3,
    // 4), so 9 + 16 = 25.
    EXPECT_FLOAT_EQ(SqrDistancePointLine(Ray(Vector3f(0, 0, 0), Vector3f(2, 0, 0)), Vector3f(5, 3, 4)), 25.0f);

    const Vector3f points[3] = {Vector3f(1, 0, 0), Vector3f(0, -3, 4), Vector3f(0, 2, 0)};
    // The sphere is fixed at the origin, so the farthest point sets the radius: (0, -3, 4) has
    // length 5. With no points the radius is 0.
    EXPECT_EQ(CalculateBoundingSphereAtOrigin(points, 3).m_Radius, 5.0f);
    EXPECT_EQ(CalculateBoundingSphereAtOrigin(points, 0).m_Radius, 0.0f);
}

TEST(Spheres, SphereTriangleRegions)
{
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case { Vector3f center; float radius; bool hit; };
    // The cases cover the interior, an edge, a vertex and the slanted side. The point (3, 3) is (6
    // - 4) / sqrt(2), about 1.414, from the line x + y = 4, so radius 1.5 reaches it and 1.3 does
    // not.
    const Case cases[] = {
        {Vector3f(1, 1, 0.9f), 1.0f, true},    // over the interior
        {Vector3f(1, 1, 1.1f), 1.0f, false},
        {Vector3f(2, -0.9f, 0), 1.0f, true},   // beside edge ab
        {Vector3f(2, -1.1f, 0), 1.0f, false},
        {Vector3f(-0.7f, -0.7f, 0), 1.0f, true}, // near vertex a
        {Vector3f(3, 3, 0), 1.5f, true},         // beyond the hypotenuse
        {Vector3f(3, 3, 0), 1.3f, false},
        {Vector3f(4, 0, 1), 1.0f, true},         // vertex b exactly on the sphere
    };
    for (const Case& k : cases)
        EXPECT_EQ(IntersectSphereTriangle(Sphere(k.center, k.radius), a, b, c), k.hit) << k.center.x << " " << k.center.y;
}

TEST(Spheres, MergeSpheres)
{
    const Sphere outer(Vector3f(0, 0, 0), 5);
    const Sphere inner(Vector3f(1, 0, 0), 2);
    // The inner sphere reaches 1 + 2 = 3 from the outer centre, which is within 5, so the outer
    // sphere comes back unchanged. Swapping the arguments must not alter that.
    Sphere merged = MergeSpheres(outer, inner);
    EXPECT_EQ(merged.m_Center, outer.m_Center);
    EXPECT_EQ(merged.m_Radius, 5.0f);
    merged = MergeSpheres(inner, outer);
    EXPECT_EQ(merged.m_Radius, 5.0f);
    EXPECT_EQ(CalculateMergedSphereRadius(inner, outer), 5.0f);

    // For separate spheres the result spans both far ends: (4 + 1 + 1) / 2 = 3, centred midway at
    // x = 2.
    merged = MergeSpheres(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(4, 0, 0), 1));
    EXPECT_TRUE(VectorsNear(merged.m_Center, Vector3f(2, 0, 0), 1e-6f));
    EXPECT_EQ(merged.m_Radius, 3.0f);
    EXPECT_EQ(CalculateMergedSphereRadius(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(4, 0, 0), 1)), 3.0f);
}
