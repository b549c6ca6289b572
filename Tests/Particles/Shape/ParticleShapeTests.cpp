// The shape module: each shape's start positions and directions against the formulas with a known
// seed, the distributions, mesh placement over a mesh built here, and the mesh's real messages
// reaching a particle-system stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Objects/ComponentTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"
#include "Support/TestGameObjects.h"

namespace
{
// Stands in for the particle system component (class 198): owns a shape module and receives the
// mesh messages the way the real component will.
class ShapeTestParticleSystem : public StandInComponentBase
{
public:
    ShapeTestParticleSystem(MemoryLabel label, ObjectCreationMode mode) : StandInComponentBase(label, mode) {}
    static int32_t GetClassIDStatic() { return ClassID_ParticleSystem; }
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode)
    {
        return ObjectFactory<ShapeTestParticleSystem, false>::Produce(label, mode);
    }
    int32_t GetClassIDVirtual() const override { return ClassID_ParticleSystem; }
    ShapeModule shape;
};

ShapeModule* ShapeTestModuleOf(Object& owner)
{
    return &static_cast<ShapeTestParticleSystem&>(owner).shape;
}

// File-level state, because the sync hook is a plain function pointer that can carry no context. A
// test that reads the count sets it to 0 after installing the hook.
int s_ShapeTestSyncCalls = 0;
void ShapeTestCountSync(Object&)
{
    ++s_ShapeTestSyncCalls;
}

class ShapeTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Classes and modules are registered first, so that InitializeObjectModel finds them all.
        // The mesh handlers follow once the classes exist, and FinishObjectModelInitialization
        // closes the sequence. Moving the handlers after it would leave the mesh messages without
        // a route to the shape module.
        RegisterComponentStandIns();
        RegisterStandInClass(ClassID_ParticleSystem, &ShapeTestParticleSystem::Factory);
        RegisterModule_Meshes();
        InitializeObjectModel();
        // What the particle system's class initialisation does, before the message table exists.
        ShapeModule::RegisterMeshMessageHandlers(ClassID_ParticleSystem, &ShapeTestModuleOf);
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};
// The static initialiser registers the environment before main starts the tests, so SetUp runs
// once ahead of the first test. googletest owns the object and deletes it; nothing here may do so.
testing::Environment* const s_ParticleShapeEnvironment = testing::AddGlobalTestEnvironment(new ShapeTestEnvironment);

// The formulas' own helpers, written out again from the definitions.
float RefF(uint32_t d)
{
    // Keeps the low 23 bits and divides by 2^23 - 1, so both ends are reachable: bits 0 give 0 and
    // 0x7FFFFF gives 1. Formulas built on this must cope with exactly 0 and exactly 1.
    return float(d & 0x7FFFFFu) * (1.0f / 8388607.0f);
}
float RefTurn(uint32_t d)
{
    // The fraction is inverted: a draw of 0 gives the full turn and the largest draw gives 0. Sine
    // and cosine can hardly tell those two apart, but a fraction of 0.25 gives three quarters of a
    // turn, not one.
    return (1.0f - RefF(d)) * 6.2831855f;
}
Vector3f RefUnit(uint32_t d1, uint32_t d2)
{
    // A height spread evenly over -1 to 1, with an even turn around z, covers the sphere evenly,
    // since slices of equal height have equal area. A first draw of 0 gives z = 1, where the
    // circle's radius s is 0 and the turn no longer matters.
    const float z = 1.0f - 2.0f * RefF(d1);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(RefTurn(d2)) * s, std::sin(RefTurn(d2)) * s, z);
}
float RefConeAngle(float degrees)
{
    // Degrees to radians, written as two halves of the turn times pi. For 30 degrees: 1/12 + 1/12
    // = 1/6, times pi, is about 0.5236.
    return (degrees / 360.0f + degrees / 360.0f) * 3.1415927f;
}

// n new particles at the origin facing +z with speed 1, as the initial module leaves them.
void ShapeTestFill(ParticleSystemParticles& ps, size_t n, float speed = 1.0f)
{
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        ps.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ps.velocity[i] = Vector3f(0.0f, 0.0f, speed);
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
        // The axis array is written only when the particles use it, so a test that wants axes has
        // to call SetUsesAxisOfRotation before filling.
        if (ps.usesAxisOfRotation)
            ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    }
}

// Bundles everything one placement call needs. The matrix is the identity, so unless a test
// changes it, positions and velocities come out in the shape's own space and compare directly with
// the formulas.
struct ShapeTestRun
{
    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    Matrix4x4f matrix;

    explicit ShapeTestRun(uint32_t seed) { roState.randomSeed = seed; matrix.SetIdentity(); }
    void Place(ShapeModule& shape, size_t n)
    {
        // Reseeding on each call restarts the sequence, so a second Place on the same run draws
        // the same numbers again. Without it the results would not line up with a fresh
        // ShapeTestGenerator of that seed.
        shape.Reseed(roState);
        ShapeTestFill(ps, n);
        shape.PlaceNewParticles(roState, state, ps, matrix, 0);
    }
};

// A second generator with the module's seed. A test draws from it in exactly the order the module
// does, so one draw too many, too few or swapped spoils every later particle. Comparing s3 at the
// end shows whether both consumed equally many.
XorShiftRandom ShapeTestGenerator(uint32_t seed)
{
    XorShiftRandom r;
    r.Seed(seed);
    return r;
}

// A tolerance of 0.0f asks for equal values on each axis, which the tests use where no rounding is
// expected.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

Vector3f RefNormalize(const Vector3f& v)
{
    // Vectors no longer than 1e-5 become zero instead of being divided by a tiny length, so a
    // particle exactly at the centre has no direction rather than an infinite or NaN one.
    const float l = Magnitude(v);
    return l > 1e-5f ? v / l : Vector3f(0.0f, 0.0f, 0.0f);
}

// A right triangle in the z = 0 plane with both legs 2, hence area 2. ShapeTestBarycentric relies
// on these exact corners.
const Vector3f kShapeTriangle[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};

// One triangle with normals and colours, or two of different sizes.
Mesh* ShapeTestMesh(bool colours, bool secondTriangle = false)
{
    // The caller owns the mesh and has to release it with DeleteObjectInternal.
    Mesh* mesh = NewObject<Mesh>();
    Vector3f vertices[5] = {kShapeTriangle[0], kShapeTriangle[1], kShapeTriangle[2], Vector3f(10, 0, 0),
                            Vector3f(10, 1, 0)};
    const uint32_t count = secondTriangle ? 5 : 3;
    // EXPECT rather than ASSERT throughout this helper, because googletest's ASSERT macros return
    // without a value and cannot be used in a function that returns a pointer.
    EXPECT_TRUE(mesh->SetVertices(vertices, count));
    // The first three normals are different axes, so each component of a blended normal shows the
    // weight of one corner.
    Vector3f normals[5] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1),
                           Vector3f(0, 0, 1)};
    EXPECT_TRUE(mesh->SetNormals(normals, count));
    if (colours)
    {
        ColorRGBA32 c[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                            ColorRGBA32(10, 20, 30, 40), ColorRGBA32(10, 20, 30, 40)};
        EXPECT_TRUE(mesh->SetColors32(c, count));
    }
    // The triangles share vertex 0. The first has area 2; the second, (0,0,0), (10,0,0), (10,1,0),
    // has area 10 * 1 / 2 = 5. The smaller one comes first on purpose for checks of the table's
    // order.
    const uint32_t tris[6] = {0, 1, 2, 0, 3, 4};
    EXPECT_TRUE(mesh->SetIndices(tris, secondTriangle ? 6 : 3, 0, kMeshTopologyTriangles));
    return mesh;
}

// Barycentric weights of p in the test triangle (z must be 0).
Vector3f ShapeTestBarycentric(const Vector3f& p)
{
    // Solves p = 2b on x and 2c on y, the first corner being the origin. The point (1, 0.5, 0)
    // gives b = 0.5, c = 0.25 and a first weight of 0.25.
    const float b = p.x / 2.0f, c = p.y / 2.0f;
    return Vector3f(1.0f - b - c, b, c);
}
} // namespace

TEST(ShapeModuleTests, DefaultsAndConstructionSeed)
{
    ShapeModule shape;
    EXPECT_TRUE(shape.GetEnabled());
    EXPECT_EQ(kShapeCone, shape.type);
    EXPECT_EQ(1.0f, shape.radius);
    EXPECT_EQ(25.0f, shape.angle);
    EXPECT_EQ(5.0f, shape.length);
    EXPECT_EQ(1.0f, shape.boxX);
    EXPECT_EQ(1.0f, shape.boxY);
    EXPECT_EQ(1.0f, shape.boxZ);
    EXPECT_EQ(kShapeMeshVertex, shape.placementMode);
    EXPECT_EQ(0, shape.m_Mesh.GetInstanceID());
    EXPECT_FALSE(shape.randomDirection);
    // The first state word holds the seed itself, which is why later tests read s0 to see which
    // seed was used. A new module starts from seed 0, before any Reseed.
    EXPECT_EQ(0u, shape.GetRandom().s0);
    EXPECT_EQ(1u, shape.GetRandom().s1);
    EXPECT_EQ(nullptr, shape.GetBoundMesh());
}

TEST(ShapeModuleTests, ValidationClampsEveryField)
{
    ShapeModule shape;
    shape.type = 12;
    shape.placementMode = 5;
    shape.angle = 120.0f;
    shape.radius = 0.0f;
    shape.length = -1.0f;
    shape.boxX = -2.0f;
    // NaN compares false with everything, so a clamp has to be written to catch it. The expected
    // result is the lower bound: 0 for a box side here and 0.01 for the radius further down.
    shape.boxY = std::nanf("");
    shape.boxZ = -0.5f;
    shape.Validate();
    EXPECT_EQ(9, shape.type);
    EXPECT_EQ(2, shape.placementMode);
    EXPECT_EQ(90.0f, shape.angle);
    EXPECT_EQ(0.01f, shape.radius);
    EXPECT_EQ(0.0f, shape.length);
    EXPECT_EQ(0.0f, shape.boxX);
    EXPECT_EQ(0.0f, shape.boxY);
    EXPECT_EQ(0.0f, shape.boxZ);
    // The second round goes below the ranges, where the first mostly went above: type runs 0 to 9,
    // placement mode 0 to 2, angle 0 to 90. The radius never reaches 0; it stops at 0.01.
    shape.type = -3;
    shape.placementMode = -1;
    shape.angle = -5.0f;
    shape.radius = std::nanf("");
    shape.Validate();
    EXPECT_EQ(0, shape.type);
    EXPECT_EQ(0, shape.placementMode);
    EXPECT_EQ(0.0f, shape.angle);
    EXPECT_EQ(0.01f, shape.radius);
    // Legal values stay.
    shape.type = 6;
    shape.angle = 45.0f;
    shape.radius = 3.0f;
    shape.length = 2.0f;
    shape.Validate();
    EXPECT_EQ(6, shape.type);
    EXPECT_EQ(45.0f, shape.angle);
    EXPECT_EQ(3.0f, shape.radius);
    EXPECT_EQ(2.0f, shape.length);
}

TEST(ShapeModuleTests, ReseedTakesTheSystemSeedOrTheAutomaticSeedAfterTheInitialModules)
{
    ShapeModule shape;
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 7;
    shape.Reseed(roState);
    EXPECT_EQ(7u, shape.GetRandom().s0);
    // A system seed of 0 selects the automatic seed instead of being used as a seed.
    roState.randomSeed = 0;
    InitialModule initial;
    // The order matters: the initial module reseeds first and the shape after it, and the shape's
    // seed is expected to be one higher. The two modules therefore do not run through the same
    // random sequence.
    initial.Reseed(roState);
    shape.Reseed(roState);
    EXPECT_EQ(initial.GetRandom().s0 + 1u, shape.GetRandom().s0);
    EXPECT_NE(0u, shape.GetRandom().s0);
}

TEST(ShapeModuleTests, SphereVolumeFollowsTheFormulaAndStaysInside)
{
    ShapeModule shape;
    shape.type = kShapeSphere;
    shape.radius = 2.0f;
    ShapeTestRun run(5);
    run.Place(shape, 500);
    XorShiftRandom r = ShapeTestGenerator(5);
    for (size_t i = 0; i < 500; ++i)
    {
        // The order is height, turn, then distance from the centre. Declarators separated by
        // commas are evaluated left to right, so writing the draws this way keeps that order.
        const uint32_t d1 = r.Draw(), d2 = r.Draw(), d3 = r.Draw();
        // The cube root gives even density in the volume: half the radius encloses an eighth of
        // the ball, and a fraction of 0.125 gives 0.5. A plain fraction would crowd the particles
        // at the centre.
        const Vector3f p = RefUnit(d1, d2) * std::pow(RefF(d3), 0.33333334f) * 2.0f;
        ExpectVectorNear(p, run.ps.position[i], 1e-5f);
        ExpectVectorNear(RefNormalize(p), run.ps.velocity[i], 1e-5f);
        EXPECT_LE(Magnitude(run.ps.position[i]), 2.0f + 1e-5f);
    }
    EXPECT_EQ(r.s3, shape.GetRandom().s3); // three draws per particle, no more
}

TEST(ShapeModuleTests, SphereSurfaceIsAtTheRadiusAndPointsOutward)
{
    ShapeModule shape;
    shape.type = kShapeSphereShell;
    shape.radius = 2.0f;
    ShapeTestRun run(11);
    run.Place(shape, 500);
    XorShiftRandom r = ShapeTestGenerator(11);
    for (size_t i = 0; i < 500; ++i)
    {
        // On the surface the distance is fixed, so there are only two draws per particle. A third
        // would shift every particle after the first.
        const uint32_t d1 = r.Draw(), d2 = r.Draw();
        ExpectVectorNear(RefUnit(d1, d2) * 2.0f, run.ps.position[i], 1e-5f);
        EXPECT_NEAR(2.0f, Magnitude(run.ps.position[i]), 1e-5f);
        ExpectVectorNear(run.ps.position[i] / 2.0f, run.ps.velocity[i], 1e-5f);
    }
}

TEST(ShapeModuleTests, HemispheresNeverStartBelowTheBase)
{
    for (int type : {kShapeHemisphere, kShapeHemisphereShell})
    {
        ShapeModule shape;
        shape.type = type;
        shape.radius = 1.5f;
        ShapeTestRun run(23);
        run.Place(shape, 1000);
        XorShiftRandom r = ShapeTestGenerator(23);
        // Guards against a result that satisfies all the lower bounds by lying flat on the base:
        // at least one of the 1000 particles has to be above z = 1.
        bool sawHigh = false;
        for (size_t i = 0; i < 1000; ++i)
        {
            const uint32_t d1 = r.Draw(), d2 = r.Draw();
            // Only the selected branch of the conditional runs, so the third draw is taken for the
            // filled hemisphere and not for the shell, as in the module.
            const float k = type == kShapeHemisphere ? std::pow(RefF(r.Draw()), 0.33333334f) : 1.0f;
            Vector3f p = RefUnit(d1, d2) * k * 1.5f;
            // The lower half is mirrored up, not drawn again, so the number of draws per particle
            // stays fixed and the density stays even.
            p.z = std::fabs(p.z);
            ExpectVectorNear(p, run.ps.position[i], 1e-5f);
            EXPECT_GE(run.ps.position[i].z, 0.0f);
            EXPECT_GE(run.ps.velocity[i].z, 0.0f);
            EXPECT_LE(Magnitude(run.ps.position[i]), 1.5f + 1e-5f);
            if (type == kShapeHemisphereShell)
            {
                EXPECT_NEAR(1.5f, Magnitude(run.ps.position[i]), 1e-5f);
            }
            sawHigh = sawHigh || run.ps.position[i].z > 1.0f;
        }
        EXPECT_TRUE(sawHigh);
    }
}

TEST(ShapeModuleTests, ConeBaseFollowsTheFormulaAndSpreadsByTheAngle)
{
    ShapeModule shape;
    shape.type = kShapeCone;
    shape.radius = 3.0f;
    shape.angle = 30.0f;
    ShapeTestRun run(9);
    run.Place(shape, 500);
    XorShiftRandom r = ShapeTestGenerator(9);
    const float a = RefConeAngle(30.0f);
    for (size_t i = 0; i < 500; ++i)
    {
        const float turn = RefTurn(r.Draw());
        // The square root spreads the points evenly over the disc: half the radius encloses a
        // quarter of the area, and a fraction of 0.75 gives sqrt(0.25) = 0.5.
        const float rho = std::sqrt(1.0f - RefF(r.Draw()));
        const Vector3f p(rho * std::cos(turn) * 3.0f, rho * std::sin(turn) * 3.0f, 0.0f);
        // The sideways part shrinks with the distance from the centre while z stays cos(a). A
        // particle in the middle goes straight up and one on the rim leans by the full angle; at
        // half the radius with 30 degrees the lean is about 16.
        const Vector3f v = RefNormalize(Vector3f(rho * std::cos(turn) * std::sin(a), rho * std::sin(turn) * std::sin(a), std::cos(a)));
        ExpectVectorNear(p, run.ps.position[i], 1e-5f);
        ExpectVectorNear(v, run.ps.velocity[i], 1e-5f);
        EXPECT_EQ(0.0f, run.ps.position[i].z);
        EXPECT_LE(Magnitude(run.ps.position[i]), 3.0f + 1e-5f);
        // No direction leans further from the axis than the cone's angle.
        EXPECT_LE(std::acos(std::min(1.0f, run.ps.velocity[i].z)), a + 1e-4f);
    }
}

TEST(ShapeModuleTests, ConeAngleZeroGivesTheAxisAndNinetyTheBasePlane)
{
    for (bool random : {false, true})
    {
        ShapeModule shape;
        shape.type = kShapeCone;
        shape.angle = 0.0f;
        shape.randomDirection = random;
        ShapeTestRun run(3);
        run.Place(shape, 200);
        // With angle 0 the sideways part is multiplied by sin(0) = 0, so the normalised direction
        // is exactly +z and the tolerance can be 0, whatever the spread drawn.
        for (size_t i = 0; i < 200; ++i)
            ExpectVectorNear(Vector3f(0, 0, 1), run.ps.velocity[i], 0.0f);
        // With random direction the cone takes two draws more per particle, and nothing else.
        XorShiftRandom r = ShapeTestGenerator(3);
        for (int k = 0; k < 200 * (random ? 4 : 2); ++k)
            r.Draw();
        EXPECT_EQ(r.s3, shape.GetRandom().s3);
    }
    ShapeModule shape;
    shape.type = kShapeCone;
    shape.angle = 90.0f;
    ShapeTestRun run(4);
    run.Place(shape, 200);
    // The cosine of the nearest float to 90 degrees is about -4e-8, not 0, so z needs a small
    // tolerance.
    for (size_t i = 0; i < 200; ++i)
        EXPECT_NEAR(0.0f, run.ps.velocity[i].z, 1e-6f);
}

TEST(ShapeModuleTests, ConeRandomDirectionRedrawsTheSpreadOnly)
{
    ShapeModule shape;
    shape.type = kShapeCone;
    shape.angle = 40.0f;
    shape.randomDirection = true;
    ShapeTestRun run(31);
    run.Place(shape, 100);
    XorShiftRandom r = ShapeTestGenerator(31);
    const float a = RefConeAngle(40.0f);
    for (size_t i = 0; i < 100; ++i)
    {
        const float turn = RefTurn(r.Draw());
        const float rho = std::sqrt(1.0f - RefF(r.Draw()));
        // The second turn and distance are drawn after the first pair and feed only the direction.
        // The position keeps using the first pair, so random direction still respects the cone's
        // angle.
        const float turn2 = RefTurn(r.Draw());
        const float rho2 = std::sqrt(1.0f - RefF(r.Draw()));
        ExpectVectorNear(Vector3f(rho * std::cos(turn), rho * std::sin(turn), 0.0f), run.ps.position[i], 1e-5f);
        const Vector3f v = RefNormalize(Vector3f(rho2 * std::cos(turn2) * std::sin(a), rho2 * std::sin(turn2) * std::sin(a), std::cos(a)));
        ExpectVectorNear(v, run.ps.velocity[i], 1e-5f);
    }
}

TEST(ShapeModuleTests, BoxStaysInsideItsExtentsAndGoesAlongZ)
{
    ShapeModule shape;
    shape.type = kShapeBox;
    shape.boxX = 2.0f;
    shape.boxY = 4.0f;
    shape.boxZ = 6.0f;
    ShapeTestRun run(13);
    run.Place(shape, 500);
    XorShiftRandom r = ShapeTestGenerator(13);
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    for (size_t i = 0; i < 500; ++i)
    {
        // The box draws z first, then y, then x. Reading them as x, y, z would swap the axes.
        const float fz = RefF(r.Draw()), fy = RefF(r.Draw()), fx = RefF(r.Draw());
        // Blends from plus half the side to minus half the side. With the z side of 6 and a
        // fraction of 0.25: 0.75 * 3 - 0.25 * 3 = 1.5; a fraction of 0 lands on +3 and 1 on -3.
        const Vector3f p((1 - fx) * 1.0f - fx * 1.0f, (1 - fy) * 2.0f - fy * 2.0f, (1 - fz) * 3.0f - fz * 3.0f);
        ExpectVectorNear(p, run.ps.position[i], 1e-6f);
        ExpectVectorNear(Vector3f(0, 0, 1), run.ps.velocity[i], 0.0f);
        lo = Min(lo, run.ps.position[i]);
        hi = Max(hi, run.ps.position[i]);
    }
    EXPECT_GE(lo.x, -1.0f);
    EXPECT_GE(lo.y, -2.0f);
    EXPECT_GE(lo.z, -3.0f);
    EXPECT_LE(hi.x, 1.0f);
    EXPECT_LE(hi.y, 2.0f);
    EXPECT_LE(hi.z, 3.0f);
    // The samples fill the box, not one corner of it.
    EXPECT_LT(lo.x, -0.9f);
    EXPECT_GT(hi.z, 2.7f);

    // A side of 0 is legal and flattens the box: both terms of the blend are 0, so x is exactly 0
    // and not merely small.
    shape.boxX = 0.0f;
    run.Place(shape, 100);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(0.0f, run.ps.position[i].x);
}

TEST(ShapeModuleTests, RandomDirectionIsAUniformUnitVectorFromTwoMoreDraws)
{
    ShapeModule shape;
    shape.type = kShapeBox;
    shape.randomDirection = true;
    ShapeTestRun run(17);
    run.Place(shape, 2000);
    XorShiftRandom r = ShapeTestGenerator(17);
    Vector3f mean(0, 0, 0);
    for (size_t i = 0; i < 2000; ++i)
    {
        // These three draws belong to the box position and are discarded here; the direction uses
        // the two that follow them.
        r.Draw();
        r.Draw();
        r.Draw();
        const uint32_t e1 = r.Draw(), e2 = r.Draw();
        ExpectVectorNear(RefNormalize(RefUnit(e1, e2)), run.ps.velocity[i], 1e-5f);
        EXPECT_NEAR(1.0f, Magnitude(run.ps.velocity[i]), 1e-5f);
        mean += run.ps.velocity[i];
    }
    // The mean of 2000 independent unit vectors has a typical length of about 1 / sqrt(2000) =
    // 0.022, so the limit of 0.1 leaves ample room yet catches a lean to one side.
    mean /= 2000.0f;
    EXPECT_LT(Magnitude(mean), 0.1f); // no preferred side
}

TEST(ShapeModuleTests, ConeRimIsOnTheCircleTiltedByTheAngle)
{
    ShapeModule shape;
    shape.type = kShapeConeShell;
    shape.radius = 2.0f;
    shape.angle = 35.0f;
    ShapeTestRun run(19);
    run.Place(shape, 300);
    XorShiftRandom r = ShapeTestGenerator(19);
    const float a = RefConeAngle(35.0f);
    for (size_t i = 0; i < 300; ++i)
    {
        // One draw per particle: the distance is always the full radius, so only the turn is
        // random, and the lean is always the full angle.
        const float turn = RefTurn(r.Draw());
        const Vector3f p(std::cos(turn) * 2.0f, std::sin(turn) * 2.0f, 0.0f);
        ExpectVectorNear(p, run.ps.position[i], 1e-5f);
        EXPECT_NEAR(2.0f, Magnitude(run.ps.position[i]), 1e-5f);
        EXPECT_NEAR(a, std::acos(run.ps.velocity[i].z), 1e-3f);
        // Tilted outward: the horizontal part points where the particle sits.
        EXPECT_GT(run.ps.velocity[i].x * p.x + run.ps.velocity[i].y * p.y, 0.0f);
    }
}

TEST(ShapeModuleTests, ConeVolumeFillsTheConeUpToItsLength)
{
    ShapeModule shape;
    shape.type = kShapeConeVolume;
    shape.radius = 1.0f;
    shape.angle = 20.0f;
    shape.length = 4.0f;
    ShapeTestRun run(29);
    run.Place(shape, 1000);
    XorShiftRandom r = ShapeTestGenerator(29);
    const float a = RefConeAngle(20.0f), sa = std::sin(a), ca = std::cos(a);
    for (size_t i = 0; i < 1000; ++i)
    {
        const float turn = RefTurn(r.Draw());
        const float rho = std::sqrt(1.0f - RefF(r.Draw()));
        // The third draw is a distance along the particle's direction, not a height. On the rim
        // the full 4 units reach a height of only 4 * cos(20 degrees), about 3.76.
        const float k = RefF(r.Draw()) * 4.0f;
        const Vector3f v(rho * std::cos(turn) * sa, rho * std::sin(turn) * sa, ca);
        const Vector3f n = RefNormalize(v);
        const Vector3f p(rho * std::cos(turn) + n.x * k, rho * std::sin(turn) + n.y * k, n.z * k);
        ExpectVectorNear(p, run.ps.position[i], 1e-5f);
        ExpectVectorNear(n, run.ps.velocity[i], 1e-5f);
        const Vector3f& q = run.ps.position[i];
        EXPECT_GE(q.z, 0.0f);
        // The depth runs along the particle's own direction: up to the full length on the axis.
        EXPECT_LE(Magnitude(q - Vector3f(rho * std::cos(turn), rho * std::sin(turn), 0.0f)), 4.0f + 1e-5f);
        EXPECT_LE(q.z, 4.0f + 1e-5f);
        // The cone widens by tan(a) per unit of height, starting from the base radius 1. At a
        // height of 3.76 the limit is about 1 + 3.76 * 0.364 = 2.37.
        EXPECT_LE(std::sqrt(q.x * q.x + q.y * q.y), 1.0f + q.z * std::tan(a) + 1e-4f);
    }
}

TEST(ShapeModuleTests, ConeSurfaceLiesOnTheConesSide)
{
    ShapeModule shape;
    shape.type = kShapeConeVolumeShell;
    shape.radius = 1.0f;
    shape.angle = 30.0f;
    shape.length = 2.0f;
    ShapeTestRun run(37);
    run.Place(shape, 500);
    XorShiftRandom r = ShapeTestGenerator(37);
    const float a = RefConeAngle(30.0f), sa = std::sin(a), ca = std::cos(a);
    for (size_t i = 0; i < 500; ++i)
    {
        const float turn = RefTurn(r.Draw());
        const float c = std::cos(turn), s = std::sin(turn);
        // The shell has no draw for the distance from the axis, so the depth is the second draw
        // here, while the filled cone takes it third.
        const float k = RefF(r.Draw()) * 2.0f;
        const Vector3f n = RefNormalize(Vector3f(c * sa, s * sa, ca));
        ExpectVectorNear(Vector3f(c + n.x * k, s + n.y * k, n.z * k), run.ps.position[i], 1e-5f);
        ExpectVectorNear(n, run.ps.velocity[i], 1e-5f);
        const Vector3f& q = run.ps.position[i];
        // Here the widening is an equality, since each particle starts on the rim and travels
        // along the side. At the full depth of 2 with 30 degrees: z = 1.732, and the distance from
        // the axis is 1 + 1.732 * 0.577 = 2.
        EXPECT_NEAR(1.0f + q.z * std::tan(a), std::sqrt(q.x * q.x + q.y * q.y), 1e-4f);
    }
}

TEST(ShapeModuleTests, ConeVolumesOfLengthZeroStartLikeTheBaseShapes)
{
    // The first pass compares the filled base with the filled cone, the second the rim with the
    // cone's side. The angle keeps the same default in both modules, so only type and length
    // differ.
    for (int pair = 0; pair < 2; ++pair)
    {
        ShapeModule flat, deep;
        flat.type = pair == 0 ? kShapeCone : kShapeConeShell;
        deep.type = pair == 0 ? kShapeConeVolume : kShapeConeVolumeShell;
        deep.length = 0.0f;
        flat.radius = deep.radius = 2.5f;
        // One particle per batch: the depth draw would shift later particles' draws.
        for (uint32_t seed = 1; seed < 50; ++seed)
        {
            ShapeTestRun a(seed), b(seed);
            a.Place(flat, 1);
            b.Place(deep, 1);
            ExpectVectorNear(a.ps.position[0], b.ps.position[0], 1e-6f);
            ExpectVectorNear(a.ps.velocity[0], b.ps.velocity[0], 1e-6f);
        }
    }
}

TEST(ShapeModuleTests, OffsetAndVelocityGoThroughTheEmissionMatrixAndScale)
{
    ShapeModule shape;
    shape.type = kShapeSphereShell;
    shape.radius = 1.0f;
    ShapeTestRun run(41);
    run.state.emitterScale = Vector3f(2.0f, 1.0f, 3.0f);
    // 90 degrees about y, then moved to (5, 1, 0).
    run.matrix.SetIdentity();
    // The rotation part sends (x, y, z) to (z, y, -x); the expected values below are written out
    // with that swap.
    run.matrix.Get(0, 0) = 0.0f;
    run.matrix.Get(0, 2) = 1.0f;
    run.matrix.Get(2, 0) = -1.0f;
    run.matrix.Get(2, 2) = 0.0f;
    run.matrix.Get(0, 3) = 5.0f;
    run.matrix.Get(1, 3) = 1.0f;
    // Done by hand instead of through Place, which would put the particles back at the origin with
    // speed 1.
    shape.Reseed(run.roState);
    ShapeTestFill(run.ps, 50, 3.0f);
    for (size_t i = 0; i < 50; ++i)
        run.ps.position[i] = Vector3f(5.0f, 1.0f, 0.0f); // the emission origin
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    XorShiftRandom r = ShapeTestGenerator(41);
    for (size_t i = 0; i < 50; ++i)
    {
        const uint32_t d1 = r.Draw(), d2 = r.Draw();
        const Vector3f local = RefUnit(d1, d2);
        const Vector3f scaled = Scale(local, Vector3f(2, 1, 3));
        // The offset is scaled first, then rotated, then added to the position already there. The
        // matrix's own translation is not added again: the local point (1, 0, 0) becomes (2, 0,
        // 0), then (0, 0, -2), and ends at (5, 1, -2).
        ExpectVectorNear(Vector3f(5, 1, 0) + Vector3f(scaled.z, scaled.y, -scaled.x), run.ps.position[i], 1e-5f);
        // The velocity is rotated and keeps the incoming speed of 3, but the emitter scale does
        // not touch it. The same local point (1, 0, 0) gives (0, 0, -3).
        const Vector3f v = RefNormalize(local) * 3.0f;
        ExpectVectorNear(Vector3f(v.z, v.y, -v.x), run.ps.velocity[i], 1e-5f);
    }
}

TEST(ShapeModuleTests, PlacementStartsAtTheFirstIndex)
{
    ShapeModule shape;
    shape.type = kShapeSphereShell;
    ShapeTestRun run(43);
    shape.Reseed(run.roState);
    ShapeTestFill(run.ps, 10);
    // Particles below index 6 must keep their values and use up no draws, so the first two numbers
    // of the sequence belong to particle 6.
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 6);
    for (size_t i = 0; i < 6; ++i)
        ExpectVectorNear(Vector3f(0, 0, 0), run.ps.position[i], 0.0f);
    XorShiftRandom r = ShapeTestGenerator(43);
    const uint32_t d1 = r.Draw(), d2 = r.Draw();
    ExpectVectorNear(RefUnit(d1, d2), run.ps.position[6], 1e-5f);
}

TEST(ShapeModuleTests, AxisOfRotationIsAcrossTheDirectionOrTheOffset)
{
    ShapeModule shape;
    shape.type = kShapeSphereShell;
    ShapeTestRun run(47);
    // Has to come before Place, as the axes are neither filled nor computed otherwise.
    run.ps.SetUsesAxisOfRotation();
    run.Place(shape, 200);
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f& v = run.ps.velocity[i];
        const Vector3f cross = Cross(Vector3f(0, 0, 1), v);
        // Leaves out directions within about 6 degrees of the z axis, where the cross product is
        // too short to give a clear expected axis.
        if (SqrMagnitude(cross) > 0.01f)
            ExpectVectorNear(Normalize(cross), run.ps.axisOfRotation[i], 1e-5f);
    }
    // A box sends everything along +z: the axis comes from the offset, or is +y at the centre line.
    shape.type = kShapeBox;
    shape.boxX = 4.0f;
    shape.boxY = 4.0f;
    run.Place(shape, 200);
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f cross = Cross(Vector3f(0, 0, 1), run.ps.position[i]);
        // A particle more than 0.1 away from the centre line takes its axis from the offset: (0,
        // 2, 1) gives the cross product (-2, 0, 0) and the axis (-1, 0, 0). Closer in, the fixed
        // axis +y is expected exactly.
        if (SqrMagnitude(cross) > 0.01f)
            ExpectVectorNear(Normalize(cross), run.ps.axisOfRotation[i], 1e-5f);
        else
            ExpectVectorNear(Vector3f(0, 1, 0), run.ps.axisOfRotation[i], 0.0f);
    }
    // Puts every particle on the centre line, so the +y case is certain to run; random samples
    // over the wide box may rarely or never reach it.
    shape.boxX = shape.boxY = 0.0f;
    run.Place(shape, 5);
    for (size_t i = 0; i < 5; ++i)
        ExpectVectorNear(Vector3f(0, 1, 0), run.ps.axisOfRotation[i], 0.0f);
}

TEST(ShapeModuleTests, BoundsCoverTheShapeAndTheTravel)
{
    ShapeModule shape;
    MinMaxAABB box;
    shape.type = kShapeSphere;
    shape.radius = 1.0f;
    // The last two arguments are the least and greatest travel. A sphere sends particles every
    // way, so each side grows by the greater: 1 + 2 = 3.
    shape.ComputeBounds(box, Vector3f(1, 1, 1), 0.0f, 2.0f);
    ExpectVectorNear(Vector3f(-3, -3, -3), box.m_Min, 0.0f);
    ExpectVectorNear(Vector3f(3, 3, 3), box.m_Max, 0.0f);

    shape.type = kShapeBox;
    shape.boxX = 2.0f;
    shape.boxY = 4.0f;
    shape.boxZ = 6.0f;
    // The scale doubles the half side on x from 1 to 2. Travel goes along +z only, so the top
    // rises to 3 + 5 = 8, while the bottom stays at -3, where particles start.
    shape.ComputeBounds(box, Vector3f(2, 1, 1), 1.0f, 5.0f);
    ExpectVectorNear(Vector3f(-2, -2, -3), box.m_Min, 0.0f);
    ExpectVectorNear(Vector3f(2, 2, 8), box.m_Max, 0.0f);
    shape.randomDirection = true; // every axis both ways, distances made positive
    // With random direction the distance 5 is added on each side of the half sides 1, 2 and 3,
    // giving 6, 7 and 8. The negative travel has to count by its size or the box would shrink.
    shape.ComputeBounds(box, Vector3f(1, 1, 1), -1.0f, -5.0f);
    ExpectVectorNear(Vector3f(-6, -7, -8), box.m_Min, 0.0f);
    ExpectVectorNear(Vector3f(6, 7, 8), box.m_Max, 0.0f);

    shape.randomDirection = false;
    shape.type = kShapeConeVolume;
    shape.radius = 1.0f;
    shape.angle = 90.0f;
    shape.length = 2.0f;
    // At 90 degrees the length of 2 runs entirely sideways: 1 + 2 = 3 on x and y, and no height
    // beyond rounding.
    shape.ComputeBounds(box, Vector3f(1, 1, 1), 0.0f, 0.0f);
    ExpectVectorNear(Vector3f(-3, -3, 0), box.m_Min, 1e-6f);
    EXPECT_NEAR(3.0f, box.m_Max.x, 1e-6f);
    EXPECT_NEAR(0.0f, box.m_Max.z, 1e-6f);

    shape.type = kShapeMesh; // no mesh: the single point at the origin
    shape.ComputeBounds(box, Vector3f(1, 1, 1), 0.0f, 1.0f);
    ExpectVectorNear(Vector3f(-1, -1, -1), box.m_Min, 0.0f);
    ExpectVectorNear(Vector3f(1, 1, 1), box.m_Max, 0.0f);
}

TEST(ShapeModuleTests, MeshTablesHoldEveryVertexAndTheTrianglesLargestFirst)
{
    Mesh* mesh = ShapeTestMesh(true, true);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.m_Mesh = mesh;
    ParticleSystemReadOnlyState roState;
    roState.randomSeed = 3;
    // Besides building the tables and linking to the mesh, binding reseeds the generator, so the
    // mesh tests that compare draws need no separate Reseed.
    shape.BindMesh(system, roState);
    EXPECT_EQ(mesh, shape.GetBoundMesh());
    EXPECT_TRUE(shape.IsLinkedToMesh());
    EXPECT_EQ(3u, shape.GetRandom().s0); // reseeded
    ASSERT_EQ(5u, shape.GetVertexTable().size());
    ASSERT_EQ(2u, shape.GetTriangleTable().size());
    // The mesh lists the triangle of area 2 first, so finding the one of area 5 at the front
    // proves the table is sorted by size. The total is 5 + 2 = 7.
    EXPECT_EQ(5.0f, shape.GetTriangleTable()[0].area);
    EXPECT_EQ(0u, shape.GetTriangleTable()[0].indices[0]);
    EXPECT_EQ(3u, shape.GetTriangleTable()[0].indices[1]);
    EXPECT_EQ(4u, shape.GetTriangleTable()[0].indices[2]);
    EXPECT_EQ(2.0f, shape.GetTriangleTable()[1].area);
    EXPECT_EQ(1u, shape.GetTriangleTable()[1].indices[1]);
    EXPECT_FLOAT_EQ(7.0f, shape.GetTotalArea());
    EXPECT_EQ(Vector3f(1, 0, 0), shape.GetVertexTable()[1].normal);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), shape.GetVertexTable()[2].color);
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, MeshTablesWorkForStripsAndRefuseOtherTopologies)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(quad, 4));
    // Four strip indices make two triangles, each half of the unit square: 0.5 + 0.5 = 1.
    const uint32_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 0, kMeshTopologyTriangleStrip));
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.m_Mesh = mesh;
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    ASSERT_EQ(2u, shape.GetTriangleTable().size());
    EXPECT_FLOAT_EQ(1.0f, shape.GetTotalArea());
    // No normals or colours: zero normals and white.
    EXPECT_EQ(Vector3f(0, 0, 0), shape.GetVertexTable()[3].normal);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), shape.GetVertexTable()[3].color);

    ASSERT_TRUE(mesh->SetIndices(strip, 4, 0, kMeshTopologyPoints)); // sends the modify message
    // Points have no triangles, so the module lets go of the mesh altogether, even though it has
    // vertices and m_Mesh still refers to it.
    EXPECT_EQ(nullptr, shape.GetBoundMesh());
    EXPECT_TRUE(shape.GetTriangleTable().empty());
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, MeshVertexModeTakesAVertexWithItsNormalAndColour)
{
    Mesh* mesh = ShapeTestMesh(true);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    shape.placementMode = kShapeMeshVertex;
    shape.m_Mesh = mesh;
    ShapeTestRun run(51);
    shape.BindMesh(system, run.roState);
    ShapeTestFill(run.ps, 100);
    // One particle that is not white shows that the mesh colour is multiplied into the particle's
    // colour and does not replace it.
    run.ps.color[0] = ColorRGBA32(128, 128, 128, 128);
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    const ColorRGBA32 colours[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    XorShiftRandom r = ShapeTestGenerator(51);
    for (size_t i = 0; i < 100; ++i)
    {
        // One draw per particle, taken modulo the number of vertices; the position, normal and
        // colour all have to come from that same vertex.
        const uint32_t v = r.Draw() % 3u;
        ExpectVectorNear(kShapeTriangle[v], run.ps.position[i], 0.0f);
        ExpectVectorNear(normals[v], run.ps.velocity[i], 0.0f);
        const uint8_t base = i == 0 ? 128 : 255;
        const ColorRGBA32 c = colours[v];
        // Adding 1 before the shift by 8 lets a channel of 255 leave the value alone: (128 * 256)
        // >> 8 = 128. A channel of 0 gives (128 * 1) >> 8 = 0.
        EXPECT_EQ(ColorRGBA32((uint8_t)((base * (c.r + 1)) >> 8), (uint8_t)((base * (c.g + 1)) >> 8),
                              (uint8_t)((base * (c.b + 1)) >> 8), (uint8_t)((base * (c.a + 1)) >> 8)),
                  run.ps.color[i]);
    }
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, MeshTriangleModePlacesInsideTheTriangleWithBlendedValues)
{
    Mesh* mesh = ShapeTestMesh(true);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    shape.placementMode = kShapeMeshTriangle;
    shape.m_Mesh = mesh;
    ShapeTestRun run(53);
    shape.BindMesh(system, run.roState);
    ShapeTestFill(run.ps, 500);
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    XorShiftRandom r = ShapeTestGenerator(53);
    for (size_t i = 0; i < 500; ++i)
    {
        r.Draw(); // the triangle: there is only one
        float a = RefF(r.Draw()), b = RefF(r.Draw());
        // Pairs that fall outside the triangle are folded back in, not redrawn, which keeps three
        // draws per particle. For a = 0.7 and b = 0.6 the fold gives 0.3 and 0.4, leaving 0.3 for
        // the third corner.
        if (a + b > 1.0f)
        {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        const float c = 1.0f - a - b;
        ExpectVectorNear(kShapeTriangle[0] * a + kShapeTriangle[1] * b + kShapeTriangle[2] * c, run.ps.position[i], 1e-5f);
        // The corners' normals are z, x and y in that order, so the blend is simply (b, c, a)
        // before it is normalised.
        ExpectVectorNear(RefNormalize(Vector3f(b, c, a)), run.ps.velocity[i], 1e-5f);
        const Vector3f w = ShapeTestBarycentric(run.ps.position[i]);
        EXPECT_GE(w.x, -1e-5f);
        EXPECT_GE(w.y, -1e-5f);
        EXPECT_GE(w.z, -1e-5f);
        // Only the first corner is red, so the blended red is its weight, rounded to a byte. With
        // a = 0.5: 127.5 + 0.5 = 128, and multiplied into white, (255 * 129) >> 8 = 128.
        const uint8_t red = (uint8_t)(int)(std::min(std::max(a * 255.0f / 255.0f, 0.0f), 1.0f) * 255.0f + 0.5f);
        EXPECT_EQ((uint8_t)((255u * (red + 1u)) >> 8), run.ps.color[i].r);
        EXPECT_EQ(255, run.ps.color[i].a);
    }
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, MeshEdgeModePlacesOnTheBorder)
{
    Mesh* mesh = ShapeTestMesh(false);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    shape.placementMode = kShapeMeshEdge;
    shape.m_Mesh = mesh;
    ShapeTestRun run(57);
    shape.BindMesh(system, run.roState);
    ShapeTestFill(run.ps, 600);
    run.ps.color[5] = ColorRGBA32(100, 150, 200, 250);
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    int onEdge[3] = {0, 0, 0};
    for (size_t i = 0; i < 600; ++i)
    {
        const Vector3f w = ShapeTestBarycentric(run.ps.position[i]);
        // A point lies on the border exactly when one of its weights is 0; a smallest weight below
        // 0 would put it outside.
        const float smallest = std::min(w.x, std::min(w.y, w.z));
        EXPECT_NEAR(0.0f, smallest, 1e-5f);
        EXPECT_GE(smallest, -1e-5f);
        // A weight of 0 names the edge opposite that corner. A point at a corner has two such
        // weights and is counted once, under the first.
        onEdge[w.x <= 1e-5f ? 0 : (w.y <= 1e-5f ? 1 : 2)]++;
    }
    // An even split would be 200 per edge; more than 100 on each shows that no edge is skipped or
    // strongly favoured.
    for (int e = 0; e < 3; ++e)
        EXPECT_GT(onEdge[e], 100) << e;
    // No colour channel: white modulation leaves colours as they were.
    EXPECT_EQ(ColorRGBA32(100, 150, 200, 250), run.ps.color[5]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), run.ps.color[6]);
    XorShiftRandom r = ShapeTestGenerator(57);
    for (int k = 0; k < 600 * 4; ++k)
        r.Draw();
    EXPECT_EQ(r.s3, shape.GetRandom().s3); // four draws per particle
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, MeshShapeWithoutAMeshPlacesNothing)
{
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    ShapeTestRun run(59);
    // m_Mesh was never set, so there is no list to join; binding still reseeds the generator, as
    // the check on s0 shows.
    shape.BindMesh(system, run.roState);
    EXPECT_FALSE(shape.IsLinkedToMesh());
    // A speed of 2 tells an untouched velocity from one that was replaced by a unit direction.
    ShapeTestFill(run.ps, 4, 2.0f);
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    for (size_t i = 0; i < 4; ++i)
    {
        ExpectVectorNear(Vector3f(0, 0, 0), run.ps.position[i], 0.0f);
        ExpectVectorNear(Vector3f(0, 0, 2), run.ps.velocity[i], 0.0f);
    }
    EXPECT_EQ(59u, shape.GetRandom().s0);
    XorShiftRandom r = ShapeTestGenerator(59);
    EXPECT_EQ(r.s3, shape.GetRandom().s3); // not one draw
    DeleteObjectInternal(system);
}

TEST(ShapeModuleTests, AModifiedMeshRebuildsTheTablesThroughItsMessage)
{
    Mesh* mesh = ShapeTestMesh(false);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    ASSERT_EQ(3u, shape.GetVertexTable().size());
    // The hook is shared by all shape modules, so it is set back to null as soon as the check is
    // done; otherwise later mesh changes would go on calling it.
    ShapeModule::SetMeshChangeSyncHook(&ShapeTestCountSync);
    s_ShapeTestSyncCalls = 0;
    const Vector3f moved[3] = {Vector3f(0, 0, 5), Vector3f(4, 0, 5), Vector3f(0, 4, 5)};
    // The message is handled inside SetVertices, so the tables are already rebuilt when it returns
    // and need no new BindMesh.
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_GE(s_ShapeTestSyncCalls, 1); // the owner's jobs are synced before the rebuild
    ShapeModule::SetMeshChangeSyncHook(nullptr);
    ASSERT_EQ(3u, shape.GetVertexTable().size());
    EXPECT_EQ(Vector3f(4, 0, 5), shape.GetVertexTable()[1].position);
    // The moved triangle has legs of 4, so its area is 4 * 4 / 2 = 8.
    EXPECT_FLOAT_EQ(8.0f, shape.GetTotalArea());
    ShapeTestRun run(61);
    ShapeTestFill(run.ps, 20);
    // All three vertices now lie at z = 5, so the check holds whichever vertex is drawn, and the
    // seed does not matter.
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(5.0f, run.ps.position[i].z);
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, AMeshChangeSyncsTheParticleJobsInFlight)
{
    Mesh* mesh = ShapeTestMesh(false);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    // A separate system that does not use the mesh. A mesh change has to wait for the particle
    // jobs in flight even when they belong to another system.
    ParticleSystemCore running;
    running.GetInitialModule().startLifetime.scalar = 5.0f;
    running.GetInitialModule().startLifetime.BuildOptimizedForms();
    ParticleSystemEnvironment env;
    running.Play(env, false);
    running.Emit(env, 4);
    ParticleSystemScheduling::InstallSyncHooks();
    ParticleFrameInputs inputs;
    inputs.deltaTime = 0.02f;
    inputs.scheduler = &scheduler;
    ParticleSystemScheduling::BeginUpdateAll(inputs);
    // Without work in flight at this point, the later check that nothing is in flight would prove
    // nothing.
    ASSERT_TRUE(ParticleSystemScheduling::JobsInFlight());
    const Vector3f moved[3] = {Vector3f(0, 0, 5), Vector3f(4, 0, 5), Vector3f(0, 4, 5)};
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_FALSE(ParticleSystemScheduling::JobsInFlight()); // synced before the tables changed
    // The sync has to finish the step, not drop it: the system has been stepped exactly once.
    EXPECT_EQ(1, running.steppedCount);
    // Closes the frame opened by BeginUpdateAll, even though the sync has already waited for its
    // jobs.
    ParticleSystemScheduling::EndUpdateAll();
    ShapeModule::SetMeshChangeSyncHook(nullptr);
    EXPECT_EQ(Vector3f(4, 0, 5), shape.GetVertexTable()[1].position);
    DeleteObjectInternal(system);
    DeleteObjectInternal(mesh);
}

TEST(ShapeModuleTests, ADeletedMeshIsDroppedThroughItsMessageAndPlacementStops)
{
    Mesh* mesh = ShapeTestMesh(true);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.type = kShapeMesh;
    shape.m_Mesh = mesh;
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    ASSERT_EQ(mesh, shape.GetBoundMesh());
    LogCapture log;
    ShapeModule::SetMeshChangeSyncHook(&ShapeTestCountSync);
    s_ShapeTestSyncCalls = 0;
    // Deletes the mesh while the module is still bound to it, the reverse of the usual clean-up
    // order in these tests.
    DeleteObjectInternal(mesh);
    EXPECT_GE(s_ShapeTestSyncCalls, 1);
    ShapeModule::SetMeshChangeSyncHook(nullptr);
    EXPECT_EQ(nullptr, shape.GetBoundMesh());
    EXPECT_FALSE(shape.IsLinkedToMesh()); // the mesh's destructor detached the link
    ShapeTestRun run(67);
    ShapeTestFill(run.ps, 8);
    shape.PlaceNewParticles(run.roState, run.state, run.ps, run.matrix, 0);
    for (size_t i = 0; i < 8; ++i)
        ExpectVectorNear(Vector3f(0, 0, 0), run.ps.position[i], 0.0f);
    // With the mesh gone the shape is a single point at the origin, and with no travel its bounds
    // have no size.
    MinMaxAABB box;
    shape.ComputeBounds(box, Vector3f(1, 1, 1), 0.0f, 0.0f);
    ExpectVectorNear(Vector3f(0, 0, 0), box.m_Max, 0.0f);
    // Rebinding after the loss joins no list and leaves nothing dangling.
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    EXPECT_EQ(nullptr, shape.GetBoundMesh());
    EXPECT_TRUE(log.Entries().empty()); // nothing is reported
    DeleteObjectInternal(system);
}

TEST(ShapeModuleTests, RebindingLeavesTheOldMeshsListAndDestructionLeavesTheNew)
{
    Mesh* first = ShapeTestMesh(false);
    Mesh* second = ShapeTestMesh(false, true);
    ShapeTestParticleSystem* system = NewObject<ShapeTestParticleSystem>();
    ShapeModule& shape = system->shape;
    shape.m_Mesh = first;
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    shape.m_Mesh = second;
    // Binding again with another mesh has to leave the first mesh's list before joining the
    // second's; being in both would let either mesh rebuild the tables.
    shape.BindMesh(system, ParticleSystemReadOnlyState());
    EXPECT_EQ(second, shape.GetBoundMesh());
    EXPECT_EQ(2u, shape.GetTriangleTable().size());
    // The first mesh no longer reaches the module.
    const Vector3f moved[3] = {Vector3f(0, 0, 9), Vector3f(1, 0, 9), Vector3f(0, 1, 9)};
    // If the first mesh still reached the module, a rebuild could show here as a changed vertex
    // count or a first vertex at z = 9.
    ASSERT_TRUE(first->SetVertices(moved, 3));
    EXPECT_EQ(5u, shape.GetVertexTable().size());
    EXPECT_EQ(0.0f, shape.GetVertexTable()[0].position.z);
    DeleteObjectInternal(system);
    // The module left the list: the mesh's messages reach nothing freed.
    const Vector3f moved5[5] = {Vector3f(0, 0, 9), Vector3f(1, 0, 9), Vector3f(0, 1, 9), Vector3f(2, 0, 9),
                                Vector3f(2, 1, 9)};
    // The owner is already deleted, so a link left in the mesh's list would make this message run
    // into freed memory.
    ASSERT_TRUE(second->SetVertices(moved5, 5));
    DeleteObjectInternal(second);
    DeleteObjectInternal(first);
}
