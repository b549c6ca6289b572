// Halos on the OpenGL device (surfaceless llvmpipe): 3,000 halos of the level's halo manager drawn by
// HaloManager::RenderHalos (view transform, fade, 21 vertices each into the device's dynamic vertex
// buffer, the built-in "Hidden/Internal-Halo" pass, one strip) into a 1280x720 render texture,
// against the same strip built and drawn with raw GL calls: the same per-halo arithmetic into a
// client-side array, the shader's GLSL linked directly, the falloff texture, additive blending,
// the camera's projection and the same framebuffer. Both sides end with glFinish and the read of
// one pixel of the target, which makes llvmpipe finish that framebuffer's rasterisation.
// Goal: the engine's side at most 1.2x the raw one (time_ratio).
// Run: build/Benchmarks/BenchRendering --benchmark_filter=Halo
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Halo.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kHaloWidth = 1280, kHaloHeight = 720;
constexpr int kHaloCount = 3000;

double HaloSeconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

const char kRawVertex[] = "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; "
                          "gl_FrontColor = gl_Color; gl_TexCoord[0] = gl_MultiTexCoord0; }";
const char kRawFragment[] = "uniform sampler2D _HaloFalloff; void main() { gl_FragColor = gl_Color * "
                            "texture2D(_HaloFalloff, gl_TexCoord[0].xy).a; }";

struct HaloVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// The engine (started here unless another benchmark of the program already did), one camera into
// a render texture, a halo manager with 3,000 halos spread over the view, all drawn.
struct HaloScene
{
    bool ok = false;
    const char* error = "not started";
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    HaloManager* manager = nullptr;
    Shader* shader = nullptr;
    GLhandleARB program = 0;
    GLuint framebuffer = 0;
    std::vector<HaloVertex> raw;

    HaloScene()
    {
        if (!IsEngineInitialized())
        {
            ExecuteInitializations();
            if (GetAssetFileManagerPtr() == nullptr)
                CreateAssetFileManager();
            error = "the engine did not start";
            if (!InitializeEngine())
                return;
            SetGfxThreadingMode(kGfxThreadingModeDirect);
            error = "no OpenGL device";
            if (!InitializeEngineGraphics(true))
                return;
        }
        DefaultTextures::Create();
        error = "no halo falloff texture";
        if (DefaultTextures::HaloFalloff() == nullptr)
            return;
        ShaderLang::GetGlobalPropertySheet().SetTexture(FastPropertyName("_HaloFalloff").index,
                                                        DefaultTextures::HaloFalloff());
        error = "the halo shader text could not be read";
        std::string text;
        if (!ReadBuiltinShaderText("Internal-Halo.shader", text))
            return;
        Material* holder = Material::CreateMaterialFromShaderText(text.c_str(), 0);
        if (holder == nullptr || holder->GetShaderNoDefault() == nullptr)
            return;
        shader = holder->GetShaderNoDefault();
        DeleteObjectInternal(holder);
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (mapper == nullptr)
        {
            mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        }
        mapper->AddShaderByOwnName(*shader);

        error = "the render texture could not be created";
        target = static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        if (target == nullptr)
            return;
        target->Reset();
        target->SetWidth(kHaloWidth);
        target->SetHeight(kHaloHeight);
        target->SetDepthFormat(2);
        target->PostLoad(kPostLoadCreated);
        if (!target->Create())
            return;
        error = "no camera";
        GameObject* cameraObject = CreateGameObject("HaloCamera", "Camera", nullptr);
        camera = cameraObject != nullptr ? static_cast<Camera*>(cameraObject->QueryComponent(ClassID_Camera)) : nullptr;
        if (camera == nullptr)
            return;
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetTargetTexture(target);
        camera->SetEnabled(false); // drawn by the benchmark alone

        error = "no halo manager";
        manager = static_cast<HaloManager*>(Object::Produce(ClassID_HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        if (manager == nullptr)
            return;
        // A fixed spread over the view, 10 to 60 units away, radii 0.2 to 0.6.
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kHaloCount; ++i)
        {
            const float z = 10.0f + 50.0f * next();
            const float x = (next() - 0.5f) * z * 1.6f, y = (next() - 0.5f) * z * 0.9f;
            const int32_t handle = manager->AddHalo();
            manager->UpdateHalo(handle, Vector3f(x, y, z),
                                ColorRGBA32((uint8_t)(255 * next()), (uint8_t)(255 * next()), 128, 255),
                                0.2f + 0.4f * next(), 1);
        }

        error = "the render texture has no framebuffer";
        RenderTexture::SetActive(nullptr);
        RenderTexture::SetActive(target);
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        RenderTexture::SetActive(nullptr);
        framebuffer = (GLuint)bound;
        if (framebuffer == 0)
            return;

        error = "the raw halo program did not link";
        program = gGL.glCreateProgramObjectARB();
        const char* sources[2] = {kRawVertex, kRawFragment};
        const GLenum kinds[2] = {GL_VERTEX_SHADER_ARB, GL_FRAGMENT_SHADER_ARB};
        for (int i = 0; i < 2; ++i)
        {
            GLhandleARB part = gGL.glCreateShaderObjectARB(kinds[i]);
            gGL.glShaderSourceARB(part, 1, &sources[i], nullptr);
            gGL.glCompileShaderARB(part);
            gGL.glAttachObjectARB(program, part);
        }
        gGL.glLinkProgramARB(program);
        GLint linked = 0;
        gGL.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        if (!linked)
            return;
        raw.resize((size_t)kHaloCount * HaloManager::kVerticesPerHalo);
        ok = true;
    }

    // The engine: the camera set up on its target and cleared, then the halo manager's callback.
    void EngineFrame()
    {
        camera->SetupCurrent();
        const float black[4] = {0, 0, 0, 1};
        GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        CullResults results;
        manager->RenderHalos(results);
        Finish();
    }

    // Both sides wait for their picture the same way: llvmpipe rasterises a framebuffer's draws
    // when they are read, so a pixel of the target is read after glFinish.
    void Finish()
    {
        gGL.glFinish();
        GLint bound = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        uint8_t pixel[4];
        gGL.glReadPixels(kHaloWidth / 2, kHaloHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
    }

    double LitPixels();

    // The same strip: view transform, fade and vertices written here, drawn from a client array.
    void RawFrame()
    {
        const Matrix4x4f view = camera->GetWorldToCameraMatrix();
        HaloVertex* out = raw.data();
        uint32_t written = 0;
        for (const HaloEntry& entry : manager->GetHalos())
        {
            const Vector3f p = view.MultiplyPoint3(entry.position);
            const float r = entry.size;
            if (p.z > -r)
                continue;
            ColorRGBA32 c = entry.color;
            if (p.z > -2.0f * r)
            {
                const int k = (int)std::floor(255.0f * (-p.z / r - 1.0f) + 0.5f) + 1;
                c = ColorRGBA32((uint8_t)((c.r * k) >> 8), (uint8_t)((c.g * k) >> 8), (uint8_t)((c.b * k) >> 8),
                                (uint8_t)((c.a * k) >> 8));
            }
            const float cz = p.z + 0.333f * r;
            const float ring[8][4] = {{-r, 0, 0, 0.5f}, {-r, -r, 0, 0},    {0, -r, 0.5f, 0}, {r, -r, 1, 0},
                                      {r, 0, 1, 0.5f},   {r, r, 1, 1},      {0, r, 0.5f, 1}, {-r, r, 0, 1}};
            auto centre = [&]() { *out++ = HaloVertex{p.x, p.y, cz, c, 0.5f, 0.5f}; };
            centre();
            for (int i = 0; i <= 8; ++i)
            {
                centre();
                const float* q = ring[i % 8];
                *out++ = HaloVertex{p.x + q[0], p.y + q[1], p.z, c, q[2], q[3]};
            }
            centre();
            centre();
            ++written;
        }
        // The device skips binding a target it believes bound: its binding is put back afterwards.
        GLint deviceFramebuffer = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &deviceFramebuffer);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gGL.glViewport(0, 0, kHaloWidth, kHaloHeight);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(camera->GetProjectionMatrix().GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glLoadIdentity();
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glDepthMask(GL_FALSE);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glEnable(GL_BLEND);
        gGL.glBlendFunc(GL_ONE, GL_ONE);
        gGL.glUseProgramObjectARB(program);
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)DefaultTextures::HaloFalloff()->GetNativeTextureID());
        const GLint unit = 0;
        gGL.glUniform1ivARB(gGL.glGetUniformLocationARB(program, "_HaloFalloff"), 1, &unit);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        gGL.glEnableClientState(GL_COLOR_ARRAY);
        gGL.glClientActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glDisableClientState(GL_NORMAL_ARRAY);
        gGL.glVertexPointer(3, GL_FLOAT, sizeof(HaloVertex), &raw[0].x);
        gGL.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(HaloVertex), &raw[0].color);
        gGL.glTexCoordPointer(2, GL_FLOAT, sizeof(HaloVertex), &raw[0].u);
        gGL.glDrawArrays(GL_TRIANGLE_STRIP, 0, (GLsizei)(written * HaloManager::kVerticesPerHalo));
        gGL.glDisableClientState(GL_VERTEX_ARRAY);
        gGL.glDisableClientState(GL_COLOR_ARRAY);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glUseProgramObjectARB(0);
        gGL.glDisable(GL_BLEND);
        gGL.glDepthMask(GL_TRUE);
        Finish();
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)deviceFramebuffer);
        // The device's cached state no longer matches the context.
        GetGfxDevice().InvalidateState();
    }
};

double HaloScene::LitPixels()
{
    std::vector<uint8_t> rgba((size_t)kHaloWidth * kHaloHeight * 4);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    gGL.glReadPixels(0, 0, kHaloWidth, kHaloHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Cleared for the next side: what it reads is its own.
    gGL.glClearColor(0, 0, 0, 1);
    gGL.glClear(GL_COLOR_BUFFER_BIT);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
    GetGfxDevice().InvalidateState();
    double lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 ? 1 : 0;
    return lit;
}

HaloScene& GetHaloScene()
{
    static HaloScene scene;
    return scene;
}

// Both sides take turns within each iteration; the counters give each side's mean frame.
void BM_Halos_RenderHalosOverRawGL(benchmark::State& state)
{
    HaloScene& scene = GetHaloScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    scene.EngineFrame();
    scene.RawFrame();
    // The engine's frame after a raw one, then the raw one after it.
    scene.EngineFrame();
    const double engineLit = scene.LitPixels();
    scene.RawFrame();
    const double rawLit = scene.LitPixels();
    if (GetHaloMaterial() == nullptr || engineLit == 0)
    {
        state.SkipWithError("the engine drew no halos");
        return;
    }
    double engine = 0, raw = 0;
    for (auto _ : state)
    {
        Clock::time_point a = Clock::now();
        scene.EngineFrame();
        Clock::time_point b = Clock::now();
        scene.RawFrame();
        Clock::time_point c = Clock::now();
        engine += HaloSeconds(a, b);
        raw += HaloSeconds(b, c);
    }
    const double n = (double)state.iterations();
    state.counters["engine_ms"] = engine / n * 1000.0;
    state.counters["raw_ms"] = raw / n * 1000.0;
    state.counters["time_ratio"] = raw > 0 ? engine / raw : 0;
    state.counters["halos"] = kHaloCount;
    // The pixels the engine's picture lights over the raw one's (1 when both draw the same).
    state.counters["covered_ratio"] = rawLit > 0 ? engineLit / rawLit : 0;
}
BENCHMARK(BM_Halos_RenderHalosOverRawGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
