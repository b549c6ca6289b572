// The vertex-lit rendering path in the whole engine on the OpenGL device (llvmpipe): objects lit by
// real lights through a camera on the vertex-lit path get at most the device's eight fixed-function
// lights and the fixed-function lighting formula; and a camera stored on that path in a level file
// written by the data writer draws its level's cube with the vertex-lit passes only.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// An odd size and an orthographic camera of half height 81 x 0.125 / 2: pixel centres fall on
// whole world units (pixel 40 is x = 0, pixel 56 is x = 2).
constexpr int kSize = 81;
constexpr float kUnitsPerPixel = 0.125f;
// This comes to 5.0625 world units, so the view runs from -5.0625 to 5.0625 on both axes of the
// square window.
constexpr float kOrthoSize = kSize * kUnitsPerPixel * 0.5f;

// Gives the pixel whose centre shows a world coordinate, for x and y alike because the window is
// square. The tests pass 0, 2 and -2: for 2, 7.0625 / 0.125 = 56.5, and taking off the half pixel
// between a pixel's edge and its centre gives 56; -2 gives 24. The coordinate must lie inside the
// view, as nothing is clamped.
int PixelOf(float world)
{
    return (int)std::lround((world + kOrthoSize) / kUnitsPerPixel - 0.5f);
}

// Reads a whole shader source from the render loop shader folder. A file that cannot be opened is
// not reported here: the text comes back empty, and the caller's check of SetScript has to catch
// it.
std::string ShaderText(const char* file)
{
    std::ifstream in(std::string(KAVRA_RENDER_LOOP_SHADERS) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the scene by hand: SetUp makes the render settings and a camera at the origin looking
// along +z, the tests add squares and lights, and RenderCamera draws one image to read back. Game
// objects and plain objects are kept in separate lists because TearDown has to remove them at
// different stages.
class VertexLitLights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        ASSERT_NE(nullptr, GetLightManagerPtr());
        // The window must be kSize on both sides: PixelOf and the camera's orthographic size are
        // both worked out from it.
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        DefaultTextures::Create();
        m_Settings = NewObject<RenderSettings>();
        m_Settings->Reset();
        // The settings are put into the manager slot by hand, so TearDown has to empty that slot
        // before it deletes them.
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = m_Settings;
        m_Settings->PostLoad(kPostLoadDefault);
        // With black ambient light the measured colour is the sum of the lights alone. The formula
        // test sets its own ambient colour over this.
        m_Settings->SetAmbientLight(ColorRGBAf(0, 0, 0, 1));

        GameObject* gameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        // A black background makes a pixel that the square misses read 0, which no expected value
        // of these tests comes near.
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kOrthoSize);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        m_Camera->SetRenderingPath(kRenderPathVertexLit);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }
    // The order matters: first the camera and the game objects go, then the removals they left
    // pending are carried out, and after that come the settings, shaders, materials and meshes.
    // Deleting a mesh or material earlier would take it from under a renderer still known to the
    // scene.
    void TearDown() override
    {
        m_Camera->SetEnabled(false);
        DeleteGameObjectTree(&m_Camera->GetGameObject());
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        // Emptied before the delete, so that the context does not keep a pointer to a deleted
        // object.
        GetManagerContext().m_Managers[ManagerContext::kRenderSettings] = nullptr;
        DeleteObjectInternal(m_Settings);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        // The device is shared with other tests, so lights and fixed-function lighting are
        // switched off rather than left on for the next one.
        TestGLDevice().DisableLights(0);
        TestGLDevice().SetFFLighting(false, false, 0);
    }

    // Makes a new shader and material from the built-in diffuse source and hands both to m_Objects
    // for deletion, so the caller must not delete the result. The checks are EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    Material* DiffuseMaterial()
    {
        std::string text;
        EXPECT_TRUE(ReadBuiltinShaderText("Normal-Diffuse.shader", text));
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text));
        m_Objects.push_back(shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        m_Objects.push_back(material);
        return material;
    }
    // Adds a light of the given type and strength, owned by m_GameObjects. The rotation is left
    // alone, so a directional light shines along +z, straight at the squares. The range is not set
    // either: the point light test counts on the 10 that Reset leaves.
    Light& AddLight(int32_t type, const Vector3f& position, float intensity)
    {
        GameObject* gameObject = NewGameObject("light");
        GetTransform(*gameObject)->SetPosition(position);
        Light* light = NewObject<Light>();
        light->Reset();
        light->SetType(type);
        light->SetIntensity(intensity);
        gameObject->AttachComponent(*light);
        light->PostLoad(kPostLoadDefault);
        m_GameObjects.push_back(gameObject);
        return *light;
    }
    // A square of (cells + 1)² vertices, normal -z (towards the camera), drawn with the material.
    void AddSquare(Material& material, const Vector3f& position, float halfSize, int cells)
    {
        // Vertex lighting is exact at the vertices and interpolated between them, so the grid
        // decides where a pixel can be compared with the formula.
        std::vector<Vector3f> vertices, normals;
        std::vector<uint32_t> triangles;
        const int n = cells + 1;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                // With halfSize 4 and 4 cells the columns stand at -4, -2, 0, 2 and 4, so the
                // points 0, 2 and -2 that the formula test reads are vertices. One cell gives the
                // four corners alone. Zero cells would divide by zero.
                vertices.push_back(Vector3f(-halfSize + 2.0f * halfSize * x / cells, -halfSize + 2.0f * halfSize * y / cells, 0));
                normals.push_back(Vector3f(0, 0, -1));
            }
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x)
            {
                // The corners of a cell, with a at the lower left, b to its right, c diagonally
                // opposite and d above a. For 4 cells, n is 5, and the cell x = 1, y = 2 has a =
                // 11, b = 12, c = 17, d = 16.
                const uint32_t a = (uint32_t)(y * n + x), b = a + 1, c = a + (uint32_t)n + 1, d = a + (uint32_t)n;
                // Both triangles of the cell are listed in both windings (a, c, b reverses a, b,
                // c), so the square is drawn whichever side the pass culls.
                const uint32_t quad[12] = {a, b, c, a, c, d, a, c, b, a, d, c};
                triangles.insert(triangles.end(), quad, quad + 12);
            }
        Mesh* mesh = NewObject<Mesh>();
        // A failed ASSERT leaves this method but not the test that called it; the test then goes
        // on without the square and fails at its pixel checks as well.
        ASSERT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
        ASSERT_TRUE(mesh->SetNormals(normals.data(), (uint32_t)normals.size()));
        ASSERT_TRUE(mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kMeshTopologyTriangles));
        mesh->RecalculateBounds();
        m_Objects.push_back(mesh);
        GameObject* gameObject = NewGameObject("square");
        GetTransform(*gameObject)->SetPosition(position);
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(&material), 0);
        m_GameObjects.push_back(gameObject);
        // The renderer joins the scene during this frame step, not when it is attached. Without it
        // the check below would fail and the camera would have nothing to cull.
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        ASSERT_TRUE(renderer->IsInScene());
    }
    // Culls and draws once, outside the player's frame loop. The cull results have to outlive
    // Render, which reads them.
    void RenderCamera()
    {
        CullResults results;
        m_Camera->Cull(results);
        ASSERT_TRUE(results.culled);
        // Checks the path that culling chose, not the one set on the camera: had another path been
        // taken, the pixel values would be testing the wrong lighting.
        ASSERT_EQ(kRenderPathVertexLit, results.renderingPath);
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        GetSceneHooks().applyPendingRemovals();
    }

    // Owned by the fixture, although the manager context points to it too.
    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    // Squares and lights; the camera's game object is not in here and is deleted on its own.
    std::vector<GameObject*> m_GameObjects;
    // Shaders, materials and meshes, deleted in the order of their creation once the game objects
    // are gone.
    std::vector<Object*> m_Objects;
};
} // namespace

// Ten equal directional lights facing the square: the device has eight fixed-function lights, so
// eight of them light it (each adds its intensity); with the device limited to three, three do.
TEST_F(VertexLitLights, TenLightsGiveTheDevicesEightLights)
{
    // The expected colour below is worked out for eight lights, so a device with another limit
    // stops the test here rather than at a puzzling pixel.
    ASSERT_EQ(8, GetGraphicsCaps().lightCountLimit);
    Material* diffuse = DiffuseMaterial();
    AddSquare(*diffuse, Vector3f(0, 0, 5), 2.0f, 1);
    // The lights meet the square head on, so N.L is 1 and each light that counts adds 0.05. Eight
    // give 0.4, about 102 of 255; nine would give about 115 and all ten about 128, well outside
    // the tolerance of 2.
    for (int i = 0; i < 10; ++i)
        AddLight(kLightDirectional, Vector3f::zero, 0.05f);
    RenderCamera();
    const int eight = ChannelByte(8 * 0.05f);
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), eight, eight, eight, 255, 2));

    // The device switches off only lights below its limit: all go before the limit drops.
    TestGLDevice().DisableLights(0);
    // The limit belongs to the global caps, so it is put back straight after the draw, before any
    // check. A failed ASSERT inside RenderCamera returns from that method alone, so the line that
    // restores it still runs.
    const int saved = GetGraphicsCaps().lightCountLimit;
    GetGraphicsCaps().lightCountLimit = 3;
    RenderCamera();
    GetGraphicsCaps().lightCountLimit = saved;
    // Three lights give 0.15, about 38 of 255, far enough from the 102 of the first image to show
    // that the image was drawn anew.
    const int three = ChannelByte(3 * 0.05f);
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), three, three, three, 255, 2));
}

// A point light two units in front of the square (range 10), with an ambient colour: per vertex,
// ambient / 2 (the fixed-function ambient) plus the light by its attenuation 1 / (1 + 25 d² / r²)
// and by N.L.
TEST_F(VertexLitLights, ALitSquareFollowsTheFixedFunctionFormula)
{
    m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    Material* diffuse = DiffuseMaterial();
    // Four cells over a width of 8 put vertices at the three points read below; with a single cell
    // the colours there would be interpolated from the distant corners.
    AddSquare(*diffuse, Vector3f(0, 0, 5), 4.0f, 4);
    AddLight(kLightPoint, Vector3f(0, 0, 3), 1.0f);
    RenderCamera();
    const float ambient = 0.1f;
    // Straight below the light d² is 4, so the attenuation is 1 / (1 + 1) = 0.5 and N.L is 1. With
    // the ambient 0.1 this makes 0.6, or 153 of 255.
    const float below = ambient + 1.0f / (1.0f + 25.0f * 4.0f / 100.0f);
    // Two units aside d² is 2² + 2² = 8, which gives 1 / (1 + 2), and the light arrives at 45
    // degrees. The sum is 0.1 + 0.333 x 0.707 = 0.336, about 86 of 255.
    const float aside = ambient + 1.0f / (1.0f + 25.0f * 8.0f / 100.0f) * std::cos(45.0f * 3.14159265f / 180.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(0)), ChannelByte(below), ChannelByte(below), ChannelByte(below), 255, 3));
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(2), PixelOf(0)), ChannelByte(aside), ChannelByte(aside), ChannelByte(aside), 255, 3));
    // The same distance and angle as the point before, but along y: an error in one axis alone
    // would show here.
    EXPECT_TRUE(PixelNear(ReadPixel(PixelOf(0), PixelOf(-2)), ChannelByte(aside), ChannelByte(aside), ChannelByte(aside), 255, 3));
}

namespace
{
constexpr int kLevelSize = 32;
// Path IDs: the camera's game object, transform and camera; the cube's game object, transform,
// filter and renderer; its material, shader and mesh.
constexpr int32_t kCameraPathID = 10, kCubePathID = 20, kMaterialPathID = 30, kShaderPathID = 31, kMeshPathID = 32;

// The steps have to run in order: WriteLevel saves the level and deletes its source objects,
// LoadLevel reads it back and notes what came in, and RunFrame draws it. TearDown deletes by the
// noted instance IDs.
class VertexLitLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kLevelSize, kLevelSize));
    }
    void TearDown() override
    {
        // The IDs are looked up without loading, so an object that has already gone is skipped.
        // The cast holds because LoadLevel notes game objects alone in this list.
        for (int32_t id : m_LevelObjects)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteGameObjectTree(static_cast<GameObject*>(object));
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        // The assets follow once the pending removals are done, as the cube's renderer used them
        // until then.
        for (int32_t id : m_LevelAssets)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
        ShutdownPreloadManager();
    }

    // A camera on the vertex-lit path looking along +z at a cube drawn with the pass counter.
    void WriteLevel()
    {
        // The cube comes from the built-in meshes and is borrowed: unlike the shader and the
        // material, it is not deleted at the end of this method.
        Mesh* cube = nullptr;
        for (const BuiltinMeshFiles::Entry& entry : m_Builtins.meshes)
            if (entry.name == "Cube.fbx")
                cube = entry.mesh;
        ASSERT_NE(nullptr, cube);
        SerializedFileWriter writer;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(ShaderText("PassCounter.shader")));
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));

        GameObject* viewer = NewGameObject("Viewer");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        camera->SetRenderingPath(kRenderPathVertexLit);
        viewer->AttachComponent(*camera);
        GameObject* box = NewGameObject("Box");
        GetTransform(*box)->SetPosition(Vector3f(0, 0, 5));
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        box->AttachComponent(*filter);
        box->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(cube));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);

        // All ten objects get their path IDs before the first one is added, because they refer to
        // one another: the renderer (23) to the material (30), the filter (22) to the mesh (32).
        // An object added before its targets were mapped would have no path ID to write for them.
        writer.MapReference(shader->GetInstanceID(), 0, kShaderPathID);
        writer.MapReference(material->GetInstanceID(), 0, kMaterialPathID);
        writer.MapReference(cube->GetInstanceID(), 0, kMeshPathID);
        writer.MapReference(viewer->GetInstanceID(), 0, kCameraPathID);
        writer.MapReference(GetTransform(*viewer)->GetInstanceID(), 0, kCameraPathID + 1);
        writer.MapReference(camera->GetInstanceID(), 0, kCameraPathID + 2);
        writer.MapReference(box->GetInstanceID(), 0, kCubePathID);
        writer.MapReference(GetTransform(*box)->GetInstanceID(), 0, kCubePathID + 1);
        writer.MapReference(filter->GetInstanceID(), 0, kCubePathID + 2);
        writer.MapReference(renderer->GetInstanceID(), 0, kCubePathID + 3);
        // The chain stops at the first object the writer refuses. The result is kept rather than
        // asserted here, so that the objects below are deleted in either case.
        const bool added = writer.AddObject(kShaderPathID, ClassID_Shader, *shader) &&
                           writer.AddObject(kMaterialPathID, ClassID_Material, *material) &&
                           writer.AddObject(kMeshPathID, ClassID_Mesh, *cube) &&
                           writer.AddObject(kCameraPathID, ClassID_GameObject, *viewer) &&
                           writer.AddObject(kCameraPathID + 1, ClassID_Transform, *GetTransform(*viewer)) &&
                           writer.AddObject(kCameraPathID + 2, ClassID_Camera, *camera) &&
                           writer.AddObject(kCubePathID, ClassID_GameObject, *box) &&
                           writer.AddObject(kCubePathID + 1, ClassID_Transform, *GetTransform(*box)) &&
                           writer.AddObject(kCubePathID + 2, ClassID_MeshFilter, *filter) &&
                           writer.AddObject(kCubePathID + 3, ClassID_MeshRenderer, *renderer);
        m_Path = m_Folder.Path("vertex-lit-level");
        const bool written = added && writer.WriteToFile(m_Path);
        // The originals must be gone before LoadLevel, which picks out the level's objects by the
        // names Viewer and Box and would otherwise find these as well.
        DeleteGameObjectTree(viewer);
        DeleteGameObjectTree(box);
        Renderer::ProcessPendingSceneUpdates();
        DeleteObjectInternal(material);
        DeleteObjectInternal(shader);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    // Loads the written file on top of what is there and returns its camera, or null if the load
    // could not start or no Viewer came in. Along the way it notes the objects and assets that
    // TearDown has to delete.
    Camera* LoadLevel()
    {
        LogCapture log(LogCapture::kQuietConsole);
        LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 1, kLoadLevelAdditive, true);
        EXPECT_NE(nullptr, operation);
        if (operation == nullptr)
            return nullptr;
        // A single step is expected to finish the load; the test does not wait for further frames.
        GetPreloadManager().RunFrameStep();
        // Read before Release, after which the operation may no longer be touched.
        const bool done = operation->IsDone();
        operation->Release();
        EXPECT_TRUE(done);
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
        Camera* found = nullptr;
        dynamic_array<Object*> objects;
        // The search covers the whole process, not just this level, hence the filter by name
        // below.
        Object::FindObjectsOfType(ClassID_GameObject, &objects, false);
        for (Object* object : objects)
        {
            GameObject* gameObject = static_cast<GameObject*>(object);
            const std::string name = gameObject->GetName();
            if (name != "Viewer" && name != "Box")
                continue;
            m_LevelObjects.push_back(gameObject->GetInstanceID());
            if (name == "Viewer")
                found = static_cast<Camera*>(gameObject->QueryComponent(ClassID_Camera));
            // The viewer has no mesh renderer, so this finds the box's material and, through it,
            // the shader. Loaded assets do not go away with their game object and have to be noted
            // one by one.
            if (MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponent(ClassID_MeshRenderer)))
                if (Material* material = renderer->GetMaterial(0).Get())
                {
                    m_LevelAssets.insert(material->GetInstanceID());
                    if (Shader* shader = material->GetShaderNoDefault())
                        m_LevelAssets.insert(shader->GetInstanceID());
                }
            if (MeshFilter* filter = static_cast<MeshFilter*>(gameObject->QueryComponent(ClassID_MeshFilter)))
                if (Mesh* mesh = filter->GetSharedMesh().Get())
                    m_LevelAssets.insert(mesh->GetInstanceID());
        }
        return found;
    }

    // Draws one frame by the player's steps. The render manager's update comes before the cameras
    // because that is where new renderers enter the scene; drawn the other way round, the first
    // frame would miss the cube.
    void RunFrame()
    {
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
    }

    TempFolder m_Folder;
    BuiltinMeshFiles m_Builtins;
    std::string m_Path;
    // Instance IDs rather than pointers, so that TearDown can tell whether an object still exists.
    std::vector<int32_t> m_LevelObjects;
    // A set, so an asset reached twice is deleted once.
    std::set<int32_t> m_LevelAssets;
};
} // namespace

// The cube's front and back faces both cover the centre (the counter draws without culling): on
// the vertex-lit path each adds ALWAYS (32) and VERTEX (64); switched to forward, ALWAYS and
// FORWARDBASE (32 each).
TEST_F(VertexLitLevel, ALevelCameraOnTheVertexLitPathDrawsVertexLitPasses)
{
    // An ASSERT that fails inside WriteLevel returns from there alone; this wrapper makes it end
    // the test too, before a missing file is loaded.
    ASSERT_NO_FATAL_FAILURE(WriteLevel());
    Camera* camera = LoadLevel();
    ASSERT_NE(nullptr, camera);
    // The first check shows that the path survived the file, the second that the camera really
    // uses it and has not fallen back to another.
    EXPECT_EQ(kRenderPathVertexLit, camera->GetRenderingPath());
    EXPECT_EQ(kRenderPathVertexLit, camera->GetActualRenderingPath());
    RunFrame();
    // Two faces of 32 + 64 each give 192 in red. Green stays 0, which shows that no FORWARDBASE
    // pass was drawn.
    EXPECT_TRUE(PixelNear(ReadPixel(kLevelSize / 2, kLevelSize / 2), 192, 0, 0, 255));
    // The view is 4 units over 32 pixels, so this pixel lies about 1.8 units from the centre on
    // both axes, off the cube: it shows the cleared background.
    EXPECT_TRUE(PixelNear(ReadPixel(1, 1), 0, 0, 0, 255));

    // The same loaded camera draws again, so the change of colour comes from the path alone: red
    // falls to the two ALWAYS passes and green rises to 64.
    camera->SetRenderingPath(kRenderPathForward);
    RunFrame();
    EXPECT_TRUE(PixelNear(ReadPixel(kLevelSize / 2, kLevelSize / 2), 64, 64, 0, 255));
}
