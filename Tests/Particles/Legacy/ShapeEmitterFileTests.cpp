// The ellipsoid and mesh emitters as files hold them: their stored forms (fields, flags, alignment,
// version), the reference remapping of the mesh, both through the data writer and the asset file
// manager in both byte orders, and a level loaded as the player loads one: the class generators
// start again from their seeds, so the first particles follow from the formulas, and the mesh
// filter hands its mesh to the mesh emitter on its game object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Particles/Legacy/LegacyEmitterStoredFields.h"
#include "Particles/Legacy/ShapeEmitterReference.h"
#include "Particles/Legacy/ShapeEmitterTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/ConsoleOnStandardOutput.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/LogCapture.h"
#include "Support/MeshByteOrder.h"
#include "Support/RecordingRemapFunctor.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The module's classes, before the test environment starts the object model.
const bool s_ShapeEmitterFileClasses = (RegisterModule_Particles(), true);

using ShapeEmitterTestSupport::BaseSettings;
using ShapeEmitterTestSupport::ExpectParticle;
using ShapeEmitterTestSupport::RotationMatrix;
using ShapeReference::Generator;
using ShapeReference::Settings;
using LegacyEmitterStoredForm::BaseFields;
using LegacyEmitterStoredForm::ExpectFields;
using LegacyEmitterStoredForm::Field;

// Looks at direct children only, so a nested field needs one call per level. A missing name is
// recorded as a failure and the tree itself comes back, which keeps the reference valid and lets
// the test run on to its other checks.
const TypeTree& ChildNamed(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.m_Children)
        if (std::string(child.m_Name.c_str()) == name)
            return child;
    ADD_FAILURE() << "no field " << name;
    return tree;
}

// Every stored setting away from its default.
void SetStoredValues(ParticleEmitter& e)
{
    // These literals are repeated in ExpectStoredValues and must change together with it. With
    // emitting off, the level test can count exactly the particles it asks for until it calls
    // SetEmit(true).
    e.m_Emit = false;
    e.m_MinSize = 0.2f;
    e.m_MaxSize = 0.6f;
    e.m_MinEnergy = 1.5f;
    e.m_MaxEnergy = 2.5f;
    e.m_MinEmission = 7.0f;
    e.m_MaxEmission = 9.0f;
    e.m_WorldVelocity = Vector3f(0.0f, 1.0f, 0.0f);
    e.m_LocalVelocity = Vector3f(0.5f, 0.0f, 2.0f);
    e.m_RndVelocity = Vector3f(0.25f, 0.5f, 0.75f);
    e.m_EmitterVelocityScale = 0.2f;
    e.m_TangentVelocity = Vector3f(1.0f, -1.0f, 0.5f);
    e.m_AngularVelocity = 45.0f;
    e.m_RndAngularVelocity = 20.0f;
    e.m_RndRotation = true;
}

// Compares floats exactly, because the same literals go in and storing them needs no arithmetic.
// The checks are EXPECT, so one run reports every field that differs. Flags such as
// m_UseWorldSpace and m_OneShot are not covered and are left to the caller.
void ExpectStoredValues(const ParticleEmitter& e)
{
    EXPECT_FALSE(e.m_Emit);
    EXPECT_EQ(0.2f, e.m_MinSize);
    EXPECT_EQ(0.6f, e.m_MaxSize);
    EXPECT_EQ(1.5f, e.m_MinEnergy);
    EXPECT_EQ(2.5f, e.m_MaxEnergy);
    EXPECT_EQ(7.0f, e.m_MinEmission);
    EXPECT_EQ(9.0f, e.m_MaxEmission);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), e.m_WorldVelocity);
    EXPECT_EQ(Vector3f(0.5f, 0.0f, 2.0f), e.m_LocalVelocity);
    EXPECT_EQ(Vector3f(0.25f, 0.5f, 0.75f), e.m_RndVelocity);
    EXPECT_EQ(0.2f, e.m_EmitterVelocityScale);
    EXPECT_EQ(Vector3f(1.0f, -1.0f, 0.5f), e.m_TangentVelocity);
    EXPECT_EQ(45.0f, e.m_AngularVelocity);
    EXPECT_EQ(20.0f, e.m_RndAngularVelocity);
    EXPECT_TRUE(e.m_RndRotation);
}

// Four vertices with normals, two triangles.
Mesh* NewQuadMesh(std::vector<Vector3f>& vertices, std::vector<Vector3f>& normals)
{
    // The vectors belong to the caller because the reference formulas need them after the mesh is
    // destroyed. All four points and normals differ, so a particle from the wrong vertex shows up.
    // The normals have length one, for example 0.6 * 0.6 + 0.8 * 0.8 = 1.
    vertices = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0.5f}};
    normals = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0.6f, 0, 0.8f}, {0, 0, -1}};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    Mesh* mesh = NewObject<Mesh>();
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), 4));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), 4));
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles));
    return mesh;
}

// Collects the objects of a class that are in memory now. The lookup by id does not load anything,
// and an id that gives null or another type is left out, so the size of the result can be used as
// a count.
template<class T>
std::vector<T*> Loaded()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(T::GetClassIDStatic(), &ids, false);
    std::vector<T*> out;
    for (int32_t id : ids)
        if (T* object = dynamic_cast<T*>(Object::IDToPointerNoLoad(id)))
            out.push_back(object);
    return out;
}
} // namespace

TEST(ShapeEmitterStoredForm, TheEllipsoidEmitterAlignsAfterTheBaseAndStoresItsShell)
{
    ASSERT_TRUE(s_ShapeEmitterFileClasses);
    EllipsoidParticleEmitter e(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    e.TransferEntry(builder);
    EXPECT_EQ(2, tree.m_Version);
    EXPECT_EQ("EllipsoidParticleEmitter", std::string(tree.m_Type.c_str()));
    std::vector<Field> fields = BaseFields();
    // The alignment mark 0x4000 sits on the last bool of the emitter's own fields. Here that is
    // m_OneShot; in the mesh emitter's form it moves on to m_Systematic, and m_OneShot carries no
    // flag.
    fields.push_back({"m_OneShot", "bool", 0x4000});
    // The two flags together make 0x200800. Only the 0x800 part appears again on x, y and z, which
    // is why the children are checked separately below.
    fields.push_back({"m_Ellipsoid", "Vector3f", 0x800 | 0x200000});
    fields.push_back({"m_MinEmitterRange", "float", 0});
    ExpectFields(tree, fields);
    const TypeTree& ellipsoid = ChildNamed(tree, "m_Ellipsoid");
    // The components take the vector's flag.
    ExpectFields(ellipsoid, {{"x", "float", 0x800}, {"y", "float", 0x800}, {"z", "float", 0x800}});
}

TEST(ShapeEmitterStoredForm, TheMeshEmitterStoresItsFlagsThenAlignsThenSpeedsAndMesh)
{
    MeshParticleEmitter e(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    e.TransferEntry(builder);
    EXPECT_EQ(2, tree.m_Version);
    EXPECT_EQ("MeshParticleEmitter", std::string(tree.m_Type.c_str()));
    std::vector<Field> fields = BaseFields();
    fields.push_back({"m_OneShot", "bool", 0});
    fields.push_back({"m_InterpolateTriangles", "bool", 0});
    // The three bools stand together and only the last one aligns, so a bool added after
    // m_Systematic would have to take over the mark.
    fields.push_back({"m_Systematic", "bool", 0x4000});
    fields.push_back({"m_MinNormalVelocity", "float", 0});
    fields.push_back({"m_MaxNormalVelocity", "float", 0});
    fields.push_back({"m_Mesh", "PPtr<Mesh>", 0});
    ExpectFields(tree, fields);
    // A stored reference is a pair of file and path ids, not the instance id used in memory. That
    // is why the writer in the file test has to be told the pair for each object referred to.
    ExpectFields(ChildNamed(tree, "m_Mesh"), {{"m_FileID", "int", 0x1}, {"m_PathID", "int", 0x1}});
}

TEST(ShapeEmitterStoredForm, RemappingVisitsOnlyTheGameObjectAndTheMeshAndWritesTheMeshBack)
{
    MeshParticleEmitter mesh(kMemBaseObject, kCreateObjectDefault);
    PPtr<Mesh> reference;
    // Only ids are compared in this test, so no mesh with the id 42 has to exist.
    reference.SetInstanceID(42);
    mesh.SetMesh(reference);
    RecordingRemapFunctor recorder;
    // The second argument turns write-back on; the walk further down passes false to show the
    // difference.
    ReferenceRemapTransfer walk(0, true, &recorder);
    mesh.TransferEntry(walk);
    // The 0 is the game object reference of an emitter that is on no game object. It comes first
    // because the base is transferred before the mesh, and it shows that empty references are
    // visited too.
    EXPECT_EQ((std::vector<int32_t>{0, 42}), recorder.seen);
    // The recorder's answer for 42 is 42 + 1000, and the walk stored it in the emitter.
    EXPECT_EQ(1042, mesh.GetMesh().GetInstanceID());

    // Without write-back the reference stays.
    RecordingRemapFunctor looker;
    ReferenceRemapTransfer look(0, false, &looker);
    mesh.TransferEntry(look);
    EXPECT_EQ(1042, mesh.GetMesh().GetInstanceID());

    EllipsoidParticleEmitter ellipsoid(kMemBaseObject, kCreateObjectDefault);
    RecordingRemapFunctor other;
    ReferenceRemapTransfer walkOther(0, true, &other);
    ellipsoid.TransferEntry(walkOther);
    // The ellipsoid emitter has no reference of its own, so the base's empty game object reference
    // is the only visit.
    EXPECT_EQ((std::vector<int32_t>{0}), other.seen);
}

TEST(ShapeEmitterFiles, BothEmittersGoThroughAWrittenFileInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ScopedDataFiles data;
        const std::string path = data.Path("emitters");
        {
            // The source objects live in this inner block only. The emitters end with it and the
            // mesh is destroyed by hand, so what is read back afterwards has to come from the
            // file.
            std::vector<Vector3f> vertices, normals;
            Mesh* mesh = NewQuadMesh(vertices, normals);
            EllipsoidParticleEmitter ellipsoid(kMemBaseObject, kCreateObjectDefault);
            SetStoredValues(ellipsoid);
            ellipsoid.m_OneShot = true;
            ellipsoid.m_Ellipsoid = Vector3f(3.0f, 0.5f, 2.0f);
            ellipsoid.m_MinEmitterRange = 0.75f;
            MeshParticleEmitter onMesh(kMemBaseObject, kCreateObjectDefault);
            SetStoredValues(onMesh);
            // Set here because SetStoredValues leaves it alone; the matching check after reading
            // is separate as well.
            onMesh.m_UseWorldSpace = false;
            onMesh.m_InterpolateTriangles = true;
            onMesh.m_Systematic = true;
            onMesh.m_MinNormalVelocity = -1.0f;
            onMesh.m_MaxNormalVelocity = 4.0f;
            onMesh.SetMesh(PPtr<Mesh>(mesh));
            // A reference to an object of another class in the same file.
            MeshParticleEmitter onEmitter(kMemBaseObject, kCreateObjectDefault);
            PPtr<Mesh> wrong;
            // Set by instance id because the reference is typed for a mesh and the emitter is not
            // one.
            wrong.SetInstanceID(ellipsoid.GetInstanceID());
            onEmitter.SetMesh(wrong);

            // The mesh has to be put in the other byte order before it is added to the writer. The
            // emitters need no such step.
            if (bigEndian)
                StoreInOtherByteOrder(*mesh);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            // Maps instance ids to file 0, the file itself, and a path id. The path ids 1 and 3
            // must be the ones passed to AddObject below, or the stored references would name
            // other objects.
            writer.MapReference(mesh->GetInstanceID(), 0, 1);
            writer.MapReference(ellipsoid.GetInstanceID(), 0, 3);
            ASSERT_TRUE(writer.AddObject(1, ClassID_Mesh, *mesh));
            ASSERT_TRUE(writer.AddObject(2, ClassID_MeshParticleEmitter, onMesh));
            ASSERT_TRUE(writer.AddObject(3, ClassID_EllipsoidParticleEmitter, ellipsoid));
            ASSERT_TRUE(writer.AddObject(4, ClassID_MeshParticleEmitter, onEmitter));
            ASSERT_TRUE(writer.WriteToFile(path));
            DestroyObjectHighLevel(mesh);
        }
        // Capture starts before the first read, so the error count at the end also covers the
        // reference to an object of the wrong class, which has to resolve to null quietly.
        LogCapture log(LogCapture::kQuietConsole);
        EllipsoidParticleEmitter* ellipsoid = ReadBack<EllipsoidParticleEmitter>(data, path, 3);
        MeshParticleEmitter* onMesh = ReadBack<MeshParticleEmitter>(data, path, 2);
        MeshParticleEmitter* onEmitter = ReadBack<MeshParticleEmitter>(data, path, 4);
        ASSERT_NE(nullptr, ellipsoid);
        ASSERT_NE(nullptr, onMesh);
        ASSERT_NE(nullptr, onEmitter);
        EXPECT_EQ(ClassID_EllipsoidParticleEmitter, ellipsoid->GetClassIDVirtual());
        EXPECT_EQ(ClassID_MeshParticleEmitter, onMesh->GetClassIDVirtual());
        ExpectStoredValues(*ellipsoid);
        EXPECT_TRUE(ellipsoid->m_OneShot);
        EXPECT_EQ(Vector3f(3.0f, 0.5f, 2.0f), ellipsoid->m_Ellipsoid);
        EXPECT_EQ(0.75f, ellipsoid->m_MinEmitterRange);
        ExpectStoredValues(*onMesh);
        EXPECT_FALSE(onMesh->m_UseWorldSpace);
        EXPECT_TRUE(onMesh->m_InterpolateTriangles);
        EXPECT_TRUE(onMesh->m_Systematic);
        EXPECT_EQ(-1.0f, onMesh->m_MinNormalVelocity);
        EXPECT_EQ(4.0f, onMesh->m_MaxNormalVelocity);
        // The systematic position is not among the stored fields, so a loaded emitter starts at
        // vertex 0 even with m_Systematic on.
        EXPECT_EQ(0, onMesh->GetSystematicVertex());
        // The test never reads path id 1 itself; the mesh is reached through the emitter's
        // reference alone.
        Mesh* loadedMesh = onMesh->GetMesh().Get();
        ASSERT_NE(nullptr, loadedMesh);
        EXPECT_EQ(4u, loadedMesh->GetVertexCount());
        // The reference names the ellipsoid emitter, which is no mesh.
        EXPECT_EQ(nullptr, onEmitter->GetMesh().Get());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        // Must come while data still exists, and before the next pass reads the same path ids from
        // a new file.
        DeleteLoadedObjects(data, path);
    }
}

namespace
{
// Writes game objects and assets to a level, loads it and leaves the loaded objects to the test.
// Tests find them again by class, since the pointers used for building are dead after
// WriteAndLoad.
class ShapeEmitterLevel : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ShapeEmitterFileClasses);
        KeepConsoleOnStandardOutput();
        m_DeltaTime = m_Frame.Start();
    }
    void TearDown() override
    {
        // Game objects go first and take their components along; the extra objects follow, and the
        // preload manager and the frame are stopped only when both are gone.
        for (GameObject* go : Loaded<GameObject>())
            DestroyObjectHighLevel(go, true);
        // Ids are kept instead of pointers, so an extra object that is already destroyed gives
        // null here and is skipped.
        for (int32_t id : m_Extra)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(object, true);
        ShutdownPreloadManager();
        m_Frame.Stop();
    }

    // A level as the data writer stores it, loaded as the player loads one (replacing the scene).
    void WriteAndLoad(const std::vector<GameObject*>& objects, const std::vector<Object*>& assets)
    {
        const std::string path = m_Data.Path("shape-level");
        // The result is kept and asserted only after the source objects are destroyed, so a failed
        // write leaves none of them behind for the next test.
        const bool written = WriteGameObjectLevel(path, objects, assets);
        // The originals must be gone before the load, because the tests count objects by class and
        // expect exactly one of each. The caller's pointers are invalid from here on, whether or
        // not the load succeeds.
        for (GameObject* go : objects)
            DeleteGameObjectTree(go);
        for (Object* asset : assets)
            DestroyObjectHighLevel(asset);
        ASSERT_TRUE(written);
        LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelSingle, true);
        ASSERT_NE(nullptr, operation);
        // A single step has to finish the load; there is no loop waiting for it.
        GetPreloadManager().RunFrameStep();
        // Read before Release, after which the operation may not be touched, and asserted after
        // it, so a failed load still gives its reference back.
        const bool done = operation->IsDone() && operation->Succeeded();
        operation->Release();
        ASSERT_TRUE(done);
    }

    // The object has no parent, so the local position, rotation and scale set here are also its
    // world values, which the expected particles rely on.
    static GameObject* Placed(const char* name, const Vector3f& position, const Quaternionf& rotation,
                              const Vector3f& scale)
    {
        GameObject* go = NewGameObject(name);
        Transform* transform = go->QueryComponent<Transform>();
        transform->SetLocalPosition(position);
        transform->SetLocalRotation(rotation);
        transform->SetLocalScale(scale);
        return go;
    }

    ScopedDataFiles m_Data;
    ShapeEmitterTestSupport::FrameDelta m_Frame;
    float m_DeltaTime = 0.0f;
    // Ids of objects a test creates that hang on no game object and were not passed to
    // WriteAndLoad.
    std::vector<int32_t> m_Extra;
};
} // namespace

TEST_F(ShapeEmitterLevel, AfterALevelLoadTheFirstParticlesFollowFromTheSeedsAndTheFilterGaveTheMesh)
{
    // Oblique axes and an uneven scale make a missing or misordered transform visible. Normals
    // need the inverse scale: (0, 0.6, 0.8) under (2, 1, 3) becomes (0, 0.6, 0.267), about (0,
    // 0.914, 0.406) at length one, before the turn.
    const Quaternionf ellipsoidTurn = AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.6f);
    const Quaternionf meshTurn = AxisAngleToQuaternion(Normalize(Vector3f(0, 1, 2)), -0.9f);
    const Vector3f meshScale(2.0f, 1.0f, 3.0f);
    std::vector<Vector3f> vertices, normals;
    Mesh* mesh = NewQuadMesh(vertices, normals);
    {
        GameObject* shell = Placed("Shell", Vector3f(1, 2, 3), ellipsoidTurn, Vector3f(1, 1, 1));
        EllipsoidParticleEmitter* ellipsoid = AddComponent<EllipsoidParticleEmitter>(*shell);
        ASSERT_NE(nullptr, ellipsoid);
        SetStoredValues(*ellipsoid);
        ellipsoid->m_Ellipsoid = Vector3f(2.0f, 1.0f, 0.5f);
        // The reference radius is the cube root of t * 0.3 + (1 - t), so it runs from 1 at t = 0
        // down to about 0.67 at t = 1, and no particle starts nearer the centre than that share of
        // the shell.
        ellipsoid->m_MinEmitterRange = 0.3f;

        GameObject* surface = Placed("Surface", Vector3f(-4, 0, 1), meshTurn, meshScale);
        MeshFilter* filter = AddComponent<MeshFilter>(*surface);
        ASSERT_NE(nullptr, filter);
        // The filter gets its mesh before the emitter is added, which is what the check on the new
        // emitter below depends on.
        filter->SetSharedMesh(mesh);
        MeshParticleEmitter* emitter = AddComponent<MeshParticleEmitter>(*surface);
        ASSERT_NE(nullptr, emitter);
        // The emitter added beside the filter already took its mesh.
        EXPECT_EQ(mesh, emitter->GetMesh().Get());
        // Stored without one: the loaded filter hands it over.
        emitter->SetMesh(PPtr<Mesh>());
        SetStoredValues(*emitter);
        emitter->m_MinNormalVelocity = 0.5f;
        emitter->m_MaxNormalVelocity = 1.5f;
        // Both generators well into their sequences before the load.
        for (int i = 0; i < 5; ++i)
        {
            // GetRandom is static, so a class has one sequence for all its emitters. If the load
            // did not seed it again, these five draws would shift every number compared below.
            EllipsoidParticleEmitter::GetRandom().Draw();
            MeshParticleEmitter::GetRandom().Draw();
        }
        // The wrapper is needed because a failed ASSERT in the helper returns from the helper
        // only. The call also destroys mesh, so from here on only the copied vertices and normals
        // may be used.
        ASSERT_NO_FATAL_FAILURE(WriteAndLoad({shell, surface}, {mesh}));
    }
    // The load seeded both generators again.
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<EllipsoidParticleEmitter*> ellipsoids = Loaded<EllipsoidParticleEmitter>();
    const std::vector<MeshParticleEmitter*> meshEmitters = Loaded<MeshParticleEmitter>();
    const std::vector<MeshFilter*> filters = Loaded<MeshFilter>();
    ASSERT_EQ(1u, ellipsoids.size());
    ASSERT_EQ(1u, meshEmitters.size());
    ASSERT_EQ(1u, filters.size());
    MeshParticleEmitter& meshEmitter = *meshEmitters[0];
    Mesh* loadedMesh = filters[0]->GetSharedMesh().Get();
    ASSERT_NE(nullptr, loadedMesh);
    EXPECT_EQ(loadedMesh, meshEmitter.GetMesh().Get());

    // The first emission of each, as a script's Emit makes it (no inherited movement).
    const float deltaTime = GetTimeManager().GetFrameClock().delta;
    EXPECT_EQ(m_DeltaTime, deltaTime);
    struct Emitted
    {
        ParticleEmitter* emitter;
        Settings settings;
    };
    std::vector<Emitted> emitted;
    // The casts give the list one element type. The order matters: emitted[0] is the ellipsoid
    // emitter and emitted[1] the mesh emitter in everything that follows.
    for (ParticleEmitter* e : {(ParticleEmitter*)ellipsoids[0], (ParticleEmitter*)&meshEmitter})
    {
        ASSERT_TRUE(e->IsListed());
        Transform* transform = e->GetGameObject().QueryComponent<Transform>();
        const Matrix3x3f rotation = RotationMatrix(transform->GetRotation());
        const Vector3f velocity = rotation.MultiplyVector3(e->m_LocalVelocity) + e->m_WorldVelocity;
        e->EmitParticles(4, 0.0f);
        ASSERT_EQ(4u, e->GetParticles().size());
        Settings s = BaseSettings(deltaTime, *e, velocity, rotation);
        // With equal ends the reference's push along the emitter's path is zero, but its random
        // number is still drawn, so the sequence stays in step.
        s.previous = s.current = transform->GetPosition();
        emitted.push_back({e, s});
    }
    Settings& shell = emitted[0].settings;
    // The shape values are the ones set before the level was written, not read from the loaded
    // emitter, so a value lost in storage makes the particles differ too.
    shell.ellipsoid = Vector3f(2.0f, 1.0f, 0.5f);
    shell.minEmitterRange = 0.3f;
    shell.tangentVelocity = ellipsoids[0]->m_TangentVelocity;
    Settings& surface = emitted[1].settings;
    // Holds the scale alone, because the reference applies the rotation to the scaled point
    // itself; a full world matrix here would turn it twice.
    surface.scale = Matrix4x4f().SetIdentity();
    surface.scale.Get(0, 0) = meshScale.x;
    surface.scale.Get(1, 1) = meshScale.y;
    surface.scale.Get(2, 2) = meshScale.z;
    surface.minNormalVelocity = 0.5f;
    surface.maxNormalVelocity = 1.5f;
    // The ellipsoid class starts from seed 3 and the mesh class from seed 4. Seeding wraps at 32
    // bits: for 3 the second word is 3 * 1812433253 + 1, which leaves 1142332464.
    Generator three(3), four(4);
    // Particles must be compared in order of creation, since each reference call uses up its
    // draws. With random rotation on, an ellipsoid particle takes 12 and a mesh vertex particle
    // 11, so one draw too many spoils all later ones.
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ExpectParticle(emitted[0].emitter->GetParticles()[i], ShapeReference::Ellipsoid(three, shell));
        ExpectParticle(emitted[1].emitter->GetParticles()[i],
                       ShapeReference::MeshVertex(four, surface, vertices, normals));
    }

    // The player's frame step emits over time and the sequences go on: 330 a second for 0.015 s
    // is 4 particles each (the emitters stand still, so nothing is inherited).
    for (Emitted& e : emitted)
    {
        // Equal ends fix the rate at 330 whatever is drawn. 330 * 0.015 is 4.95, of which the
        // whole part is emitted.
        e.emitter->m_MinEmission = e.emitter->m_MaxEmission = 330.0f;
        e.emitter->SetEmit(true);
    }
    GetPlayerFrameSteps().updateLegacyParticleEmitters();
    // The first four must still be alive: their energy is at least 1.5 seconds and the step takes
    // 0.015.
    ASSERT_EQ(8u, emitted[0].emitter->GetParticles().size());
    ASSERT_EQ(8u, emitted[1].emitter->GetParticles().size());
    // Only the new four are compared, as the formulas describe a particle at birth. Both reference
    // generators go on from where the first loop left them, so they must not be created again.
    for (size_t i = 4; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        ExpectParticle(emitted[0].emitter->GetParticles()[i], ShapeReference::Ellipsoid(three, shell));
        ExpectParticle(emitted[1].emitter->GetParticles()[i],
                       ShapeReference::MeshVertex(four, surface, vertices, normals));
    }
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(ShapeEmitterLevel, TheFilterKeepsTheEmitterOnItsMeshWhenTheMeshChangesOrTheEmitterComesLater)
{
    std::vector<Vector3f> vertices, normals;
    Mesh* mesh = NewQuadMesh(vertices, normals);
    {
        GameObject* surface = Placed("Surface", Vector3f::zero, Quaternionf::identity(), Vector3f(1, 1, 1));
        MeshFilter* filter = AddComponent<MeshFilter>(*surface);
        ASSERT_NE(nullptr, filter);
        filter->SetSharedMesh(mesh);
        // The level holds a filter and its mesh but no emitter, so the emitter added later can get
        // its mesh only from the loaded filter.
        ASSERT_NO_FATAL_FAILURE(WriteAndLoad({surface}, {mesh}));
    }
    const std::vector<MeshFilter*> filters = Loaded<MeshFilter>();
    ASSERT_EQ(1u, filters.size());
    MeshFilter& filter = *filters[0];
    Mesh* loadedMesh = filter.GetSharedMesh().Get();
    ASSERT_NE(nullptr, loadedMesh);

    // An emitter added to the loaded game object takes the filter's mesh.
    MeshParticleEmitter* emitter = AddComponent<MeshParticleEmitter>(filter.GetGameObject());
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(loadedMesh, emitter->GetMesh().Get());
    // A new shared mesh reaches it at once, and so does none.
    std::vector<Vector3f> otherVertices, otherNormals;
    Mesh* other = NewQuadMesh(otherVertices, otherNormals);
    // This mesh belongs to no game object and to no level, so TearDown has to be told about it.
    m_Extra.push_back(other->GetInstanceID());
    filter.SetSharedMesh(other);
    EXPECT_EQ(other, emitter->GetMesh().Get());
    filter.SetSharedMesh(PPtr<Mesh>());
    // Checks the id and not the resolved pointer, so a reference left on a mesh that cannot be
    // found would not pass as empty.
    EXPECT_EQ(0, emitter->GetMesh().GetInstanceID());
    // An emitter on another game object is left alone.
    GameObject* elsewhere = NewGameObject("Elsewhere");
    MeshParticleEmitter* apart = AddComponent<MeshParticleEmitter>(*elsewhere);
    ASSERT_NE(nullptr, apart);
    apart->SetMesh(PPtr<Mesh>(loadedMesh));
    // The filter held no mesh just before, so this is a real change: the emitter beside it must
    // follow, while the one elsewhere keeps the loaded mesh.
    filter.SetSharedMesh(other);
    EXPECT_EQ(loadedMesh, apart->GetMesh().Get());
    EXPECT_EQ(other, emitter->GetMesh().Get());
}
