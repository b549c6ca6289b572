// The skinned mesh renderer and the per-frame skinning pass on a device whose vertex buffers keep a
// CPU copy (so the deformed vertices can be read back), with and without the job scheduler's
// workers, and the device-skinning branch against a device that offers GPU skinning objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Support/LogCapture.h"
#include "Support/SkinnedArmScene.h"

namespace
{
// A buffer whose streams live in its CPU copy; mapping always works unless told otherwise.
class CopyVBO : public BufferedVBO
{
public:
    void UpdateIndexData(const IndexUploadData&) override {}
    void DrawVBO(const VertexChannelBindings&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) override { ++draws; }
    void DrawWithClientIndices(const VertexChannelBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                               uint32_t) override {}
    bool MapVertexStream(VertexStreamMapping& out, int32_t stream) override
    {
        return !refuseMap && BufferedVBO::MapVertexStream(out, stream);
    }
    bool VertexDataLost() const override { return false; }
    void FlagDynamicBuffersLost() override {}
    void FlagBuffersLost() override {}
    bool refuseMap = false;
    int draws = 0;
};

struct FakeGpuSkin : GpuSkinningData
{
    int sourceUpdates = 0, boneUpdates = 0, runs = 0;
    std::vector<Matrix4x4f> bones;
    bool lastFlag = false;
};

class SkinningTestDevice : public GfxNullDevice
{
public:
    VBO* CreateVBO() override
    {
        CopyVBO* vbo = new CopyVBO();
        m_VBOList.Add(vbo);
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override { delete vbo; }
    GpuSkinningData* CreateGpuSkinningData() override { return offerGpuSkinning ? new FakeGpuSkin() : nullptr; }
    void DeleteGpuSkinningData(GpuSkinningData* data) override
    {
        ++deletedSkins;
        delete data;
    }
    bool RunGpuSkinning(GpuSkinningData* data, bool last) override
    {
        FakeGpuSkin* skin = static_cast<FakeGpuSkin*>(data);
        ++skin->runs;
        skin->lastFlag = last;
        return true;
    }
    bool UpdateGpuSkinSource(GpuSkinningData* data, const void*, const void*, bool) override
    {
        ++static_cast<FakeGpuSkin*>(data)->sourceUpdates;
        return true;
    }
    bool UpdateGpuSkinBones(GpuSkinningData* data, int32_t count, const Matrix4x4f* poses) override
    {
        FakeGpuSkin* skin = static_cast<FakeGpuSkin*>(data);
        ++skin->boneUpdates;
        skin->bones.assign(poses, poses + count);
        return true;
    }
    void BeginSkinning(int32_t maxCount) override
    {
        ++begins;
        GfxNullDevice::BeginSkinning(maxCount);
    }
    uint32_t InsertCpuFence() override { return ++fences; }
    uint32_t GetNextCpuFence() override { return fences + 1; }

    bool offerGpuSkinning = false;
    int deletedSkins = 0, begins = 0;
    uint32_t fences = 0;
};

Vector3f SkinnedPosition(const SkinnedMeshRenderer& renderer, int vertex)
{
    const CopyVBO* vbo = static_cast<const CopyVBO*>(renderer.GetVertexBuffer());
    Vector3f p(NAN, NAN, NAN);
    if (vbo == nullptr || vbo->GetCopy() == nullptr)
        return p;
    const StreamInfo& stream = vbo->GetStream(0);
    memcpy(&p, vbo->GetCopy() + stream.offset + (size_t)stream.stride * vertex, sizeof(p));
    return p;
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class SkinnedMeshRendererTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_SkinnedMeshRenderer))
            SkinnedMeshRenderer::RegisterClass();
        Object::BuildClassBitSets();
        SetSkinningJobFunction(&DeformSkinnedMeshJob);
    }
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override { SetGfxDevice(nullptr); }

    SkinningTestDevice m_Device;
};

// The bent arm's second quad: bind (2, -0.1, 5) is (1, -0.1) from the elbow, turned to (0.1, 1).
const Vector3f kBentFarCorner(1.1f, 1.0f, 5.0f);
} // namespace

TEST_F(SkinnedMeshRendererTest, PassSkinsVisibleRenderersIntoTheirBuffers)
{
    for (bool workers : {false, true})
    {
        SCOPED_TRACE(workers ? "on the workers" : "on the calling thread");
        if (workers)
            CreateJobScheduler();
        SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(false));
        EXPECT_TRUE(arm.renderer->IsInSkinnedList());
        arm.Bend(90.0f);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        ASSERT_NE(arm.renderer->GetVertexBuffer(), nullptr);
        EXPECT_EQ(m_Device.begins, 1);
        ExpectNear(SkinnedPosition(*arm.renderer, 0), Vector3f(0, -0.1f, 5));
        ExpectNear(SkinnedPosition(*arm.renderer, 5), kBentFarCorner);
        // The mesh waits for the fence taken before the jobs.
        EXPECT_TRUE(arm.mesh->IsWaitingOnCPUFence());
        EXPECT_EQ(arm.mesh->GetCurrentCPUFence(), m_Device.fences);
        EXPECT_FALSE(arm.renderer->IsSkinPending());
        // Invisible renderers leave the list and are not skinned.
        arm.renderer->BecameInvisible();
        EXPECT_FALSE(arm.renderer->IsInSkinnedList());
        arm.Bend(0.0f);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        ExpectNear(SkinnedPosition(*arm.renderer, 5), kBentFarCorner);
        arm.renderer->BecameVisible();
        arm.renderer->SetEnabled(false);
        arm.renderer->UpdateSceneRegistration();
        EXPECT_FALSE(arm.renderer->IsInSkinnedList());
        arm.Destroy();
        if (workers)
            DestroyJobScheduler();
        m_Device.begins = 0;
    }
}

// Bone indices outside [0, bind-pose count) are refused before any palette is read; negative ones
// included.
TEST_F(SkinnedMeshRendererTest, BoneIndicesOutsideTheBindPosesAreRefused)
{
    for (int32_t bad : {2, 7, -1, -100000})
    {
        SCOPED_TRACE(bad);
        Mesh* mesh = MakeSkinnedArmMesh(false);
        BoneInfluence influences[8] = {};
        for (int v = 0; v < 8; ++v)
        {
            influences[v].weight[0] = 1.0f;
            influences[v].boneIndex[0] = v == 6 ? bad : 0;
        }
        mesh->SetBoneWeights(influences, 8);
        SkinnedArm arm = MakeSkinnedArm(mesh);
        LogCapture log(LogCapture::kQuietConsole);
        SkinningJob job;
        EXPECT_FALSE(arm.renderer->PrepareSkin(0, 0, job, nullptr));
        EXPECT_EQ(log.Count(LogType::Error), 1);
        EXPECT_NE(log.Text().find("Bone influences do not match bones."), std::string::npos);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        EXPECT_EQ(arm.renderer->GetVertexBuffer(), nullptr);
        arm.Destroy();
    }
}

// Blend shapes apply before the bones: the lowered quad is lifted in bind space, then bent.
TEST_F(SkinnedMeshRendererTest, BakeAppliesBlendShapesBeforeBones)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(true));
    arm.Bend(90.0f);
    Mesh* baked = NewObject<Mesh>();
    arm.renderer->BakeMesh(*baked);
    dynamic_array<Vector3f> vertices;
    ASSERT_TRUE(baked->ExtractVertices(vertices));
    ASSERT_EQ(vertices.size(), 8u);
    ExpectNear(vertices[1], Vector3f(1, -0.1f, 5));
    ExpectNear(vertices[5], kBentFarCorner);
    EXPECT_TRUE(baked->GetBoneWeights().empty());
    EXPECT_EQ(baked->GetTotalIndexCount(), 12u);
    // Bounds from the pose: the bent quad reaches y = 1.
    EXPECT_NEAR(baked->GetBounds().GetCenter().y + baked->GetBounds().GetExtent().y, 1.0f, 1e-4f);
    // Without weights the lowered quad stays down.
    arm.renderer->SetBlendShapeWeight(0, 0.0f);
    arm.renderer->BakeMesh(*baked);
    ASSERT_TRUE(baked->ExtractVertices(vertices));
    ExpectNear(vertices[5], Vector3f(11.1f, 1.0f, 5.0f));
    DeleteObjectInternal(baked);
    arm.Destroy();
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeights)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(true));
    SkinnedMeshRenderer& r = *arm.renderer;
    EXPECT_EQ(r.GetBlendShapeWeights().size(), 1u);
    EXPECT_EQ(r.GetActiveBlendShapeCount(), 1);
    r.SetBlendShapeWeight(0, 1e-4f);
    EXPECT_EQ(r.GetActiveBlendShapeCount(), 0);
    EXPECT_FLOAT_EQ(r.GetBlendShapeWeight(0), 1e-4f);
    EXPECT_EQ(r.GetBlendShapeWeight(1), 0.0f);
    LogCapture log(LogCapture::kQuietConsole);
    r.SetBlendShapeWeight(1, 5.0f);
    EXPECT_NE(log.Text().find("Array index (1) is out of bounds (size=1)"), std::string::npos);
    EXPECT_EQ(r.GetBlendShapeWeights().size(), 1u);
    arm.Destroy();
}

TEST_F(SkinnedMeshRendererTest, StoredBoundsComeFromThePose)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(false));
    SkinnedMeshRenderer& r = *arm.renderer;
    EXPECT_TRUE(r.IsStoredBoundsDirty());
    AABB local = r.GetLocalBounds();
    EXPECT_FALSE(r.IsStoredBoundsDirty());
    EXPECT_NEAR(local.GetCenter().x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.GetExtent().x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.GetExtent().y, 0.1f, 1e-5f);
    // Stored bounds stay once computed; with updates off screen they follow the bones.
    arm.Bend(90.0f);
    r.SetTransformDirty();
    EXPECT_NEAR(r.GetLocalBounds().GetExtent().x, 1.0f, 1e-5f);
    r.SetUpdateWhenOffscreen(true);
    local = r.GetLocalBounds();
    EXPECT_NEAR(local.GetCenter().y + local.GetExtent().y, 1.0f, 1e-5f);
    EXPECT_NEAR(local.GetCenter().x + local.GetExtent().x, 1.1f, 1e-5f);
    // Given bounds stay.
    r.SetUpdateWhenOffscreen(false);
    r.SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    EXPECT_FALSE(r.IsStoredBoundsDirty());
    r.SetTransformDirty();
    EXPECT_EQ(r.GetLocalBounds().GetCenter(), Vector3f(1, 2, 3));
    // Fewer bones than bind poses: the pose gives no bounds, the box is zero and stays dirty.
    SkinnedArm second = MakeSkinnedArm(MakeSkinnedArmMesh(false));
    dynamic_array<PPtr<Transform>> one;
    one.push_back(PPtr<Transform>(&second.Bone(0)));
    second.renderer->SetBones(one);
    second.renderer->SetTransformDirty();
    EXPECT_EQ(second.renderer->GetLocalBounds().GetExtent(), Vector3f::zero);
    EXPECT_TRUE(second.renderer->IsStoredBoundsDirty());
    second.Destroy();
    arm.Destroy();
}

// A renderer that became visible this frame skins itself on its first draw; a buffer that cannot
// be mapped keeps the renderer unskinned without harm.
TEST_F(SkinnedMeshRendererTest, FirstDrawSkinsImmediately)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(false));
    arm.Bend(90.0f);
    EXPECT_TRUE(arm.renderer->IsSkinPending());
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    arm.renderer->Render(0, bindings);
    ASSERT_NE(arm.renderer->GetVertexBuffer(), nullptr);
    ExpectNear(SkinnedPosition(*arm.renderer, 5), kBentFarCorner);
    EXPECT_EQ(static_cast<CopyVBO*>(arm.renderer->GetVertexBuffer())->draws, 1);
    EXPECT_EQ(m_Device.fences, 1u);
    static_cast<CopyVBO*>(arm.renderer->GetVertexBuffer())->refuseMap = true;
    arm.Bend(0.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    ExpectNear(SkinnedPosition(*arm.renderer, 5), kBentFarCorner);
    arm.Destroy();
}

// With a device skin and the player setting on, a skin-only renderer hands its matrices to the
// device instead of queuing a CPU job; blend shapes keep it on the CPU.
TEST_F(SkinnedMeshRendererTest, DeviceSkinningBranch)
{
    PlayerSettings* settings = NewObject<PlayerSettings>();
    settings->gpuSkinning = true;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    m_Device.offerGpuSkinning = true;
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(false));
    ASSERT_NE(arm.renderer->GetDeviceSkin(), nullptr);
    EXPECT_TRUE(arm.renderer->CanUseDeviceSkinning());
    arm.Bend(90.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    FakeGpuSkin* skin = static_cast<FakeGpuSkin*>(arm.renderer->GetDeviceSkin());
    EXPECT_EQ(skin->sourceUpdates, 1);
    EXPECT_EQ(skin->boneUpdates, 1);
    EXPECT_EQ(skin->runs, 1);
    EXPECT_TRUE(skin->lastFlag);
    EXPECT_EQ(skin->GetVertexCount(), 8);
    EXPECT_EQ(skin->GetBonesPerVertex(), 1);
    EXPECT_EQ(skin->GetDestinationBuffer(), arm.renderer->GetVertexBuffer());
    ASSERT_EQ(skin->bones.size(), 2u);
    // The second skin matrix takes the bind-space far corner to the bent one.
    const Vector3f bind(2, -0.1f, 5);
    ExpectNear(skin->bones[1].MultiplyPoint3(bind), kBentFarCorner);
    // The buffer was made for the device (stream 0 not dynamic).
    EXPECT_NE(arm.renderer->GetVertexBuffer()->GetStreamMode(0), kStreamModeDynamic);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    EXPECT_EQ(skin->sourceUpdates, 1); // set up once
    EXPECT_EQ(skin->runs, 2);

    // Release drops the buffer and the skin; restore asks for a new skin only.
    arm.renderer->ReleaseDeviceResources();
    EXPECT_EQ(arm.renderer->GetVertexBuffer(), nullptr);
    EXPECT_EQ(arm.renderer->GetDeviceSkin(), nullptr);
    EXPECT_EQ(m_Device.deletedSkins, 1);
    arm.renderer->RestoreDeviceResources();
    EXPECT_NE(arm.renderer->GetDeviceSkin(), nullptr);
    EXPECT_EQ(arm.renderer->GetVertexBuffer(), nullptr);

    SkinnedArm shaped = MakeSkinnedArm(MakeSkinnedArmMesh(true));
    shaped.Bend(90.0f);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    EXPECT_EQ(static_cast<FakeGpuSkin*>(shaped.renderer->GetDeviceSkin())->runs, 0);
    ExpectNear(SkinnedPosition(*shaped.renderer, 5), kBentFarCorner);
    EXPECT_EQ(shaped.renderer->GetVertexBuffer()->GetStreamMode(0), kStreamModeDynamic);
    shaped.Destroy();
    arm.Destroy();
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DeleteObjectInternal(settings);
}

// A hundred renderers skinned on the workers write the same bytes as on the calling thread.
TEST_F(SkinnedMeshRendererTest, HundredRenderersOnTheWorkersMatchOneThread)
{
    constexpr int kCount = 100;
    std::vector<std::vector<uint8_t>> results[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool workers = pass == 1;
        if (workers)
            CreateJobScheduler();
        std::vector<SkinnedArm> arms;
        for (int i = 0; i < kCount; ++i)
        {
            arms.push_back(MakeSkinnedArm(MakeSkinnedArmMesh(i % 3 == 0)));
            arms.back().renderer->SetQuality(i % 2 == 0 ? 1 : 4);
            arms.back().Bend((float)i * 0.9f);
        }
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
        for (SkinnedArm& arm : arms)
        {
            const CopyVBO* vbo = static_cast<const CopyVBO*>(arm.renderer->GetVertexBuffer());
            ASSERT_NE(vbo, nullptr);
            results[pass].emplace_back(vbo->GetCopy(), vbo->GetCopy() + vbo->GetCopySize());
        }
        ExpectNear(SkinnedPosition(*arms[kCount - 1].renderer, 0), Vector3f(0, -0.1f, 5));
        for (SkinnedArm& arm : arms)
            arm.Destroy();
        if (workers)
            DestroyJobScheduler();
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(results[0][i], results[1][i]) << "renderer " << i;
}

namespace
{
// An animator stand-in (class 95) and an animation interface whose skeleton is a table of world
// matrices; node i carries the bone-name hash 100 + i.
class FakeAnimator : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(FakeAnimator, Behaviour, 95, false)

public:
    FakeAnimator(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

class FakeAnimation : public AnimationInterface
{
public:
    const void* GetGlobalSkeletonPose(Object&) override { return offerPose ? &nodes : nullptr; }
    bool CalculateBoneMatrices(Object&, const uint16_t* indices, int32_t count, Matrix4x4f* out) override
    {
        ++directCalls;
        for (int32_t i = 0; i < count; ++i)
            out[i] = nodes[indices[i]];
        return true;
    }
    JobFunction GetSkinMatrixJob() override { return &FillPalette; }
    bool BindMeshBonesToSkeleton(Object&, const uint32_t* hashes, int32_t count, uint16_t* out) override
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if (hashes[i] < 100 || hashes[i] >= 100 + nodes.size())
                return false;
            out[i] = (uint16_t)(hashes[i] - 100);
        }
        return true;
    }

    static int32_t FillPalette(void* data)
    {
        SkinMatrixJobData& request = *static_cast<SkinMatrixJobData*>(data);
        const std::vector<Matrix4x4f>& nodes = *static_cast<const std::vector<Matrix4x4f>*>(request.skeletonPose);
        for (int32_t i = 0; i < request.boneCount; ++i)
        {
            Matrix4x4f world;
            MultiplyMatrices4x4(request.rootMatrix, nodes[request.skeletonIndices[i]], world);
            MultiplyMatrices4x4(world, request.bindPoses[i], request.palette[i]);
        }
        return 0;
    }

    std::vector<Matrix4x4f> nodes;
    bool offerPose = true;
    int directCalls = 0;
};
} // namespace

// Without bones of its own the renderer takes them from the nearest animator's skeleton: palettes
// from the animator's job on the workers in the pass, node matrices asked directly when it skins on
// its own; the animator's release event drops the binding.
TEST_F(SkinnedMeshRendererTest, BonesFromAnAnimator)
{
    FakeAnimation animation;
    // Node 0: the upper bone at rest; node 1: the elbow bent 90 degrees.
    Matrix4x4f upper, lower;
    upper.SetTranslate(Vector3f(0, 0, 5));
    lower.SetTR(Vector3f(1, 0, 5), Quaternionf(0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    animation.nodes = {upper, lower};
    SetAnimationInterface(&animation);
    CreateJobScheduler();
    Mesh* mesh = MakeSkinnedArmMesh(false);
    const uint32_t hashes[2] = {100, 101};
    mesh->SetBoneNameHashes(hashes, 2);
    SkinnedArm arm = MakeSkinnedArm(mesh);
    GameObject* holder = NewGameObject("Animated");
    GetTransform(*arm.root)->SetParent(GetTransform(*holder), 0);
    FakeAnimator* animator =
        static_cast<FakeAnimator*>(Object::AllocateAndAssignInstanceID(FakeAnimator::Factory(kMemBaseObject, kCreateObjectDefault)));
    holder->AttachComponent(*animator);
    arm.renderer->SetBones(dynamic_array<PPtr<Transform>>());
    arm.renderer->SetMeshAndBones(mesh, dynamic_array<PPtr<Transform>>());

    EXPECT_EQ(arm.renderer->GetBoundAnimator(), animator);
    ASSERT_EQ(arm.renderer->GetSkeletonIndices().size(), 2u);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    EXPECT_EQ(animation.directCalls, 0);
    ExpectNear(SkinnedPosition(*arm.renderer, 5), kBentFarCorner);

    // Without a pose the matrices are asked for on the main thread.
    animation.offerPose = false;
    animation.nodes[1].SetTranslate(Vector3f(1, 0, 5));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, nullptr);
    EXPECT_EQ(animation.directCalls, 1);
    ExpectNear(SkinnedPosition(*arm.renderer, 5), Vector3f(2, -0.1f, 5));

    // The animator releasing its binding data (event 3) clears the binding; the next use binds again.
    animator->InvokeEvent(3);
    SkinningJob job;
    ASSERT_TRUE(arm.renderer->PrepareSkin(0, 0, job, nullptr));
    job.Release();
    EXPECT_EQ(arm.renderer->GetSkeletonIndices().size(), 2u);

    // A mesh whose hashes do not match its bind poses cannot bind.
    LogCapture log(LogCapture::kQuietConsole);
    mesh->SetBoneNameHashes(hashes, 1);
    arm.renderer->BindToAnimator();
    EXPECT_TRUE(arm.renderer->GetSkeletonIndices().empty());
    EXPECT_NE(log.Text().find("Bones do not match bindpose."), std::string::npos);

    arm.renderer->ClearBoneBinding();
    // The arm goes with the holder it hangs under.
    DeleteGameObjectTree(holder);
    arm.root = nullptr;
    arm.Destroy();
    DestroyJobScheduler();
    SetAnimationInterface(nullptr);
}

// Animation curves "blendShape.<channel>" bind to a renderer's blend-shape weights (custom binding 20).
TEST_F(SkinnedMeshRendererTest, BlendShapeAnimationBinding)
{
    SkinnedMeshRenderer::InitializeClass();
    IAnimationBinding* binding = AnimationBindingTable::GetCustomBinding(20);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(AnimationBindingTable::GetCustomBindingClassID(20), ClassID_SkinnedMeshRenderer);
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(true));

    GenericBinding generic;
    EXPECT_FALSE(binding->GenerateBinding("blendShape.lift", true, generic));
    EXPECT_FALSE(binding->GenerateBinding("material._Color", false, generic));
    ASSERT_TRUE(binding->GenerateBinding("blendShape.lift", false, generic));
    EXPECT_EQ(generic.attribute, BindingHash(std::string("lift")));
    uint32_t bound = 99;
    EXPECT_EQ(binding->BindValue(*arm.renderer, generic, bound), (int32_t)ParamFloat);
    EXPECT_EQ(bound, 0u);
    GenericBinding other;
    ASSERT_TRUE(binding->GenerateBinding("blendShape.frown", false, other));
    EXPECT_EQ(binding->BindValue(*arm.renderer, other, bound), -1);

    BoundCurve curve;
    curve.targetObject = arm.renderer;
    curve.attribute = 0;
    curve.customBinding = binding;
    binding->SetFloatValue(curve, 37.5f);
    EXPECT_EQ(arm.renderer->GetBlendShapeWeight(0), 37.5f);
    EXPECT_EQ(binding->GetFloatValue(curve), 37.5f);

    EXPECT_EQ(binding->SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[0]"),
              "blendShape.lift");
    EXPECT_EQ(binding->SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[1]"), "");
    generic.attribute = 3;
    EXPECT_EQ(binding->CurveAttributeToSerializedPath(generic), "m_BlendShapeWeights.Array.data[3]");
    arm.Destroy();
    SkinnedMeshRenderer::CleanupClass();
    EXPECT_EQ(AnimationBindingTable::GetCustomBinding(20), nullptr);
}

// A pass that reads colours from a mesh without them gives the mesh white ones, uploaded with the
// buffer; the skinned stream keeps only positions and normals.
TEST_F(SkinnedMeshRendererTest, ColourReadingDrawsAddWhiteColours)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(false));
    ASSERT_FALSE(arm.mesh->GetVertexData().HasChannel(kVertexChannelColor));
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    LogCapture log(LogCapture::kQuietConsole);
    arm.renderer->Render(0, bindings);
    EXPECT_TRUE(arm.mesh->GetVertexData().HasChannel(kVertexChannelColor));
    dynamic_array<ColorRGBA32> colors;
    ASSERT_TRUE(arm.mesh->ExtractColors32(colors));
    ASSERT_EQ(colors.size(), 8u);
    EXPECT_EQ(colors[7], ColorRGBA32(255, 255, 255, 255));
    EXPECT_NE(arm.renderer->GetVertexBuffer()->GetChannel(kVertexChannelColor).dimension, 0);
    EXPECT_EQ(arm.mesh->GetVertexData().GetStream(0).channelMask & (1u << kVertexChannelColor), 0u);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    arm.Destroy();
}
