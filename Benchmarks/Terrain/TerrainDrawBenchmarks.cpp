// A 1025 x 1025 terrain on the OpenGL device (surfaceless llvmpipe) seen from a camera circling
// over it into a 1280 x 720 render texture: the engine's frame is the camera's standalone render,
// whose culling runs the terrain pass (quadtree selection, the one-level rule, one pooled patch
// renderer per drawn patch, buffers uploaded when a patch starts being drawn) and whose render loop
// draws the patches with a constant-colour fixed-function material. The raw side draws the same
// selected patches (the engine's selection of that frame) with plain GL calls: the same vertices
// and stitched strips in GL buffers made once per patch, the same fixed-function state, the
// camera's matrices and the same framebuffer. Both end with glFinish and the read of one pixel.
// Goal: the engine's frame at most 1.3x the raw one (time_ratio).
// Run: build/Benchmarks/BenchTerrain --benchmark_filter=OverRawGL
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "Benchmarks/Terrain/TerrainBenchSupport.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/PatchIndexStrips.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
using terrainbench::Clock;
using terrainbench::Seconds;
constexpr int kTargetWidth = 1280, kTargetHeight = 720;
constexpr int kSamples = 1025;
constexpr float kSize = 2000.0f;


struct TerrainScene
{
    bool ok = false;
    const char* error = "not started";
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    GameObject* holder = nullptr;
    TerrainData* data = nullptr;
    NativeTerrain* terrain = nullptr;
    Material* material = nullptr;
    GLuint framebuffer = 0;
    // Raw side: one vertex buffer per patch, one index buffer per edge mask.
    std::map<int, GLuint> rawVertices;
    GLuint rawStrips[16] = {};
    int rawStripCounts[16] = {};
    int frame = 0;

    TerrainScene()
    {
        if (!terrainbench::StartEngineWithGL(error))
            return;
        error = "no terrain interface";
        TerrainManagerInterface* terrains = GetTerrainManagerInterface();
        if (terrains == nullptr)
            return;
        // Fixed-function passes read their values through the device's lookups.
        ShaderLang::InstallDeviceValueLookups();
        error = "the colour material could not be made";
        material = Material::CreateMaterialFromShaderText(
            "Shader \"Bench/TerrainColor\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } "
            "SubShader { Pass { Cull Off Lighting Off Color [_Color] } } }", 0);
        if (material == nullptr)
            return;
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));

        data = static_cast<TerrainData*>(
            Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(kSamples);
        map.SetSize(Vector3f(kSize, 300.0f, kSize));
        std::vector<float> heights((size_t)kSamples * kSamples);
        for (int z = 0; z < kSamples; ++z)
            for (int x = 0; x < kSamples; ++x)
                heights[(size_t)z * kSamples + x] =
                    0.4f + 0.3f * std::sin((float)x * 0.012f) * std::cos((float)z * 0.009f) +
                    0.02f * std::sin((float)x * 0.21f + (float)z * 0.17f);
        map.SetHeights(0, 0, kSamples, kSamples, heights.data(), false);

        error = "the render texture could not be created";
        target = terrainbench::NewTarget(kTargetWidth, kTargetHeight);
        if (target == nullptr)
            return;
        error = "no camera";
        GameObject* cameraObject = CreateGameObject("TerrainCamera", "Camera", nullptr);
        camera = cameraObject != nullptr ? static_cast<Camera*>(cameraObject->QueryComponent(ClassID_Camera)) : nullptr;
        if (camera == nullptr)
            return;
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetTargetTexture(target);
        camera->SetFar(5000.0f);
        camera->SetEnabled(false); // drawn by the benchmark alone

        holder = CreateGameObject("Terrain", "Transform", nullptr);
        GetTransformOf(*holder).SetPosition(Vector3f(-kSize / 2, 0.0f, -kSize / 2));
        terrain = new NativeTerrain(holder);
        terrain->m_TerrainData = PPtr<TerrainData>(data->GetInstanceID());
        terrain->m_MaterialTemplate = PPtr<Material>(material->GetInstanceID());
        terrains->AddTerrainAndSetActive(terrain);

        error = "the render texture has no framebuffer";
        framebuffer = terrainbench::FramebufferOf(*target);
        if (framebuffer == 0)
            return;
        for (int mask = 0; mask < 16; ++mask)
        {
            const uint16_t* strip = GetPatchIndexStrip(mask, rawStripCounts[mask]);
            gGL.glGenBuffersARB(1, &rawStrips[mask]);
            gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rawStrips[mask]);
            gGL.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rawStripCounts[mask] * 2, strip, GL_STATIC_DRAW_ARB);
        }
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        GetGfxDevice().InvalidateState();
        ok = true;
    }

    static Transform& GetTransformOf(GameObject& object)
    {
        return *static_cast<Transform*>(object.QueryComponent(ClassID_Transform));
    }

    // The camera circles 600 units from the centre, 250 above the ground, looking 25 degrees down.
    void MoveCamera()
    {
        const float angle = 0.01f * (float)frame++;
        Transform& transform = GetTransformOf(*camera->GetGameObjectPtr());
        transform.SetPosition(Vector3f(600.0f * std::sin(angle), 250.0f, 600.0f * std::cos(angle)));
        transform.SetRotation(EulerToQuaternion(Vector3f(25.0f * 3.14159265f / 180.0f, angle + 3.14159265f, 0.0f)));
    }

    void Finish() { terrainbench::FinishFrame(framebuffer, kTargetWidth / 2, kTargetHeight / 2); }

    void EngineFrame()
    {
        camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
        Finish();
    }

    TerrainRenderer* Renderer() const
    {
        return terrain->GetRenderers().empty() ? nullptr : terrain->GetRenderers()[0].terrain;
    }

    // The engine's selection of this frame, drawn with plain GL.
    int RawFrame()
    {
        TerrainRenderer* renderer = Renderer();
        if (renderer == nullptr)
            return 0;
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gGL.glViewport(0, 0, kTargetWidth, kTargetHeight);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClearDepth(1.0);
        gGL.glDepthMask(GL_TRUE);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGL.glUseProgramObjectARB(0);
        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(camera->GetProjectionMatrix().GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        Matrix4x4f model;
        model.SetTranslate(renderer->GetPosition());
        Matrix4x4f modelView;
        MultiplyMatrices4x4(camera->GetWorldToCameraMatrix(), model, modelView);
        gGL.glLoadMatrixf(modelView.GetPtr());
        gGL.glColor4f(1, 1, 1, 1);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glDisableClientState(GL_COLOR_ARRAY);
        gGL.glDisableClientState(GL_NORMAL_ARRAY);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        const Heightmap& map = data->GetHeightmap();
        TerrainPatchVertex vertices[289];
        int drawn = 0;
        const dynamic_array<QuadTreeNode>& patches = renderer->GetPatches();
        for (size_t i = 0; i < patches.size(); ++i)
        {
            const QuadTreeNode& patch = patches[i];
            if (patch.m_Visibility != kPatchDrawn)
                continue;
            GLuint& buffer = rawVertices[(int)i];
            if (buffer == 0)
            {
                FillPatchVertices(map, patch.m_X, patch.m_Y, patch.m_Level, *renderer, vertices);
                gGL.glGenBuffersARB(1, &buffer);
                gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
                gGL.glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(vertices), vertices, GL_STATIC_DRAW_ARB);
            }
            const int mask = renderer->ComputeEdgeMask(patch);
            gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
            gGL.glVertexPointer(3, GL_FLOAT, sizeof(TerrainPatchVertex), nullptr);
            gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rawStrips[mask]);
            gGL.glDrawElements(GL_TRIANGLE_STRIP, rawStripCounts[mask], GL_UNSIGNED_SHORT, nullptr);
            ++drawn;
        }
        gGL.glDisableClientState(GL_VERTEX_ARRAY);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
        Finish();
        GetGfxDevice().InvalidateState();
        return drawn;
    }

    double LitPixels()
    {
        std::vector<uint8_t> rgba((size_t)kTargetWidth * kTargetHeight * 4);
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gGL.glReadPixels(0, 0, kTargetWidth, kTargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
        GetGfxDevice().InvalidateState();
        double lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += rgba[i] != 0 ? 1 : 0;
        return lit;
    }
};

TerrainScene& GetTerrainScene()
{
    static TerrainScene scene;
    return scene;
}

// Both sides take turns within each iteration on the same camera position.
void BM_TerrainFrameOverRawGL(benchmark::State& state)
{
    TerrainScene& scene = GetTerrainScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    scene.MoveCamera();
    scene.EngineFrame();
    const double engineLit = scene.LitPixels();
    const int patches = scene.RawFrame();
    const double rawLit = scene.LitPixels();
    if (engineLit == 0 || patches == 0)
    {
        state.SkipWithError("the engine drew no terrain");
        return;
    }
    double engine = 0, raw = 0;
    int drawn = 0;
    for (auto _ : state)
    {
        scene.MoveCamera();
        Clock::time_point a = Clock::now();
        scene.EngineFrame();
        Clock::time_point b = Clock::now();
        drawn += scene.RawFrame();
        Clock::time_point c = Clock::now();
        engine += Seconds(a, b);
        raw += Seconds(b, c);
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = engine / n * 1000.0;
    state.counters["raw_ms"] = raw / n * 1000.0;
    state.counters["time_ratio"] = raw > 0 ? engine / raw : 0;
    state.counters["patches"] = drawn / n;
    // The pixels the engine's picture lights over the raw one's (1 when both draw the same).
    state.counters["covered_ratio"] = rawLit > 0 ? engineLit / rawLit : 0;
}
BENCHMARK(BM_TerrainFrameOverRawGL)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
