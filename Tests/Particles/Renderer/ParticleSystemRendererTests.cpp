// The particle system renderer (class 199) registered through the particles module: its stored
// form through written files and the asset file manager, its limits, the mesh caches (packing,
// refusals, strips, deleted meshes), the hierarchy of systems it draws and bounds, its scene
// registration, and how it is wired to the particle system on its game object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Rendering/SceneNode.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/RecordingRemapFunctor.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The module's class callbacks, before the test environment starts the object model.
const bool s_ParticlesRendererModule = (RegisterModule_Particles(), true);

// The tolerance is absolute and applies to each component. It absorbs what a float quarter turn
// (1.5707964 for half pi) leaves behind, where an exact zero comes out as a tiny number.
void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Copies the list into a standard vector so that EXPECT_EQ can compare it with a braced list and
// print both sides on a mismatch.
std::vector<uint16_t> Indices(const dynamic_array<uint16_t>& list)
{
    return std::vector<uint16_t>(list.begin(), list.end());
}

// Four corners of a unit quad; the sub-meshes and their indices as given.
Mesh* NewTestMesh(const std::vector<std::vector<uint32_t>>& subMeshes, int32_t topology)
{
    // The caller owns the mesh and deletes it with DeleteObjectInternal. With corners in this
    // order, 0 1 2 and 2 1 3 are the two halves of the quad, with the same winding.
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    EXPECT_TRUE(mesh->SetVertices(quad, 4));
    // The count comes before the indices, so that each SetIndices call below names a sub-mesh that
    // exists.
    mesh->SetSubMeshCount((uint32_t)subMeshes.size());
    for (size_t i = 0; i < subMeshes.size(); ++i)
        EXPECT_TRUE(mesh->SetIndices(subMeshes[i].data(), (uint32_t)subMeshes[i].size(), (uint32_t)i, topology));
    return mesh;
}

// Gives null when the game object has no such renderer, since a static_cast keeps a null pointer
// null. Several tests rely on this to check that the renderer is absent.
ParticleSystemRenderer* RendererOf(GameObject& go)
{
    return static_cast<ParticleSystemRenderer*>(go.QueryComponent(ClassID_ParticleSystemRenderer));
}

// A game object with a particle system; AddComponent brings the renderer along, which is taken off
// again when the system should have none.
ParticleSystem* AddSystem(GameObject& go, bool withRenderer)
{
    std::string error;
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(go, ClassID_ParticleSystem, nullptr, &error));
    EXPECT_NE(nullptr, system) << error;
    if (!withRenderer)
        DestroyObjectHighLevel(RendererOf(go));
    return system;
}

// Puts a system into a known state without simulating it: the particle count is what the hierarchy
// count adds up, and the box is what the hierarchy bounds merge.
void SetParticles(ParticleSystem& system, size_t count, const Vector3f& min, const Vector3f& max, bool worldSpace)
{
    system.GetCore().GetParticles().Resize(count);
    system.GetCore().GetState().minMaxAABB = MinMaxAABB(min, max);
    // The flag is the opposite of the parameter. A system that does not move with its transform
    // has its box in world coordinates, so min and max are then world positions.
    system.GetCore().GetReadOnlyState().moveWithTransform = !worldSpace;
}

void Parent(GameObject& child, GameObject& parent)
{
    ASSERT_TRUE(GetTransform(child)->SetParent(GetTransform(parent)));
}

// Each value differs from that field's default and the floats differ from one another, so a field
// that is skipped or swapped on the way through a file shows up. The size 0.25 and the normal
// direction 0.75 also lie inside the limits of CheckConsistency, so loading must return them
// unchanged.
void FillStored(ParticleSystemRenderer& r)
{
    r.SetRenderMode(ParticleSystemRenderer::kRenderMesh);
    r.SetSortMode(3);
    r.SetMaxParticleSize(0.25f);
    r.SetCameraVelocityScale(0.5f);
    r.SetVelocityScale(1.5f);
    r.SetLengthScale(4.0f);
    r.SetSortingFudge(-2.0f);
    r.SetNormalDirection(0.75f);
}
} // namespace

TEST(ParticleSystemRenderer, ANewRendererIsTypeEightInvisibleWithTheDefaults)
{
    // The flag turns true after RegisterModule_Particles has returned, because the comma
    // expression evaluates the call first. Without the registration the class could not be created
    // by NewObject below.
    ASSERT_TRUE(s_ParticlesRendererModule);
    ParticleSystemRenderer* r = NewObject<ParticleSystemRenderer>();
    r->Reset();
    EXPECT_EQ(ClassID_ParticleSystemRenderer, r->GetClassIDVirtual());
    EXPECT_EQ(kRendererParticleSystem, r->GetRendererType());
    EXPECT_FALSE(r->GetVisibleRequest());
    EXPECT_EQ(0, r->GetRenderMode());
    EXPECT_EQ(0, r->GetSortMode());
    EXPECT_EQ(0.5f, r->GetMaxParticleSize());
    EXPECT_EQ(0.0f, r->GetCameraVelocityScale());
    EXPECT_EQ(0.0f, r->GetVelocityScale());
    EXPECT_EQ(2.0f, r->GetLengthScale());
    EXPECT_EQ(0.0f, r->GetSortingFudge());
    EXPECT_EQ(1.0f, r->GetNormalDirection());
    for (int k = 0; k < ParticleSystemRenderer::kMaxMeshes; ++k)
    {
        EXPECT_TRUE(r->GetMesh(k).IsNull());
        EXPECT_EQ(nullptr, r->GetCachedMesh(k));
        EXPECT_FALSE(r->GetMeshListener(k).IsLinked());
        // The owner is set even while the listener is unlinked, so a listener that is linked later
        // already knows which renderer to tell.
        EXPECT_EQ(r, r->GetMeshListener(k).owner);
    }
    ExpectVector(Vector3f::zero, r->GetStoredLocalAABB().GetCenter());
    ExpectVector(Vector3f::zero, r->GetStoredLocalAABB().GetExtent());
    DeleteObjectInternal(r);
}

TEST(ParticleSystemRenderer, ConsistencyCheckLimitsOnlyTheSizeAndTheNormalDirection)
{
    // The size has a lower limit only: -1 becomes 0, but 3 stays 3. The normal direction is held
    // between 0 and 1: 1.5 becomes 1 and -0.5 becomes 0. The third case lies inside both limits
    // and must pass through unchanged.
    struct Case
    {
        float size, normal;
        float expectedSize, expectedNormal;
    };
    for (const Case& c : {Case{-1.0f, 1.5f, 0.0f, 1.0f}, Case{3.0f, -0.5f, 3.0f, 0.0f}, Case{0.25f, 0.5f, 0.25f, 0.5f}})
    {
        ParticleSystemRenderer* r = NewObject<ParticleSystemRenderer>();
        r->Reset();
        r->SetMaxParticleSize(c.size);
        r->SetNormalDirection(c.normal);
        // Negative scales are the values a limit would most likely change, so their survival shows
        // that the check leaves these two fields alone.
        r->SetVelocityScale(-7.0f);
        r->SetLengthScale(-3.0f);
        r->CheckConsistency();
        EXPECT_EQ(c.expectedSize, r->GetMaxParticleSize());
        EXPECT_EQ(c.expectedNormal, r->GetNormalDirection());
        // The other values are used as stored.
        EXPECT_EQ(-7.0f, r->GetVelocityScale());
        EXPECT_EQ(-3.0f, r->GetLengthScale());
        DeleteObjectInternal(r);
    }
}

TEST(ParticleSystemRenderer, TheStoredFieldsFollowTheRendererInTheirOrder)
{
    ParticleSystemRenderer* r = NewObject<ParticleSystemRenderer>();
    r->Reset();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The transfer function that reads and writes the object also describes it: run with a
    // builder, it records each field's name and type in the order of transfer. The order matters
    // because files without type trees are read by position.
    r->TransferEntry(builder);
    EXPECT_EQ("ParticleSystemRenderer", tree.m_Type);
    std::vector<std::string> names, types;
    for (const TypeTree& child : tree.m_Children)
    {
        names.push_back(child.m_Name.c_str());
        types.push_back(child.m_Type.c_str());
    }
    // Guards the iterators below, which step back twelve places from the end.
    ASSERT_GE(names.size(), 12u);
    // The comparison covers the renderer's own twelve fields at the tail, so fields added earlier
    // in the base class do not disturb it.
    const std::vector<std::string> lastNames(names.end() - 12, names.end());
    const std::vector<std::string> lastTypes(types.end() - 12, types.end());
    EXPECT_EQ((std::vector<std::string>{"m_RenderMode", "m_MaxParticleSize", "m_CameraVelocityScale", "m_VelocityScale",
                  "m_LengthScale", "m_SortingFudge", "m_NormalDirection", "m_SortMode", "m_Mesh", "m_Mesh1", "m_Mesh2",
                  "m_Mesh3"}),
        lastNames);
    EXPECT_EQ((std::vector<std::string>{"int", "float", "float", "float", "float", "float", "float", "int", "PPtr<Mesh>",
                  "PPtr<Mesh>", "PPtr<Mesh>", "PPtr<Mesh>"}),
        lastTypes);
    // The field just before them is the renderer's last.
    EXPECT_EQ("m_SortingOrder", names[names.size() - 13]);
    // The last child is m_Mesh3. A stored reference is a pair, the file and the object within it,
    // not an instance ID.
    const TypeTree& mesh = tree.m_Children.back();
    ASSERT_EQ(2u, mesh.m_Children.size());
    EXPECT_EQ("m_FileID", mesh.m_Children.front().m_Name);
    EXPECT_EQ("m_PathID", mesh.m_Children.back().m_Name);
    DeleteObjectInternal(r);
}

TEST(ParticleSystemRenderer, ReferenceRemappingVisitsTheRendererReferencesThenTheFourMeshes)
{
    ParticleSystemRenderer* r = NewObject<ParticleSystemRenderer>();
    r->Reset();
    // The references are plain numbers chosen to be recognised in the recorded list: 55 for the
    // material and 60 to 63 for the mesh slots.
    r->SetMaterial(PPtr<Material>(55), 0);
    for (int k = 0; k < ParticleSystemRenderer::kMaxMeshes; ++k)
        r->SetMesh(k, PPtr<Mesh>(60 + k));
    RecordingRemapFunctor recorder;
    ReferenceRemapTransfer walk(0, true, &recorder);
    r->TransferEntry(walk);
    ASSERT_GE(recorder.seen.size(), 5u);
    // The material's place among the base class references is left open; the four meshes must be
    // the last ones, in slot order.
    EXPECT_NE(recorder.seen.end(), std::find(recorder.seen.begin(), recorder.seen.end(), 55));
    EXPECT_EQ((std::vector<int32_t>{60, 61, 62, 63}), std::vector<int32_t>(recorder.seen.end() - 4, recorder.seen.end()));
    // The walk also writes the functor's answers back into the object. The answer here is the ID
    // plus 1000, so material 55 becomes 1055 and slot 2's mesh 62 becomes 1062.
    EXPECT_EQ(1055, r->GetMaterial(0).GetInstanceID());
    EXPECT_EQ(1062, r->GetMesh(2).GetInstanceID());
    DeleteObjectInternal(r);
}

TEST(ParticleSystemRenderer, ARendererGoesThroughWrittenFilesAndTheAssetFileManagerAndCachesItsMesh)
{
    struct Case
    {
        bool bigEndian, typeTrees;
    };
    // Both byte orders are tried with and without type trees, so the fields are matched both by a
    // stored description and by position alone.
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}})
    {
        SCOPED_TRACE(std::string(c.bigEndian ? "big endian" : "little endian") + (c.typeTrees ? ", type trees" : ""));
        ScopedDataFiles data;
        const std::string path = data.Path("renderer");
        {
            // The objects live in an inner block and are deleted at its end, so what is read back
            // afterwards can come only from the file.
            Mesh* mesh = NewTestMesh({{0, 1, 2}}, kMeshTopologyTriangles);
            ParticleSystemRenderer* stored = NewObject<ParticleSystemRenderer>();
            stored->Reset();
            FillStored(*stored);
            // Slot 0 empty, the mesh in slot 1, an unknown reference in slot 3.
            stored->SetMesh(1, PPtr<Mesh>(mesh));
            SerializedFileWriterOptions options;
            options.bigEndian = c.bigEndian;
            options.typeTrees = c.typeTrees;
            SerializedFileWriter writer(options);
            // Writes references to this mesh as file 0, object 2. The 2 must match the number
            // under which the mesh is added below, or the renderer's slot 1 would not lead to it
            // on loading.
            writer.MapReference(mesh->GetInstanceID(), 0, 2);
            ASSERT_TRUE(writer.AddObject(1, ClassID_ParticleSystemRenderer, *stored));
            ASSERT_TRUE(writer.AddObject(2, ClassID_Mesh, *mesh));
            ASSERT_TRUE(writer.WriteToFile(path));
            DeleteObjectInternal(stored);
            DeleteObjectInternal(mesh);
        }
        // The capture starts after writing, so the error count further down covers loading alone.
        LogCapture log(LogCapture::kQuietConsole);
        ParticleSystemRenderer* loaded = ReadBack<ParticleSystemRenderer>(data, path);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(ClassID_ParticleSystemRenderer, loaded->GetClassIDVirtual());
        EXPECT_EQ(kRendererParticleSystem, loaded->GetRendererType());
        EXPECT_EQ(4, loaded->GetRenderMode());
        EXPECT_EQ(3, loaded->GetSortMode());
        EXPECT_EQ(0.25f, loaded->GetMaxParticleSize());
        EXPECT_EQ(0.5f, loaded->GetCameraVelocityScale());
        EXPECT_EQ(1.5f, loaded->GetVelocityScale());
        EXPECT_EQ(4.0f, loaded->GetLengthScale());
        EXPECT_EQ(-2.0f, loaded->GetSortingFudge());
        EXPECT_EQ(0.75f, loaded->GetNormalDirection());
        EXPECT_TRUE(loaded->GetMesh(0).IsNull());
        // Loading ran the caches: the mesh of slot 1, loaded from the file, at packed position 0.
        Mesh* mesh = ReadBack<Mesh>(data, path, 2);
        ASSERT_NE(nullptr, mesh);
        // The slot and the cache position differ here: the reference stays in slot 1, where it was
        // stored, while the mesh is cached at position 0 because slot 0 is empty.
        EXPECT_EQ(mesh->GetInstanceID(), loaded->GetMesh(1).GetInstanceID());
        EXPECT_EQ(mesh, loaded->GetCachedMesh(0));
        EXPECT_EQ(nullptr, loaded->GetCachedMesh(1));
        EXPECT_TRUE(loaded->GetMeshListener(0).IsLinked());
        // The data writer swaps typed values only, not a mesh's index bytes, so the big-endian mesh reads
        // with its sub-mesh emptied (and says so); the renderer then keeps no triangles.
        if (!c.bigEndian)
        {
            EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), Indices(loaded->GetCachedMeshIndices(0)));
            EXPECT_EQ(0, log.Count(LogType::Error));
        }
        else
            EXPECT_TRUE(loaded->GetCachedMeshIndices(0).empty());
        // What was loaded is removed before the next case, which writes the same objects in
        // another format.
        DeleteLoadedObjects(data, path);
    }
}

TEST(ParticleSystemRenderer, MeshesArePackedToTheFrontAndUnusableOnesLeaveNoCache)
{
    // A valid reference to an object of the wrong class, which must be treated differently from a
    // null one only in that it points at something live.
    GameObject* notAMesh = NewGameObject("not a mesh");
    Mesh* single = NewTestMesh({{0, 1, 2, 2, 1, 3}}, kMeshTopologyTriangles);
    Mesh* twoSubMeshes = NewTestMesh({{0, 1, 2}, {2, 1, 3}}, kMeshTopologyTriangles);
    Mesh* strip = NewTestMesh({{0, 1, 2, 3}}, kMeshTopologyTriangleStrip);
    Mesh* lines = NewTestMesh({{0, 1, 1, 3}}, kMeshTopologyLines);
    ParticleSystemRenderer* r = NewObject<ParticleSystemRenderer>();
    r->Reset();

    // m_Mesh null, m_Mesh1 set: it is cached at packed position 0.
    r->SetMesh(1, PPtr<Mesh>(single));
    // Setting the reference is enough: SetMesh rebuilds the caches itself, and the test makes no
    // separate caching call.
    EXPECT_EQ(single, r->GetCachedMesh(0));
    EXPECT_EQ(nullptr, r->GetCachedMesh(1));
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), Indices(r->GetCachedMeshIndices(0)));

    // A reference to a game object and a mesh of two sub-meshes are ignored; the strip is written
    // as a list with the second triangle turned.
    r->SetMesh(0, PPtr<Mesh>(notAMesh->GetInstanceID()));
    r->SetMesh(2, PPtr<Mesh>(twoSubMeshes));
    r->SetMesh(3, PPtr<Mesh>(strip));
    // Slots 0 to 3 now hold the game object, the single mesh, the mesh of two sub-meshes and the
    // strip. The first and third are skipped, so the usable ones take positions 0 and 1.
    EXPECT_EQ(single, r->GetCachedMesh(0));
    EXPECT_EQ(strip, r->GetCachedMesh(1));
    EXPECT_EQ(nullptr, r->GetCachedMesh(2));
    EXPECT_EQ(nullptr, r->GetCachedMesh(3));
    // The strip 0 1 2 3 has the triangles 0 1 2 and 1 2 3. Written as a list, the second becomes 2
    // 1 3, which keeps both facing the same way.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), Indices(r->GetCachedMeshIndices(1)));
    EXPECT_TRUE(r->GetMeshListener(0).IsLinked());
    EXPECT_TRUE(r->GetMeshListener(1).IsLinked());
    // Positions past the last cached mesh must not stay registered with a mesh, or a deletion
    // would be reported to a position that no longer uses it.
    EXPECT_FALSE(r->GetMeshListener(2).IsLinked());

    // Another topology keeps the mesh with no triangles.
    r->SetMesh(3, PPtr<Mesh>(lines));
    // A mesh of lines still takes up a position, unlike the refused ones above. Code walking the
    // cache must therefore accept a mesh whose index list is empty.
    EXPECT_EQ(lines, r->GetCachedMesh(1));
    EXPECT_TRUE(r->GetCachedMeshIndices(1).empty());

    // A mesh that is gone counts as none.
    r->SetMesh(1, PPtr<Mesh>());
    // With slot 1 cleared, the lines of slot 3 are the first usable mesh and move from position 1
    // to position 0.
    EXPECT_EQ(lines, r->GetCachedMesh(0));
    EXPECT_EQ(nullptr, r->GetCachedMesh(1));
    DeleteObjectInternal(r);
    // The renderer left the user lists: deleting the meshes now reaches nobody.
    for (Mesh* mesh : {single, twoSubMeshes, strip, lines})
        DeleteObjectInternal(mesh);
    DeleteGameObjectTree(notAMesh);
}

TEST(ParticleSystemRenderer, DeletingAUsedMeshClearsOnlyItsPointer)
{
    Mesh* kept = NewTestMesh({{0, 1, 2}}, kMeshTopologyTriangles);
    Mesh* deleted = NewTestMesh({{1, 2, 3}}, kMeshTopologyTriangles);
    ParticleSystemRenderer* r = NewObject<ParticleSystemRenderer>();
    r->Reset();
    // The mesh to be deleted goes first, so that its loss leaves a gap in front of the one that is
    // kept.
    r->SetMesh(0, PPtr<Mesh>(deleted));
    r->SetMesh(1, PPtr<Mesh>(kept));
    ASSERT_EQ(deleted, r->GetCachedMesh(0));
    DeleteObjectInternal(deleted);
    // The deletion itself clears the pointer through the listener, with no caching call in
    // between. Until the next caching, a null at position 0 does not mean that the later positions
    // are empty too.
    EXPECT_EQ(nullptr, r->GetCachedMesh(0));
    EXPECT_FALSE(r->GetMeshListener(0).IsLinked());
    // The triangle list stays until the next caching; the other mesh is untouched.
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), Indices(r->GetCachedMeshIndices(0)));
    EXPECT_EQ(kept, r->GetCachedMesh(1));
    EXPECT_TRUE(r->GetMeshListener(1).IsLinked());
    // Caching again finds the reference dead.
    r->CacheMeshes();
    // Rebuilding closes the gap: the kept mesh moves from position 1 to position 0, although its
    // reference is still in slot 1.
    EXPECT_EQ(kept, r->GetCachedMesh(0));
    EXPECT_EQ(nullptr, r->GetCachedMesh(1));
    DeleteObjectInternal(r);
    DeleteObjectInternal(kept);
}

TEST(ParticleSystemRenderer, AddingASystemAddsARendererWithOneEmptyMaterialSlot)
{
    GameObject* go = NewGameObject("system");
    ParticleSystem* system = AddSystem(*go, true);
    ASSERT_NE(nullptr, system);
    ParticleSystemRenderer* r = RendererOf(*go);
    ASSERT_NE(nullptr, r);
    // The slot exists but holds no material, so the count alone does not tell whether there is
    // something to draw with.
    EXPECT_EQ(1, r->GetMaterialCount());
    EXPECT_TRUE(r->GetMaterial(0).IsNull());
    // A second system's reset does not add another renderer.
    system->SmartReset();
    // The components are counted one by one because a query by class returns a single renderer and
    // would not reveal a second.
    int renderers = 0;
    for (int32_t i = 0; i < go->GetComponentCount(); ++i)
        renderers += go->GetComponentPtrAtIndex(i)->GetClassID() == ClassID_ParticleSystemRenderer ? 1 : 0;
    EXPECT_EQ(1, renderers);
    DestroyObjectHighLevel(go);
}

TEST(ParticleSystemRenderer, ARendererThatCannotBeAddedIsLoggedAsAPlainEntry)
{
    GameObject* go = NewGameObject("generated");
    // The system starts without its renderer, so the reset below has a reason to try to add one.
    ParticleSystem* system = AddSystem(*go, false);
    ASSERT_EQ(nullptr, RendererOf(*go));
    // A generated prefab's game object takes no new components.
    go->SetHideFlags(kNotEditable);
    // The hide flag and the persistent state together make the game object count as a generated
    // prefab; both are set back before it is destroyed.
    go->SetPersistent(true);
    // Captured from here on, so that the single entry expected below can come only from the reset.
    LogCapture log(LogCapture::kQuietConsole);
    system->SmartReset();
    EXPECT_EQ(nullptr, RendererOf(*go));
    EXPECT_EQ(0, log.Count(LogType::Error));
    const std::vector<std::string> logged = log.Texts(LogType::Log);
    // The assertion also protects the access to the first entry that follows.
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ("Can't add component 'ParticleSystemRenderer' to generated because the game object is a generated prefab "
              "and can only be modified through an AssetPostprocessor.",
        logged[0]);
    go->SetPersistent(false);
    go->SetHideFlags(0);
    DestroyObjectHighLevel(go);
}

TEST(ParticleSystemRenderer, TheSystemSeesItsRenderersValues)
{
    GameObject* go = NewGameObject("system");
    ParticleSystem* system = AddSystem(*go, true);
    ParticleSystemRenderer* r = RendererOf(*go);
    ASSERT_NE(nullptr, r);
    r->SetRenderMode(ParticleSystemRenderer::kRenderStretched);
    r->SetVelocityScale(0.5f);
    r->SetLengthScale(3.0f);
    // The simulation works from a copy of the renderer's values in its job state. The setters
    // above do not have to reach it; this call brings the copy up to date.
    system->RefreshRendererInputs();
    const ParticleSystemRendererInputs& inputs = system->GetCore().jobState.environment.renderer;
    EXPECT_TRUE(inputs.present);
    // Compared with the renderer's own answer instead of a fixed value, since no scene pass has
    // been run in this test.
    EXPECT_EQ(r->IsInScene(), inputs.registeredInScene);
    EXPECT_EQ(1, inputs.renderMode);
    EXPECT_EQ(0.5f, inputs.velocityScale);
    EXPECT_EQ(3.0f, inputs.lengthScale);
    // Without the renderer the system counts as having none.
    DestroyObjectHighLevel(r);
    system->RefreshRendererInputs();
    EXPECT_FALSE(system->GetCore().jobState.environment.renderer.present);
    // The mode goes back from 1 to 0 when the renderer is gone, so no stretched mode lingers from
    // the earlier refresh.
    EXPECT_EQ(0, system->GetCore().jobState.environment.renderer.renderMode);
    DestroyObjectHighLevel(go);
}

TEST(ParticleSystemRenderer, ARendererWithoutASystemIsNeverVisibleAndDrawsNothing)
{
    GameObject* lone = NewGameObject("lone");
    std::string error;
    ParticleSystemRenderer* r =
        static_cast<ParticleSystemRenderer*>(AddComponent(*lone, ClassID_ParticleSystemRenderer, nullptr, &error));
    ASSERT_NE(nullptr, r) << error;
    GameObject* withSystem = NewGameObject("with system");
    AddSystem(*withSystem, true);
    ParticleSystemRenderer* drawn = RendererOf(*withSystem);
    ASSERT_NE(nullptr, drawn);
    // The second pass takes care of anything the first may have queued, so the checks see a
    // settled state.
    for (int pass = 0; pass < 2; ++pass)
        Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(r->GetVisibleRequest());
    EXPECT_FALSE(r->IsInScene());
    // The lone renderer must also have left the pending list; otherwise it would be looked at
    // again in each pass without ever entering the scene.
    EXPECT_FALSE(r->IsPendingSceneUpdate());
    // The counterpart: the same passes make a renderer with a system ask to be visible, so the
    // system is what makes the difference.
    EXPECT_TRUE(drawn->GetVisibleRequest());
    // New bounds bring the lone renderer back to the pass, which leaves it invisible.
    r->SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_TRUE(r->IsPendingSceneUpdate());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(r->GetVisibleRequest());
    EXPECT_FALSE(r->IsInScene());
    const VertexChannelBindings bindings{};
    // Without a system the call must return zero before it needs the bindings, which are all
    // value-initialised here.
    EXPECT_EQ(0, r->RenderParticles(0, bindings));
    DestroyObjectHighLevel(lone);
    DestroyObjectHighLevel(withSystem);
}

TEST(ParticleSystemRenderer, WorldBoundsAreTheLocalBoundsMovedAndTurnedButNotScaled)
{
    GameObject* go = NewGameObject("system");
    AddSystem(*go, true);
    ParticleSystemRenderer* r = RendererOf(*go);
    Transform* t = GetTransform(*go);
    // The local centre (0, 0, 1) turns to (1, 0, 0) and moves to (11, 0, 0), while the turn swaps
    // the x and z extents. Had the scale of 5 been applied, the centre would be (15, 0, 0) and the
    // extent (15, 10, 5).
    t->SetPosition(Vector3f(10, 0, 0));
    t->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    t->SetLocalScale(Vector3f(5, 5, 5));
    r->SetLocalAABB(AABB(Vector3f(0, 0, 1), Vector3f(1, 2, 3)));
    AABB local, world;
    r->GetLocalAABB(local);
    r->GetWorldAABB(world);
    ExpectVector(Vector3f(0, 0, 1), local.GetCenter());
    ExpectVector(Vector3f(1, 2, 3), local.GetExtent());
    // A quarter turn about y takes local z to world x.
    ExpectVector(Vector3f(11, 0, 0), world.GetCenter());
    ExpectVector(Vector3f(3, 2, 1), world.GetExtent());
    r->SetSortingFudge(2.5f);
    // Read through the base class, so the value set on the particle renderer has to reach the
    // accessor that code knowing only RendererBase uses.
    EXPECT_EQ(2.5f, static_cast<RendererBase*>(r)->GetSortingFudge());
    DestroyObjectHighLevel(go);
}

namespace
{
// root (renderer) -- a (no renderer) -- a1 (no renderer, world space)
//                 -- b (own renderer) -- b1 (no renderer)
//                 -- plain (no system) -- plain1 (no renderer)
struct SystemTree
{
    // Members are initialised in the order of declaration, so the game objects must stay above the
    // systems: AddSystem dereferences them. The constructor body runs after both.
    GameObject* root = NewGameObject("root");
    GameObject* a = NewGameObject("a");
    GameObject* a1 = NewGameObject("a1");
    GameObject* b = NewGameObject("b");
    GameObject* b1 = NewGameObject("b1");
    GameObject* plain = NewGameObject("plain");
    GameObject* plain1 = NewGameObject("plain1");
    ParticleSystem* rootSystem = AddSystem(*root, true);
    ParticleSystem* aSystem = AddSystem(*a, false);
    ParticleSystem* a1System = AddSystem(*a1, false);
    ParticleSystem* bSystem = AddSystem(*b, true);
    ParticleSystem* b1System = AddSystem(*b1, false);
    ParticleSystem* plain1System = AddSystem(*plain1, false);

    SystemTree()
    {
        // The tree is built while the transforms are still at identity, and the root is moved
        // afterwards. Each child thus keeps an identity local transform, and a's local box can be
        // merged in the root's space as it stands.
        Parent(*a, *root);
        Parent(*a1, *a);
        Parent(*b, *root);
        Parent(*b1, *b);
        Parent(*plain, *root);
        Parent(*plain1, *plain);
        GetTransform(*root)->SetPosition(Vector3f(10, 0, 0));
        GetTransform(*root)->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
        // A box far larger than the others marks the systems that must stay out of the root's
        // bounds: if b, b1 or plain1 slipped in, the merged box would jump to 100.
        const Vector3f far(100, 100, 100);
        SetParticles(*rootSystem, 5, Vector3f(-1, -1, -1), Vector3f(1, 1, 1), false);
        SetParticles(*aSystem, 3, Vector3f(0, 0, 0), Vector3f(4, 0.5f, 0.5f), false);
        // World box centre (10, 0, 5), extent (1, 2, 3): in the root's space centre (-5, 0, 0),
        // extent (3, 2, 1).
        SetParticles(*a1System, 2, Vector3f(9, -2, 2), Vector3f(11, 2, 8), true);
        SetParticles(*bSystem, 7, -far, far, false);
        SetParticles(*b1System, 11, -far, far, false);
        SetParticles(*plain1System, 13, -far, far, false);
    }
    // The other game objects are descendants of the root and go with it.
    ~SystemTree() { DestroyObjectHighLevel(root); }
};
} // namespace

TEST(ParticleSystemRenderer, TheHierarchyTakesChildSystemsWithoutRenderersAndStopsAtOnesWithThem)
{
    SystemTree tree;
    size_t count = 0;
    // The root is counted despite its own renderer; only a child's renderer ends a branch. A child
    // without a system ends it too: plain has no renderer, yet plain1's 13 particles are missing
    // from the sum. The count is added to, not set, so it is zeroed before each call.
    CountHierarchyParticles(count, *tree.rootSystem, true);
    EXPECT_EQ(5u + 3u + 2u, count);
    MinMaxAABB box;
    CalculateHierarchyBounds(*tree.rootSystem, box, true);
    // Along x the root covers -1 to 1, a covers 0 to 4 and a1 covers -5 ± 3, that is -8 to -2;
    // together they give -8 to 4. The y and z limits of 2 and 1 come from a1 and from the root and
    // a1.
    ExpectVector(Vector3f(-8, -2, -1), box.GetMin());
    ExpectVector(Vector3f(4, 2, 1), box.GetMax());

    // The child with its own renderer draws itself and its child.
    count = 0;
    CountHierarchyParticles(count, *tree.bSystem, true);
    EXPECT_EQ(7u + 11u, count);

    // Taking a's renderer-less state away: giving it a renderer removes it and a1.
    std::string error;
    // The walk reaches a1 only through a, so ending the branch at a drops a1 as well, though a1
    // still has no renderer: 10 particles become 5.
    ASSERT_NE(nullptr, AddComponent(*tree.a, ClassID_ParticleSystemRenderer, nullptr, &error)) << error;
    count = 0;
    CountHierarchyParticles(count, *tree.rootSystem, true);
    EXPECT_EQ(5u, count);
    // The box still holds the earlier result. Getting exactly -1 to 1 shows that the calculation
    // starts afresh and does not extend what it is given.
    CalculateHierarchyBounds(*tree.rootSystem, box, true);
    ExpectVector(Vector3f(-1, -1, -1), box.GetMin());
    ExpectVector(Vector3f(1, 1, 1), box.GetMax());
}

TEST(ParticleSystemRenderer, EveryUpdateEndsWithTheHierarchyBoundsInTheRenderer)
{
    GameObject* go = NewGameObject("playing");
    ParticleSystem* system = AddSystem(*go, true);
    ParticleSystemRenderer* r = RendererOf(*go);
    ParticleSystemCore& core = system->GetCore();
    // The curves keep forms derived from their values, so each change of a scalar is followed by a
    // rebuild of those forms.
    core.GetEmissionModule().rate.scalar = 50.0f;
    core.GetEmissionModule().rate.BuildOptimizedForms();
    core.GetInitialModule().startSpeed.scalar = 2.0f;
    core.GetInitialModule().startSpeed.BuildOptimizedForms();
    core.Play(core.jobState.environment, false);
    // The scheduler updates the systems on its list; if this one were not there, the frames below
    // would pass it by.
    ASSERT_TRUE(core.IsInList());
    ParticleFrameInputs inputs;
    inputs.deltaTime = 0.1f;
    for (int frame = 0; frame < 3; ++frame)
    {
        // An update has two halves, and the bounds are compared only after the second, when the
        // results are in place.
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
    // Without particles the bounds could agree simply by both being empty.
    ASSERT_GT(core.GetParticles().array_size(), 0u);
    // This system has no children, so the hierarchy's bounds are just its own box and can be taken
    // straight from its state.
    const AABB expected(core.GetState().minMaxAABB);
    ExpectVector(expected.GetCenter(), r->GetStoredLocalAABB().GetCenter());
    ExpectVector(expected.GetExtent(), r->GetStoredLocalAABB().GetExtent());
    EXPECT_GT(r->GetStoredLocalAABB().GetExtent().z, 0.0f);
    // The system leaves the update list before its game object is destroyed, so that updates in
    // later tests find nothing of it.
    core.Stop();
    core.Clear(false);
    core.RemoveFromList();
    DestroyObjectHighLevel(go);
}

namespace
{
// A scene of up to eight nodes standing in for the culling scene, installed for one test.
struct StandInScene
{
    // The hooks are plain function pointers with no context argument, so the scene's state has to
    // be static. Two instances would share the same nodes, so one at a time may exist.
    static constexpr int kNodes = 8;
    static inline SceneNode s_Nodes[kNodes];
    static inline AABB s_Bounds[kNodes];
    static inline bool s_Used[kNodes];

    // The handle is the index of the first free node, and a ninth renderer gets the invalid
    // handle. A reused node is reset first, so nothing from its previous renderer remains; its
    // bounds stay until they are written again.
    static SceneHandle Add(Renderer& renderer)
    {
        for (int i = 0; i < kNodes; ++i)
            if (!s_Used[i])
            {
                s_Used[i] = true;
                s_Nodes[i] = SceneNode();
                s_Nodes[i].renderer = &renderer;
                return i;
            }
        return kInvalidSceneHandle;
    }
    // Expects a handle that Add returned. The node keeps its renderer pointer after being freed,
    // which is what lets it be returned here.
    static RendererBase* Remove(SceneHandle handle)
    {
        s_Used[handle] = false;
        return s_Nodes[handle].renderer;
    }
    // A handle out of range, such as the invalid one, gives null. A freed node is still returned,
    // since only the range is checked.
    static SceneNode* Node(SceneHandle handle) { return handle >= 0 && handle < kNodes ? &s_Nodes[handle] : nullptr; }
    static AABB* Bounds(SceneHandle handle) { return handle >= 0 && handle < kNodes ? &s_Bounds[handle] : nullptr; }

    // A copy of the hooks, taken before the constructor body replaces them because member
    // initialisers run first. The destructor puts it back, even when an assertion ends the test
    // early.
    SceneHooks saved = GetSceneHooks();
    StandInScene()
    {
        SceneHooks& hooks = GetSceneHooks();
        hooks.addRenderer = &Add;
        hooks.removeRenderer = &Remove;
        hooks.getNode = &Node;
        hooks.getBounds = &Bounds;
        // With no queue for changed bounds, the test depends on the pending pass to bring new
        // bounds into the scene.
        hooks.queueDirtyBounds = nullptr;
    }
    ~StandInScene() { GetSceneHooks() = saved; }
};
} // namespace

TEST(ParticleSystemRenderer, OnlyARendererWithASystemEntersTheSceneAndItsVisibilitySuspendsTheSystem)
{
    StandInScene scene;
    GameObject* lone = NewGameObject("lone");
    std::string error;
    ParticleSystemRenderer* alone =
        static_cast<ParticleSystemRenderer*>(AddComponent(*lone, ClassID_ParticleSystemRenderer, nullptr, &error));
    ASSERT_NE(nullptr, alone) << error;
    GameObject* go = NewGameObject("system");
    ParticleSystem* system = AddSystem(*go, true);
    ParticleSystemRenderer* r = RendererOf(*go);
    for (int pass = 0; pass < 2; ++pass)
        Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(alone->IsInScene());
    // An assertion, because the handle is used below to look up bounds, and for a renderer outside
    // the scene that lookup may give null.
    ASSERT_TRUE(r->IsInScene());
    // The scene node's bounds are the renderer's world bounds.
    r->SetLocalAABB(AABB(Vector3f(0, 1, 0), Vector3f(2, 2, 2)));
    Renderer::ProcessPendingSceneUpdates();
    // The game object was never moved, so its world centre equals the local one just set.
    ExpectVector(Vector3f(0, 1, 0), StandInScene::Bounds(r->GetSceneHandle())->GetCenter());

    // A playing system that can be rebuilt from its emissions stops while unseen.
    ParticleSystemCore& core = system->GetCore();
    // The flag is worked out and stored by hand, as no update has run yet; the suspension tested
    // below depends on it.
    core.GetState().supportsProcedural = core.CheckSupportsProcedural();
    ASSERT_TRUE(core.GetState().supportsProcedural);
    // Play is handed the environment, so the renderer's presence and its place in the scene must
    // be copied there first.
    system->RefreshRendererInputs();
    core.Play(core.jobState.environment, false);
    ASSERT_TRUE(core.IsPlaying());
    r->RendererBecameInvisible();
    EXPECT_FALSE(r->IsVisibleInScene());
    EXPECT_TRUE(core.GetState().culled);
    EXPECT_FALSE(core.IsInList());
    r->RendererBecameVisible();
    EXPECT_TRUE(r->IsVisibleInScene());
    EXPECT_FALSE(core.GetState().culled);
    EXPECT_TRUE(core.IsInList());
    // A stretched renderer keeps the system running.
    r->SetRenderMode(ParticleSystemRenderer::kRenderStretched);
    r->RendererBecameInvisible();
    // The same notification that suspended the system before now leaves it running. The test makes
    // no refresh after changing the mode, so the setter or the notification has to pass the new
    // mode on.
    EXPECT_FALSE(core.GetState().culled);
    core.Stop();
    core.RemoveFromList();
    DestroyObjectHighLevel(lone);
    DestroyObjectHighLevel(go);
}
