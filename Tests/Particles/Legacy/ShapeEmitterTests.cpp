// The ellipsoid and mesh emitters' setup of new particles, driven directly on grown arrays: every
// value against the formulas worked out with the tests' own generator, the ellipsoid shell and its
// surface directions, the systematic walk, triangle-list and strip sampling, the object's scale,
// and meshes that cannot give a source point (each starts its particles at the emitter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Particles/Legacy/ShapeEmitterReference.h"
#include "Particles/Legacy/ShapeEmitterTestSupport.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Support/MathNear.h"

namespace
{
// The module's classes, before the test environment starts the object model.
const bool s_ShapeEmitterClasses = (RegisterModule_Particles(), true);

using ShapeReference::Generator;
using ShapeReference::Settings;
using ShapeEmitterTestSupport::BaseSettings;
using ShapeEmitterTestSupport::ExpectParticle;
using ShapeEmitterTestSupport::RotationMatrix;

// Every field of two particles the same (the fallbacks against a meshless emitter).
bool SameParticle(const EmitterParticle& a, const EmitterParticle& b)
{
    // Compared with == instead of a tolerance: both particles come from the same emitter code
    // started from the same seed, so any difference at all means that different draws or a
    // different path were taken.
    return a.position == b.position && a.velocity == b.velocity && a.size == b.size && a.rotation == b.rotation &&
           a.angularVelocity == b.angularVelocity && a.energy == b.energy && a.startEnergy == b.startEnergy &&
           a.color == b.color;
}

// The test's own copy of what goes into a mesh. The reference formulas read these arrays directly,
// so expected values do not depend on reading the mesh back. Empty normals or indices mean that
// MakeMesh leaves that part of the mesh unset.
struct MeshData
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<uint32_t> indices;
    int32_t topology = kMeshTopologyTriangles;
};

// A four-vertex quad in the xy plane with normals tilted differently per vertex.
MeshData Quad()
{
    // Triangle 0, 1, 2 lies flat at z = 0, while 0, 2, 3 rises to z = 0.5 at vertex 3, so a
    // point's z tells which surface it came from. The normals have unit length (0.6² + 0.8² = 1)
    // and all differ, so a normal taken from the wrong vertex shows up in the velocity.
    MeshData m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0.5f}};
    m.normals = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0.6f, 0, 0.8f}, {0, 0, -1}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// Gives each test a known frame delta and both generators at their seeds, and destroys what the
// test made. Tests create emitters with Make, meshes with MakeMesh, and run the setup under test
// through Setup.
class ShapeEmitters : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ShapeEmitterClasses);
        // Has to run before any particle setup, since expected positions use this delta. With a
        // delta of zero the spread along the path over the frame would vanish and the comparisons
        // would no longer cover it, hence the assertion that follows.
        m_DeltaTime = m_Frame.Start();
        ASSERT_GT(m_DeltaTime, 0.0f);
        // The generators are static, one for each emitter class, so draws made by an earlier test
        // would otherwise shift this one. After this the ellipsoid emitter matches Generator(3)
        // and the mesh emitter Generator(4).
        EllipsoidParticleEmitter::ReseedRandom();
        MeshParticleEmitter::ReseedRandom();
    }
    void TearDown() override
    {
        // Objects are looked up by id because a stored pointer could dangle if a test had already
        // destroyed its object; an id that no longer resolves is skipped. The frame is stopped
        // last, so the objects go while the test's time manager is still in the context.
        for (int32_t id : m_ObjectIDs)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(object, true);
        m_Frame.Stop();
    }

    template<class T>
    T& Make(const Vector3f& position = Vector3f::zero, const Quaternionf& rotation = Quaternionf::identity(),
            const Vector3f& scale = Vector3f(1, 1, 1))
    {
        // Only the game object's id is recorded, since its components are destroyed with it. The
        // transform is filled in before the emitter is added, so the component joins an object
        // that already has its final placement and scale.
        GameObject* go = NewGameObject("emitter");
        m_ObjectIDs.push_back(go->GetInstanceID());
        Transform* transform = go->QueryComponent<Transform>();
        transform->SetLocalPosition(position);
        transform->SetLocalRotation(rotation);
        transform->SetLocalScale(scale);
        std::string error;
        T* emitter = AddComponent<T>(*go, &error);
        EXPECT_NE(nullptr, emitter) << error;
        return *emitter;
    }

    // Vertices go in first because normals and indices refer to them. The checks are EXPECT and
    // not ASSERT because a fatal gtest assertion needs a function returning void. The mesh id is
    // recorded, so the caller must not destroy or record it again.
    Mesh* MakeMesh(const MeshData& data)
    {
        Mesh* mesh = NewObject<Mesh>();
        m_ObjectIDs.push_back(mesh->GetInstanceID());
        EXPECT_TRUE(mesh->SetVertices(data.vertices.data(), (uint32_t)data.vertices.size()));
        if (!data.normals.empty())
        {
            EXPECT_TRUE(mesh->SetNormals(data.normals.data(), (uint32_t)data.normals.size()));
        }
        if (!data.indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndices(data.indices.data(), (uint32_t)data.indices.size(), 0, data.topology));
        }
        return mesh;
    }

    // Grows the array by count and lets the emitter set the new records up, as emission does.
    template<class T>
    void Setup(T& emitter, size_t count, const Vector3f& velocity = Vector3f::zero,
               const Matrix3x3f& rotation = Matrix3x3f().SetIdentity())
    {
        ParticleArray& particles = emitter.GetParticles();
        // The old size is the index of the first new record, and the emitter is told to start
        // there. After Setup(e, 5), a call of Setup(e, 3) passes first = 5 and fills records 5 to
        // 7, leaving 0 to 4 as they were.
        const size_t first = particles.size();
        particles.resize_initialized(first + count, EmitterParticle{});
        emitter.SetupParticles(particles, velocity, rotation, (int32_t)first);
    }

    // Every setting of the base a particle reads, spread apart.
    static void Vary(ParticleEmitter& e)
    {
        // Each minimum differs from its maximum and the vector components differ from one another,
        // so a skipped draw or swapped axes change the result. The emitter also moves by (1, 0.5,
        // -2) between its two positions, which brings its motion over the frame into play.
        e.m_MinEnergy = 1.0f;
        e.m_MaxEnergy = 4.0f;
        e.m_MinSize = 0.2f;
        e.m_MaxSize = 0.7f;
        e.m_RndVelocity = Vector3f(0.5f, 1.0f, 2.0f);
        e.m_RndRotation = true;
        e.m_RndAngularVelocity = 90.0f;
        e.m_AngularVelocity = 30.0f;
        e.m_PreviousEmitterPos = Vector3f(1.0f, 2.0f, 3.0f);
        e.m_EmitterPos = Vector3f(2.0f, 2.5f, 1.0f);
    }

    ShapeEmitterTestSupport::FrameDelta m_Frame;
    float m_DeltaTime = 0.0f;
    // Ids of the game objects and meshes the test has made, each to be entered once; TearDown
    // destroys them in this order.
    std::vector<int32_t> m_ObjectIDs;
};
} // namespace

// One reference generator runs through all eight particles in order, so a single draw too many or
// too few in one particle throws off the ones after it. That checks the order and number of draws
// as well as the formulas.
TEST_F(ShapeEmitters, EllipsoidParticlesFollowTheFormulasDrawForDraw)
{
    EllipsoidParticleEmitter& e = Make<EllipsoidParticleEmitter>();
    Vary(e);
    e.m_Ellipsoid = Vector3f(2.0f, 1.0f, 0.5f);
    e.m_MinEmitterRange = 0.25f;
    e.m_TangentVelocity = Vector3f(1.0f, -2.0f, 3.0f);
    const Vector3f velocity(0.5f, -1.0f, 4.0f);
    const Matrix3x3f rotation = RotationMatrix(AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f));
    Setup(e, 5, velocity, rotation);
    // A second update continues the same sequence.
    Setup(e, 3, velocity, rotation);

    // Taken after the setup calls, so the emitter's fields must still hold the values set above.
    // The ellipsoid's own settings are added by hand because BaseSettings covers just the shared
    // base fields.
    Settings s = BaseSettings(m_DeltaTime, e, velocity, rotation);
    s.ellipsoid = e.m_Ellipsoid;
    s.minEmitterRange = e.m_MinEmitterRange;
    s.tangentVelocity = e.m_TangentVelocity;
    Generator g(3);
    ASSERT_EQ(8u, e.GetParticles().size());
    MinMaxAABB box;
    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        ExpectParticle(e.GetParticles()[i], ShapeReference::Ellipsoid(g, s));
        box.Encapsulate(e.GetParticles()[i].position);
    }
    // Exact equality is possible because the bounds are picked from the particle positions
    // themselves, not recomputed. The box covers all eight particles, so the second setup must
    // widen the bounds of the first and not start them afresh.
    EXPECT_EQ(box.GetMin(), e.GetInfo().aabb.GetMin());
    EXPECT_EQ(box.GetMax(), e.GetInfo().aabb.GetMax());
}

TEST_F(ShapeEmitters, TheShellRangeDecidesHowDeepInsideTheEllipsoidParticlesStart)
{
    // Still emitter, no base velocity: the position is R x p alone.
    struct Case
    {
        // The range counts as a share of volume, not of radius. With 0.5 the inner shell lies at
        // radius 0.5^(1/3) = 0.794 of the ellipsoid, and the squared sum compared below is 0.794²
        // = 0.630, which is 0.5^(2/3).
        float minRange;
        float lowest;  // smallest (x/ex)^2 + (y/ey)^2 + (z/ez)^2 allowed
    } cases[] = {{1.0f, 1.0f}, {0.5f, std::pow(0.5f, 2.0f / 3.0f)}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.minRange);
        EllipsoidParticleEmitter& e = Make<EllipsoidParticleEmitter>();
        e.m_Ellipsoid = Vector3f(3.0f, 2.0f, 1.0f);
        e.m_MinEmitterRange = c.minRange;
        // Enough particles for the smallest value to come within 0.1 of the inner shell. The cases
        // continue one seeded sequence, so the draws are the same in each run, but adding or
        // reordering cases changes which draws a case gets.
        Setup(e, 300);
        // The start values lie outside the accepted results, so the first particle replaces them.
        // If there were no particles, smallest would stay at 2 and the last check of either branch
        // would fail.
        float smallest = 2.0f, largest = 0.0f;
        for (const EmitterParticle& p : e.GetParticles())
        {
            const Vector3f q = p.position;
            // The left side of the ellipsoid equation: 1 on the surface, less inside. The z radius
            // is 1 and needs no division. For example (1.5, 0, 0) gives (1.5 / 3)² = 0.25, halfway
            // out along x.
            const float k = (q.x / 3.0f) * (q.x / 3.0f) + (q.y / 2.0f) * (q.y / 2.0f) + q.z * q.z;
            smallest = std::min(smallest, k);
            largest = std::max(largest, k);
        }
        EXPECT_GE(smallest, c.lowest - 1e-4f);
        EXPECT_LE(largest, 1.0f + 1e-4f);
        if (c.minRange == 1.0f)
        {
            EXPECT_NEAR(1.0f, smallest, 1e-4f); // on the surface
        }
        else
        {
            EXPECT_LT(smallest, c.lowest + 0.1f); // and it reaches down to the inner shell
        }
    }
}

TEST_F(ShapeEmitters, AZeroEllipsoidEmitsFromTheEmitterWithoutSurfacePushes)
{
    EllipsoidParticleEmitter& e = Make<EllipsoidParticleEmitter>();
    e.m_Ellipsoid = Vector3f::zero;
    // Large and different in each component, so any surface push would be plain in the velocity.
    // At a zero ellipsoid there is no direction to push in, and the particles must keep exactly
    // the base velocity.
    e.m_TangentVelocity = Vector3f(5.0f, 6.0f, 7.0f);
    e.m_PreviousEmitterPos = e.m_EmitterPos = Vector3f(4.0f, 5.0f, 6.0f);
    const Vector3f velocity(1.0f, 0.0f, 0.0f);
    Setup(e, 20, velocity);
    for (const EmitterParticle& p : e.GetParticles())
    {
        // Only the spread along the own path over the frame: up to velocity x delta.
        EXPECT_GE(p.position.x, 4.0f - 1e-6f);
        // The velocity is 1 along x, so the furthest start is 4 plus the delta, about 4.015.
        // Nothing is added along y and z, which is why those two are compared exactly.
        EXPECT_LE(p.position.x, 4.0f + m_DeltaTime + 1e-6f);
        EXPECT_EQ(5.0f, p.position.y);
        EXPECT_EQ(6.0f, p.position.z);
        EXPECT_EQ(velocity, p.velocity);
    }
}

TEST_F(ShapeEmitters, TangentVelocityPushesAroundTheYAxisAlongXZAndOutwards)
{
    // Each row: ellipsoid, tangent velocity, and what every particle's velocity must be.
    enum Expect
    {
        kAroundY,   // perpendicular to y and to the start point, of the tangent's length
        kOutward,   // along the start point, of the tangent's length
        kNone,      // no push at all
        kMinusZ,    // (0, 0, -sign(y)) times the tangent's length
        kSignedX,   // (sign(z), 0, 0) times the tangent's length
    };
    struct Case
    {
        const char* name;
        // Zero radii flatten the start points onto the remaining axis: (0, 1, 0) puts every point
        // at (0, y, 0). This reaches the cases where a direction has no length, or depends on just
        // the sign of one coordinate.
        Vector3f ellipsoid;
        Vector3f tangent;
        Expect expect;
    } cases[] = {
        {"around y", Vector3f(1, 1, 1), Vector3f(2, 0, 0), kAroundY},
        {"outwards", Vector3f(1, 2, 3), Vector3f(0, 0, 2), kOutward},
        {"on the y axis, around y", Vector3f(0, 1, 0), Vector3f(2, 0, 0), kNone},
        {"on the y axis, along xz", Vector3f(0, 1, 0), Vector3f(0, 2, 0), kMinusZ},
        {"on the z axis, along xz", Vector3f(0, 0, 1), Vector3f(0, 2, 0), kNone},
        {"on the z axis, around y", Vector3f(0, 0, 1), Vector3f(2, 0, 0), kSignedX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EllipsoidParticleEmitter& e = Make<EllipsoidParticleEmitter>();
        e.m_Ellipsoid = c.ellipsoid;
        e.m_MinEmitterRange = 0.5f; // away from the centre, where every direction is zero
        e.m_TangentVelocity = c.tangent;
        Setup(e, 40);
        for (const EmitterParticle& p : e.GetParticles())
        {
            const Vector3f v = p.velocity;
            const Vector3f q = p.position;
            // Each row sets a single tangent component, so the magnitude is that component, 2 in
            // all of them.
            const float speed = Magnitude(c.tangent);
            switch (c.expect)
            {
                case kAroundY:
                    // These checks fix the velocity except for the sense of the turn, which the
                    // kSignedX row settles. The dot product also shows that the push does not move
                    // the start point: a shift along it by a whole frame would add about 2 x 2 x
                    // 0.015 = 0.06.
                    EXPECT_NEAR(0.0f, v.y, 1e-5f);
                    EXPECT_NEAR(0.0f, Dot(v, q), 1e-4f);
                    EXPECT_NEAR(speed, Magnitude(v), 1e-4f);
                    break;
                case kOutward:
                    // The ellipsoid has three different radii here, so the line from the centre
                    // and the surface normal differ at most points. The expected push follows the
                    // line from the centre.
                    EXPECT_TRUE(VectorsNear(Normalize(q) * speed, v, 1e-4f));
                    break;
                case kNone: EXPECT_EQ(Vector3f::zero, v); break;
                case kMinusZ:
                    // For instance a start at (0, 0.9, 0) must give (0, 0, -2), and one at (0,
                    // -0.9, 0) must give (0, 0, 2).
                    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, q.y > 0 ? -speed : speed), v, 1e-5f));
                    break;
                case kSignedX:
                    EXPECT_TRUE(VectorsNear(Vector3f(q.z > 0 ? speed : -speed, 0, 0), v, 1e-5f));
                    break;
            }
        }
    }
}

// The scale differs on each axis and the turn is about a slanted axis, so applying scale and
// rotation in the wrong order gives other positions. The object's own position does not enter the
// result: Vary sets the emitter positions that the formulas use.
TEST_F(ShapeEmitters, MeshVertexParticlesFollowTheFormulasOnAScaledRotatedObject)
{
    const MeshData data = Quad();
    const Quaternionf turn = AxisAngleToQuaternion(Normalize(Vector3f(0, 1, 1)), 1.1f);
    MeshParticleEmitter& e = Make<MeshParticleEmitter>(Vector3f(1, 2, 3), turn, Vector3f(2.0f, 3.0f, 0.5f));
    e.SetMesh(PPtr<Mesh>(MakeMesh(data)));
    Vary(e);
    e.m_MinNormalVelocity = 1.0f;
    e.m_MaxNormalVelocity = 3.0f;
    const Vector3f velocity(0.0f, 2.0f, -1.0f);
    const Matrix3x3f rotation = RotationMatrix(turn);
    Setup(e, 6, velocity, rotation);

    Settings s = BaseSettings(m_DeltaTime, e, velocity, rotation);
    // The reference takes scale and rotation apart. This matrix holds just the object's scale on
    // its diagonal, and the turn comes in through the rotation given to BaseSettings.
    s.scale = Matrix4x4f().SetIdentity();
    s.scale.Get(0, 0) = 2.0f;
    s.scale.Get(1, 1) = 3.0f;
    s.scale.Get(2, 2) = 0.5f;
    s.minNormalVelocity = 1.0f;
    s.maxNormalVelocity = 3.0f;
    Generator g(4);
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        ExpectParticle(e.GetParticles()[i], ShapeReference::MeshVertex(g, s, data.vertices, data.normals));
    }
}

TEST_F(ShapeEmitters, TriangleListAndStripParticlesFollowTheFormulas)
{
    MeshData list = Quad();
    MeshData strip = Quad();
    // Read as a strip, these indices give triangles 0, 1, 3 and 1, 3, 2: the same four corners as
    // the list, but split along the other diagonal.
    strip.indices = {0, 1, 3, 2};
    strip.topology = kMeshTopologyTriangleStrip;
    // Only the strip's first triangle is whole: most drawn ends are degenerate, and most new starts
    // scan to the strip's end without finding one and are drawn again.
    MeshData degenerate = Quad();
    // Of the six windows of three indices, 3, 0, 1 is the one with three different vertices; 0, 1,
    // 1 and 1, 1, 2 and the rest repeat one.
    degenerate.indices = {3, 0, 1, 1, 2, 2, 3, 3};
    degenerate.topology = kMeshTopologyTriangleStrip;
    for (const MeshData* data : {&list, &strip, &degenerate})
    {
        SCOPED_TRACE(data == &list ? "list" : data == &strip ? "strip" : "degenerate strip");
        // Each round builds a fresh Generator(4), so the emitter's shared generator must go back
        // to its seed too, or the second and third meshes would be compared with the wrong draws.
        MeshParticleEmitter::ReseedRandom();
        MeshParticleEmitter& e = Make<MeshParticleEmitter>();
        e.SetMesh(PPtr<Mesh>(MakeMesh(*data)));
        Vary(e);
        e.m_InterpolateTriangles = true;
        e.m_MinNormalVelocity = e.m_MaxNormalVelocity = 2.0f;
        const Vector3f velocity(1.0f, 0.0f, 0.0f);
        Setup(e, 40, velocity);
        Settings s = BaseSettings(m_DeltaTime, e, velocity, Matrix3x3f().SetIdentity());
        s.minNormalVelocity = s.maxNormalVelocity = 2.0f;
        Generator g(4);
        for (size_t i = 0; i < 40; ++i)
        {
            SCOPED_TRACE(i);
            const ShapeReference::Particle want =
                data->topology == kMeshTopologyTriangles
                    ? ShapeReference::MeshTriangleList(g, s, data->vertices, data->normals, data->indices)
                    : ShapeReference::MeshTriangleStrip(g, s, data->vertices, data->normals, data->indices);
            ExpectParticle(e.GetParticles()[i], want);
        }
    }
}

TEST_F(ShapeEmitters, InterpolatedParticlesLieOnTheMeshTrianglesOnly)
{
    // Still emitter, no velocities: the position is the point on the mesh.
    struct Case
    {
        const char* name;
        // In the last row the windows 0, 0, 1 then 0, 1, 1 then 1, 1, 1 and 1, 1, 3 all repeat a
        // vertex, so 1, 3, 2 at the very end is the one triangle left to land on.
        std::vector<uint32_t> indices;
        int32_t topology;
        std::vector<std::vector<uint32_t>> triangles; // the triangles particles may use
    } cases[] = {
        {"list", {0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles, {{0, 1, 2}, {0, 2, 3}}},
        {"strip", {0, 1, 3, 2}, kMeshTopologyTriangleStrip, {{0, 1, 3}, {1, 3, 2}}},
        {"strip with degenerate first triangles", {0, 0, 1, 1, 1, 3, 2}, kMeshTopologyTriangleStrip, {{1, 3, 2}}},
    };
    const MeshData quad = Quad();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshData data = quad;
        data.indices = c.indices;
        data.topology = c.topology;
        MeshParticleEmitter& e = Make<MeshParticleEmitter>();
        e.SetMesh(PPtr<Mesh>(MakeMesh(data)));
        e.m_InterpolateTriangles = true;
        Setup(e, 200);
        std::vector<int> hits(c.triangles.size(), 0);
        for (const EmitterParticle& p : e.GetParticles())
        {
            // Barycentric weights of the point in each allowed triangle (x and y fix them here: the
            // quad's vertices differ in xy).
            int found = -1;
            for (size_t t = 0; t < c.triangles.size() && found < 0; ++t)
            {
                const Vector3f a = quad.vertices[c.triangles[t][0]], b = quad.vertices[c.triangles[t][1]],
                               d = quad.vertices[c.triangles[t][2]];
                // Twice the signed area of the triangle in xy; u is then the weight of b, v that
                // of d, and a gets the rest. In triangle 0, 2, 3 the determinant is 2, and a point
                // at x = 0.25, y = 1 has u = 0.25 and v = 0.25, so it lies inside and its height
                // must be 0.125.
                const float det = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
                const float u = ((p.position.x - a.x) * (d.y - a.y) - (d.x - a.x) * (p.position.y - a.y)) / det;
                const float v = ((b.x - a.x) * (p.position.y - a.y) - (p.position.x - a.x) * (b.y - a.y)) / det;
                const float eps = 1e-4f;
                // The margin keeps points on an edge from being lost to rounding. On a shared edge
                // both triangles would match, and the loop stops at the first, so a particle is
                // counted once.
                if (u >= -eps && v >= -eps && u + v <= 1.0f + eps)
                {
                    const Vector3f onPlane = a + (b - a) * u + (d - a) * v;
                    // Being inside in xy is not enough, because the quad is bent and its two
                    // diagonals give different surfaces. At x = 0.25, y = 1 the list's triangle 0,
                    // 2, 3 has z = 0.125, but the strip's 0, 1, 3 has z = 0.25.
                    if (std::fabs(onPlane.z - p.position.z) < 1e-4f)
                        found = (int)t;
                }
            }
            EXPECT_GE(found, 0) << p.position.x << ", " << p.position.y << ", " << p.position.z;
            if (found >= 0)
                ++hits[found];
        }
        // Of 200 particles more than a tenth must land on each allowed triangle, so sampling that
        // keeps to the first triangle fails even though all its points lie on the mesh.
        for (size_t t = 0; t < hits.size(); ++t)
            EXPECT_GT(hits[t], 20) << "triangle " << t;
    }
}

TEST_F(ShapeEmitters, TheSystematicWalkVisitsTheVerticesInOrderAcrossUpdates)
{
    const MeshData data = Quad();
    for (bool interpolate : {false, true})
    {
        SCOPED_TRACE(interpolate ? "with interpolation set" : "alone");
        MeshParticleEmitter& e = Make<MeshParticleEmitter>();
        e.SetMesh(PPtr<Mesh>(MakeMesh(data)));
        e.m_Systematic = true;
        // The walk takes precedence: with both flags set the particles must still sit exactly on
        // the vertices.
        e.m_InterpolateTriangles = interpolate;
        Setup(e, 6);
        Setup(e, 1);
        const int order[] = {0, 1, 2, 3, 0, 1, 2};
        ASSERT_EQ(7u, e.GetParticles().size());
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(data.vertices[order[i]], e.GetParticles()[i].position) << i;
        // The walk position belongs to the emitter and outlasts a setup call. Seven particles on
        // four vertices wrap once and leave 7 mod 4 = 3 as the next vertex.
        EXPECT_EQ(3, e.GetSystematicVertex());

        // The walk draws nothing for the source: energy, spread, normal speed, end values only.
        MeshParticleEmitter::ReseedRandom();
        e.GetParticles().clear();
        Setup(e, 2);
        Generator g(4);
        Settings s = BaseSettings(m_DeltaTime, e, Vector3f::zero, Matrix3x3f().SetIdentity());
        for (int i = 0; i < 2; ++i)
        {
            ShapeReference::Particle want;
            ShapeReference::Energy(g, s, want);
            // Clearing the particles does not rewind the walk, so the two new ones use vertex 3
            // and then, after wrapping, vertex 0, which is what 3 - i * 3 yields.
            ShapeReference::MeshParticleFromSource(g, s, data.vertices[3 - i * 3], data.normals[3 - i * 3], true, want);
            ExpectParticle(e.GetParticles()[i], want);
        }
    }
}

TEST_F(ShapeEmitters, TheMeshTakesTheObjectScaleButTheNormalSpeedStaysAndLocalSpaceKeepsTheScale)
{
    MeshData data;
    // Each vertex lies on its own axis with its normal along the same axis, so a particle's
    // position tells which normal its velocity must follow.
    data.vertices = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    data.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    data.indices = {0, 1, 2};
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f);
    MeshParticleEmitter& e = Make<MeshParticleEmitter>(Vector3f::zero, turn, Vector3f(2, 2, 2));
    e.SetMesh(PPtr<Mesh>(MakeMesh(data)));
    e.m_MinNormalVelocity = e.m_MaxNormalVelocity = 3.0f;
    // In world space R is the object's rotation; in local space the identity, S stays either way.
    for (bool world : {true, false})
    {
        SCOPED_TRACE(world ? "world space" : "local space");
        e.GetParticles().clear();
        // World or local space is expressed purely by the matrix handed to the setup. For vertex
        // 0, the quarter turn about z gives position (0, 2, 0) and velocity (0, 3, 0); the
        // identity gives (2, 0, 0) and (3, 0, 0). The speed is 3 in both, not 6, so the scale of 2
        // must not reach the normal.
        const Matrix3x3f rotation = world ? RotationMatrix(turn) : Matrix3x3f().SetIdentity();
        Setup(e, 30, Vector3f::zero, rotation);
        for (const EmitterParticle& p : e.GetParticles())
        {
            // Which vertex: the one whose scaled, rotated position this is.
            int vertex = -1;
            for (int v = 0; v < 3; ++v)
                if (VectorsNear(rotation.MultiplyVector3(data.vertices[v] * 2.0f), p.position, 1e-5f))
                    vertex = v;
            // Fatal, because the lines below index the normals with this value. The three
            // candidate positions lie far apart compared with the tolerance, so no more than one
            // can match.
            ASSERT_GE(vertex, 0) << p.position.x << ", " << p.position.y << ", " << p.position.z;
            EXPECT_NEAR(3.0f, Magnitude(p.velocity), 1e-5f);
            EXPECT_TRUE(VectorsNear(rotation.MultiplyVector3(data.normals[vertex]) * 3.0f, p.velocity, 1e-5f));
        }
    }
}

TEST_F(ShapeEmitters, MeshesWithoutASourcePointStartEveryParticleAtTheEmitter)
{
    // Each row's particles must equal, field for field, those of an emitter without a mesh.
    auto withIndices = [](std::vector<uint32_t> indices, int32_t topology) {
        return [indices, topology](ShapeEmitters&) {
            // The id is not recorded here: the loop over the rows does that for each mesh, however
            // it was made.
            Mesh* mesh = NewObject<Mesh>();
            const MeshData quad = Quad();
            EXPECT_TRUE(mesh->SetVertices(quad.vertices.data(), 4));
            EXPECT_TRUE(mesh->SetNormals(quad.normals.data(), 4));
            EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, topology));
            return mesh;
        };
    };
    const MeshData quad = Quad();
    struct Row
    {
        const char* name;
        // Rows with false pick a vertex as the source, and rows with true sample triangles, so
        // each row is sent down the path that its mesh cannot serve.
        bool interpolate;
        std::function<Mesh*()> make;
    };
    const std::vector<Row> rows = {
        {"no sub-mesh", false, [] { return NewObject<Mesh>(); }},
        {"an empty first sub-mesh", false,
         [&] {
             Mesh* mesh = NewObject<Mesh>();
             EXPECT_TRUE(mesh->SetVertices(quad.vertices.data(), 4));
             mesh->SetSubMeshCount(1);
             return mesh;
         }},
        {"no vertices left", false,
         [&] {
             Mesh* mesh = withIndices({0, 1, 2}, kMeshTopologyTriangles)(*this);
             // Indices are set while the vertices exist and the vertices are dropped afterwards,
             // leaving three indices that point at nothing. The two checks confirm that state,
             // since a resize that also cleared the sub-mesh would turn this into another case.
             mesh->ResizeVertices(0, mesh->GetAvailableChannels(), kVertexStreamsSingle, kVertexChannelsFloat);
             EXPECT_EQ(0u, mesh->GetVertexCount());
             EXPECT_EQ(3u, mesh->GetSubMeshFast(0).indexCount);
             return mesh;
         }},
        {"no positions", false,
         [&] {
             Mesh* mesh = withIndices({0, 1, 2}, kMeshTopologyTriangles)(*this);
             // Keeps four vertices but just the normal channel, so a vertex count above zero does
             // not imply that positions can be read.
             mesh->ResizeVertices(4, VertexChannelBit(kVertexChannelNormal), kVertexStreamsSingle,
                                  kVertexChannelsFloat);
             EXPECT_EQ(4u, mesh->GetVertexCount());
             EXPECT_EQ(VertexChannelBit(kVertexChannelNormal), mesh->GetAvailableChannels());
             return mesh;
         }},
        // The index setter refuses such a list; a file's index buffer and sub-mesh records are
        // taken as they are.
        {"a list of two indices", true,
         [&] {
             Mesh* mesh = withIndices({0, 1, 2}, kMeshTopologyTriangles)(*this);
             const uint16_t indices[2] = {0, 1};
             SubMesh record;
             record.indexCount = 2;
             record.topology = kMeshTopologyTriangles;
             record.vertexCount = 2;
             // The size is in bytes: two 16-bit indices make 4. The final 1 is the number of
             // sub-mesh records.
             EXPECT_TRUE(mesh->SetIndexBufferAndSubMeshes(reinterpret_cast<const uint8_t*>(indices), 4, &record, 1));
             EXPECT_EQ(2u, mesh->GetSubMeshFast(0).indexCount);
             return mesh;
         }},
        {"a strip of two indices", true, [&] { return withIndices({0, 1}, kMeshTopologyTriangleStrip)(*this); }},
        {"a strip of degenerate triangles only", true,
         [&] { return withIndices({0, 0, 1, 1, 2, 2, 3}, kMeshTopologyTriangleStrip)(*this); }},
        {"lines", true, [&] { return withIndices({0, 1, 2, 3}, kMeshTopologyLines)(*this); }},
    };
    const Vector3f velocity(0.5f, 0.25f, -1.0f);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Mesh* mesh = row.make();
        m_ObjectIDs.push_back(mesh->GetInstanceID());
        MeshParticleEmitter& bad = Make<MeshParticleEmitter>();
        MeshParticleEmitter& none = Make<MeshParticleEmitter>();
        for (MeshParticleEmitter* e : {&bad, &none})
        {
            Vary(*e);
            e->m_InterpolateTriangles = row.interpolate;
            // A normal speed well above zero, so a fallback particle that still picked up a push
            // along some normal would differ from the formulas.
            e->m_MinNormalVelocity = e->m_MaxNormalVelocity = 5.0f;
        }
        bad.SetMesh(PPtr<Mesh>(mesh));
        // Both emitters draw from the same static generator, so it is put back to the seed before
        // each setup. Without the second reseed the meshless emitter would go on from where the
        // first stopped and no particle would match.
        MeshParticleEmitter::ReseedRandom();
        Setup(bad, 8, velocity);
        MeshParticleEmitter::ReseedRandom();
        Setup(none, 8, velocity);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_TRUE(SameParticle(bad.GetParticles()[i], none.GetParticles()[i])) << i;
        // And those are the formulas' fallback: at the emitter, no normal speed.
        Generator g(4);
        Settings s = BaseSettings(m_DeltaTime, none, velocity, Matrix3x3f().SetIdentity());
        for (size_t i = 0; i < 8; ++i)
            ExpectParticle(none.GetParticles()[i], ShapeReference::MeshFallback(g, s));
    }
}

TEST_F(ShapeEmitters, AReferenceToAnotherClassIsNoMesh)
{
    MeshParticleEmitter& e = Make<MeshParticleEmitter>();
    // The emitter's own game object is no mesh.
    e.SetMesh(PPtr<Mesh>());
    PPtr<Mesh> wrong;
    // Setting the raw id gets a reference to a non-mesh object into a mesh pointer. Get must then
    // give null, and the setup must treat the emitter as having no mesh.
    wrong.SetInstanceID(e.GetGameObject().GetInstanceID());
    e.SetMesh(wrong);
    EXPECT_EQ(nullptr, e.GetMesh().Get());
    Setup(e, 3);
    Generator g(4);
    Settings s = BaseSettings(m_DeltaTime, e, Vector3f::zero, Matrix3x3f().SetIdentity());
    for (size_t i = 0; i < 3; ++i)
        ExpectParticle(e.GetParticles()[i], ShapeReference::MeshFallback(g, s));
}

TEST_F(ShapeEmitters, BothGeneratorsStartFromTheirSeedsAgainAfterALevelLoad)
{
    // Moves both generators off their first value; otherwise the comparison below would hold even
    // if the level load callback did nothing.
    EllipsoidParticleEmitter::GetRandom().Draw();
    MeshParticleEmitter::GetRandom().Draw();
    MeshParticleEmitter::GetRandom().Draw();
    GetGlobalCallbacks().afterLevelLoad.Invoke();
    Generator three(3), four(4);
    EXPECT_EQ(three.Raw(), EllipsoidParticleEmitter::GetRandom().Draw());
    EXPECT_EQ(four.Raw(), MeshParticleEmitter::GetRandom().Draw());
}

TEST_F(ShapeEmitters, TheMeshEmitterResetKeepsItsMeshAndRestoresTheStoredDefaults)
{
    MeshParticleEmitter& e = Make<MeshParticleEmitter>();
    Mesh* mesh = MakeMesh(Quad());
    e.SetMesh(PPtr<Mesh>(mesh));
    // Every field checked after the reset is first given a value other than its default, so a
    // field that Reset skipped would be noticed. The mesh is the exception and must survive.
    e.m_InterpolateTriangles = e.m_Systematic = true;
    e.m_MinNormalVelocity = 1.0f;
    e.m_MaxNormalVelocity = 2.0f;
    e.Reset();
    EXPECT_FALSE(e.m_InterpolateTriangles || e.m_Systematic);
    EXPECT_EQ(0.0f, e.m_MinNormalVelocity);
    EXPECT_EQ(0.0f, e.m_MaxNormalVelocity);
    EXPECT_EQ(mesh, e.GetMesh().Get());
    // No Reset is called on this one, so the values checked are those the constructor itself
    // leaves.
    EllipsoidParticleEmitter fresh(kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(Vector3f(1, 1, 1), fresh.m_Ellipsoid);
    EXPECT_EQ(0.0f, fresh.m_MinEmitterRange);
}
