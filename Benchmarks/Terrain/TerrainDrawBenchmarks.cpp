// A 1025 x 1025 terrain on the OpenGL device (surfaceless llvmpipe) seen from a camera circling
// over it into a 1280 x 720 render texture: the engine's frame is the camera's standalone render,
// whose culling runs the terrain pass (quadtree selection, the one-level rule, one pooled patch
// renderer per drawn patch, buffers uploaded when a patch starts being drawn) and whose render loop
// draws the patches with a constant-colour fixed-function material. The raw side draws the same
// selected patches (the engine's selection of that frame) with plain GL calls: the same vertices
// and stitched strips in GL buffers made once per patch, the same fixed-function state, the
// camera's matrices and the same framebuffer. Both end with glFinish and the read of one pixel.
// Goal: the engine's frame at most 1.3x the raw one (time_ratio).
// The splat frame (BM_TerrainSplatFrameOverRawGL) draws the same terrain without the template: its
// two splat layers through the splat pass material of the built-in first-pass shader (all patches
// nearer than the base-map distance); the raw side uses the same shader's GLSL as its program with
// the same control and layer textures, uniforms and patch buffers.
// Run: build/Benchmarks/BenchTerrain --benchmark_filter=OverRawGL
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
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
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/PatchIndexStrips.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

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
    // The splat frame: the layers' colours, the raw side's program, its uniforms and textures
    // (control, two layers, white for the unused layers).
    bool splatFrame = false;
    static constexpr int kControlSide = 64;
    const ColorRGBAf layerColors[2] = {ColorRGBAf(70 / 255.0f, 150 / 255.0f, 60 / 255.0f, 1.0f),
                                       ColorRGBAf(200 / 255.0f, 180 / 255.0f, 120 / 255.0f, 1.0f)};
    GLuint rawProgram = 0;
    GLint rawSplatST[4] = {-1, -1, -1, -1};
    GLuint rawTextures[4] = {};
    Vector2f splatScale;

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
        error = "the splat layers could not be made";
        if (!AddSplats())
            return;

        error = "the render texture could not be created";
        target = terrainbench::NewTarget(kTargetWidth, kTargetHeight);
        if (target == nullptr)
            return;
        error = "no camera";
        camera = terrainbench::NewCamera("TerrainCamera", target, 5000.0f);
        if (camera == nullptr)
            return;

        terrain = terrainbench::NewCentredTerrain(*data, kSize, holder);
        terrain->m_MaterialTemplate = PPtr<Material>(material->GetInstanceID());
        // Every patch is drawn with the splat passes, none with the base map.
        terrain->m_BasemapDistance = 1e6f;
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
        error = "the raw splat program could not be made";
        if (!MakeRawSplatProgram())
            return;
        GetGfxDevice().InvalidateState();
        ok = true;
    }

    // The built-in splat shaders, found by name through a script mapper of the benchmark's own.
    bool AddSplatShaders()
    {
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::AllocateAndAssignInstanceID(ScriptMapper::Factory(kMemBaseObject, kCreateObjectDefault)));
        mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (const char* file : {"Normal-Diffuse.shader", "TerrainEngine-Splatmap-AddPass.shader",
                                 "TerrainEngine-Splatmap-FirstPass.shader"})
        {
            std::string text;
            if (!ReadBuiltinShaderText(file, text))
                return false;
            Shader* shader = static_cast<Shader*>(
                Object::AllocateAndAssignInstanceID(Shader::Factory(kMemBaseObject, kCreateObjectDefault)));
            shader->Reset();
            if (!shader->SetScript(text))
                return false;
            mapper->AddShaderByOwnName(*shader);
        }
        return true;
    }

    static float ControlWeight(int x, int y) { return 0.5f + 0.5f * std::sin((float)x * 0.3f) * std::cos((float)y * 0.2f); }

    // Two layers of solid 4 x 4 textures tiled every 50 units, weighed by a 64 x 64 control map.
    bool AddSplats()
    {
        if (!AddSplatShaders())
            return false;
        SplatDatabase& splats = data->GetSplatDatabase();
        splats.SetAlphamapResolution(kControlSide);
        dynamic_array<SplatPrototype> prototypes;
        for (const ColorRGBAf& color : layerColors)
        {
            Texture2D* texture = static_cast<Texture2D*>(
                Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
            texture->Reset();
            texture->PostLoad(kPostLoadDefault);
            if (!texture->CreateImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask))
                return false;
            FillTextureWithColor(*texture, color);
            SplatPrototype splat;
            splat.texture = PPtr<Texture2D>(texture->GetInstanceID());
            splat.tileSize = Vector2f(50.0f, 50.0f);
            prototypes.push_back(splat);
        }
        splats.SetSplatPrototypes(prototypes);
        std::vector<float> weights;
        for (int y = 0; y < kControlSide; ++y)
            for (int x = 0; x < kControlSide; ++x)
                weights.insert(weights.end(), {ControlWeight(x, y), 1.0f - ControlWeight(x, y)});
        splats.SetAlphamaps(0, 0, kControlSide, kControlSide, weights.data());
        splatScale = Vector2f(kSize / 50.0f, kSize / 50.0f);
        return splats.GetAlphaTexture(0) != nullptr;
    }

    // Mipmapped and bilinear as the engine's textures are by default; the control map clamps.
    static GLuint RawTexture(int side, const std::vector<uint8_t>& rgba, bool clamp)
    {
        GLuint name = 0;
        gGL.glGenTextures(1, &name);
        gGL.glBindTexture(GL_TEXTURE_2D, name);
        gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gGL.glGenerateMipmapEXT(GL_TEXTURE_2D);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }

    static GLhandleARB CompileStage(GLenum stage, const std::string& source)
    {
        const GLhandleARB shader = gGL.glCreateShaderObjectARB(stage);
        const GLcharARB* text = source.c_str();
        gGL.glShaderSourceARB(shader, 1, &text, nullptr);
        gGL.glCompileShaderARB(shader);
        GLint compiled = 0;
        gGL.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
        return compiled ? shader : 0;
    }

    // The first-pass shader's own GLSL as a plain program, and the textures the material binds.
    bool MakeRawSplatProgram()
    {
        std::string text;
        if (!ReadBuiltinShaderText("TerrainEngine-Splatmap-FirstPass.shader", text))
            return false;
        const size_t begin = text.find("!!GLSL");
        const size_t end = begin == std::string::npos ? std::string::npos : text.find("\" }", begin);
        if (end == std::string::npos)
            return false;
        const std::string glsl = text.substr(begin + 6, end - begin - 6);
        const GLhandleARB vertex = CompileStage(GL_VERTEX_SHADER_ARB, "#define VERTEX\n" + glsl);
        const GLhandleARB fragment = CompileStage(GL_FRAGMENT_SHADER_ARB, "#define FRAGMENT\n" + glsl);
        if (vertex == 0 || fragment == 0)
            return false;
        const GLhandleARB program = gGL.glCreateProgramObjectARB();
        gGL.glAttachObjectARB(program, vertex);
        gGL.glAttachObjectARB(program, fragment);
        gGL.glLinkProgramARB(program);
        GLint linked = 0;
        gGL.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        if (!linked)
            return false;
        rawProgram = (GLuint)(uintptr_t)program;
        std::vector<uint8_t> control;
        for (int y = 0; y < kControlSide; ++y)
            for (int x = 0; x < kControlSide; ++x)
            {
                const uint8_t w = (uint8_t)std::lround(ControlWeight(x, y) * 255.0f);
                control.insert(control.end(), {w, (uint8_t)(255 - w), 0, 0});
            }
        rawTextures[0] = RawTexture(kControlSide, control, true);
        for (int layer = 0; layer < 3; ++layer)
        {
            const ColorRGBAf c = layer < 2 ? layerColors[layer] : ColorRGBAf(1, 1, 1, 1);
            std::vector<uint8_t> solid;
            for (int i = 0; i < 16; ++i)
                solid.insert(solid.end(), {(uint8_t)std::lround(c.r * 255), (uint8_t)std::lround(c.g * 255),
                                           (uint8_t)std::lround(c.b * 255), 255});
            rawTextures[1 + layer] = RawTexture(4, solid, false);
        }
        gGL.glUseProgramObjectARB(program);
        const char* samplers[] = {"_Control", "_Splat0", "_Splat1", "_Splat2", "_Splat3"};
        for (GLint unit = 0; unit < 5; ++unit)
        {
            const GLint at = gGL.glGetUniformLocationARB(program, samplers[unit]);
            if (at >= 0)
                gGL.glUniform1ivARB(at, 1, &unit);
        }
        const char* tiling[] = {"_Splat0_ST", "_Splat1_ST", "_Splat2_ST", "_Splat3_ST"};
        for (int i = 0; i < 4; ++i)
            rawSplatST[i] = gGL.glGetUniformLocationARB(program, tiling[i]);
        gGL.glUseProgramObjectARB(0);
        return true;
    }

    // Which frame both sides draw: the constant-colour template or the splat passes.
    void UseSplats(bool splats)
    {
        splatFrame = splats;
        terrain->m_MaterialTemplate = splats ? PPtr<Material>() : PPtr<Material>(material->GetInstanceID());
    }

    // The camera circles 600 units from the centre, 250 above the ground, looking 25 degrees down.
    void MoveCamera()
    {
        const float angle = 0.01f * (float)frame++;
        Transform& transform = terrainbench::TransformOf(*camera->GetGameObjectPtr());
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
        gGL.glClientActiveTextureARB(GL_TEXTURE0_ARB);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (splatFrame)
        {
            // The splat shaders cull back faces (the template's pass culls nothing).
            gGL.glEnable(GL_CULL_FACE);
            gGL.glCullFace(GL_BACK);
            gGL.glUseProgramObjectARB((GLhandleARB)(uintptr_t)rawProgram);
            // Units 0..4: control, the two layers, white for layers 2 and 3.
            const GLuint units[5] = {rawTextures[0], rawTextures[1], rawTextures[2], rawTextures[3], rawTextures[3]};
            for (int unit = 0; unit < 5; ++unit)
            {
                gGL.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
                gGL.glBindTexture(GL_TEXTURE_2D, units[unit]);
            }
            gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
            for (int i = 0; i < 4; ++i)
            {
                const float st[4] = {i < 2 ? splatScale.x : 1.0f, i < 2 ? splatScale.y : 1.0f, 0.0f, 0.0f};
                if (rawSplatST[i] >= 0)
                    gGL.glUniform4fvARB(rawSplatST[i], 1, st);
            }
            gGL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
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
            if (splatFrame)
                gGL.glTexCoordPointer(2, GL_FLOAT, sizeof(TerrainPatchVertex),
                                      reinterpret_cast<const void*>(offsetof(TerrainPatchVertex, uv)));
            gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, rawStrips[mask]);
            gGL.glDrawElements(GL_TRIANGLE_STRIP, rawStripCounts[mask], GL_UNSIGNED_SHORT, nullptr);
            ++drawn;
        }
        gGL.glDisableClientState(GL_VERTEX_ARRAY);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (splatFrame)
        {
            for (int unit = 4; unit >= 0; --unit)
            {
                gGL.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
                gGL.glBindTexture(GL_TEXTURE_2D, 0);
            }
            gGL.glUseProgramObjectARB(0);
            gGL.glDisable(GL_CULL_FACE);
        }
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
        Finish();
        GetGfxDevice().InvalidateState();
        return drawn;
    }

    double LitPixels(std::vector<uint8_t>* picture = nullptr)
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
        if (picture != nullptr)
            picture->swap(rgba);
        return lit;
    }
};

TerrainScene& GetTerrainScene()
{
    static TerrainScene scene;
    return scene;
}

// Both sides take turns within each iteration on the same camera position.
void RunFramesOverRawGL(benchmark::State& state, bool splats)
{
    TerrainScene& scene = GetTerrainScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    scene.UseSplats(splats);
    scene.MoveCamera();
    scene.EngineFrame();
    std::vector<uint8_t> enginePicture, rawPicture;
    const double engineLit = scene.LitPixels(&enginePicture);
    const int patches = scene.RawFrame();
    const double rawLit = scene.LitPixels(&rawPicture);
    // How far the two pictures' colours lie apart (0 when both draw the same).
    double difference = 0;
    for (size_t i = 0; i < enginePicture.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            difference += std::abs((int)enginePicture[i + c] - (int)rawPicture[i + c]);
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
    state.counters["mean_colour_difference"] = difference / (3.0 * kTargetWidth * kTargetHeight);
}

void BM_TerrainFrameOverRawGL(benchmark::State& state)
{
    RunFramesOverRawGL(state, false);
}

BENCHMARK(BM_TerrainFrameOverRawGL)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_TerrainSplatFrameOverRawGL(benchmark::State& state)
{
    RunFramesOverRawGL(state, true);
}
BENCHMARK(BM_TerrainSplatFrameOverRawGL)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
