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
// Legacy particles in the same window: 20 emitters of 1,000 particles each, drawn in mode 0 by
// their ParticleRenderer (quads built in view space straight into one chunk per emitter, flip-book
// frames from a 2 x 2 tile table, one draw each), the particles animated between frames (energy
// and colour change every frame, so the frames and colours drawn change), against the same quads
// written once into a filled buffer and drawn by raw GL client arrays (one GL_QUADS draw per
// emitter), a frame of each in turns. Both count their covered pixels, which must be equal.
// Goal: within 1.5x per frame.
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
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Particles/Legacy/TestLegacyEmitter.h"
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

// The tests' concrete emitter, registered before the engine's classes start.
const bool s_LegacyEmitterClass = RegisterTestLegacyEmitterClass();
constexpr int kLegacyEmitters = 20;
constexpr size_t kLegacyParticles = 1000;

struct LegacyDrawScene
{
    std::vector<ParticleRenderer*> renderers;
    uint32_t frame = 0;
};

LegacyDrawScene* GetLegacyScene()
{
    static LegacyDrawScene* s_Legacy = [] {
        LegacyDrawScene* legacy = new LegacyDrawScene();
        DrawScene* scene = GetScene();
        if (scene->device == nullptr || !s_LegacyEmitterClass)
            return legacy;
        uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f;
        };
        std::vector<EmitterParticle> particles(kLegacyParticles);
        for (int e = 0; e < kLegacyEmitters; ++e)
        {
            GameObject* go = CreateGameObject("legacy particles", "Transform", nullptr);
            ParticleEmitter* emitter = static_cast<ParticleEmitter*>(AddComponent(*go, kTestLegacyEmitterClassID, nullptr, nullptr));
            ParticleRenderer* renderer = static_cast<ParticleRenderer*>(AddComponent(*go, ClassID_ParticleRenderer, nullptr, nullptr));
            if (emitter == nullptr || renderer == nullptr)
                return legacy;
            renderer->SetUVAnimationXTile(2);
            renderer->SetUVAnimationYTile(2);
            // Each emitter's particles in a cell of a 5 x 4 grid across the view.
            const Vector3f centre(((float)(e % 5) - 2.0f) * 1.6f, ((float)(e / 5) - 1.5f) * 1.3f, 8.0f);
            for (EmitterParticle& p : particles)
            {
                p.position = centre + Vector3f(next() * 1.4f - 0.7f, next() * 1.1f - 0.55f, next() * 4.0f - 2.0f);
                p.velocity = Vector3f::zero;
                p.size = 0.05f + next() * 0.1f;
                p.rotation = 0.0f;
                p.angularVelocity = 0.0f;
                p.startEnergy = 3.0f;
                p.energy = 3.0f * next();
                p.color = ColorRGBA32((uint8_t)(next() * 255), (uint8_t)(next() * 255), 200, 128);
            }
            FillLegacyEmitter(*emitter, particles.data(), particles.size(), true);
            legacy->renderers.push_back(renderer);
        }
        return legacy;
    }();
    return s_Legacy;
}

// What an animator does to the drawn values: age every particle and fade its colour.
void AnimateLegacyParticles(LegacyDrawScene* legacy)
{
    ++legacy->frame;
    const uint8_t alpha = (uint8_t)(96 + (legacy->frame & 63));
    for (ParticleRenderer* renderer : legacy->renderers)
        for (EmitterParticle& p : renderer->GetEmitter()->GetParticles())
        {
            p.energy -= 1.0f / 60.0f;
            if (p.energy <= 0.0f)
                p.energy += p.startEnergy;
            p.color.a = alpha;
        }
}

size_t LegacyRendererFrame(DrawScene* scene, LegacyDrawScene* legacy, const VertexChannelBindings& bindings,
                           double* covered = nullptr)
{
    static const float s_Background[4] = {0.1f, 0.1f, 0.2f, 1.0f};
    AnimateLegacyParticles(legacy);
    scene->device->Clear(kGfxClearColor, s_Background, 1.0f, 0);
    size_t drawn = 0;
    for (ParticleRenderer* renderer : legacy->renderers)
        drawn += (size_t)renderer->RenderParticles(bindings);
    if (covered != nullptr)
        *covered = CoveredPixels();
    else
        PresentGraphicsContext(scene->context);
    gGL.glFinish();
    return drawn;
}

// The same quads (written once) from a filled buffer by raw GL client arrays, one GL_QUADS draw per
// emitter, with the renderer's vertex layout (corners at +-size/2 in view space).
struct LegacyRawQuads
{
    std::vector<LegacyParticleVertex> vertices;
    Matrix4x4f view;

    LegacyRawQuads(DrawScene* scene, LegacyDrawScene* legacy)
    {
        scene->camera->SetupCurrent();
        view = scene->device->GetViewMatrix();
        vertices.resize(kLegacyEmitters * kLegacyParticles * 4);
        LegacyParticleVertex* out = vertices.data();
        for (ParticleRenderer* renderer : legacy->renderers)
            for (const EmitterParticle& p : renderer->GetEmitter()->GetParticles())
            {
                const Vector3f c = view.MultiplyPoint3(p.position);
                const float h = p.size * 0.5f;
                const Vector3f corners[4] = {Vector3f(c.x - h, c.y + h, c.z), Vector3f(c.x + h, c.y + h, c.z),
                                             Vector3f(c.x + h, c.y - h, c.z), Vector3f(c.x - h, c.y - h, c.z)};
                for (const Vector3f& corner : corners)
                    *out++ = LegacyParticleVertex{corner, Vector3f(0, 0, 1), p.color, 0.0f, 0.0f};
            }
    }
    // The frame: clear, the draws, the swap (or, without present, the covered pixels) and glFinish.
    void Frame(DrawScene* scene, double* covered = nullptr)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        scene->device->SetViewMatrix(identity);
        gGL.glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        gGL.glClear(GL_COLOR_BUFFER_BIT);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glEnableClientState(GL_COLOR_ARRAY);
        for (int e = 0; e < kLegacyEmitters; ++e)
        {
            const LegacyParticleVertex* first = &vertices[(size_t)e * kLegacyParticles * 4];
            gGL.glVertexPointer(3, GL_FLOAT, sizeof(LegacyParticleVertex), &first->position);
            gGL.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(LegacyParticleVertex), &first->color);
            gGL.glDrawArrays(GL_QUADS, 0, (GLsizei)(kLegacyParticles * 4));
        }
        if (covered != nullptr)
            *covered = CoveredPixels();
        else
            PresentGraphicsContext(scene->context);
        gGL.glFinish();
        gGL.glDisableClientState(GL_COLOR_ARRAY);
        scene->device->SetViewMatrix(view);
        // The device's mirror of the arrays and matrices is stale after the raw calls.
        scene->device->InvalidateState();
    }
};

// One renderer frame and one raw frame in turns per iteration, each timed on its own, so that both
// see the same load and the same state of the process's heap (which moves the figures of whichever
// side runs first in a fresh process by up to 2x: llvmpipe's per-draw vertex storage grows and
// trims the heap every frame until it has settled).
void BM_LegacyParticleDraw_20Emitters_OverRawGL(benchmark::State& state)
{
    DrawScene* scene = GetScene();
    LegacyDrawScene* legacy = GetLegacyScene();
    if (scene->device == nullptr || scene->material == nullptr || legacy->renderers.size() != (size_t)kLegacyEmitters)
    {
        state.SkipWithError(scene->error.empty() ? "no material or emitters" : scene->error.c_str());
        return;
    }
    LegacyRawQuads raw(scene, legacy);
    double engineSeconds = 0.0, rawSeconds = 0.0;
    size_t drawn = 0;
    for (auto _ : state)
    {
        const VertexChannelBindings* bindings = BeginRendererFrames(scene);
        const auto start = std::chrono::steady_clock::now();
        drawn = LegacyRendererFrame(scene, legacy, *bindings);
        const auto middle = std::chrono::steady_clock::now();
        scene->material->SetPass(0, 0);
        raw.Frame(scene);
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        rawSeconds += std::chrono::duration<double>(end - middle).count();
    }
    if (drawn != kLegacyEmitters * kLegacyParticles)
        state.SkipWithError("the renderers did not draw every particle");
    double engineCovered = 0.0, rawCovered = 0.0;
    LegacyRendererFrame(scene, legacy, *BeginRendererFrames(scene), &engineCovered);
    scene->material->SetPass(0, 0);
    raw.Frame(scene, &rawCovered);
    const double iterations = (double)state.iterations();
    state.counters["particles"] = (double)drawn;
    state.counters["engine_ms"] = iterations > 0 ? engineSeconds * 1000.0 / iterations : 0.0;
    state.counters["raw_ms"] = iterations > 0 ? rawSeconds * 1000.0 / iterations : 0.0;
    state.counters["engine_over_raw"] = rawSeconds > 0.0 ? engineSeconds / rawSeconds : 0.0;
    state.counters["coveredPixels"] = engineCovered;
    state.counters["rawCoveredPixels"] = rawCovered;
    if (engineCovered != rawCovered)
        state.SkipWithError("the renderer and raw GL covered different pixels");
}
BENCHMARK(BM_LegacyParticleDraw_20Emitters_OverRawGL)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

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
