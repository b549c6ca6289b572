// The forward rendering path on the OpenGL device (surfaceless llvmpipe), in one run:
// - a wall of N Diffuse cubes (game objects with MeshFilter and MeshRenderer sharing the built-in cube
//   mesh and one material of the shipped "Diffuse" shader) seen by one camera that renders into a
//   1280x720 render texture, driven through the player's frame steps (the render manager's renderer
//   update, PlayerRenderFrame: culling, Camera::Render and the camera's render loop), against the
//   same draw list made directly with GL calls: the mesh's own vertex and index buffers, the
//   fixed-function state the Diffuse pass asks for (lighting on, the material colour as ambient
//   and diffuse, a white texture modulated by the lit colour), the camera's matrices and the
//   render texture's framebuffer (the engine draws Diffuse's forward base pass, per pixel, so its side
//   does at least the raw side's work). The scene holds no light (adding one means lighting the raw side
//   the same way), so it is lit by the ambient term alone on both sides (the cubes draw dark; coverage is compared against the clear
//   colour, not brightness). The two sides take turns within each iteration and every frame ends
//   with glFinish, so llvmpipe's deferred rasterisation is counted on both.
//   Goal for 1,000 cubes: engine frame at most 1.3x the raw one (time_ratio). Also reported: the
//   engine's draw calls per frame and covered_ratio, the pixels its picture covers over the raw
//   one's (1 when both draw the same silhouettes).
// - the sample game's first level as its data writer lays it out (camera, sun, three checker-textured
//   Diffuse cubes), a frame through the player's frame steps against the same draw list made with GL
//   calls (the sun as fixed-function light 0): goal at most 1.3x (BM_SampleSceneFrame_OverRawGL).
// - 1,000 lit, shadowed cubes in Godot 3 (GLES3 under its own Xvfb on llvmpipe, GodotPeer/) and in the
//   engine side by side: a directional light with hard shadows (two cascades) and an unshadowed point
//   light of range 15 in front of the wall, the cubes drawn with the shipped Diffuse lit per pixel in
//   its forward passes, 300 frames each after 30 frames of Godot's warm-up; goal: engine at least 4x faster. Also the peak
//   resident size of each: Godot's process (its ru_maxrss, from run-godot-peer.sh) and the engine's
//   alone on the same scene in a child run of this program (BM_LitCubeFrames_Engine, wait4's
//   ru_maxrss); goal: the engine's below Godot's. And 10,000 cubes under the unshadowed sun (goal:
//   engine faster). The peer is refused when Godot did not report llvmpipe.
// - RenderShadowMap of a directional light with two cascades over N cubes of a caster material (a
//   fixed-function pass and a "ShadowCaster" pass), against the same depth-only draws made directly
//   with GL calls into a depth texture of the same size: each cascade's tile viewport and matrices,
//   and per cascade the cubes whose bounds touch its volume (what the engine's cascade masks keep).
//   The engine's side includes the caster culling, the cascade fit, the sort and the batching.
//   Goal for 1,000 cubes: at most 1.3x the raw side (time_ratio).
// - a camera's surroundings into a cube render texture against six standalone renders of the same
//   face views (goal: at most 1.15x; see BM_CubemapRenderTexture_OverSixRenders).
// - the shadowed frame of 1,000 lit cubes in pieces (cull and sort, the sun's shadow map, its
//   screen-space collector, the clear, base and additive passes; BM_ShadowedFramePieces).
// Run: build/Benchmarks/BenchRendering (--benchmark_filter=OverRawGL, --benchmark_filter=SampleScene,
// --benchmark_filter=GodotPeer, --benchmark_filter=LitCubeFrames, --benchmark_filter=FramePieces, --benchmark_filter=ShadowMap or
// --benchmark_filter=Cubemap).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/VBOGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/ShadowMaps.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;
constexpr float kFieldOfView = 60.0f, kNear = 0.3f, kFar = 1000.0f;
constexpr float kSpacing = 1.5f;
const ColorRGBAf kCubeColor(0.8f, 0.6f, 0.4f, 1.0f);
const ColorRGBAf kClearColor(0.19f, 0.3f, 0.47f, 1.0f);
// GL's own light-model ambient, which the engine leaves as it is while no lights layer sets it.
const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The wall of cubes (the Godot peer's Main.gd lays it out the same way): ceil(sqrt(1.6 N)) columns
// spaced 1.5 apart, centred on the view axis, far enough for all of it to be in view.
struct GridLayout
{
    int columns;
    int rows;
    float distance;
};

GridLayout LayoutFor(int count)
{
    GridLayout g;
    g.columns = (int)std::ceil(std::sqrt(count * 1.6));
    g.rows = (count + g.columns - 1) / g.columns;
    const float tanHalf = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float aspect = (float)kWidth / (float)kHeight;
    g.distance = std::max(g.columns * kSpacing * 0.5f / (tanHalf * aspect), g.rows * kSpacing * 0.5f / tanHalf) * 1.1f + 1.0f;
    return g;
}

// The engine as the player starts it in batch mode, on the direct device, with the built-in
// resources written into a scratch folder; one camera into a 1280x720 render texture and the
// shared cube mesh and material. Started once per program.
struct Engine
{
    bool ok = false;
    const char* error = "not started";
    std::string folder;
    Mesh* cube = nullptr;
    Material* material = nullptr;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;

    Engine()
    {
        char pattern[] = "/tmp/kavra-bench-rendering-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            error = "no scratch folder";
            return;
        }
        folder = pattern;
        const std::string contents = folder + "/Contents";
        ExecuteInitializations();
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
        error = "the engine did not start";
        if (!InitializeEngine())
            return;
        error = "the built-in resource files could not be written";
        if (!WriteBuiltinResourceFiles(contents, contents + "/Data"))
            return;
        RegisterBuiltinResourceFiles(contents);
        // The raw GL side issues its calls on this thread's context.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        error = "no OpenGL device";
        if (!InitializeEngineGraphics(true))
            return;
        error = "no built-in cube mesh";
        Object* mesh = GetBuiltinResourceManager().GetResource(ClassID_Mesh, "Cube.fbx");
        if (mesh == nullptr)
            return;
        cube = static_cast<Mesh*>(mesh);
        error = "the Diffuse shader text could not be read";
        std::string text;
        if (!ReadBuiltinShaderText("Normal-Diffuse.shader", text))
            return;
        error = "no material made from the Diffuse shader";
        material = Material::CreateMaterialFromShaderText(text.c_str(), 0);
        if (material == nullptr || material->GetShader() == nullptr)
            return;
        material->SetColor(FastPropertyName("_Color"), kCubeColor);

        error = "the render texture could not be created";
        target = static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        if (target == nullptr)
            return;
        target->Reset();
        target->SetWidth(kWidth);
        target->SetHeight(kHeight);
        target->SetDepthFormat(2);
        target->PostLoad(kPostLoadCreated);
        if (!target->Create())
            return;

        error = "no camera";
        GameObject* cameraObject = CreateGameObject("Camera", "Camera", nullptr);
        camera = cameraObject != nullptr ? static_cast<Camera*>(cameraObject->QueryComponent(ClassID_Camera)) : nullptr;
        if (camera == nullptr)
            return;
        camera->SetBackgroundColor(kClearColor);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetFov(kFieldOfView);
        camera->SetNear(kNear);
        camera->SetFar(kFar);
        camera->SetTargetTexture(target);
        ok = true;
    }

    ~Engine()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

Engine& GetEngine()
{
    static Engine engine;
    return engine;
}

Transform* TransformOf(GameObject& gameObject)
{
    return AsTransform(gameObject.QueryComponentExactType(ClassID_Transform));
}

// The cubes of one benchmark, made the way a game makes them; one scene exists at a time.
struct CubeScene
{
    int count = 0;
    std::vector<GameObject*> cubes;
    std::vector<Matrix4x4f> worlds;

    CubeScene(Engine& engine, int n) : count(n)
    {
        const GridLayout grid = LayoutFor(n);
        const float toRadians = 3.14159265f / 180.0f;
        const Quaternionf rotation = EulerToQuaternion(Vector3f(20.0f * toRadians, 30.0f * toRadians, 0.0f));
        cubes.reserve((size_t)n);
        worlds.reserve((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            GameObject* cube = CreateGameObject("Cube", "MeshFilter", "MeshRenderer", nullptr);
            if (cube == nullptr)
                break;
            cubes.push_back(cube);
            const float x = ((float)(i % grid.columns) - (float)(grid.columns - 1) * 0.5f) * kSpacing;
            const float y = ((float)(i / grid.columns) - (float)(grid.rows - 1) * 0.5f) * kSpacing;
            Transform* transform = TransformOf(*cube);
            transform->SetPositionAndRotation(Vector3f(x, y, grid.distance), rotation);
            static_cast<MeshFilter*>(cube->QueryComponent(ClassID_MeshFilter))->SetSharedMesh(PPtr<Mesh>(engine.cube));
            Renderer* renderer = static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(engine.material), 0);
            worlds.push_back(transform->GetLocalToWorldMatrix());
        }
    }

    ~CubeScene()
    {
        for (GameObject* cube : cubes)
            DestroyObjectHighLevel(cube, true);
        // The renderers leave the scene registry with the queued removals.
        if (GetSceneHooks().applyPendingRemovals != nullptr)
            GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
    }

    bool Complete() const { return (int)cubes.size() == count; }
};

CubeScene* s_Scene = nullptr;

CubeScene& GetScene(Engine& engine, int count)
{
    if (s_Scene == nullptr || s_Scene->count != count)
    {
        delete s_Scene;
        s_Scene = new CubeScene(engine, count);
    }
    return *s_Scene;
}

// The raw side binds framebuffers behind the device's back: it puts back the binding it found, so
// the device's record of its bound target stays true.
struct FramebufferBindingGuard
{
    GLint previous = 0;
    explicit FramebufferBindingGuard(GLuint framebuffer)
    {
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    }
    ~FramebufferBindingGuard() { gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)previous); }
};

void CallStep(void (*step)())
{
    if (step != nullptr)
        step();
}

// One frame of the player's rendering: visibility start, the render manager's renderer update,
// the cameras rendered, the frame ended, then glFinish.
void EngineFrame()
{
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    CallStep(steps.beginFrameVisibility);
    CallStep(steps.renderManagerEndFrameUpdate);
    PlayerRenderFrame(false);
    GetGfxDevice().EndFrame();
    CallStep(steps.sceneEndFrame);
    gGL.glFinish();
}

// What the raw side draws with: the engine's own buffers and target, the camera's matrices and a
// white texture of its own (the Diffuse pass's default _MainTex).
struct RawGL
{
    GLuint framebuffer = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint whiteTexture = 0;
    int stride = 0;
    uintptr_t positionOffset = 0, normalOffset = 0, uvOffset = 0;
    GLsizei indexCount = 0;
    uintptr_t firstIndexByte = 0; // into the index buffer, past the vertices when they share one
    Matrix4x4f view, projection;
    const char* error = nullptr;

    RawGL(Engine& engine)
    {
        error = "the render texture has no framebuffer";
        // Through the back buffer first: the device binds nothing for a target it already has.
        RenderTexture::SetActive(nullptr);
        RenderTexture::SetActive(engine.target);
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        RenderTexture::SetActive(nullptr);
        framebuffer = (GLuint)bound;
        if (framebuffer == 0)
            return;

        error = "the cube mesh has no OpenGL buffer with positions, normals and uvs";
        const uint32_t channels = (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTexCoord0);
        VBOGL* vbo = dynamic_cast<VBOGL*>(engine.cube->GetDeviceBuffer(channels));
        if (vbo == nullptr || engine.cube->GetSubMeshCount() == 0)
            return;
        const ChannelInfo& position = vbo->GetChannel(kVertexChannelVertex);
        const ChannelInfo& normal = vbo->GetChannel(kVertexChannelNormal);
        const ChannelInfo& uv = vbo->GetChannel(kVertexChannelTexCoord0);
        if (!position.IsValid() || !normal.IsValid() || !uv.IsValid() || position.format != kChannelFormatFloat ||
            normal.format != kChannelFormatFloat || uv.format != kChannelFormatFloat || position.stream != normal.stream ||
            position.stream != uv.stream)
            return;
        const StreamInfo& stream = vbo->GetStream(position.stream);
        stride = stream.stride;
        positionOffset = stream.offset + position.offset;
        normalOffset = stream.offset + normal.offset;
        uvOffset = stream.offset + uv.offset;
        vertexBuffer = vbo->GetVertexBufferName();
        indexBuffer = vbo->GetIndexBufferName();
        const SubMesh& subMesh = engine.cube->GetSubMeshFast(0);
        if (subMesh.topology != kMeshTopologyTriangles)
            return;
        indexCount = (GLsizei)subMesh.indexCount;
        firstIndexByte = (uintptr_t)vbo->GetIndexDataOffset() + subMesh.firstByte;

        view = engine.camera->GetWorldToCameraMatrix();
        projection = engine.camera->GetProjectionMatrix();

        const uint8_t white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        gGL.glGenTextures(1, &whiteTexture);
        gGL.glBindTexture(GL_TEXTURE_2D, whiteTexture);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        error = nullptr;
    }

    ~RawGL()
    {
        if (whiteTexture != 0)
            gGL.glDeleteTextures(1, &whiteTexture);
    }

    void Frame(const std::vector<Matrix4x4f>& worlds) const
    {
        const FramebufferBindingGuard bound(framebuffer);
        gGL.glViewport(0, 0, kWidth, kHeight);
        gGL.glDisable(GL_SCISSOR_TEST);
        gGL.glDepthMask(GL_TRUE);
        gGL.glClearColor(kClearColor.r, kClearColor.g, kClearColor.b, kClearColor.a);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

        // The pass's state: depth test, back faces culled (clockwise fronts), opaque.
        gGL.glUseProgramObjectARB(0);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glEnable(GL_CULL_FACE);
        gGL.glCullFace(GL_BACK);
        gGL.glFrontFace(GL_CW);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_ALPHA_TEST);
        gGL.glDisable(GL_FOG);

        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(projection.GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glLoadMatrixf(view.GetPtr());

        // Lighting on with no light enabled (the scene has none): the ambient term
        // alone, the material colour as ambient and diffuse.
        gGL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kAmbient);
        gGL.glDisable(GL_LIGHT0);
        gGL.glEnable(GL_LIGHTING);
        gGL.glDisable(GL_COLOR_MATERIAL);
        gGL.glMaterialfv(GL_FRONT, GL_AMBIENT, kCubeColor.GetPtr());
        gGL.glMaterialfv(GL_FRONT, GL_DIFFUSE, kCubeColor.GetPtr());

        // texture * primary
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glEnable(GL_TEXTURE_2D);
        gGL.glBindTexture(GL_TEXTURE_2D, whiteTexture);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
        gGL.glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(positionOffset));
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(normalOffset));
        gGL.glEnableClientState(GL_NORMAL_ARRAY);
        gGL.glClientActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(uvOffset));
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glDisableClientState(GL_COLOR_ARRAY);

        const void* indices = reinterpret_cast<const void*>(firstIndexByte);
        for (const Matrix4x4f& world : worlds)
        {
            gGL.glLoadMatrixf(view.GetPtr());
            gGL.glMultMatrixf(world.GetPtr());
            gGL.glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
        }

        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glFinish();
    }
};

// Pixels of the render texture that differ from the clear colour: both sides must cover the same.
int CountCoveredPixels(GLuint framebuffer)
{
    std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4);
    {
        const FramebufferBindingGuard bound(framebuffer);
        gGL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    const int clear[3] = {(int)std::lround(kClearColor.r * 255), (int)std::lround(kClearColor.g * 255),
                          (int)std::lround(kClearColor.b * 255)};
    int covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (std::abs(pixels[i] - clear[0]) > 2 || std::abs(pixels[i + 1] - clear[1]) > 2 || std::abs(pixels[i + 2] - clear[2]) > 2)
            ++covered;
    return covered;
}

// The engine's draw calls of one frame (an untimed frame with the device's counters on).
int CountEngineDrawCalls()
{
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
    EngineFrame();
    device.EndFrameStats();
    return device.GetFrameStats().counters.drawCalls;
}

bool StartScene(benchmark::State& state, int count, CubeScene*& scene)
{
    Engine& engine = GetEngine();
    if (!engine.ok)
    {
        state.SkipWithError(engine.error);
        return false;
    }
    scene = &GetScene(engine, count);
    if (!scene->Complete())
    {
        state.SkipWithError("the cubes could not be created");
        return false;
    }
    // The first frame registers the renderers and uploads the mesh; a second one settles llvmpipe.
    EngineFrame();
    EngineFrame();
    return true;
}

void BM_ForwardFrame_OverRawGL(benchmark::State& state)
{
    const int count = (int)state.range(0);
    CubeScene* scene = nullptr;
    if (!StartScene(state, count, scene))
        return;
    Engine& engine = GetEngine();
    RawGL raw(engine);
    if (raw.error != nullptr)
    {
        state.SkipWithError(raw.error);
        return;
    }
    const int drawCalls = CountEngineDrawCalls();
    // Each side's picture as the timed turns leave it: the engine's after a raw frame.
    raw.Frame(scene->worlds);
    GetGfxDevice().InvalidateState();
    EngineFrame();
    const int engineCovered = CountCoveredPixels(raw.framebuffer);
    raw.Frame(scene->worlds);
    const int rawCovered = CountCoveredPixels(raw.framebuffer);
    GetGfxDevice().InvalidateState();
    if (engineCovered == 0 || rawCovered == 0)
    {
        state.SkipWithError("a side drew nothing");
        return;
    }

    double engineSeconds = 0.0, rawSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        EngineFrame();
        const Clock::time_point b = Clock::now();
        raw.Frame(scene->worlds);
        const Clock::time_point c = Clock::now();
        // The device's mirror of GL state is stale after the raw side.
        GetGfxDevice().InvalidateState();
        engineSeconds += Seconds(a, b);
        rawSeconds += Seconds(b, c);
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = engineSeconds * 1000.0 / n;
    state.counters["raw_gl_ms"] = rawSeconds * 1000.0 / n;
    state.counters["time_ratio"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    state.counters["draw_calls"] = drawCalls;
    state.counters["covered_ratio"] = (double)engineCovered / (double)rawCovered;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ForwardFrame_OverRawGL)->Arg(1000)->Arg(10000)->ArgName("cubes")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// A camera's surroundings into a 256x256 cube render texture (six faces, Camera::
// RenderToCubemapRenderTexture) against six standalone renders of the same camera into six 256x256
// 2D render textures with the same face views (90 degrees, aspect 1). The scene: a 10x10 wall of
// Diffuse cubes on each of the six axes, 20 units out. Goal: cube side at most 1.15x the 2D side
// (time_ratio). Run: build/Benchmarks/BenchRendering --benchmark_filter=Cubemap.
struct CubemapScene
{
    static constexpr int kSide = 256, kPerWall = 10;
    std::vector<GameObject*> objects;
    Camera* camera = nullptr;
    RenderTexture* cube = nullptr;
    RenderTexture* faces[6] = {};
    const char* error = nullptr;

    static RenderTexture* MakeTarget(int dimension)
    {
        RenderTexture* texture =
            static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(kSide);
        texture->SetHeight(kSide);
        texture->SetDepthFormat(1);
        texture->SetDimension(dimension);
        texture->PostLoad(kPostLoadCreated);
        return texture->Create() ? texture : nullptr;
    }

    explicit CubemapScene(Engine& engine)
    {
        const Vector3f axes[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                  Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
        for (const Vector3f& axis : axes)
        {
            // Two directions across the wall.
            const Vector3f u = axis.x != 0.0f ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
            const Vector3f v = axis.z != 0.0f ? Vector3f(0, 1, 0) : (axis.x != 0.0f ? Vector3f(0, 0, 1) : Vector3f(0, 0, 1));
            for (int i = 0; i < kPerWall * kPerWall; ++i)
            {
                GameObject* object = CreateGameObject("Cube", "MeshFilter", "MeshRenderer", nullptr);
                if (object == nullptr)
                {
                    error = "the cubes could not be created";
                    return;
                }
                objects.push_back(object);
                const float a = ((float)(i % kPerWall) - 4.5f) * 2.5f, b = ((float)(i / kPerWall) - 4.5f) * 2.5f;
                TransformOf(*object)->SetPosition(axis * 20.0f + u * a + v * b);
                static_cast<MeshFilter*>(object->QueryComponent(ClassID_MeshFilter))->SetSharedMesh(PPtr<Mesh>(engine.cube));
                Renderer* renderer = static_cast<Renderer*>(object->QueryComponent(ClassID_Renderer));
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(PPtr<Material>(engine.material), 0);
            }
        }
        GameObject* cameraObject = CreateGameObject("Cube camera", "Camera", nullptr);
        camera = cameraObject != nullptr ? static_cast<Camera*>(cameraObject->QueryComponent(ClassID_Camera)) : nullptr;
        if (camera == nullptr)
        {
            error = "no camera";
            return;
        }
        objects.push_back(cameraObject);
        camera->SetBackgroundColor(kClearColor);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetNear(kNear);
        camera->SetFar(kFar);
        // Drawn only on demand, never by the frame's camera pass.
        camera->SetEnabled(false);
        cube = MakeTarget(kTexDimensionCube);
        for (RenderTexture*& face : faces)
            face = MakeTarget(kTexDimension2D);
        for (RenderTexture* face : faces)
            if (cube == nullptr || face == nullptr)
                error = "the render textures could not be created";
    }
    ~CubemapScene()
    {
        for (GameObject* object : objects)
            DestroyObjectHighLevel(object, true);
        if (GetSceneHooks().applyPendingRemovals != nullptr)
            GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        for (RenderTexture* texture : faces)
            if (texture != nullptr)
                DestroyObjectHighLevel(texture, true);
        if (cube != nullptr)
            DestroyObjectHighLevel(cube, true);
    }

    void RenderCube()
    {
        camera->RenderToCubemapRenderTexture(cube, 63);
        gGL.glFinish();
    }
    // The same six views as standalone renders, each into its own texture.
    void RenderSixFaces()
    {
        const Vector3f position = camera->GetPosition();
        for (int face = 0; face < 6; ++face)
        {
            camera->SetTargetTexture(faces[face]);
            camera->SetFov(90.0f);
            camera->SetAspect(1.0f);
            camera->SetWorldToCameraMatrix(CubemapFaceWorldToCameraMatrix(face, position));
            camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
        }
        camera->ResetWorldToCameraMatrix();
        camera->SetTargetTexture(nullptr);
        gGL.glFinish();
    }
    // Pixels of a face (of the cube texture, or the 2D texture of that face) that are not the clear
    // colour.
    int CountCovered(RenderTexture* texture, int face) const
    {
        RenderTexture::SetActive(texture, 0, texture == cube ? face : -1);
        std::vector<uint8_t> pixels((size_t)kSide * kSide * 4);
        GetGfxDevice().CaptureScreenshot(0, 0, kSide, kSide, pixels.data());
        RenderTexture::SetActive(nullptr);
        const int clear[3] = {(int)std::lround(kClearColor.r * 255), (int)std::lround(kClearColor.g * 255),
                              (int)std::lround(kClearColor.b * 255)};
        int covered = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (std::abs(pixels[i] - clear[0]) > 2 || std::abs(pixels[i + 1] - clear[1]) > 2 ||
                std::abs(pixels[i + 2] - clear[2]) > 2)
                ++covered;
        return covered;
    }
};

void BM_CubemapRenderTexture_OverSixRenders(benchmark::State& state)
{
    Engine& engine = GetEngine();
    if (!engine.ok)
    {
        state.SkipWithError(engine.error);
        return;
    }
    // This benchmark brings its own scene.
    delete s_Scene;
    s_Scene = nullptr;
    CubemapScene scene(engine);
    if (scene.error != nullptr)
    {
        state.SkipWithError(scene.error);
        return;
    }
    EngineFrame();
    scene.RenderCube();
    scene.RenderSixFaces();
    // Both sides draw every wall on its face.
    int cubeCovered = 0, faceCovered = 0;
    for (int face = 0; face < 6; ++face)
    {
        const int a = scene.CountCovered(scene.cube, face), b = scene.CountCovered(scene.faces[face], face);
        if (a == 0 || b == 0)
        {
            state.SkipWithError("a face drew nothing");
            return;
        }
        cubeCovered += a;
        faceCovered += b;
    }
    const int drawCalls = [&] {
        GfxDevice& device = GetGfxDevice();
        device.ResetFrameStats();
        device.BeginFrameStats();
        scene.RenderCube();
        const int calls = device.GetFrameStats().counters.drawCalls;
        device.EndFrameStats();
        return calls;
    }();

    double cubeSeconds = 0.0, faceSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        scene.RenderCube();
        const Clock::time_point b = Clock::now();
        scene.RenderSixFaces();
        const Clock::time_point c = Clock::now();
        cubeSeconds += Seconds(a, b);
        faceSeconds += Seconds(b, c);
    }
    const double n = (double)state.iterations();
    state.counters["cube_ms"] = cubeSeconds * 1000.0 / n;
    state.counters["six_2d_ms"] = faceSeconds * 1000.0 / n;
    state.counters["time_ratio"] = faceSeconds > 0.0 ? cubeSeconds / faceSeconds : 0.0;
    state.counters["draw_calls"] = drawCalls;
    state.counters["covered_ratio"] = (double)cubeCovered / (double)faceCovered;
}
BENCHMARK(BM_CubemapRenderTexture_OverSixRenders)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// ---- lights of the lit scenes

// The shipped Diffuse text (its forward base and additive passes light per pixel and receive the
// collected shadows, as Godot's material does), under a name of its own; null when it is missing.
Material* MakeForwardDiffuseMaterial()
{
    std::string text;
    if (!ReadBuiltinShaderText("Normal-Diffuse.shader", text))
        return nullptr;
    const size_t name = text.find("Shader \"Diffuse\"");
    if (name == std::string::npos || text.find("\"LightMode\" = \"ForwardBase\"") == std::string::npos)
        return nullptr;
    text.replace(name, strlen("Shader \"Diffuse\""), "Shader \"Bench/Forward Diffuse\"");
    Material* material = Material::CreateMaterialFromShaderText(text.c_str(), 0);
    if (material == nullptr || material->GetShader() == nullptr)
        return nullptr;
    material->SetColor(FastPropertyName("_Color"), kCubeColor);
    return material;
}

// The forward path's shadow settings: hard shadows, two cascades out to 100 units. False when the
// player has no quality levels.
bool UseShadowQuality()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
    {
        // A player without its settings file: the default levels.
        quality = static_cast<QualitySettings*>(
            Object::Produce(ClassID_QualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
        if (quality == nullptr)
            return false;
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    }
    if (quality->GetQualityLevelCount() == 0)
        return false;
    QualitySetting& level = quality->GetCurrentMutable();
    level.shadows = 1;
    level.shadowCascades = 2;
    level.shadowProjection = 0;
    level.shadowResolution = 1;
    level.shadowDistance = 100.0f;
    return true;
}

Light* LightOf(GameObject* object)
{
    return object != nullptr ? static_cast<Light*>(object->QueryComponent(ClassID_Light)) : nullptr;
}

// A directional light (white, from above, front and left as the sample game's sun), and optionally
// a white unshadowed point light; destroyed with the record.
struct SceneLights
{
    GameObject* sun = nullptr;
    GameObject* point = nullptr;

    SceneLights(bool sunShadows, bool withPoint, const Vector3f& pointPosition, float pointRange)
    {
        sun = CreateGameObject("Sun", "Light", nullptr);
        if (Light* l = LightOf(sun))
        {
            l->SetType(kLightDirectional);
            l->SetShadowType(sunShadows ? kShadowHard : kShadowNone);
            const float toRadians = 3.14159265f / 180.0f;
            TransformOf(*sun)->SetRotation(EulerToQuaternion(Vector3f(50.0f * toRadians, -30.0f * toRadians, 0.0f)));
        }
        if (!withPoint)
            return;
        point = CreateGameObject("Point", "Light", nullptr);
        if (Light* l = LightOf(point))
        {
            l->SetType(kLightPoint);
            l->SetRange(pointRange);
            l->SetShadowType(kShadowNone);
            TransformOf(*point)->SetPosition(pointPosition);
        }
    }
    ~SceneLights()
    {
        for (GameObject* object : {sun, point})
            if (object != nullptr)
                DestroyObjectHighLevel(object, true);
    }
    bool Complete(bool withPoint) const { return LightOf(sun) != nullptr && (!withPoint || LightOf(point) != nullptr); }
};

// ---- the sample game's first level

// Level 0 of the sample game as its data writer lays it out, built here: the main camera at
// (0, 1, -6) clearing to the game's blue, the white sun, and three Diffuse cubes two units apart,
// each with its own tint of the 16 x 16 checker texture; at 1280x720 into the engine's render
// texture. (The level's ribbons, sprite, text mesh and skinned arm are left out: their geometry
// is built by the engine each frame, so a raw side could not draw "the same list" of them.)
struct SampleScene
{
    static constexpr int kCubes = 3;
    const char* error = nullptr;
    std::vector<GameObject*> cubes;
    Material* materials[kCubes] = {};
    Texture2D* checker = nullptr;
    SceneLights lights{false, false, Vector3f(), 0.0f};
    std::vector<Matrix4x4f> worlds;
    uint8_t texels[16 * 16 * 4];
    static constexpr float kTints[kCubes][4] = {{1.0f, 0.45f, 0.35f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.4f, 0.6f, 1.0f, 1.0f}};

    explicit SampleScene(Engine& engine)
    {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool light = ((x / 4) + (y / 4)) % 2 == 0;
                uint8_t* p = texels + (y * 16 + x) * 4;
                p[0] = light ? 240 : 20;
                p[1] = light ? 140 : 40;
                p[2] = light ? 30 : 110;
                p[3] = 255;
            }
        error = "the checker texture could not be made";
        checker = static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        if (checker == nullptr)
            return;
        checker->Reset();
        if (!checker->CreateImage(16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask))
            return;
        memcpy(checker->GetRawImageData(), texels, sizeof(texels));
        checker->Apply(true, false);
        error = "the sample materials could not be made";
        std::string text;
        if (!ReadBuiltinShaderText("Normal-Diffuse.shader", text))
            return;
        for (int i = 0; i < kCubes; ++i)
        {
            materials[i] = Material::CreateMaterialFromShaderText(text.c_str(), 0);
            if (materials[i] == nullptr)
                return;
            materials[i]->SetColor(FastPropertyName("_Color"), ColorRGBAf(kTints[i][0], kTints[i][1], kTints[i][2], kTints[i][3]));
            materials[i]->SetTexture(FastPropertyName("_MainTex"), checker);
        }
        error = "the sample cubes could not be made";
        for (int i = 0; i < kCubes; ++i)
        {
            GameObject* cube = CreateGameObject("Cube", "MeshFilter", "MeshRenderer", nullptr);
            if (cube == nullptr)
                return;
            cubes.push_back(cube);
            Transform* transform = TransformOf(*cube);
            transform->SetPosition(Vector3f(2.0f * (float)(i - 1), 0.0f, 0.0f));
            static_cast<MeshFilter*>(cube->QueryComponent(ClassID_MeshFilter))->SetSharedMesh(PPtr<Mesh>(engine.cube));
            Renderer* renderer = static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(materials[i]), 0);
            worlds.push_back(transform->GetLocalToWorldMatrix());
        }
        error = "no sun";
        if (!lights.Complete(false))
            return;
        LightOf(lights.sun)->SetColor(ColorRGBAf(1.0f, 0.96f, 0.84f, 1.0f));
        TransformOf(engine.camera->GetGameObject())->SetPosition(Vector3f(0.0f, 1.0f, -6.0f));
        error = nullptr;
    }
    ~SampleScene()
    {
        for (GameObject* cube : cubes)
            DestroyObjectHighLevel(cube, true);
        if (GetSceneHooks().applyPendingRemovals != nullptr)
            GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        for (Material* material : materials)
            if (material != nullptr)
                DestroyObjectHighLevel(material, true);
        if (checker != nullptr)
            DestroyObjectHighLevel(checker, true);
        TransformOf(GetEngine().camera->GetGameObject())->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    }
};
constexpr float SampleScene::kTints[SampleScene::kCubes][4];

// The sample scene's draw list made with GL calls: the RawGL state with the sun as fixed-function
// light 0 (as the device sets a vertex light: its world direction negated, in view space), half the
// render settings' ambient, and per cube its tint as ambient and diffuse over the checker texels.
struct RawSampleGL
{
    GLuint checker = 0;
    VertexLightDesc sun;
    float ambient[4] = {0, 0, 0, 1};

    RawSampleGL(const SampleScene& scene)
    {
        gGL.glGenTextures(1, &checker);
        gGL.glBindTexture(GL_TEXTURE_2D, checker);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, scene.texels);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        sun = LightOf(scene.lights.sun)->GetValidDeviceLight();
        if (sun.position[3] == 0.0f)
            for (int i = 0; i < 3; ++i)
                sun.position[i] = -sun.position[i];
        if (const RenderSettings* settings = GetRenderSettingsPtr())
        {
            const ColorRGBAf a = settings->GetAmbientLight();
            ambient[0] = a.r * 0.5f;
            ambient[1] = a.g * 0.5f;
            ambient[2] = a.b * 0.5f;
        }
    }
    ~RawSampleGL()
    {
        if (checker != 0)
            gGL.glDeleteTextures(1, &checker);
    }

    void Frame(const RawGL& raw, const SampleScene& scene) const
    {
        const FramebufferBindingGuard bound(raw.framebuffer);
        gGL.glViewport(0, 0, kWidth, kHeight);
        gGL.glDisable(GL_SCISSOR_TEST);
        gGL.glDepthMask(GL_TRUE);
        gGL.glClearColor(kClearColor.r, kClearColor.g, kClearColor.b, kClearColor.a);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gGL.glUseProgramObjectARB(0);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glEnable(GL_CULL_FACE);
        gGL.glCullFace(GL_BACK);
        gGL.glFrontFace(GL_CW);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_ALPHA_TEST);
        gGL.glDisable(GL_FOG);

        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(raw.projection.GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glLoadMatrixf(raw.view.GetPtr());
        gGL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        static const float black[4] = {0, 0, 0, 0};
        gGL.glLightfv(GL_LIGHT0, GL_POSITION, sun.position);
        gGL.glLightfv(GL_LIGHT0, GL_DIFFUSE, sun.color);
        gGL.glLightfv(GL_LIGHT0, GL_SPECULAR, sun.color);
        gGL.glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        gGL.glEnable(GL_LIGHT0);
        gGL.glEnable(GL_LIGHTING);
        gGL.glDisable(GL_COLOR_MATERIAL);

        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glEnable(GL_TEXTURE_2D);
        gGL.glBindTexture(GL_TEXTURE_2D, checker);
        gGL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, raw.vertexBuffer);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, raw.indexBuffer);
        gGL.glVertexPointer(3, GL_FLOAT, raw.stride, reinterpret_cast<const void*>(raw.positionOffset));
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glNormalPointer(GL_FLOAT, raw.stride, reinterpret_cast<const void*>(raw.normalOffset));
        gGL.glEnableClientState(GL_NORMAL_ARRAY);
        gGL.glClientActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glTexCoordPointer(2, GL_FLOAT, raw.stride, reinterpret_cast<const void*>(raw.uvOffset));
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glDisableClientState(GL_COLOR_ARRAY);

        const void* indices = reinterpret_cast<const void*>(raw.firstIndexByte);
        for (size_t i = 0; i < scene.worlds.size(); ++i)
        {
            gGL.glMaterialfv(GL_FRONT, GL_AMBIENT, SampleScene::kTints[i]);
            gGL.glMaterialfv(GL_FRONT, GL_DIFFUSE, SampleScene::kTints[i]);
            gGL.glLoadMatrixf(raw.view.GetPtr());
            gGL.glMultMatrixf(scene.worlds[i].GetPtr());
            gGL.glDrawElements(GL_TRIANGLES, raw.indexCount, GL_UNSIGNED_SHORT, indices);
        }
        gGL.glDisable(GL_LIGHT0);
        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glFinish();
    }
};

// A frame of the sample scene through the player's frame steps against its draw list made with GL
// calls, in turns (goal: time_ratio at most 1.3).
void BM_SampleSceneFrame_OverRawGL(benchmark::State& state)
{
    Engine& engine = GetEngine();
    if (!engine.ok)
    {
        state.SkipWithError(engine.error);
        return;
    }
    delete s_Scene;
    s_Scene = nullptr;
    SampleScene scene(engine);
    if (scene.error != nullptr)
    {
        state.SkipWithError(scene.error);
        return;
    }
    EngineFrame();
    EngineFrame();
    // The raw side reads the camera's matrices once it has moved.
    RawGL raw(engine);
    if (raw.error != nullptr)
    {
        state.SkipWithError(raw.error);
        return;
    }
    const RawSampleGL sample(scene);
    const int drawCalls = CountEngineDrawCalls();
    raw.Frame({});
    GetGfxDevice().InvalidateState();
    EngineFrame();
    const int engineCovered = CountCoveredPixels(raw.framebuffer);
    sample.Frame(raw, scene);
    const int rawCovered = CountCoveredPixels(raw.framebuffer);
    GetGfxDevice().InvalidateState();
    if (engineCovered == 0 || rawCovered == 0)
    {
        state.SkipWithError("a side drew nothing");
        return;
    }
    double engineSeconds = 0.0, rawSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        EngineFrame();
        const Clock::time_point b = Clock::now();
        sample.Frame(raw, scene);
        const Clock::time_point c = Clock::now();
        GetGfxDevice().InvalidateState();
        engineSeconds += Seconds(a, b);
        rawSeconds += Seconds(b, c);
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = engineSeconds * 1000.0 / n;
    state.counters["raw_gl_ms"] = rawSeconds * 1000.0 / n;
    state.counters["time_ratio"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    state.counters["draw_calls"] = drawCalls;
    state.counters["covered_ratio"] = (double)engineCovered / (double)rawCovered;
}
BENCHMARK(BM_SampleSceneFrame_OverRawGL)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// What the Godot peer scene reports: its average frame time (-1 when it could not be run, -2 when
// it ran on another renderer than llvmpipe) and Godot's peak resident size.
struct GodotRun
{
    double ms = -1.0;
    double peakMiB = 0.0;
};

GodotRun RunGodotPeer(int cubes, bool shadows, bool point, int frames, std::string& output)
{
    const std::string command = std::string("'") + KAVRA_GODOT_PEER_SCRIPT + "' " + std::to_string(cubes) + " " +
                                (shadows ? "1" : "0") + " 30 " + std::to_string(frames) + " " + (point ? "1" : "0") +
                                " 2>&1";
    GodotRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr)
    {
        output += line;
        double value = 0.0;
        if (sscanf(line, "godot_frame_ms=%lf", &value) == 1)
            run.ms = strstr(line, "renderer=llvmpipe") != nullptr ? value : -2.0;
        else if (sscanf(line, "godot_peak_rss_kib=%lf", &value) == 1)
            run.peakMiB = value / 1024.0;
    }
    pclose(pipe);
    return run;
}

// The lit wall: the cubes with the forward-lit Diffuse under a directional light (shadowed or not)
// and, for the lit case, an unshadowed point light of range 15 on the view axis 4 units in front of
// the wall (as the peer's).
struct LitCubes
{
    const char* error = nullptr;
    CubeScene* scene = nullptr;
    SceneLights* lights = nullptr;
    Material* forward = nullptr;

    LitCubes(benchmark::State& state, int count, bool shadows, bool point)
    {
        if (!StartScene(state, count, scene))
        {
            error = "";
            return;
        }
        forward = MakeForwardDiffuseMaterial();
        if (forward == nullptr)
        {
            error = "no forward-lit Diffuse material";
            return;
        }
        for (GameObject* cube : scene->cubes)
            static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer))->SetMaterial(PPtr<Material>(forward), 0);
        if (shadows && !UseShadowQuality())
        {
            error = "no quality settings";
            return;
        }
        lights = new SceneLights(shadows, point, Vector3f(0.0f, 0.0f, LayoutFor(count).distance - 4.0f), 15.0f);
        if (!lights->Complete(point))
        {
            error = "the lights could not be created";
            return;
        }
        // The lights join the scene and the first shadow map is made.
        EngineFrame();
        EngineFrame();
    }
    ~LitCubes()
    {
        delete lights;
        // The cubes go back to the shared material for the other benchmarks.
        if (scene != nullptr)
            for (GameObject* cube : scene->cubes)
                static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer))
                    ->SetMaterial(PPtr<Material>(GetEngine().material), 0);
        if (forward != nullptr)
            DestroyObjectHighLevel(forward, true);
    }
};

constexpr int kLitFrames = 300;

// The engine alone on the lit wall of 1,000 cubes for 300 frames, in a process of its own when the
// side-by-side run below starts it: its peak resident size is then the engine's for that scene.
void BM_LitCubeFrames_Engine(benchmark::State& state)
{
    LitCubes lit(state, (int)state.range(0), state.range(1) != 0, state.range(2) != 0);
    if (lit.error != nullptr)
    {
        if (*lit.error != 0)
            state.SkipWithError(lit.error);
        return;
    }
    double engineMs = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        for (int i = 0; i < kLitFrames; ++i)
            EngineFrame();
        engineMs = Seconds(a, Clock::now()) * 1000.0 / kLitFrames;
    }
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["engine_ms"] = engineMs;
    state.counters["peak_rss_mib"] = (double)usage.ru_maxrss / 1024.0;
    // An untimed frame with the device's counters on: what the frame drew (batches hold several
    // cubes' draws), shadow casters included.
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
    EngineFrame();
    device.EndFrameStats();
    const auto& counters = device.GetFrameStats().counters;
    state.counters["draw_calls"] = counters.drawCalls;
    state.counters["batched_draws"] = counters.batchedDrawCalls;
    state.counters["shadow_casters"] = counters.shadowCasters;
    state.counters["triangles"] = counters.triangles + counters.batchedTriangles;
}
BENCHMARK(BM_LitCubeFrames_Engine)
    ->Args({1000, 1, 1})->Args({1000, 0, 1})->Args({1000, 1, 0})->Args({1000, 0, 0})
    ->ArgNames({"cubes", "shadows", "point"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The shadowed frame in pieces: the lights layer's hooks are wrapped so that llvmpipe is drained
// (glFinish) when the directional light's shadow map starts and ends and when its screen-space
// collector ends; what is left of the frame is the culling and sorting before the map and the
// camera's clear, base and additive passes after the collector. The drains cost a little, so the
// pieces add up to slightly more than a frame without them (frame_ms, measured in turns with them).
struct FramePieces
{
    RenderLoopLightingHooks original;
    Clock::time_point frameStart, mark;
    double frameStartCpu = 0.0, markCpu = 0.0;
    bool inCollector = false;
    double before = 0.0, shadowMap = 0.0, collector = 0.0;
    // The main thread's own CPU time in the same pieces (submission; the rest is llvmpipe's threads).
    double beforeCpu = 0.0, shadowMapCpu = 0.0, collectorCpu = 0.0, totalCpu = 0.0;
    // llvmpipe's rasteriser threads' CPU time in the pieces: the fill, and far less disturbed by
    // the machine's load than the wall-clock times.
    double frameStartRaster = 0.0, markRaster = 0.0;
    double shadowMapRaster = 0.0, collectorRaster = 0.0, totalRaster = 0.0;
};
FramePieces* s_Pieces = nullptr;

// The CPU time of this process' llvmpipe threads so far (their schedstat run times).
double RasterizerSeconds()
{
    double total = 0.0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        char name[64] = {};
        if (FILE* f = fopen((task.path() / "comm").c_str(), "r"))
        {
            if (fgets(name, sizeof(name), f) == nullptr)
                name[0] = 0;
            fclose(f);
        }
        if (strncmp(name, "llvmpipe", 8) != 0)
            continue;
        if (FILE* f = fopen((task.path() / "schedstat").c_str(), "r"))
        {
            unsigned long long ns = 0;
            if (fscanf(f, "%llu", &ns) == 1)
                total += (double)ns * 1e-9;
            fclose(f);
        }
    }
    return total;
}

double ThreadSeconds()
{
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

RenderTexture* TimedRenderShadowMap(const void* data, const ActiveLight& light, const MinMaxAABB& receivers,
                                    ShadowMapCascades& cascades)
{
    FramePieces& p = *s_Pieces;
    const double cpu = ThreadSeconds();
    gGL.glFinish();
    const Clock::time_point a = Clock::now();
    p.before += Seconds(p.frameStart, a);
    p.beforeCpu += cpu - p.frameStartCpu;
    const double cpuA = ThreadSeconds();
    const double rasterA = RasterizerSeconds();
    RenderTexture* map = p.original.renderShadowMap(data, light, receivers, cascades);
    p.shadowMapCpu += ThreadSeconds() - cpuA;
    gGL.glFinish();
    p.mark = Clock::now();
    p.markCpu = ThreadSeconds();
    p.markRaster = RasterizerSeconds();
    p.shadowMapRaster += p.markRaster - rasterA;
    p.shadowMap += Seconds(a, p.mark);
    p.inCollector = true;
    return map;
}

void TimedSetNoShadowsKeywords()
{
    FramePieces& p = *s_Pieces;
    if (p.inCollector)
    {
        p.collectorCpu += ThreadSeconds() - p.markCpu;
        gGL.glFinish();
        const Clock::time_point b = Clock::now();
        p.collector += Seconds(p.mark, b);
        p.collectorRaster += RasterizerSeconds() - p.markRaster;
        p.inCollector = false;
    }
    p.original.setNoShadowsKeywords();
}

// FNV-1a of the camera target's pixels: two builds drew the same picture when their hashes match.
// With KAVRA_BENCH_PICTURE set, the pixels (RGBA, bottom row first) are also written to that file.
uint32_t PictureHash()
{
    RenderTexture::SetActive(GetEngine().target);
    std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4);
    GetGfxDevice().CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data());
    RenderTexture::SetActive(nullptr);
    uint32_t hash = 2166136261u;
    for (uint8_t b : pixels)
        hash = (hash ^ b) * 16777619u;
    fprintf(stderr, "picture_hash=%08x\n", hash);
    if (const char* path = getenv("KAVRA_BENCH_PICTURE"))
        if (FILE* f = fopen(path, "wb"))
        {
            fwrite(pixels.data(), 1, pixels.size(), f);
            fclose(f);
        }
    return hash;
}

void BM_ShadowedFramePieces(benchmark::State& state)
{
    LitCubes lit(state, 1000, true, state.range(0) != 0);
    if (lit.error != nullptr)
    {
        if (*lit.error != 0)
            state.SkipWithError(lit.error);
        return;
    }
    FramePieces pieces;
    pieces.original = GetRenderLoopLightingHooks();
    RenderLoopLightingHooks timed = pieces.original;
    timed.renderShadowMap = &TimedRenderShadowMap;
    timed.setNoShadowsKeywords = &TimedSetNoShadowsKeywords;
    s_Pieces = &pieces;
    constexpr int kFrames = 30;
    double total = 0.0, plain = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        // Plain frames first, then the same number drained piece by piece.
        Clock::time_point a = Clock::now();
        for (int i = 0; i < kFrames; ++i)
            EngineFrame();
        plain += Seconds(a, Clock::now());
        SetRenderLoopLightingHooks(timed);
        for (int i = 0; i < kFrames; ++i)
        {
            pieces.frameStart = Clock::now();
            pieces.frameStartCpu = ThreadSeconds();
            pieces.frameStartRaster = RasterizerSeconds();
            EngineFrame();
            pieces.totalRaster += RasterizerSeconds() - pieces.frameStartRaster;
            total += Seconds(pieces.frameStart, Clock::now());
            pieces.totalCpu += ThreadSeconds() - pieces.frameStartCpu;
        }
        SetRenderLoopLightingHooks(pieces.original);
        frames += kFrames;
    }
    s_Pieces = nullptr;
    const double toMs = frames > 0 ? 1000.0 / frames : 0.0;
    state.counters["frame_ms"] = plain * toMs;
    state.counters["pieces_ms"] = total * toMs;
    state.counters["cull_sort_ms"] = pieces.before * toMs;
    state.counters["shadow_map_ms"] = pieces.shadowMap * toMs;
    state.counters["collector_ms"] = pieces.collector * toMs;
    state.counters["base_add_ms"] = (total - pieces.before - pieces.shadowMap - pieces.collector) * toMs;
    state.counters["shadow_map_raster_ms"] = pieces.shadowMapRaster * toMs;
    state.counters["collector_raster_ms"] = pieces.collectorRaster * toMs;
    state.counters["base_add_raster_ms"] = (pieces.totalRaster - pieces.shadowMapRaster - pieces.collectorRaster) * toMs;
    state.counters["shadow_map_cpu_ms"] = pieces.shadowMapCpu * toMs;
    state.counters["collector_cpu_ms"] = pieces.collectorCpu * toMs;
    state.counters["base_add_cpu_ms"] =
        (pieces.totalCpu - pieces.beforeCpu - pieces.shadowMapCpu - pieces.collectorCpu) * toMs;
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
    EngineFrame();
    device.EndFrameStats();
    state.counters["draw_calls"] = device.GetFrameStats().counters.drawCalls;
    // Split in two: a counter is a double and keeps 16 bits exactly either way.
    const uint32_t hash = PictureHash();
    state.counters["picture_hash_hi"] = (double)(hash >> 16);
    state.counters["picture_hash_lo"] = (double)(hash & 0xffffu);
}
BENCHMARK(BM_ShadowedFramePieces)->Arg(1)->Arg(0)->ArgName("point")->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// This program run again on the benchmark above alone: its frame time and the child's peak
// resident size (wait4's ru_maxrss). Negative times when it did not run.
struct EngineRun
{
    double ms = -1.0;
    double peakMiB = 0.0;
};

EngineRun RunEngineAlone(int cubes, bool shadows, bool point)
{
    EngineRun run;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return run;
    self[length] = 0;
    const std::string filter = "--benchmark_filter=^BM_LitCubeFrames_Engine/cubes:" + std::to_string(cubes) +
                               "/shadows:" + (shadows ? "1" : "0") + "/point:" + (point ? "1" : "0") + "/";
    const char* format = "--benchmark_format=json";
    char* const arguments[] = {self, const_cast<char*>(filter.c_str()), const_cast<char*>(format), nullptr};
    int channel[2];
    if (pipe(channel) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addclose(&actions, channel[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    std::string output;
    if (spawned == 0)
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(channel[0], buffer, sizeof(buffer))) > 0)
            output.append(buffer, (size_t)n);
    }
    close(channel[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    const size_t at = output.find("\"engine_ms\":");
    if (at == std::string::npos || output.find("\"error_occurred\": true") != std::string::npos)
        return run;
    run.ms = strtod(output.c_str() + at + strlen("\"engine_ms\":"), nullptr);
    run.peakMiB = (double)usage.ru_maxrss / 1024.0;
    return run;
}

// Godot's frame of the scene, then the engine's frame of the same scene in this process right after
// on the same machine load; for the lit case (1,000 cubes, shadowed sun, point light) 300 frames
// each, and the peak resident sizes of Godot's process and of the engine alone in a child process.
void BM_GodotPeerFrame(benchmark::State& state)
{
    const int count = (int)state.range(0);
    const bool shadows = state.range(1) != 0;
    const bool point = state.range(2) != 0;
    const int godotFrames = point ? kLitFrames : 100;
    const int engineFrames = point ? kLitFrames : 30;
    GodotRun godot;
    double engineMs = 0.0;
    std::string output;
    {
        LitCubes lit(state, count, shadows, point);
        if (lit.error != nullptr)
        {
            if (*lit.error != 0)
                state.SkipWithError(lit.error);
            return;
        }
        for (auto _ : state)
        {
            godot = RunGodotPeer(count, shadows, point, godotFrames, output);
            if (godot.ms < 0.0)
                break;
            const Clock::time_point a = Clock::now();
            for (int i = 0; i < engineFrames; ++i)
                EngineFrame();
            engineMs = Seconds(a, Clock::now()) * 1000.0 / engineFrames;
        }
    }
    if (godot.ms < 0.0)
    {
        fprintf(stderr, "%s", output.c_str());
        state.SkipWithError(godot.ms < -1.5 ? "Godot did not render on llvmpipe"
                                            : "the Godot peer did not run (godot3, xvfb-run and python3 are needed)");
        return;
    }
    state.counters["godot_ms"] = godot.ms;
    state.counters["engine_ms"] = engineMs;
    state.counters["godot_over_engine"] = engineMs > 0.0 ? godot.ms / engineMs : 0.0;
    if (point)
    {
        const EngineRun alone = RunEngineAlone(count, shadows, point);
        if (alone.ms < 0.0)
        {
            state.SkipWithError("the engine's own run of the scene failed");
            return;
        }
        state.counters["godot_peak_mib"] = godot.peakMiB;
        state.counters["engine_peak_mib"] = alone.peakMiB;
        state.counters["engine_alone_ms"] = alone.ms;
    }
}
BENCHMARK(BM_GodotPeerFrame)
    ->Args({1000, 1, 1})
    ->Args({10000, 0, 0})
    ->ArgNames({"cubes", "shadows", "point"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// ---- shadow maps

const char kCasterShaderText[] = "Shader \"Bench/Caster\" { SubShader { "
                                 "Pass { Lighting Off Color (0.8,0.6,0.4,1) } "
                                 "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Lighting Off Fog { Mode Off } } } }";

// The cube wall under a directional light shining down and to the side, the cubes drawing with the
// caster material; the light's shadow culling block and record from the camera's culling.
struct ShadowScene
{
    const char* error = nullptr;
    GameObject* sun = nullptr;
    Material* caster = nullptr;
    CullResults results;
    const ActiveLight* light = nullptr;
    MinMaxAABB receivers;

    ShadowScene(Engine& engine, CubeScene& cubes)
    {
        error = "no caster material";
        caster = Material::CreateMaterialFromShaderText(kCasterShaderText, 0);
        if (caster == nullptr)
            return;
        for (GameObject* cube : cubes.cubes)
            static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer))->SetMaterial(PPtr<Material>(caster), 0);
        error = "no quality settings";
        if (!UseShadowQuality())
            return;
        error = "no light";
        sun = CreateGameObject("Sun", "Light", nullptr);
        Light* l = sun != nullptr ? static_cast<Light*>(sun->QueryComponent(ClassID_Light)) : nullptr;
        if (l == nullptr)
            return;
        l->SetType(kLightDirectional);
        l->SetShadowType(kShadowHard);
        const float toRadians = 3.14159265f / 180.0f;
        TransformOf(*sun)->SetRotation(EulerToQuaternion(Vector3f(50.0f * toRadians, -30.0f * toRadians, 0.0f)));
        // The renderers join the scene registry, then the camera culls.
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        CallStep(steps.beginFrameVisibility);
        CallStep(steps.renderManagerEndFrameUpdate);
        engine.camera->Cull(results);
        error = "the camera's culling left no shadowed light";
        if (results.shadowCullData == nullptr)
            return;
        for (const ActiveLight& active : results.activeLights.lights)
            if (active.light == l && active.shadowedLight != nullptr)
                light = &active;
        if (light == nullptr)
            return;
        for (GameObject* cube : cubes.cubes)
        {
            AABB bounds;
            static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer))->GetWorldAABB(bounds);
            receivers.Encapsulate(bounds.GetCenter() - bounds.GetExtent() - Vector3f(0.01f, 0.01f, 0.01f));
            receivers.Encapsulate(bounds.GetCenter() + bounds.GetExtent() + Vector3f(0.01f, 0.01f, 0.01f));
        }
        error = nullptr;
    }
    ~ShadowScene()
    {
        if (sun != nullptr)
            DestroyObjectHighLevel(sun, true);
    }

    // One shadow map rendered and handed back to the pool, then glFinish.
    RenderTexture* Render(ShadowCascadeInfo& info, Matrix4x4f matrices[4]) const
    {
        info.cullData = *static_cast<const ShadowCullData*>(results.shadowCullData);
        RenderTexture* map = RenderShadowMap(info, *light, receivers, matrices);
        gGL.glFinish();
        return map;
    }
};

// The raw side: a depth texture and framebuffer of the map's size, and per cascade its tile, its
// world-to-clip matrix (the engine's world-to-shadow matrix without the atlas and texture bias) and
// the cubes whose bounds touch its clip volume.
struct RawShadowGL
{
    GLuint framebuffer = 0, depthTexture = 0;
    int width = 0, height = 0, cascades = 0;
    Matrix4x4f clip[2];
    int tile[2][4] = {};
    std::vector<Matrix4x4f> casters[2];

    RawShadowGL(const RawGL& mesh, const CubeScene& cubes, int mapWidth, int mapHeight, int cascadeCount,
                const Matrix4x4f matrices[4])
        : width(mapWidth), height(mapHeight), cascades(std::min(cascadeCount, 2))
    {
        gGL.glGenTextures(1, &depthTexture);
        gGL.glBindTexture(GL_TEXTURE_2D, depthTexture);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        gGL.glGenFramebuffersEXT(1, &framebuffer);
        {
            const FramebufferBindingGuard bound(framebuffer);
            gGL.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depthTexture, 0);
            gGL.glDrawBuffer(GL_NONE);
            gGL.glReadBuffer(GL_NONE);
        }
        const int columns = cascades == 1 ? 1 : 2;
        for (int i = 0; i < cascades; ++i)
        {
            // clip = bias^-1 x atlas^-1 x world-to-shadow.
            Matrix4x4f unatlas, unbias, both;
            unatlas.SetIdentity();
            unatlas.Get(0, 0) = (float)columns;
            unatlas.Get(0, 3) = -(float)i;
            unbias.SetIdentity();
            unbias.Get(0, 0) = unbias.Get(1, 1) = unbias.Get(2, 2) = 2.0f;
            unbias.Get(0, 3) = unbias.Get(1, 3) = unbias.Get(2, 3) = -1.0f;
            MultiplyMatrices4x4(unbias, unatlas, both);
            MultiplyMatrices4x4(both, matrices[i], clip[i]);
            const int tileWidth = width / columns;
            tile[i][0] = i * tileWidth;
            tile[i][1] = 0;
            tile[i][2] = tileWidth;
            tile[i][3] = height;
            Plane planes[6];
            ExtractProjectionPlanes(clip[i], planes);
            for (size_t c = 0; c < cubes.cubes.size(); ++c)
            {
                AABB bounds;
                static_cast<Renderer*>(cubes.cubes[c]->QueryComponent(ClassID_Renderer))->GetWorldAABB(bounds);
                if (IntersectAABBPlanes(bounds, planes, 6))
                    casters[i].push_back(cubes.worlds[c]);
            }
        }
        (void)mesh;
    }
    ~RawShadowGL()
    {
        if (framebuffer != 0)
            gGL.glDeleteFramebuffersEXT(1, &framebuffer);
        if (depthTexture != 0)
            gGL.glDeleteTextures(1, &depthTexture);
    }
    int DrawCount() const
    {
        int n = 0;
        for (int i = 0; i < cascades; ++i)
            n += (int)casters[i].size();
        return n;
    }

    void Frame(const RawGL& mesh) const
    {
        const FramebufferBindingGuard bound(framebuffer);
        gGL.glDisable(GL_SCISSOR_TEST);
        gGL.glViewport(0, 0, width, height);
        gGL.glDepthMask(GL_TRUE);
        gGL.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gGL.glClearDepth(1.0);
        gGL.glClear(GL_DEPTH_BUFFER_BIT);
        gGL.glUseProgramObjectARB(0);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glEnable(GL_CULL_FACE);
        gGL.glCullFace(GL_BACK);
        gGL.glFrontFace(GL_CW);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.vertexBuffer);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.indexBuffer);
        gGL.glVertexPointer(3, GL_FLOAT, mesh.stride, reinterpret_cast<const void*>(mesh.positionOffset));
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glDisableClientState(GL_NORMAL_ARRAY);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glDisableClientState(GL_COLOR_ARRAY);
        const void* indices = reinterpret_cast<const void*>(mesh.firstIndexByte);
        for (int i = 0; i < cascades; ++i)
        {
            gGL.glViewport(tile[i][0], tile[i][1], tile[i][2], tile[i][3]);
            gGL.glMatrixMode(GL_PROJECTION);
            gGL.glLoadMatrixf(clip[i].GetPtr());
            gGL.glMatrixMode(GL_MODELVIEW);
            for (const Matrix4x4f& world : casters[i])
            {
                gGL.glLoadMatrixf(world.GetPtr());
                gGL.glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, indices);
            }
        }
        gGL.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gGL.glDisableClientState(GL_VERTEX_ARRAY);
        gGL.glFinish();
    }
};

void BM_RenderShadowMap_OverRawGL(benchmark::State& state)
{
    const int count = (int)state.range(0);
    CubeScene* cubes = nullptr;
    if (!StartScene(state, count, cubes))
        return;
    Engine& engine = GetEngine();
    RawGL mesh(engine);
    if (mesh.error != nullptr)
    {
        state.SkipWithError(mesh.error);
        return;
    }
    ShadowScene scene(engine, *cubes);
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (scene.error != nullptr || pool == nullptr)
    {
        state.SkipWithError(scene.error != nullptr ? scene.error : "no render texture pool");
        return;
    }
    ShadowCascadeInfo info;
    Matrix4x4f matrices[4];
    // An untimed map with the device's counters on: its size, its matrices, its caster draws.
    GfxDevice& device = GetGfxDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
    RenderTexture* map = scene.Render(info, matrices);
    device.EndFrameStats();
    if (map == nullptr)
    {
        state.SkipWithError("no shadow map");
        return;
    }
    const int casterDraws = device.GetFrameStats().counters.shadowCasters;
    const int drawCalls = device.GetFrameStats().counters.drawCalls;
    RawShadowGL raw(mesh, *cubes, map->GetWidth(), map->GetHeight(), info.cascadeCount, matrices);
    const int mapWidth = map->GetWidth(), mapHeight = map->GetHeight();
    pool->ReleaseTempBuffer(map);
    RenderTexture::SetActive(nullptr);
    device.InvalidateState();

    double engineSeconds = 0.0, rawSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        RenderTexture* timed = scene.Render(info, matrices);
        const Clock::time_point b = Clock::now();
        pool->ReleaseTempBuffer(timed);
        RenderTexture::SetActive(nullptr);
        const Clock::time_point c = Clock::now();
        raw.Frame(mesh);
        const Clock::time_point d = Clock::now();
        device.InvalidateState();
        engineSeconds += Seconds(a, b);
        rawSeconds += Seconds(c, d);
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = engineSeconds * 1000.0 / n;
    state.counters["raw_gl_ms"] = rawSeconds * 1000.0 / n;
    state.counters["time_ratio"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    state.counters["caster_draws"] = casterDraws;
    state.counters["raw_draws"] = raw.DrawCount();
    state.counters["draw_calls"] = drawCalls;
    state.counters["map_width"] = mapWidth;
    state.counters["map_height"] = mapHeight;
    state.SetItemsProcessed(state.iterations() * count);
    // The cubes go back to the shared material for the other benchmarks.
    for (GameObject* cube : cubes->cubes)
        static_cast<Renderer*>(cube->QueryComponent(ClassID_Renderer))->SetMaterial(PPtr<Material>(engine.material), 0);
}
BENCHMARK(BM_RenderShadowMap_OverRawGL)->Arg(1000)->ArgName("cubes")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
} // namespace
