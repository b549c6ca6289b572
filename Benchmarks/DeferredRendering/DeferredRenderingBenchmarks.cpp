// The deferred-lighting path against the forward path on the OpenGL device (surfaceless llvmpipe):
// a wall of 1,000 cubes (the built-in cube mesh, one material of a shader that has both forward
// passes - a base pass and a per-pixel additive point-light pass - and the deferred base and final
// passes) lit by 8 point lights, seen by one camera that renders into a 640x480 render texture
// through the player's frame steps. The forward side draws each cube once plus once per pixel light
// that reaches it (quality level: 8 pixel lights); the deferred side draws each cube twice and each
// light's volume once. The two sides take turns within each iteration, every frame ending with
// glFinish. Goal: deferred at least 1.5x faster (forward_over_deferred).
// Run: build/Benchmarks/BenchDeferredRendering
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Main/PlayerStartup.h"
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
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 640, kHeight = 480;
constexpr int kCubeCount = 1000, kLightCount = 8;
constexpr float kFieldOfView = 60.0f, kSpacing = 1.5f;
// Light range as a share of the wall's width.
constexpr float kLightReach = 0.6f;

// Forward: ambient in the base pass, one point light per additive pass. Deferred: normals, then the
// light buffer times the colour plus ambient.
const char kLitShader[] = R"(Shader "Bench/LitBoth" {
Properties { _Color ("Color", Color) = (1,1,1,1) }
SubShader {
Pass { Tags { "LightMode" = "ForwardBase" } Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
void main() { gl_FragColor = vec4(_Color.rgb * vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w), 1.0); }
#endif
" } } }
Pass { Tags { "LightMode" = "ForwardAdd" } ZWrite Off Blend One One Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _CameraToWorld;
varying vec3 world;
varying vec3 normal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec4 view = gl_ModelViewMatrix * gl_Vertex;
    world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 n = gl_NormalMatrix * gl_Normal;
    normal = (_CameraToWorld * vec4(n.xy, -n.z, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTexture0;
varying vec3 world;
varying vec3 normal;
void main()
{
    vec3 toLight = _WorldSpaceLightPos0.xyz - world;
    vec3 lightCoord = (_LightMatrix0 * vec4(world, 1.0)).xyz;
    float atten = texture2D(_LightTexture0, vec2(dot(lightCoord, lightCoord), 0.5)).a;
    float diffuse = max(0.0, dot(normalize(normal), normalize(toLight)));
    gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * (2.0 * diffuse * atten), 0.0);
}
#endif
" } } }
Pass { Tags { "LightMode" = "PrePassBase" } Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _CameraToWorld;
varying vec3 normal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec3 n = gl_NormalMatrix * gl_Normal;
    normal = (_CameraToWorld * vec4(n.xy, -n.z, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying vec3 normal;
void main() { gl_FragColor = vec4(normalize(normal) * 0.5 + 0.5, 0.0); }
#endif
" } } }
Pass { Tags { "LightMode" = "PrePassFinal" } Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
uniform vec4 _Color;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
void main()
{
    vec3 light = -log2(texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb);
    light += vec3(kavra_SHAr.w, kavra_SHAg.w, kavra_SHAb.w);
    gl_FragColor = vec4(_Color.rgb * light, 1.0);
}
#endif
" } } }
}
})";

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

Transform* TransformOf(GameObject& gameObject)
{
    return AsTransform(gameObject.QueryComponentExactType(ClassID_Transform));
}

// The engine as the player starts it in batch mode, with the built-in resources written into a
// scratch folder and their hidden shaders in the name map; the scene made once.
struct Scene
{
    bool ok = false;
    const char* error = "not started";
    std::string folder;
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;

    Scene()
    {
        char pattern[] = "/tmp/kavra-bench-deferred-XXXXXX";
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
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        error = "no OpenGL device";
        if (!InitializeEngineGraphics(true))
            return;
        error = "no deferred lighting on this device";
        if (!GetGraphicsCaps().supportsDeferredLighting)
            return;

        // The name map a game's data would bring, with the light pass's hidden shaders.
        error = "no name map";
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (mapper == nullptr)
        {
            mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
            if (mapper == nullptr)
                return;
            SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        }
        for (const char* row : {"Internal-PrePassLighting.shader", "Internal-PrePassCollectShadows.shader",
                                "Internal-CombineDepthNormals.shader"})
            if (Object* shader = GetBuiltinResourceManager().GetResource(ClassID_Shader, row))
                mapper->AddShaderByOwnName(*static_cast<Shader*>(shader));
        // Eight pixel lights a cube on the forward side.
        error = "no quality settings";
        QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr)
        {
            quality = static_cast<QualitySettings*>(
                Object::Produce(ClassID_QualitySettings, 0, kMemBaseObject, kCreateObjectDefault));
            if (quality == nullptr)
                return;
            quality->Reset();
            SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        }
        quality->SetPixelLightCount(kLightCount);

        error = "no built-in cube mesh";
        Object* cube = GetBuiltinResourceManager().GetResource(ClassID_Mesh, "Cube.fbx");
        if (cube == nullptr)
            return;
        error = "the lit shader did not load";
        Material* material = Material::CreateMaterialFromShaderText(kLitShader, 0);
        if (material == nullptr || material->GetShader() == nullptr || !material->GetShader()->IsSupported())
            return;
        material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.8f, 0.6f, 0.4f, 1.0f));

        error = "the render texture could not be created";
        RenderTexture* target =
            static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        if (target == nullptr)
            return;
        target->Reset();
        target->SetWidth(kWidth);
        target->SetHeight(kHeight);
        target->SetDepthFormat(2);
        target->PostLoad(kPostLoadCreated);
        if (!target->Create())
            return;

        // The wall: ceil(sqrt(1.6 N)) columns, far enough for all of it to be in view.
        const int columns = (int)std::ceil(std::sqrt(kCubeCount * 1.6));
        const int rows = (kCubeCount + columns - 1) / columns;
        const float tanHalf = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = (float)kWidth / (float)kHeight;
        const float distance =
            std::max(columns * kSpacing * 0.5f / (tanHalf * aspect), rows * kSpacing * 0.5f / tanHalf) * 1.1f + 1.0f;
        const float toRadians = 3.14159265f / 180.0f;
        const Quaternionf rotation = EulerToQuaternion(Vector3f(20.0f * toRadians, 30.0f * toRadians, 0.0f));
        error = "the cubes could not be made";
        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject* object = CreateGameObject("Cube", "MeshFilter", "MeshRenderer", nullptr);
            if (object == nullptr)
                return;
            objects.push_back(object);
            const float x = ((float)(i % columns) - (float)(columns - 1) * 0.5f) * kSpacing;
            const float y = ((float)(i / columns) - (float)(rows - 1) * 0.5f) * kSpacing;
            TransformOf(*object)->SetPositionAndRotation(Vector3f(x, y, distance), rotation);
            static_cast<MeshFilter*>(object->QueryComponent(ClassID_MeshFilter))
                ->SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(cube)));
            Renderer* renderer = static_cast<Renderer*>(object->QueryComponent(ClassID_Renderer));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
        }
        // Eight point lights in a 4 x 2 grid just in front of the wall, each reaching a patch of it.
        error = "the lights could not be made";
        const float wallWidth = columns * kSpacing, wallHeight = rows * kSpacing;
        for (int i = 0; i < kLightCount; ++i)
        {
            GameObject* object = CreateGameObject("Lamp", "Light", nullptr);
            if (object == nullptr)
                return;
            objects.push_back(object);
            Light* light = static_cast<Light*>(object->QueryComponent(ClassID_Light));
            light->SetType(kLightPoint);
            light->SetRange(wallWidth * kLightReach);
            light->SetColor(ColorRGBAf(1.0f, 0.9f - 0.05f * (float)i, 0.8f, 1.0f));
            const float x = ((float)(i % 4) - 1.5f) * wallWidth * 0.22f;
            const float y = ((float)(i / 4) - 0.5f) * wallHeight * 0.4f;
            TransformOf(*object)->SetPosition(Vector3f(x, y, distance - 2.0f));
        }

        error = "no camera";
        GameObject* cameraObject = CreateGameObject("Camera", "Camera", nullptr);
        camera = cameraObject != nullptr ? static_cast<Camera*>(cameraObject->QueryComponent(ClassID_Camera)) : nullptr;
        if (camera == nullptr)
            return;
        camera->SetBackgroundColor(ColorRGBAf(0.19f, 0.3f, 0.47f, 1.0f));
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetFov(kFieldOfView);
        camera->SetNear(0.3f);
        camera->SetFar(1000.0f);
        camera->SetTargetTexture(target);
        ok = true;
    }

    ~Scene()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void CallStep(void (*step)())
{
    if (step != nullptr)
        step();
}

// One frame of the player's rendering on the camera's path, then glFinish.
void Frame(Camera& camera, int32_t path)
{
    camera.SetRenderingPath(path);
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    CallStep(steps.beginFrameVisibility);
    CallStep(steps.renderManagerEndFrameUpdate);
    PlayerRenderFrame(false);
    GetGfxDevice().EndFrame();
    CallStep(steps.sceneEndFrame);
    gGL.glFinish();
}

void BM_DeferredVsForward_1000Cubes_8PointLights(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ok)
    {
        state.SkipWithError(scene.error);
        return;
    }
    Camera& camera = *scene.camera;
    // Warm-up: shaders compiled, pools filled on both paths.
    for (int i = 0; i < 3; ++i)
    {
        Frame(camera, kRenderPathForward);
        Frame(camera, kRenderPathDeferredLighting);
    }
    if (camera.GetActualRenderingPath() != kRenderPathDeferredLighting)
    {
        state.SkipWithError("the camera does not resolve to the deferred path");
        return;
    }
    double forwardSeconds = 0.0, deferredSeconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point a = Clock::now();
        Frame(camera, kRenderPathForward);
        const Clock::time_point b = Clock::now();
        Frame(camera, kRenderPathDeferredLighting);
        const Clock::time_point c = Clock::now();
        forwardSeconds += Seconds(a, b);
        deferredSeconds += Seconds(b, c);
        ++frames;
    }
    const double n = frames > 0 ? (double)frames : 1.0;
    state.counters["forward_ms"] = forwardSeconds * 1000.0 / n;
    state.counters["deferred_ms"] = deferredSeconds * 1000.0 / n;
    state.counters["forward_over_deferred"] = deferredSeconds > 0.0 ? forwardSeconds / deferredSeconds : 0.0;
}
BENCHMARK(BM_DeferredVsForward_1000Cubes_8PointLights)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
} // namespace
