// Drawing 10,000 depth-sorted billboards per frame on the surfaceless llvmpipe context (its
// 640 x 480 target; the counters name the size), two ways, each frame ending with glFinish:
// - through the particle system renderer: sort by view depth (the in-place permutation of the live
//   storage), render values, the billboard generator into chunks of the dynamic vertex buffer, draws;
// - the same quads written by a plain loop (depths sorted with std::sort, corners at +-size/2 in
//   view space) into one array and drawn by raw GL client arrays with GL_QUADS.
// The colour and size over lifetime modules are enabled on the system; what they add is in the
// render values the renderer asks the system for. Goal: within 1.5x per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"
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

void StartParticleClasses();

namespace
{
constexpr int kWidth = 1280, kHeight = 720;
constexpr size_t kParticles = 10000;

const char kShader[] = "Shader \"Bench/Particle\" { SubShader { Pass { Cull Off Lighting Off ZWrite Off ZTest Always "
                       "Blend SrcAlpha OneMinusSrcAlpha BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";

struct DrawScene
{
    GfxDeviceGL* device = nullptr;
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
        scene->device = CreateOpenGLDevice();
        if (scene->device == nullptr)
            return scene;
        SetGfxDevice(scene->device);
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
        system->colorModule.SetEnabled(true);
        system->sizeModule.SetEnabled(true);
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
        return scene;
    }();
    return s_Scene;
}

void BM_ParticleDraw_SortedBillboards(benchmark::State& state)
{
    DrawScene* scene = GetScene();
    if (scene->device == nullptr || scene->material == nullptr)
    {
        state.SkipWithError("no OpenGL device or material");
        return;
    }
    scene->device->InvalidateState();
    scene->camera->SetupCurrent();
    scene->device->SetViewport(0, 0, kWidth, kHeight);
    const VertexChannelBindings* bindings = scene->material->SetPass(0, 0);
    size_t drawn = 0;
    for (auto _ : state)
    {
        drawn = (size_t)scene->renderer->RenderParticles(0, *bindings);
        gGL.glFinish();
    }
    if (drawn != kParticles)
        state.SkipWithError("the renderer did not draw every particle");
    state.counters["particles"] = (double)drawn;
    state.counters["targetWidth"] = (double)scene->device->GetCurrentTargetWidth();
    state.counters["targetHeight"] = (double)scene->device->GetCurrentTargetHeight();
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
        state.SkipWithError("no OpenGL device or material");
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
    for (auto _ : state)
    {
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
        gGL.glFinish();
    }
    gGL.glDisableClientState(GL_COLOR_ARRAY);
    scene->device->SetViewMatrix(view);
    scene->device->InvalidateState();
}
BENCHMARK(BM_ParticleDraw_RawGLQuads)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
} // namespace
