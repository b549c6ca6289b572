// Meshes built, read and combined from real C# on the script runtime: the vertex and index round
// trip, sub-meshes and strips, the refusals of a mesh that may not be accessed, out-of-range
// indices, combining with records that name no mesh, the mesh filter's own copy, and a skinned
// renderer's bake into a missing mesh; and a mesh built in C# drawn on the OpenGL device (llvmpipe).
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Objects/ComponentTestSupport.h"
#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/MeshScriptBindings.h"
#include "Runtime/Rendering/RendererScriptBindings.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// The real renderer classes, not the test stand-ins: the filter's add handler casts its receiver.
const bool s_NoStandIns = SkipComponentStandIn(ClassID_MeshFilter) && SkipComponentStandIn(ClassID_MeshRenderer) &&
                          SkipComponentStandIn(ClassID_SkinnedMeshRenderer) && SkipComponentStandIn(ClassID_Renderer);
void RegisterMeshClasses()
{
    SetCoreClassCallbacks(ClassID_Mesh, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Renderer, &Renderer::RegisterClass, &Renderer::InitializeClass, nullptr,
                          &Renderer::CleanupClass);
    SetCoreClassCallbacks(ClassID_MeshRenderer, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_MeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_SkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterClass,
                          &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
    AddModuleICallRegistration(&RegisterMeshScriptBindings);
    AddModuleICallRegistration(&RegisterRendererScriptBindings);
}

const bool s_MeshesAdded = AddBehaviourTestModule(&RegisterMeshClasses);

std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(no result)";
}

std::string Call(const char* method, MonoObject* argument = nullptr)
{
    void* args[] = {argument};
    return Text(CallStatic("MeshProbe", method, argument != nullptr ? args : nullptr));
}

Mesh* MeshOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? static_cast<Mesh*>(GetCachedPtrFromManagedWrapper(wrapper)) : nullptr;
}

class MeshScripts : public BehaviourTest
{
};
} // namespace

TEST_F(MeshScripts, VerticesAndTrianglesRoundTripAndRecalculate)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Normals of triangles wound clockwise seen from -z face -z; no colours or second uv set.
    EXPECT_EQ(Call("RoundTrip"), "4 1,1,0 1 0,1,2,0,2,3 1 0,0,0 1,1,0 0,0,-1 0 0 0 0 True");
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

TEST_F(MeshScripts, NullChannelArraysRemoveTheirChannels)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Call("NullChannels"), "4,4,4,4,4 0,0,0,0,0 0 0 4 6");
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

TEST_F(MeshScripts, SubMeshesKeepTheirTopologyAndTrianglesLeaveOne)
{
    EXPECT_EQ(Call("SubMeshes"), "3:0,1,2:0,1,2,3:3 1:3,2,1");
}

TEST_F(MeshScripts, AStripBecomesTrianglesAndBack)
{
    EXPECT_EQ(Call("Strips"), "0,1,3,3,1,2 4 0,1,1,2,3,3");
}

TEST_F(MeshScripts, AMeshThatMayNotBeAccessedRefusesWithItsName)
{
    void* args[] = {CreateScriptingString("locked")};
    MonoObject* wrapper = CallStatic("MeshProbe", "Quad", args);
    Mesh* mesh = MeshOf(wrapper);
    ASSERT_NE(mesh, nullptr);
    mesh->SetReadable(false);
    LogCapture log(LogCapture::kQuietConsole);
    void* lockedArgs[] = {wrapper};
    MonoObject* total = CallStatic("MeshProbe", "LockedReads", lockedArgs);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(total)), 0);
    EXPECT_EQ(log.Count("Not allowed to access vertices on mesh 'locked'"), 1);
    EXPECT_EQ(log.Count("Not allowed to access triangles on mesh 'locked'"), 1);
    EXPECT_EQ(log.Count("Not allowed to access normals on mesh 'locked'"), 1);
    EXPECT_EQ(log.Count("Not allowed to call RecalculateNormals() on mesh 'locked'"), 1);
    // MarkDynamic refuses silently; the strip still becomes the sub-mesh's triangle.
    EXPECT_EQ(log.Count(LogType::Error), 4) << log.Text();
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    ASSERT_TRUE(mesh->GetIndices(indices, 0));
    ASSERT_EQ(indices.size(), 3u);
    EXPECT_EQ(indices[2], 3u);
}

TEST_F(MeshScripts, IndicesOutOfRangeAreLoggedAndAnswerNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    // A negative sub-mesh count is refused before the mesh is looked at.
    EXPECT_EQ(Call("OutOfRange"), "1 null 0 0 -1");
    EXPECT_EQ(log.Count("GetBlendShapeName: blend shape index 0 is out of range (0..-1)."), 1);
    EXPECT_EQ(log.Count("Failed getting topology. Submesh index is out of bounds."), 1);
    EXPECT_EQ(log.Count("subMeshCount can't be set to negative value"), 1);
}

TEST_F(MeshScripts, SkinRecordsAndBindPosesRoundTrip)
{
    EXPECT_EQ(Call("Skin"), "4 1 2");
}

TEST_F(MeshScripts, CombiningSkipsARecordWithoutAMesh)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Call("Combine"), "4 6 True True");
    EXPECT_EQ(log.Count("Combine mesh instance 1 is null."), 1);
}

TEST_F(MeshScripts, StaticBatchingTakesOnlyMeshesAndNeedsALiveCombinedMesh)
{
    GameObject* holder = NewGameObject("not a mesh");
    LogCapture log(LogCapture::kQuietConsole);
    // The record naming a game object adds no vertices and gets an empty sub-mesh.
    EXPECT_EQ(Call("Batch", GetOrCreateScriptingWrapper(holder)), "Combined Mesh 4 2 False NullReferenceException");
    DestroyGameObject(holder);
}

TEST_F(MeshScripts, AFilterCopiesItsMeshOnFirstAccess)
{
    GameObject* holder = NewGameObject("filtered");
    std::string error;
    ASSERT_NE(AddComponent(*holder, ClassID_MeshFilter, nullptr, &error), nullptr) << error;
    EXPECT_EQ(Call("Filter", GetOrCreateScriptingWrapper(holder)), "True True True True 4");
    DestroyGameObject(holder);
}

TEST_F(MeshScripts, ARendererWhoseMeshIsDestroyedHasZeroBounds)
{
    GameObject* holder = NewGameObject("bounded");
    GetTransform(*holder)->SetPosition(Vector3f(2, 3, 4));
    std::string error;
    ASSERT_NE(AddComponent(*holder, ClassID_MeshFilter, nullptr, &error), nullptr) << error;
    ASSERT_NE(AddComponent(*holder, ClassID_MeshRenderer, nullptr, &error), nullptr) << error;
    // The quad spans (-1, -1, 0) to (1, 1, 0) around the object; without it nothing is left at its place.
    EXPECT_EQ(Call("BoundsWithoutMesh", GetOrCreateScriptingWrapper(holder)), "2,3,4 1,1,0 2,3,4 0,0,0");
    DestroyGameObject(holder);
}

TEST_F(MeshScripts, BakingIntoNoMeshRaises)
{
    GameObject* holder = NewGameObject("skinned");
    std::string error;
    ASSERT_NE(AddComponent(*holder, ClassID_SkinnedMeshRenderer, nullptr, &error), nullptr) << error;
    EXPECT_EQ(Call("BakeNull", GetOrCreateScriptingWrapper(holder)), "7 skinned NullReferenceException");
    DestroyGameObject(holder);
}

TEST_F(MeshScripts, AMeshBuiltInScriptDrawsWhereItsVerticesSay)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    Mesh* mesh = MeshOf(CallStatic("MeshProbe", "RightHalf"));
    ASSERT_NE(mesh, nullptr);
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    device.SetColor(white);
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    DrawMeshNow(bindings, *mesh, Matrix4x4f().SetIdentity(), -1);
    // Identity matrices: the quad covers x from the middle of the screen to its right edge.
    const int w = device.GetCurrentTargetWidth(), h = device.GetCurrentTargetHeight();
    for (const int y : {1, h / 2, h - 2})
    {
        EXPECT_TRUE(PixelNear(ReadPixel(w / 4, y), 0, 0, 0, 255)) << y;
        EXPECT_TRUE(PixelNear(ReadPixel(w * 3 / 4, y), 255, 255, 255, 255)) << y;
        EXPECT_TRUE(PixelNear(ReadPixel(w - 2, y), 255, 255, 255, 255)) << y;
    }
    ResetTestDeviceState();
}
