// The kit's cloth: cooking refuses what it cannot simulate, a fake scene's cloth records its calls
// and never moves, a real one falls by semi-implicit Euler, hangs from a shape it is attached to,
// falls asleep when still, tears into the receive buffers with parent indices, lets go of a shape
// that goes away, lands on triangle meshes, and pushes and pulls bodies two-way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"

namespace
{
// Runs cloths through the kit's public interface and checks the numbers it writes back. Grid
// builds the geometry and owns the receive buffers; ClothKit cooks that geometry into a
// BytesStream, reads it back as a mesh, makes the cloth and steps the scene. The cloth holds raw
// pointers into the Grid's vectors, so from creation on the Grid must stay alive and its buffers
// must not be resized while the scene steps. Tests read the buffers after a fetch, and count
// refusals through the errors the stream gathers.
class QuietStream : public NxUserOutputStream
{
public:
    void reportError(int, const char* message, const char*, int) override { errors.push_back(message); }
    int reportAssertViolation(const char*, const char*, int) override { return 0; }
    void print(const char*) override {}
    std::vector<std::string> errors;
};

// A growing byte buffer with its own read position. Writes go to the end and reads start at the
// front, so one object can be cooked into and then handed to createClothMesh without rewinding.
class BytesStream : public NxStream
{
public:
    uint8_t readByte() const override { return Read<uint8_t>(); }
    uint16_t readWord() const override { return Read<uint16_t>(); }
    uint32_t readDword() const override { return Read<uint32_t>(); }
    float readFloat() const override { return Read<float>(); }
    double readDouble() const override { return Read<double>(); }
    // Reads everything or nothing: with 3 bytes left a 4-byte read copies no byte and leaves the
    // position where it was.
    void readBuffer(void* buffer, uint32_t size) const override
    {
        if (size <= bytesLeft())
        {
            std::memcpy(buffer, bytes.data() + at, size);
            at += size;
        }
    }
    NxStream& storeByte(uint8_t v) override { return storeBuffer(&v, 1); }
    NxStream& storeWord(uint16_t v) override { return storeBuffer(&v, 2); }
    NxStream& storeDword(uint32_t v) override { return storeBuffer(&v, 4); }
    NxStream& storeFloat(float v) override { return storeBuffer(&v, 4); }
    NxStream& storeDouble(double v) override { return storeBuffer(&v, 8); }
    NxStream& storeBuffer(const void* buffer, uint32_t size) override
    {
        bytes.insert(bytes.end(), (const uint8_t*)buffer, (const uint8_t*)buffer + size);
        return *this;
    }
    // The position moves only after the check in readBuffer, so it never passes the size and this
    // unsigned subtraction cannot wrap.
    uint64_t bytesLeft() const override { return bytes.size() - at; }

private:
    template<class T>
    T Read() const
    {
        // Zeroed first, so a read past the end gives 0 and not an indeterminate value.
        T value{};
        readBuffer(&value, sizeof(T));
        return value;
    }
    std::vector<uint8_t> bytes;
    // Mutable because the read methods of NxStream are const, yet reading has to move the
    // position.
    mutable size_t at = 0;
};

// An n x n grid 0.25 apart at height 5 in the XZ plane, with receive buffers of room `room` times
// its points.
struct Grid
{
    // `room` widens the vertex and parent buffers only. Grid(5, 2) has 25 points and space for 50,
    // while the index buffer holds exactly the mesh's own triangles.
    explicit Grid(int side, uint32_t room = 1) : n(side)
    {
        // X runs fastest, so point (x, z) has index z * n + x. Tests count on it: z * n is the
        // edge at x = 0, and z * n + n - 1 the edge opposite.
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                points.insert(points.end(), {x * 0.25f, 5.0f, z * 0.25f});
        for (int z = 0; z + 1 < n; ++z)
            for (int x = 0; x + 1 < n; ++x)
            {
                // The corners of one cell. For n = 3 the first cell has a = 0, b = 1, c = 3, d = 4
                // and gives triangles (0, 3, 1) and (1, 3, 4), both wound so that their right-hand
                // normal points up.
                const int a = z * n + x, b = a + 1, c = a + n, d = c + 1;
                for (int i : {a, c, b, b, c, d})
                    triangles.push_back((uint16_t)i);
            }
        const size_t count = (size_t)n * n * room;
        positions.resize(count * 3);
        normals.resize(count * 3);
        indices.resize(triangles.size());
        parents.resize(count);
    }
    // The description points into this Grid's vectors, so they must not change between this call
    // and the cooking. Changes made earlier, such as extra triangles, are picked up because the
    // counts are taken here.
    NxClothMeshDesc MeshDesc(bool tearable) const
    {
        NxClothMeshDesc desc;
        desc.numVertices = (uint32_t)(points.size() / 3);
        desc.numTriangles = (uint32_t)(triangles.size() / 3);
        desc.pointStrideBytes = 12;
        desc.triangleStrideBytes = 6;
        desc.points = points.data();
        desc.triangles = triangles.data();
        // The 16-bit flag must agree with the uint16_t triangles and their stride of 6 bytes.
        // Tearing is asked for here at cooking and again in the cloth's own flags.
        desc.flags = NX_MF_16_BIT_INDICES | (tearable ? NX_CLOTH_MESH_TEARABLE : 0);
        return desc;
    }
    // Capacities are counted in elements, not bytes or floats: a 3 x 3 grid has 27 position floats
    // and so maxVertices 9. Any resizing of the buffers has to come before this call, since their
    // addresses are taken here.
    NxClothDesc ClothDesc(NxClothMesh* mesh)
    {
        NxClothDesc desc;
        desc.clothMesh = mesh;
        desc.meshData.verticesPosBegin = positions.data();
        desc.meshData.verticesNormalBegin = normals.data();
        desc.meshData.verticesPosByteStride = desc.meshData.verticesNormalByteStride = 12;
        desc.meshData.maxVertices = (uint32_t)(positions.size() / 3);
        // The kit reports through these pointers how much it wrote, which lets a test set a count
        // to zero and see whether a later step wrote again.
        desc.meshData.numVerticesPtr = &vertexCount;
        desc.meshData.indicesBegin = indices.data();
        desc.meshData.indicesByteStride = 2;
        desc.meshData.maxIndices = (uint32_t)indices.size();
        desc.meshData.numIndicesPtr = &indexCount;
        desc.meshData.parentIndicesBegin = parents.data();
        desc.meshData.parentIndicesByteStride = 2;
        desc.meshData.maxParentIndices = (uint32_t)parents.size();
        desc.meshData.numParentIndicesPtr = &parentCount;
        desc.meshData.flags = NX_MDF_16_BIT_INDICES;
        return desc;
    }
    // Height of particle i as last written to the receive buffer. It is 0, not 5, until the first
    // results arrive, because the buffer starts zeroed.
    float Y(int i) const { return positions[(size_t)i * 3 + 1]; }
    int n;
    std::vector<float> points;
    std::vector<uint16_t> triangles;
    std::vector<float> positions, normals;
    std::vector<uint16_t> indices, parents;
    uint32_t vertexCount = 0, indexCount = 0, parentCount = 0;
};

struct ClothKit
{
    explicit ClothKit(bool fake = false)
    {
        sdk.reset(fake ? NxPhysicsSDK::CreateFake(&stream) : NxPhysicsSDK::Create(kNxSDKVersion, &stream));
        // Cooking gets the same stream as the SDK, so its refusals land in the same error list.
        NxInitCooking(nullptr, &stream);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0.0f, -9.81f, 0.0f);
        scene = sdk->createScene(desc);
    }
    // Takes the grid through cooking, mesh and cloth. May return null, which callers check with
    // ASSERT_NE; the checks in here are EXPECT because gtest's ASSERT macros need a function
    // returning void.
    NxCloth* Make(Grid& grid, uint32_t flags = NX_CLF_GRAVITY, bool tearable = false)
    {
        BytesStream cooked;
        EXPECT_TRUE(NxCookClothMesh(grid.MeshDesc(tearable), cooked));
        NxClothMesh* mesh = sdk->createClothMesh(cooked);
        EXPECT_NE(nullptr, mesh);
        NxClothDesc desc = grid.ClothDesc(mesh);
        // Replaces whatever flags the description started with, so passing 0 really means a cloth
        // without gravity.
        desc.flags = flags;
        return scene->createCloth(desc);
    }
    // Each step is 0.02 s, so 50 steps make one second. fetchResults(true) waits for the step to
    // finish before the next one starts and before a test reads the buffers.
    void Step(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
    }
    // Declared before the SDK, which is given its address: members are destroyed in reverse order,
    // so the stream outlives the SDK.
    QuietStream stream;
    std::unique_ptr<NxPhysicsSDK> sdk;
    NxScene* scene = nullptr;
};
} // namespace

TEST(PhysicsKitCloth, CookingRefusesWhatItCannotSimulate)
{
    ClothKit kit;
    Grid grid(3);
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas can capture nothing and receive all they may
        // damage as arguments.
        void (*spoil)(NxClothMeshDesc&, std::vector<uint16_t>&, std::vector<float>&);
    };
    // Each case breaks one thing in a 3 x 3 grid: 9 is the first index past points 0 to 8, p[4] is
    // the height of point 1, and 8 bytes cannot hold three floats. With 70000 points claimed the
    // array still holds nine, so the refusal has to come before the points are read.
    const Case cases[] = {
        {"no points", [](NxClothMeshDesc& d, std::vector<uint16_t>&, std::vector<float>&) { d.numVertices = 0; }},
        {"no triangles", [](NxClothMeshDesc& d, std::vector<uint16_t>&, std::vector<float>&) { d.numTriangles = 0; }},
        {"a short stride", [](NxClothMeshDesc& d, std::vector<uint16_t>&, std::vector<float>&) { d.pointStrideBytes = 8; }},
        {"an index past the points", [](NxClothMeshDesc&, std::vector<uint16_t>& t, std::vector<float>&) { t[4] = 9; }},
        {"a point not a number", [](NxClothMeshDesc&, std::vector<uint16_t>&, std::vector<float>& p) { p[4] = NAN; }},
        {"too many points", [](NxClothMeshDesc& d, std::vector<uint16_t>&, std::vector<float>&) { d.numVertices = 70000; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case, so one case's damage does not reach the next. The
        // description is pointed at them before spoiling; the lambdas overwrite elements without
        // resizing, which keeps those pointers valid.
        std::vector<uint16_t> triangles = grid.triangles;
        std::vector<float> points = grid.points;
        NxClothMeshDesc desc = grid.MeshDesc(false);
        desc.points = points.data();
        desc.triangles = triangles.data();
        c.spoil(desc, triangles, points);
        BytesStream cooked;
        kit.stream.errors.clear();
        EXPECT_FALSE(NxCookClothMesh(desc, cooked));
        EXPECT_EQ(1u, kit.stream.errors.size());
    }
    // A description without a cloth mesh, or with receive buffers too small, is refused.
    NxClothDesc desc = grid.ClothDesc(nullptr);
    EXPECT_EQ(nullptr, kit.scene->createCloth(desc));
}

TEST(PhysicsKitCloth, TheFakeRecordsCallsAndNeverMoves)
{
    ClothKit kit(true);
    Grid grid(3);
    NxCloth* cloth = kit.Make(grid);
    ASSERT_NE(nullptr, cloth);
    // The values must come back digit for digit in the log below; printing with fewer digits would
    // change the text.
    cloth->setExternalAcceleration(NxVec3(-0.36196756f, -0.54852533f, -0.99936914f));
    cloth->wakeUp(0.39999998f);
    kit.Step(3);
    // Just the two calls made on the cloth itself: neither its creation nor the three steps add to
    // its log.
    ASSERT_EQ(2u, cloth->GetCallLog().size());
    EXPECT_EQ("setExternalAcceleration -0.36196756 -0.54852533 -0.99936914", cloth->GetCallLog()[0]);
    // Still the initial 0: the fake knows its nine particles but has written no result.
    EXPECT_EQ(0u, grid.vertexCount);
    EXPECT_EQ(9u, cloth->getNumberOfParticles());
    kit.scene->releaseCloth(*cloth);
    EXPECT_EQ(0u, kit.scene->getNbCloths());
}

TEST(PhysicsKitCloth, AFreeClothFallsBySemiImplicitEuler)
{
    ClothKit kit;
    Grid grid(4);
    ASSERT_NE(nullptr, kit.Make(grid));
    // Ten steps give 1 + 2 + ... + 10 = 55, a drop of 9.81 * 0.0004 * 55 = 0.216. Moving before
    // updating the velocity would give 45 and a drop of 0.177, far outside the tolerance of 0.001.
    kit.Step(10);
    // v(n) = n g dt, y(n) = y0 - g dt^2 n (n + 1) / 2.
    const float expected = 5.0f - 9.81f * 0.02f * 0.02f * 55.0f;
    EXPECT_EQ(16u, grid.vertexCount);
    // A 4 x 4 grid has 9 cells of two triangles, and 9 * 6 = 54 indices.
    EXPECT_EQ(54u, grid.indexCount);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected, grid.Y(i), 1e-3f) << i;
}

TEST(PhysicsKitCloth, AttachedParticlesFollowTheirShapeUntilItGoes)
{
    ClothKit kit;
    NxShapeDesc shape;
    shape.type = NX_SHAPE_BOX;
    // Half extents: around z = 0.5 the box spans z from -0.1 to 1.1 and x from -0.05 to 0.05. It
    // therefore holds the grid's five points at x = 0 and none of the next column at x = 0.25.
    shape.dimensions = NxVec3(0.05f, 0.05f, 0.6f);
    NxActorDesc actor;
    actor.globalPose.t = NxVec3(0.0f, 5.0f, 0.5f);
    actor.shapes.push_back(&shape);
    NxActor* post = kit.scene->createActor(actor);
    Grid grid(5);
    NxCloth* cloth = kit.Make(grid);
    ASSERT_NE(nullptr, cloth);
    cloth->setThickness(0.05f);
    cloth->attachToShape(post->getShapes()[0], 0);
    kit.Step(40);
    // In each row the particle at x = 0 must stay exactly where the shape holds it, while the one
    // at x = 1 swings down.
    for (int z = 0; z < 5; ++z)
    {
        EXPECT_FLOAT_EQ(5.0f, grid.Y(z * 5)) << z;
        EXPECT_LT(grid.Y(z * 5 + 4), 4.8f) << z;
    }
    // The shape goes: the cloth lets go and falls.
    kit.scene->releaseActor(*post);
    // Twenty steps of free fall from rest are 9.81 * 0.0004 * 210 = 0.82, enough to take the freed
    // edge from 5 to below 4.5.
    kit.Step(20);
    EXPECT_LT(grid.Y(0), 4.5f);
}

TEST(PhysicsKitCloth, AStillClothFallsAsleepAndStaysPut)
{
    ClothKit kit;
    Grid grid(3);
    // With no gravity and no other push nothing moves, so the half second stepped below is enough
    // for sleep.
    NxCloth* cloth = kit.Make(grid, 0);
    ASSERT_NE(nullptr, cloth);
    EXPECT_FALSE(cloth->isSleeping());
    kit.Step(25);
    EXPECT_TRUE(cloth->isSleeping());
    // Cleared by hand: a write of results would set it back to 9.
    grid.vertexCount = 0;
    kit.Step(2);
    // Asleep: no new results.
    EXPECT_EQ(0u, grid.vertexCount);
    cloth->wakeUp();
    cloth->setFlags(NX_CLF_GRAVITY);
    // Two steps drop the cloth by only 9.81 * 0.0004 * 3 = 0.012, so the check below asks for any
    // fall at all.
    kit.Step(2);
    EXPECT_EQ(9u, grid.vertexCount);
    EXPECT_LT(grid.Y(0), 5.0f);
}

TEST(PhysicsKitCloth, TearingAddsParticlesWithTheirParents)
{
    ClothKit kit;
    NxShapeDesc shape;
    shape.type = NX_SHAPE_BOX;
    shape.dimensions = NxVec3(0.05f, 0.05f, 0.6f);
    NxActorDesc actor;
    actor.globalPose.t = NxVec3(0.0f, 5.0f, 0.5f);
    actor.shapes.push_back(&shape);
    NxActor* post = kit.scene->createActor(actor);
    Grid grid(5, 2);
    // The mesh is cooked as tearable and the cloth is flagged as tearable too. The grid's room of
    // 2 leaves space for 25 particles more.
    NxCloth* cloth = kit.Make(grid, NX_CLF_GRAVITY | NX_CLF_TEARABLE, true);
    ASSERT_NE(nullptr, cloth);
    cloth->setThickness(0.05f);
    // Soft cloth, a tear factor barely above 1 and a pull about forty times gravity make tearing
    // certain within the 30 steps.
    cloth->setStretchingStiffness(0.1f);
    cloth->setTearFactor(1.1f);
    cloth->attachToShape(post->getShapes()[0], 0);
    cloth->setExternalAcceleration(NxVec3(0.0f, -400.0f, 0.0f));
    kit.Step(30);
    // An ASSERT, because without new particles the loop over them would check nothing.
    ASSERT_GT(grid.vertexCount, 25u);
    EXPECT_LE(grid.vertexCount, 50u);
    EXPECT_EQ(grid.vertexCount, grid.parentCount);
    // The original particles are their own parents.
    for (uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(i, grid.parents[i]);
    // A new particle's parent always has a lower index. It may itself be new, say 30 from 27 from
    // 3, so following parents must end at one of the first 25.
    for (uint32_t i = 25; i < grid.vertexCount; ++i)
        EXPECT_LT(grid.parents[i], i);
    // Every index names a particle that exists.
    for (uint32_t i = 0; i < grid.indexCount; ++i)
        EXPECT_LT(grid.indices[i], grid.vertexCount);
}

TEST(PhysicsKitCloth, ConstrainedParticlesStayWithinTheirLimits)
{
    struct Case
    {
        const char* name;
        NxClothConstrainCoefficients coefficients;
        bool normals;
        // The first coefficient is the sphere's radius and the second moves its centre along the
        // normal by that share of the radius. For 0.2 and 0.5 the centre drops 0.1 and the lowest
        // point is 0.1 + 0.2 = 0.3 down. A free fall of one second would be about 5, so every case
        // reaches its limit.
        float expectedDrop; // below the constrain position after falling for a second
    };
    // Normals point down (0, -1, 0): the bias moves the sphere down, the collision sphere sits
    // above the constrain position.
    const Case cases[] = {
        {"pinned", {0.0f, 0.0f, 0.0f, 0.0f}, true, 0.0f},
        {"within a distance", {0.3f, 0.0f, 0.0f, 0.0f}, true, 0.3f},
        {"with the sphere moved by half", {0.2f, 0.5f, 0.0f, 0.0f}, true, 0.3f},
        {"the bias needs normals", {0.2f, 0.5f, 0.0f, 0.0f}, false, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClothKit kit;
        Grid grid(3);
        // Collision is off so that the limits alone can stop the fall.
        NxCloth* cloth = kit.Make(grid, NX_CLF_GRAVITY | NX_CLF_DISABLE_COLLISION);
        ASSERT_NE(nullptr, cloth);
        std::vector<NxClothConstrainCoefficients> records(9, c.coefficients);
        std::vector<float> down(9 * 3, 0.0f);
        for (int i = 0; i < 9; ++i)
            down[(size_t)i * 3 + 1] = -1.0f;
        // These are the grid's source points, which the cloth does not write to, so the spheres
        // stay in place while the particles move.
        cloth->setConstrainPositions(grid.points.data(), 12);
        if (c.normals)
            cloth->setConstrainNormals(down.data(), 12);
        // One record per particle, 16 bytes for its four floats; the call is given no count, so
        // the array must cover all nine.
        cloth->setConstrainCoefficients(records.data(), 16);
        ASSERT_EQ(9u, cloth->getConstrainCoefficients().size());
        kit.Step(50);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_NEAR(5.0f - c.expectedDrop, grid.Y(i), 1e-3f) << i;
            EXPECT_NEAR(grid.points[(size_t)i * 3], grid.positions[(size_t)i * 3], 1e-3f) << i;
        }
    }
}

TEST(PhysicsKitCloth, ParticlesKeepOutOfTheirCollisionSpheresAndRestAtTheirPositions)
{
    ClothKit kit;
    Grid grid(3);
    NxCloth* cloth = kit.Make(grid, NX_CLF_DISABLE_COLLISION);
    ASSERT_NE(nullptr, cloth);
    // Normals up: the sphere of radius 0.5 lies under each constrain position, touching it.
    std::vector<float> up(9 * 3, 0.0f);
    for (int i = 0; i < 9; ++i)
        up[(size_t)i * 3 + 1] = 1.0f;
    // Particles may go 1 from their position, but the collision sphere centred at 4.5 has its top
    // at 5, so downwards they have no room.
    std::vector<NxClothConstrainCoefficients> records(9, NxClothConstrainCoefficients{1.0f, 0.0f, 0.5f, 0.0f});
    cloth->setConstrainPositions(grid.points.data(), 12);
    cloth->setConstrainNormals(up.data(), 12);
    cloth->setConstrainCoefficients(records.data(), 16);
    // Pushed down into the sphere, the particles come back out to its surface.
    cloth->setExternalAcceleration(NxVec3(0.0f, -50.0f, 0.0f));
    kit.Step(20);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(5.0f, grid.Y(i), 1e-3f) << i;
    // Placed at other positions, they rest there until the next step.
    std::vector<float> placed = grid.points;
    for (int i = 0; i < 9; ++i)
        placed[(size_t)i * 3 + 1] = 5.5f;
    cloth->setExternalAcceleration(NxVec3(0.0f, 0.0f, 0.0f));
    // Height 5.5 is within the allowed distance of 1. The result is read with getPositions because
    // no step has refreshed the receive buffers yet.
    cloth->setPositions(placed.data(), 12);
    std::vector<NxVec3> now;
    cloth->getPositions(now);
    for (const NxVec3& p : now)
        EXPECT_EQ(5.5f, p.y);
    // Too short a stride is refused.
    kit.stream.errors.clear();
    // One error for the 12-byte stride, short of a 16-byte record, and one for the null positions.
    cloth->setConstrainCoefficients(records.data(), 12);
    cloth->setPositions(nullptr, 12);
    EXPECT_EQ(2u, kit.stream.errors.size());
}

TEST(PhysicsKitCloth, ATwoSidedMeshKeepsItsNormals)
{
    // Every triangle twice, once per winding (a flag seen from both sides): the faces' normals
    // cancel in a plain sum; the written normals keep the side the mesh's normals gave.
    ClothKit kit;
    Grid grid(4);
    // A copy, since inserting into a vector while reading from it could move the elements being
    // read.
    const std::vector<uint16_t> once = grid.triangles;
    for (size_t i = 0; i + 2 < once.size(); i += 3)
        grid.triangles.insert(grid.triangles.end(), {once[i], once[i + 2], once[i + 1]});
    // The constructor sized this for 54 indices; the doubled mesh has 108. It must grow before
    // Make hands out its address.
    grid.indices.resize(grid.triangles.size());
    // Filled in before the cloth is made: the mesh description carries no normals, so this buffer
    // is where the side to keep is given.
    for (size_t i = 0; i < grid.normals.size(); i += 3)
    {
        grid.normals[i] = 0.0f;
        grid.normals[i + 1] = 1.0f;
        grid.normals[i + 2] = 0.0f;
    }
    NxCloth* cloth = kit.Make(grid, NX_CLF_GRAVITY | NX_CLF_BENDING);
    ASSERT_NE(nullptr, cloth);
    // Blown sideways while falling, so the cloth is no longer flat.
    cloth->addDirectedForceAtPos(NxVec3(0.0f, 5.0f, 0.0f), NxVec3(0.0f, 0.0f, 3.0f), 0.3f, NX_VELOCITY_CHANGE);
    kit.Step(10);
    for (int i = 0; i < 16; ++i)
    {
        const float* n = &grid.normals[(size_t)i * 3];
        // Unit length rules out a cancelled sum, and the height above 0.5 keeps each normal within
        // 60 degrees of up.
        EXPECT_NEAR(1.0f, std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-4f) << i;
        EXPECT_GT(n[1], 0.5f) << i;
    }
}

namespace
{
// A static triangle-mesh floor of two triangles over x, z in [-2, 3] at height `height`.
NxActor* MakeMeshFloor(ClothKit& kit, float height)
{
    // Both triangles are wound to face up. The arrays may go out of scope on return because the
    // mesh is read from the cooked bytes.
    const float points[12] = {-2, height, -2, 3, height, -2, 3, height, 3, -2, height, 3};
    const uint32_t triangles[6] = {0, 2, 1, 0, 3, 2};
    NxTriangleMeshDesc meshDesc;
    meshDesc.numVertices = 4;
    meshDesc.numTriangles = 2;
    meshDesc.points = points;
    meshDesc.triangles = triangles;
    BytesStream cooked;
    EXPECT_TRUE(NxCookTriangleMesh(meshDesc, cooked));
    NxTriangleMesh* mesh = kit.sdk->createTriangleMesh(cooked);
    EXPECT_NE(nullptr, mesh);
    static NxShapeDesc shape;
    // The static object is shared by all calls, so the reset keeps settings of an earlier floor
    // out of this one.
    shape = NxShapeDesc();
    shape.type = NX_SHAPE_MESH;
    shape.triangleMesh = mesh;
    NxActorDesc actor;
    actor.shapes.push_back(&shape);
    return kit.scene->createActor(actor);
}

// A dynamic box without gravity, at rest, centred at `centre` with the given half extents.
NxActor* MakeFloatingBox(ClothKit& kit, const NxVec3& centre, const NxVec3& halfExtents)
{
    NxShapeDesc shape;
    shape.type = NX_SHAPE_BOX;
    shape.dimensions = halfExtents;
    NxBodyDesc body;
    body.mass = 1.0f;
    // Without gravity any motion of the box must come from the cloth, which is what lets the
    // one-way tests ask for exactly 0.
    body.flags |= NX_BF_DISABLE_GRAVITY;
    NxActorDesc actor;
    actor.globalPose.t = centre;
    actor.body = &body;
    actor.shapes.push_back(&shape);
    NxActor* made = kit.scene->createActor(actor);
    EXPECT_NE(nullptr, made);
    // The EXPECT above does not stop on null. Density 0 with mass 1 keeps the mass at 1 and
    // derives the inertia from the box.
    if (made != nullptr)
        made->updateMassFromShapes(0.0f, 1.0f);
    return made;
}
} // namespace

TEST(PhysicsKitCloth, AClothLandsOnATriangleMeshInsteadOfPassingThrough)
{
    // From 5 down to 2 the cloth reaches about 7.7 units per second, 0.15 in one step. That is
    // three times its thickness, so a test of end positions alone could miss the floor.
    for (float height : {4.0f, 2.0f})
    {
        SCOPED_TRACE(height);
        ClothKit kit;
        ASSERT_NE(nullptr, MakeMeshFloor(kit, height));
        Grid grid(4);
        NxCloth* cloth = kit.Make(grid);
        ASSERT_NE(nullptr, cloth);
        cloth->setThickness(0.05f);
        // Falling from 5 for two seconds would take it 19 units down.
        kit.Step(100);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_GE(grid.Y(i), height + 0.04f) << i;
            EXPECT_LE(grid.Y(i), height + 0.2f) << i;
        }
        // A cloth that collides with nothing still falls through.
        cloth->setFlags(NX_CLF_GRAVITY | NX_CLF_DISABLE_COLLISION);
        // The cloth has been lying still and may be asleep, when new flags alone would not make it
        // fall.
        cloth->wakeUp();
        kit.Step(50);
        EXPECT_LT(grid.Y(0), height - 1.0f);
    }
}

TEST(PhysicsKitCloth, TwoWayCollisionPushesTheBodyTheClothFallsOn)
{
    for (bool twoWay : {false, true})
    {
        SCOPED_TRACE(twoWay);
        ClothKit kit;
        // A light box under the grid (x, z in 0..0.75), its top at 4.5.
        NxActor* box = MakeFloatingBox(kit, NxVec3(0.375f, 4.0f, 0.375f), NxVec3(1.0f, 0.5f, 1.0f));
        ASSERT_NE(nullptr, box);
        Grid grid(4);
        NxCloth* cloth = kit.Make(grid, NX_CLF_GRAVITY | (twoWay ? (uint32_t)NX_CLF_COLLISION_TWOWAY : 0u));
        ASSERT_NE(nullptr, cloth);
        cloth->setThickness(0.05f);
        // Set in both runs, so the two-way flag is their only difference.
        cloth->setCollisionResponseCoefficient(1.0f);
        kit.Step(40);
        // The cloth stays above the box's top either way (a pushed box may run ahead of it).
        EXPECT_GT(grid.Y(5), box->getGlobalPosition().y + 0.45f);
        if (twoWay)
        {
            // Pushed down by what the cloth brought into the contact.
            EXPECT_LT(box->getLinearVelocity().y, -1e-3f);
            EXPECT_LT(box->getGlobalPosition().y, 4.0f - 1e-3f);
        }
        else
        {
            // Exact equality: a one-way cloth must not touch the body's state at all.
            EXPECT_EQ(0.0f, box->getLinearVelocity().y);
            EXPECT_EQ(4.0f, box->getGlobalPosition().y);
        }
    }
}

TEST(PhysicsKitCloth, ATwoWayAttachmentPullsTheBodyTheClothHangsFrom)
{
    for (uint32_t flags : {0u, (uint32_t)NX_CLOTH_ATTACHMENT_TWOWAY})
    {
        SCOPED_TRACE(flags);
        ClothKit kit;
        // A bar along the grid's x = 0 edge, floating without gravity.
        NxActor* bar = MakeFloatingBox(kit, NxVec3(0.0f, 5.0f, 0.5f), NxVec3(0.05f, 0.05f, 0.6f));
        ASSERT_NE(nullptr, bar);
        Grid grid(5);
        NxCloth* cloth = kit.Make(grid);
        ASSERT_NE(nullptr, cloth);
        cloth->setThickness(0.05f);
        cloth->setAttachmentResponseCoefficient(1.0f);
        // The bar encloses the five points at x = 0, so particle 0 is held and particle 4, at x =
        // 1 in the same row, hangs free.
        cloth->attachToShape(bar->getShapes()[0], flags);
        kit.Step(40);
        // The cloth hangs from the bar either way.
        EXPECT_LT(grid.Y(4), grid.Y(0) - 0.3f);
        if (flags != 0)
        {
            // Pulled down by the hanging cloth, and the held edge with it.
            EXPECT_LT(bar->getLinearVelocity().y, -1e-3f);
            EXPECT_LT(bar->getGlobalPosition().y, 5.0f - 1e-3f);
            EXPECT_NEAR(bar->getGlobalPosition().y, grid.Y(0), 0.06f);
        }
        else
        {
            EXPECT_EQ(0.0f, bar->getLinearVelocity().y);
            EXPECT_EQ(5.0f, bar->getGlobalPosition().y);
        }
    }
}
