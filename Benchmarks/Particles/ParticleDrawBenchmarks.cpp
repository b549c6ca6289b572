// Drawing 10,000 depth-sorted billboards per frame into a 1280 x 720 window on an Xvfb of the
// program's own (llvmpipe through GLX; the counters name the target's size), two ways, each frame
// a clear, the draw, the window's buffer swap and glFinish:
// - through the particle system renderer: sort by view depth (the in-place permutation of the live
//   storage), render values, the billboard generator into chunks of the dynamic vertex buffer, draws;
// - the same quads written by a plain loop (depths sorted with std::sort, corners at +-size/2 in
//   view space) into one array and drawn by raw GL client arrays with GL_QUADS.
// The colour and size over lifetime modules are enabled on the system (a gradient and a curve);
// the render values evaluate them for every particle each frame. The raw side writes the stored
// colours and sizes as they are. Goal: within 1.5x per frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Linux/SDLEventPump.h"
#include "ParticleGodotPeer.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Main/SDLGLContextBackend.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/XvfbSession.h"

void StartParticleClasses();

namespace
{
constexpr int kWidth = 1280, kHeight = 720;
constexpr size_t kParticles = 10000;

const char kShader[] = "Shader \"Bench/Particle\" { SubShader { Pass { Cull Off Lighting Off ZWrite Off ZTest Always "
                       "Blend SrcAlpha OneMinusSrcAlpha BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";

struct DrawScene
{
    GfxDevice* device = nullptr;
    GraphicsContextHandle context = nullptr;
    SDL_Window* window = nullptr;
    std::string error;
    Camera* camera = nullptr;
    Material* material = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    std::vector<Vector3f> positions;
    std::vector<float> sizes;
    std::vector<ColorRGBA32> colors;
};

DrawScene* GetScene()
{
    static DrawScene* s_Scene = [] {
        StartParticleClasses();
        DrawScene* scene = new DrawScene();
        // Lives until the process ends (its server is stopped at exit).
        static XvfbSession* s_Xvfb = new XvfbSession(kWidth, kHeight);
        if (!s_Xvfb->IsRunning())
        {
            scene->error = s_Xvfb->SkipReason().empty() ? s_Xvfb->Error() : s_Xvfb->SkipReason();
            return scene;
        }
        if (!SDLEventPump::InitializeVideo(scene->error))
            return scene;
        SetGLContextBackend(&GetSDLGLContextBackend());
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        if (!InitializeGfxDevice(false))
        {
            scene->error = "no OpenGL device on the X server";
            return scene;
        }
        SDLGLContextBackend::ApplyWindowPixelFormat();
        SDL_Window* window = SDL_CreateWindow("particles", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (window == nullptr)
        {
            scene->error = std::string("no window: ") + SDL_GetError();
            return scene;
        }
        scene->window = window;
        GetSDLGLContextBackend().SetTargetWindow(window);
        int32_t antiAliasing = 0;
        scene->context = CreateGraphicsContext(kWidth, kHeight, false, true, false, false, 2, antiAliasing);
        if (scene->context == nullptr || !ActivateGraphicsContext(scene->context, false, 0))
        {
            scene->error = "no OpenGL context for the window";
            return scene;
        }
        SetCurrentGraphicsContext(scene->context);
        SetSwapInterval(scene->context, 0);
        scene->device = GetCreatedGfxDevice();
        RegisterModule_Textures();
        RegisterModule_Rendering();
        InitializeRenderManager();
        ShaderLang::InstallDeviceValueLookups();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        GameObject* cameraObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
        scene->camera = static_cast<Camera*>(cameraObject->QueryComponent(ClassID_Camera));
        scene->camera->SetEnabled(false);
        scene->material = Material::CreateMaterialFromShaderText(kShader, 0);

        GameObject* go = CreateGameObject("particles", "Transform", nullptr);
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ClassID_ParticleSystem, nullptr, nullptr));
        EnableGodotPeerColorAndSize(*system);
        scene->renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponent(ClassID_ParticleSystemRenderer));
        scene->renderer->SetSortMode(1);
        ParticleSystemParticles& ps = system->GetCore().GetParticles();
        ps.Resize(kParticles);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f;
        };
        for (size_t i = 0; i < kParticles; ++i)
        {
            ps.position[i] = Vector3f(next() * 8.0f - 4.0f, next() * 5.0f - 2.5f, 5.0f + next() * 10.0f);
            ps.velocity[i] = ps.animatedVelocity[i] = Vector3f::zero;
            ps.rotation[i] = 0.0f;
            ps.size[i] = 0.05f + next() * 0.1f;
            ps.color[i] = ColorRGBA32((uint8_t)(next() * 255), (uint8_t)(next() * 255), 200, 128);
            ps.randomSeed[i] = (uint32_t)i;
            ps.startLifetime[i] = 10.0f;
            ps.lifetime[i] = 10.0f * next();
            scene->positions.push_back(ps.position[i]);
            scene->sizes.push_back(ps.size[i]);
            scene->colors.push_back(ps.color[i]);
        }
        // The raw side draws the same quads: the colours and sizes over lifetime applied once here
        // (the particles do not age), where the renderer evaluates them every frame.
        system->colorModule.Update(ps, scene->colors.data(), 0, kParticles);
        system->sizeModule.ApplySize(ps, scene->sizes.data(), 0, kParticles);
        return scene;
    }();
    return s_Scene;
}

const VertexChannelBindings* BeginRendererFrames(DrawScene* scene)
{
    scene->device->InvalidateState();
    scene->camera->SetupCurrent();
    scene->device->SetViewport(0, 0, kWidth, kHeight);
    return scene->material->SetPass(0, 0);
}

// The pixels of the back buffer that are not the background (both sides must cover alike).
double CoveredPixels()
{
    std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4);
    gGL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t covered = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        covered += (pixels[i] != 26 || pixels[i + 1] != 26 || pixels[i + 2] != 51) ? 1 : 0;
    return (double)covered;
}

// One frame through the renderer: the particles drawn. Without present, the frame stays in the back
// buffer and its covered pixels are counted.
size_t RendererFrame(DrawScene* scene, const VertexChannelBindings& bindings, double* covered = nullptr)
{
    static const float s_Background[4] = {0.1f, 0.1f, 0.2f, 1.0f};
    scene->device->Clear(kGfxClearColor, s_Background, 1.0f, 0);
    const size_t drawn = (size_t)scene->renderer->RenderParticles(0, bindings);
    if (covered != nullptr)
        *covered = CoveredPixels();
    else
        PresentGraphicsContext(scene->context);
    gGL.glFinish();
    return drawn;
}

void BM_ParticleDraw_SortedBillboards(benchmark::State& state)
{
    DrawScene* scene = GetScene();
    if (scene->device == nullptr || scene->material == nullptr)
    {
        state.SkipWithError(scene->error.empty() ? "no material" : scene->error.c_str());
        return;
    }
    const VertexChannelBindings* bindings = BeginRendererFrames(scene);
    size_t drawn = 0;
    for (auto _ : state)
        drawn = RendererFrame(scene, *bindings);
    if (drawn != kParticles)
        state.SkipWithError("the renderer did not draw every particle");
    double covered = 0.0;
    RendererFrame(scene, *bindings, &covered);
    state.counters["particles"] = (double)drawn;
    state.counters["coveredPixels"] = covered;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(scene->window, &width, &height);
    state.counters["windowWidth"] = (double)width;
    state.counters["windowHeight"] = (double)height;
}
BENCHMARK(BM_ParticleDraw_SortedBillboards)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

struct RawVertex
{
    Vector3f position;
    ColorRGBA32 color;
};

void BM_ParticleDraw_RawGLQuads(benchmark::State& state)
{
    DrawScene* scene = GetScene();
    if (scene->device == nullptr || scene->material == nullptr)
    {
        state.SkipWithError(scene->error.empty() ? "no material" : scene->error.c_str());
        return;
    }
    scene->device->InvalidateState();
    scene->camera->SetupCurrent();
    scene->device->SetViewport(0, 0, kWidth, kHeight);
    scene->material->SetPass(0, 0);
    const Matrix4x4f view = scene->device->GetViewMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    scene->device->SetViewMatrix(identity);
    std::vector<RawVertex> vertices(kParticles * 4);
    std::vector<std::pair<float, uint32_t>> order(kParticles);
    double covered = 0.0;
    // Without present, the frame stays in the back buffer and its covered pixels are counted.
    auto frame = [&](bool present) {
        gGL.glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        for (size_t i = 0; i < kParticles; ++i)
            order[i] = {view.MultiplyPoint3(scene->positions[i]).z, (uint32_t)i};
        std::sort(order.begin(), order.end());
        RawVertex* out = vertices.data();
        for (const auto& entry : order)
        {
            const Vector3f p = view.MultiplyPoint3(scene->positions[entry.second]);
            const float h = scene->sizes[entry.second] * 0.5f;
            const ColorRGBA32 c = scene->colors[entry.second];
            *out++ = RawVertex{Vector3f(p.x - h, p.y + h, p.z), c};
            *out++ = RawVertex{Vector3f(p.x + h, p.y + h, p.z), c};
            *out++ = RawVertex{Vector3f(p.x + h, p.y - h, p.z), c};
            *out++ = RawVertex{Vector3f(p.x - h, p.y - h, p.z), c};
        }
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glEnableClientState(GL_COLOR_ARRAY);
        gGL.glVertexPointer(3, GL_FLOAT, sizeof(RawVertex), &vertices[0].position);
        gGL.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(RawVertex), &vertices[0].color);
        gGL.glDrawArrays(GL_QUADS, 0, (GLsizei)vertices.size());
        if (present)
            PresentGraphicsContext(scene->context);
        else
            covered = CoveredPixels();
        gGL.glFinish();
    };
    for (auto _ : state)
        frame(true);
    frame(false);
    state.counters["coveredPixels"] = covered;
    gGL.glDisableClientState(GL_COLOR_ARRAY);
    scene->device->SetViewMatrix(view);
    scene->device->InvalidateState();
}
BENCHMARK(BM_ParticleDraw_RawGLQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The same effect in Godot 3.2 (GodotPeer, mode "draw": one CPUParticles of 10,000 billboards drawn
// in view-depth order with the colour ramp and the scale curve, GLES3 on llvmpipe in a 1280 x 720
// window under its own Xvfb), its whole frame's wall time; then ours, as many renderer frames timed
// as one. Godot first and alone, then ours right after. Goal: ours at least 2x faster per frame.
// Godot's frame includes advancing its particles (godot_particles_ms); ours draws particles that
// do not move, so a second ratio leaves that processing out of Godot's frame.
constexpr int kGodotDrawWarmup = 60, kGodotDrawFrames = 300;

void BM_GodotPeer_ParticleDraw_10000Billboards(benchmark::State& state)
{
    GodotRun godot;
    double engineMs = 0.0;
    size_t drawn = 0;
    std::string output;
    for (auto _ : state)
    {
        godot = RunGodotParticlesPeer(1, (int)kParticles, kGodotDrawWarmup, kGodotDrawFrames, "draw", "1280x720", output);
        if (godot.particlesMs < 0.0)
            break;
        DrawScene* scene = GetScene();
        if (scene->device == nullptr || scene->material == nullptr)
        {
            state.SkipWithError(scene->error.empty() ? "no material" : scene->error.c_str());
            return;
        }
        const VertexChannelBindings* bindings = BeginRendererFrames(scene);
        for (int i = 0; i < kGodotDrawWarmup; ++i)
            RendererFrame(scene, *bindings);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kGodotDrawFrames; ++i)
            drawn = RendererFrame(scene, *bindings);
        engineMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                   kGodotDrawFrames;
    }
    if (godot.particlesMs < 0.0)
    {
        fprintf(stderr, "%s", output.c_str());
        state.SkipWithError(godot.particlesMs < -1.5 ? "Godot did not render on llvmpipe"
                                                     : "the Godot peer did not run (godot3 and xvfb-run are needed)");
        return;
    }
    if (drawn != kParticles)
        state.SkipWithError("the renderer did not draw every particle");
    state.counters["godot_frame_ms"] = godot.frameMs;
    state.counters["godot_particles_ms"] = godot.particlesMs;
    state.counters["engine_ms"] = engineMs;
    state.counters["godot_over_engine"] = engineMs > 0.0 ? godot.frameMs / engineMs : 0.0;
    // Godot's frame also advances its particles (its internal processing); ours draws still ones.
    state.counters["godot_without_processing_over_engine"] =
        engineMs > 0.0 ? (godot.frameMs - godot.particlesMs) / engineMs : 0.0;
}
BENCHMARK(BM_GodotPeer_ParticleDraw_10000Billboards)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace
