// Skinned cloth on the real kit: the coefficient records at creation and through the fade, the
// setters' checks, fading in and out, the root bone's motion as acceleration, re-creation when the
// mesh changes, the extra scenes and their worker jobs at the end of the frame (the skinning hands
// over, the cloth writes the simulated vertices back within their limits), and stored skinned
// cloths through the data writer and the asset file manager (with a coefficient count larger than
// the stored records).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/SkinnedArmScene.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The arm's eight vertices weld to six: vertices 4 and 7 repeat 1 and 2. Simulated vertices 0 to 3
// are the first quad (bone 0), 4 and 5 the far edge of the second.
constexpr uint32_t kArmWelded = 6;

bool SameRecord(const ClothConstrainCoefficients& a, const NxClothConstrainCoefficients& b)
{
    return a.maxDistance == b.maxDistance && a.maxDistanceBias == b.maxDistanceBias &&
           a.collisionSphereRadius == b.collisionSphereRadius && a.collisionSphereDistance == b.collisionSphereDistance;
}

Vector3f SkinnedPosition(SkinnedMeshRenderer& renderer, Mesh& mesh, uint32_t i)
{
    const VertexData& data = mesh.GetVertexData();
    const uint32_t stride = data.GetStream(0).stride;
    Vector3f p;
    std::memcpy(&p, renderer.GetSkinnedVertices().data() + (size_t)i * stride + data.GetChannel(kVertexChannelVertex).offset,
                sizeof(p));
    return p;
}
} // namespace

class SkinnedClothWorld : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 1.0, 3));
        m_WasPlaying = IsWorldPlaying();
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        for (SkinnedArm& arm : m_Arms)
            arm.Destroy();
        m_Arms.clear();
        // Extra scenes left without cloth go at the next end of the frame.
        GetPlayerLoopHooks().physicsEndFrame();
        PhysicsWorldTest::TearDown();
    }
    SkinnedCloth& MakeSkinnedCloth()
    {
        m_Arms.push_back(MakeSkinnedArm(MakeSkinnedArmMesh(false)));
        SkinnedCloth& cloth = Add<SkinnedCloth>(*m_Arms.back().root);
        return cloth;
    }
    SkinnedArm& Arm() { return m_Arms.back(); }
    // One frame of `seconds`: the late update, then the end of the frame.
    void Frame(SkinnedCloth& cloth, double seconds)
    {
        TimeManagerDriver::NextFrame(*m_Time, seconds);
        cloth.LateUpdate();
        GetPlayerLoopHooks().physicsEndFrame();
    }
    std::vector<SkinnedArm> m_Arms;
    bool m_WasPlaying = false;
};

TEST_F(SkinnedClothWorld, CreationLinksTheRendererAndAddsDefaultCoefficients)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(&cloth, Arm().renderer->GetSkinnedCloth());
    EXPECT_EQ(kArmWelded, cloth.GetSyncedVertexCount());
    // One map entry per mesh vertex, no render buffers of its own.
    EXPECT_EQ(8u, cloth.GetVertexMap().size());
    EXPECT_FALSE(cloth.HasSeparateRenderBuffers());
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_DISABLE_COLLISION);
    // In an extra scene, not the dynamics scene.
    EXPECT_NE(GetDynamicsScene(), &cloth.GetKitCloth()->getScene());
    const std::vector<ClothConstrainCoefficients> stored = cloth.GetCoefficients();
    ASSERT_EQ(kArmWelded, stored.size());
    for (const ClothConstrainCoefficients& c : stored)
    {
        EXPECT_EQ(0.05f, c.maxDistance);
        EXPECT_EQ(0.0f, c.maxDistanceBias);
        EXPECT_EQ(0.5f, c.collisionSphereRadius);
        EXPECT_EQ(0.0f, c.collisionSphereDistance);
    }
    EXPECT_EQ(0.5f, cloth.GetWorldVelocityScale());
    EXPECT_EQ(1.0f, cloth.GetWorldAccelerationScale());
    // Disabling unlinks the renderer; enabling links it again.
    cloth.SetEnabled(false);
    EXPECT_EQ(nullptr, Arm().renderer->GetSkinnedCloth());
    cloth.SetEnabled(true);
    EXPECT_EQ(&cloth, Arm().renderer->GetSkinnedCloth());
}

TEST_F(SkinnedClothWorld, TheFadeScalesOnlyWhatTheKitReceives)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    std::vector<ClothConstrainCoefficients> records(kArmWelded);
    for (uint32_t i = 0; i < kArmWelded; ++i)
        records[i] = ClothConstrainCoefficients{0.2f * (float)(i + 1), 0.5f, 0.25f, 0.125f};
    ASSERT_TRUE(cloth.SetCoefficients(records.data(), records.size()));
    // Disabled, then fading in over 2 s: 1 s of frame time is half way.
    cloth.SetEnabled(false);
    cloth.SetEnabledFading(true, 2.0f);
    EXPECT_TRUE(cloth.GetEnabled());
    EXPECT_EQ(0.0f, cloth.GetCurrentFade());
    TimeManagerDriver::NextFrame(*m_Time, 1.0);
    cloth.LateUpdate();
    EXPECT_FLOAT_EQ(0.5f, cloth.GetCurrentFade());
    const std::vector<NxClothConstrainCoefficients>* kit = &cloth.GetKitCloth()->getConstrainCoefficients();
    ASSERT_EQ(kArmWelded, kit->size());
    for (uint32_t i = 0; i < kArmWelded; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(records[i].maxDistance * 0.5f, (*kit)[i].maxDistance);
        EXPECT_EQ(records[i].maxDistanceBias, (*kit)[i].maxDistanceBias);
        EXPECT_EQ(records[i].collisionSphereRadius, (*kit)[i].collisionSphereRadius);
        EXPECT_EQ(records[i].collisionSphereDistance, (*kit)[i].collisionSphereDistance);
        // The stored records keep their values.
        EXPECT_EQ(records[i].maxDistance, cloth.GetCoefficients()[i].maxDistance);
    }
    // At exactly 1 after 2 s: the stored records as they are.
    TimeManagerDriver::NextFrame(*m_Time, 1.0);
    cloth.LateUpdate();
    EXPECT_EQ(1.0f, cloth.GetCurrentFade());
    kit = &cloth.GetKitCloth()->getConstrainCoefficients();
    for (uint32_t i = 0; i < kArmWelded; ++i)
        EXPECT_TRUE(SameRecord(records[i], (*kit)[i])) << i;
    // The wrong number of records is refused and changes nothing.
    LogCapture log(LogCapture::kQuietConsole);
    std::vector<ClothConstrainCoefficients> wrong(kArmWelded + 1);
    EXPECT_FALSE(cloth.SetCoefficients(wrong.data(), wrong.size()));
    EXPECT_EQ(1, log.Count("Number of coefficients must match number of vertices!")) << log.Text();
    EXPECT_GE(log.Count(LogType::Error), 1);
    EXPECT_EQ(records[5].maxDistance, cloth.GetCoefficients()[5].maxDistance);
}

TEST_F(SkinnedClothWorld, FadingOutEndsDisabled)
{
    struct Case
    {
        float time;
        int framesUntilDisabled;
    };
    // No fade time: disabled in the same late update; 0.5 s at 0.25 s a frame: in the second.
    for (const Case& c : {Case{0.0f, 1}, Case{0.5f, 2}})
    {
        SCOPED_TRACE(c.time);
        SkinnedCloth& cloth = MakeSkinnedCloth();
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        TimeManagerDriver::NextFrame(*m_Time, 1.0);
        cloth.LateUpdate();
        ASSERT_EQ(1.0f, cloth.GetCurrentFade());
        cloth.SetEnabledFading(false, c.time);
        EXPECT_TRUE(cloth.GetEnabled());
        int frames = 0;
        while (cloth.GetEnabled() && frames < 10)
        {
            TimeManagerDriver::NextFrame(*m_Time, 0.25);
            cloth.LateUpdate();
            ++frames;
        }
        EXPECT_EQ(c.framesUntilDisabled, frames);
        EXPECT_FALSE(cloth.GetEnabled());
        EXPECT_EQ(0.0f, cloth.GetCurrentFade());
        EXPECT_EQ(nullptr, Arm().renderer->GetSkinnedCloth());
    }
}

TEST_F(SkinnedClothWorld, TheRootBonesMotionBecomesAcceleration)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    cloth.SetExternalAcceleration(Vector3f(0.0f, 3.0f, 0.0f));
    cloth.SetWorldVelocityScale(0.5f);
    cloth.SetWorldAccelerationScale(2.0f);
    Transform& root = *GetTransform(*Arm().root);
    auto acceleration = [&](double seconds) {
        TimeManagerDriver::NextFrame(*m_Time, seconds);
        cloth.LateUpdate();
        const NxVec3 a = cloth.GetKitCloth()->getExternalAcceleration();
        return Vector3f(a.x, a.y, a.z);
    };
    // At rest: the base only.
    EXPECT_EQ(Vector3f(0.0f, 3.0f, 0.0f), acceleration(0.5));
    // Starting to move +2 in x per 0.5 s: v = -4 (the reversed velocity), the velocity term
    // v |v| x 0.5 = -8 and the acceleration term -(0 - v) / 0.5 x 2 = -16.
    root.SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    Vector3f a = acceleration(0.5);
    EXPECT_FLOAT_EQ(-24.0f, a.x);
    EXPECT_FLOAT_EQ(3.0f, a.y);
    // At constant velocity only the velocity term is left.
    root.SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    a = acceleration(0.5);
    EXPECT_FLOAT_EQ(-8.0f, a.x);
    EXPECT_FLOAT_EQ(0.0f, a.z);
}

TEST_F(SkinnedClothWorld, AnotherMeshIsTakenUpAtTheNextSkinningUpdate)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    NxCloth* first = cloth.GetKitCloth();
    ASSERT_NE(nullptr, first);
    // A mesh of four vertices: one quad on bone 0.
    Mesh* quad = NewObject<Mesh>();
    const Vector3f vertices[4] = {{0, -0.1f, 5}, {1, -0.1f, 5}, {1, 0.1f, 5}, {0, 0.1f, 5}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetVertices(vertices, 4));
    ASSERT_TRUE(quad->SetNormals(normals, 4));
    ASSERT_TRUE(quad->SetIndices(indices, 6, 0, kMeshTopologyTriangles));
    Arm().renderer->SetMesh(quad);
    cloth.UpdateFromSkinning(vertices, normals, nullptr, sizeof(Vector3f));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(4u, cloth.GetVertexMap().size());
    EXPECT_EQ(4u, cloth.GetSyncedVertexCount());
    EXPECT_EQ(4u, cloth.GetCoefficients().size());
    ASSERT_EQ(4u, cloth.GetKitCloth()->getConstrainPositions().size());
    EXPECT_EQ(vertices[2].y, cloth.GetKitCloth()->getConstrainPositions()[2].y);
    EXPECT_EQ(vertices[2].x, cloth.GetKitCloth()->getConstrainPositions()[2].x);
    // The same mesh again keeps the cloth.
    NxCloth* second = cloth.GetKitCloth();
    cloth.UpdateFromSkinning(vertices, normals, nullptr, sizeof(Vector3f));
    EXPECT_EQ(second, cloth.GetKitCloth());
    Arm().renderer->SetMesh(Arm().mesh);
    DeleteObjectInternal(quad);
}

TEST_F(SkinnedClothWorld, ExtraScenesAreSteppedOnWorkerJobsAndWrittenBack)
{
    // The end of the frame's jobs on real workers (the thread checker's build runs this program).
    CreateJobScheduler();
    SetIsWorldPlaying(true);
    SkinnedCloth& a = MakeSkinnedCloth();
    SkinnedCloth& b = MakeSkinnedCloth();
    ASSERT_NE(nullptr, a.GetKitCloth());
    ASSERT_NE(nullptr, b.GetKitCloth());
    // Two cloths go to two scenes: the second slot holds fewer particles than the first.
    NxScene* sceneA = &a.GetKitCloth()->getScene();
    NxScene* sceneB = &b.GetKitCloth()->getScene();
    if (PhysicsManager::GetExtraScenes().size() > 1)
    {
        EXPECT_NE(sceneA, sceneB);
    }
    // The first quad follows its skin exactly; the far edge hangs within 0.3 of its skin.
    std::vector<ClothConstrainCoefficients> records(kArmWelded, ClothConstrainCoefficients{0.0f, 0.0f, 0.0f, 0.0f});
    records[4].maxDistance = records[5].maxDistance = 0.3f;
    ASSERT_TRUE(a.SetCoefficients(records.data(), records.size()));
    ASSERT_TRUE(b.SetCoefficients(records.data(), records.size()));
    // The second arm bent up by 90 degrees.
    m_Arms[1].Bend(90.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        TimeManagerDriver::NextFrame(*m_Time, 0.02);
        a.LateUpdate();
        b.LateUpdate();
        GetPlayerLoopHooks().physicsEndFrame();
    }
    EXPECT_EQ(1.0f, a.GetCurrentFade());
    const float r2 = 0.3f + 1e-3f;
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which);
        SkinnedArm& arm = m_Arms[which];
        ASSERT_FALSE(arm.renderer->GetSkinnedVertices().empty());
        // The skin's own positions: the second quad straight out (which 0) or turned up (which 1).
        const Vector3f skinFar[2] = {which == 0 ? Vector3f(2, -0.1f, 5) : Vector3f(1.1f, 1, 5),
                                     which == 0 ? Vector3f(2, 0.1f, 5) : Vector3f(0.9f, 1, 5)};
        // Pinned vertices: 0 and 3 on bone 0 alone, 2 welded with 7 of bone 1 (the later vertex of a
        // welded group gives the position).
        EXPECT_NEAR(0.0f, Magnitude(SkinnedPosition(*arm.renderer, *arm.mesh, 0) - Vector3f(0, -0.1f, 5)), 1e-4f);
        EXPECT_NEAR(0.0f, Magnitude(SkinnedPosition(*arm.renderer, *arm.mesh, 3) - Vector3f(0, 0.1f, 5)), 1e-4f);
        const Vector3f welded = which == 0 ? Vector3f(1, 0.1f, 5) : Vector3f(0.9f, 0, 5);
        EXPECT_NEAR(0.0f, Magnitude(SkinnedPosition(*arm.renderer, *arm.mesh, 2) - welded), 1e-4f);
        // Mesh vertices 5 and 6 are the free ones: moved by gravity and their links, held by their limit.
        for (int k = 0; k < 2; ++k)
        {
            const Vector3f p = SkinnedPosition(*arm.renderer, *arm.mesh, 5 + k);
            EXPECT_LE(Magnitude(p - skinFar[k]), r2) << k;
            // Simulated, not the skin's own position; the straight arm's edge sags.
            EXPECT_GT(Magnitude(p - skinFar[k]), 0.05f) << k;
            if (which == 0)
            {
                EXPECT_LT(p.y, skinFar[k].y - 0.05f) << k;
            }
        }
    }
    // A scene whose last cloth went is released at the next end of the frame.
    a.SetEnabled(false);
    a.Deactivate(0);
    EXPECT_EQ(nullptr, a.GetKitCloth());
    if (sceneA != sceneB)
    {
        GetPlayerLoopHooks().physicsEndFrame();
        const std::vector<NxScene*>& slots = PhysicsManager::GetExtraScenes();
        EXPECT_EQ(slots.end(), std::find(slots.begin(), slots.end(), sceneA));
        EXPECT_NE(slots.end(), std::find(slots.begin(), slots.end(), sceneB));
    }
    SetIsWorldPlaying(m_WasPlaying);
    for (SkinnedArm& arm : m_Arms)
        arm.Destroy();
    m_Arms.clear();
    DestroyJobScheduler();
}

TEST_F(SkinnedClothWorld, AnEmptyDynamicsSceneMadeAnewKeepsTheSkinnedCloths)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    NxCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(nullptr, kit);
    NxScene* scene = &kit->getScene();
    NxScene* dynamics = GetDynamicsScene();
    ASSERT_EQ(0u, dynamics->getNbActors());
    // After unused assets were unloaded the empty dynamics scene is made again; the extra scene
    // holding the cloth (and so the kit cloth the component points at) stays.
    PhysicsManager::RecreateSceneIfEmpty();
    const std::vector<NxScene*>& slots = PhysicsManager::GetExtraScenes();
    ASSERT_NE(slots.end(), std::find(slots.begin(), slots.end(), scene));
    ASSERT_EQ(1u, scene->getNbCloths());
    EXPECT_EQ(kit, scene->getCloths()[0]);
    SetIsWorldPlaying(true);
    Frame(cloth, 0.02);
    EXPECT_EQ(kit, cloth.GetKitCloth());
    EXPECT_FALSE(Arm().renderer->GetSkinnedVertices().empty());
}

namespace
{
// A stored skinned cloth whose coefficient count may claim more records than it holds.
struct StoredSkinnedCloth
{
    int32_t storedElements = 2;
    int32_t claimedElements = 2;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        PPtr<GameObject> gameObject;
        uint8_t enabled = 1;
        float bending = 0.5f, stretching = 0.75f, damping = 0.1f, thickness = 0.05f;
        bool gravity = false, self = true;
        Vector3f external(0, 1, 0), random(2, 0, 0);
        float velocityScale = 0.25f, accelerationScale = 3.0f;
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(bending, "m_BendingStiffness");
        transfer.Transfer(stretching, "m_StretchingStiffness");
        transfer.Transfer(damping, "m_Damping");
        transfer.Transfer(thickness, "m_Thickness");
        transfer.Transfer(gravity, "m_UseGravity");
        transfer.Transfer(self, "m_SelfCollision");
        transfer.Align();
        transfer.Transfer(external, "m_ExternalAcceleration");
        transfer.Transfer(random, "m_RandomAcceleration");
        transfer.Transfer(velocityScale, "m_WorldVelocityScale");
        transfer.Transfer(accelerationScale, "m_WorldAccelerationScale");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            std::vector<ClothConstrainCoefficients> list;
            transfer.Transfer(list, "m_Coefficients", 1);
            return;
        }
        int32_t count = claimedElements;
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < storedElements; ++i)
        {
            float maxDistance = 0.1f * (float)(i + 1), bias = -0.5f, radius = 0.25f, distance = 0.125f;
            transfer.Transfer(maxDistance, "maxDistance");
            transfer.Transfer(bias, "maxDistanceBias");
            transfer.Transfer(radius, "collisionSphereRadius");
            transfer.Transfer(distance, "collisionSphereDistance");
        }
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "SkinnedCloth", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TEST(SkinnedClothFile, StoredFieldsAndCoefficientsBoundedByTheBytesLeft)
{
    struct Case
    {
        int32_t stored, claimed;
        size_t expected;
    };
    // 25 stored records are 400 bytes: a claim of 40 fits the bytes at one byte a record but not at
    // sixteen, and is refused rather than read past the records.
    for (bool typeTrees : {false, true})
        for (const Case& c : {Case{2, 2, 2}, Case{25, 25, 25}, Case{25, 40, 0}, Case{0, 0x7FFFFFFF, 0}})
        {
            SCOPED_TRACE(testing::Message() << c.claimed << (typeTrees ? " with type trees" : " without type trees"));
            ScopedDataFiles data;
            const std::string path = data.Path("level");
            StoredSkinnedCloth stored;
            stored.storedElements = c.stored;
            stored.claimedElements = c.claimed;
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, ClassID_SkinnedCloth, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
            LogCapture log(LogCapture::kQuietConsole);
            SkinnedCloth* cloth =
                dynamic_cast<SkinnedCloth*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
            ASSERT_NE(nullptr, cloth);
            const std::vector<ClothConstrainCoefficients> records = cloth->GetCoefficients();
            ASSERT_EQ(c.expected, records.size());
            if (c.expected == 0 && c.claimed != 0)
            {
                EXPECT_GE(log.Count(LogType::Error), 1) << log.Text();
            }
            EXPECT_FLOAT_EQ(0.5f, cloth->GetBendingStiffness());
            EXPECT_FALSE(cloth->GetUseGravity());
            EXPECT_EQ(Vector3f(2, 0, 0), cloth->GetRandomAcceleration());
            EXPECT_FLOAT_EQ(0.25f, cloth->GetWorldVelocityScale());
            EXPECT_FLOAT_EQ(3.0f, cloth->GetWorldAccelerationScale());
            for (size_t i = 0; i < records.size(); ++i)
            {
                EXPECT_FLOAT_EQ(0.1f * (float)(i + 1), records[i].maxDistance) << i;
                EXPECT_FLOAT_EQ(-0.5f, records[i].maxDistanceBias) << i;
                EXPECT_FLOAT_EQ(0.25f, records[i].collisionSphereRadius) << i;
                EXPECT_FLOAT_EQ(0.125f, records[i].collisionSphereDistance) << i;
            }
            // Without a game object there is no kit cloth.
            EXPECT_EQ(nullptr, cloth->GetKitCloth());
            DeleteObjectInternal(cloth);
        }
}

TEST(SkinnedClothFile, ASkinnedClothWrittenByItsOwnTransferReadsBack)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    SkinnedCloth* original = NewObject<SkinnedCloth>();
    original->Reset();
    original->SetWorldVelocityScale(0.75f);
    original->SetWorldAccelerationScale(0.125f);
    original->SetDamping(0.5f);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_SkinnedCloth, *original));
    ASSERT_TRUE(writer.WriteToFile(path));
    DeleteObjectInternal(original);
    SkinnedCloth* cloth =
        dynamic_cast<SkinnedCloth*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, cloth);
    EXPECT_FLOAT_EQ(0.75f, cloth->GetWorldVelocityScale());
    EXPECT_FLOAT_EQ(0.125f, cloth->GetWorldAccelerationScale());
    EXPECT_FLOAT_EQ(0.5f, cloth->GetDamping());
    EXPECT_TRUE(cloth->GetCoefficients().empty());
    DeleteObjectInternal(cloth);
}
