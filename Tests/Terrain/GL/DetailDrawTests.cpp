// Grass drawn by the detail renderer through the terrain manager on the OpenGL device (llvmpipe):
// one grass quad of a constant-colour probe shader against the same quad drawn with plain GL
// calls; the built-in detail shaders found by name; the patch mesh cache kept between frames,
// emptied by a density of 0 and given back when the camera leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Terrain/GL/TerrainGLTest.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace detaildraw
{
namespace
{

// Places the quad's corners as the grass shader does, in one flat colour.
const char kProbeShader[] = R"(Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
SubShader { Pass { Cull Off Lighting Off
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
attribute vec4 Tangent;
void main()
{
    vec4 pos = gl_Vertex;
    pos.xyz += Tangent.x * _CameraRight.xyz + Tangent.y * _CameraUp.xyz;
    gl_Position = gl_ModelViewProjectionMatrix * pos;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.2, 0.8, 0.4, 1.0); }
#endif
" } } } } Fallback Off })";

class DetailDrawTest : public TerrainShaderGLTest
{
protected:
    void SetUp() override
    {
        TerrainShaderGLTest::SetUp();
        // Looking along +z at the terrain's middle: 48 pixels a unit.
        m_Camera = NewSideCamera(m_CameraObject, Vector3f(0.0f, 1.5f, -10.0f), 5.0f);
        m_Grass = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Grass->Reset();
        m_Grass->PostLoad(kPostLoadDefault);
        ASSERT_TRUE(m_Grass->CreateImage(8, 8, kTexFormatRGBA32, 1));
        FillTextureWithColor(*m_Grass, ColorRGBAf(0.3f, 0.9f, 0.2f, 1.0f));
    }
    void TearDown() override
    {
        m_Camera->SetEnabled(false);
        DeleteGameObjectTree(m_CameraObject);
        DeleteObjectInternal(m_Grass);
        TerrainShaderGLTest::TearDown();
    }
    // A flat 10 x 10 terrain of 2 x 2 detail patches with a grass quad 2 wide and 3 high in the
    // sample cells given (x, z in detail samples).
    TerrainData* NewGrassTerrain(const std::vector<std::pair<int, int>>& cells)
    {
        TerrainData* data = static_cast<TerrainData*>(
            Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        SetHeightsFrom(data->GetHeightmap(), [](int, int) { return 0.25f; });
        DetailDatabase& details = data->GetDetailDatabase();
        details.SetDetailResolution(16, 8);
        std::vector<DetailPrototype> prototypes(1);
        prototypes[0].prototypeTexture = PPtr<Texture2D>(m_Grass->GetInstanceID());
        prototypes[0].renderMode = kDetailBillboard;
        prototypes[0].minWidth = prototypes[0].maxWidth = 2.0f;
        prototypes[0].minHeight = prototypes[0].maxHeight = 3.0f;
        details.SetDetailPrototypes(prototypes);
        const int32_t one = 1;
        for (const auto& [x, z] : cells)
            details.SetLayers(x, z, 1, 1, 0, &one);
        return data;
    }
    // The terrain at (-5, 0, 0) drawn once through the terrain manager; body runs while it is enabled.
    template<class Body>
    void WithTerrain(TerrainData& data, Body body)
    {
        WithEnabledTerrain(data, Vector3f(-5.0f, 0.0f, 0.0f), kRenderDetails, body);
    }
    static DetailRenderer* Details(NativeTerrain& terrain)
    {
        return terrain.GetRenderers().empty() ? nullptr : terrain.GetRenderers()[0].details;
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    Texture2D* m_Grass = nullptr;
};
} // namespace

// The quad of one grass instance drawn by the renderer covers the same pixels as a plain GL quad
// whose corners are its foot plus its half width along the camera's right (+x) and its height up.
TEST_F(DetailDrawTest, AGrassQuadMatchesARawGLQuadAtItsPlace)
{
    AddShader(kProbeShader);
    AddBuiltinShaders({"TerrainEngine-Details-Vertexlit.shader", "TerrainEngine-Details-WavingDoublePass.shader"});
    TerrainData* data = NewGrassTerrain({{5, 9}});
    std::vector<Pixel> engine;
    Vector3f foot;
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(*data, [&](NativeTerrain& terrain) {
        GetPlayerFrameSteps().renderCameras();
        engine = ReadScreen();
        DetailRenderer* details = Details(terrain);
        ASSERT_NE(nullptr, details);
        const DetailRenderer::PatchMap& quads = details->GetPatchMeshes(kDetailBillboard);
        ASSERT_EQ(1u, quads.size());
        const DetailRenderer::PatchMesh& entry = quads.begin()->second;
        EXPECT_EQ(0, entry.x);
        EXPECT_EQ(1, entry.y);
        ASSERT_TRUE(entry.visible);
        ASSERT_EQ(4u, entry.mesh->GetVertexCount());
        Vector3f positions[4];
        entry.mesh->ExtractVertexArray(positions);
        foot = positions[0];
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // Inside the cell of sample (5, 9) on the flat terrain, 0.25 high.
    const float cell = 10.0f / 16.0f;
    EXPECT_GE(foot.x, 5 * cell);
    EXPECT_LE(foot.x, 6 * cell);
    EXPECT_GE(foot.z, 9 * cell);
    EXPECT_LE(foot.z, 10 * cell);
    EXPECT_NEAR(0.25f, foot.y, 1e-4f);

    const Vector3f p = foot + Vector3f(-5.0f, 0.0f, 0.0f);
    const Vector3f corners[4] = {Vector3f(p.x - 1.0f, p.y, p.z), Vector3f(p.x - 1.0f, p.y + 3.0f, p.z),
                                 Vector3f(p.x + 1.0f, p.y + 3.0f, p.z), Vector3f(p.x + 1.0f, p.y, p.z)};
    const std::vector<Pixel> reference =
        DrawRawQuad(m_Camera->GetWorldToClipMatrix(), corners, ColorRGBAf(0.2f, 0.8f, 0.4f, 1.0f));

    int covered = 0, different = 0;
    for (size_t i = 0; i < engine.size(); ++i)
    {
        covered += reference[i].g > 100 ? 1 : 0;
        if (std::abs(engine[i].r - reference[i].r) > 1 || std::abs(engine[i].g - reference[i].g) > 1 ||
            std::abs(engine[i].b - reference[i].b) > 1)
            ++different;
    }
    // 96 x 144 pixels.
    EXPECT_NEAR(96 * 144, covered, 300);
    EXPECT_EQ(0, different);
    DestroyObjectHighLevel(data, true);
}

// The built-in detail shaders parse and are found by their names (no report); the patch meshes
// stay the same objects from frame to frame, a density of 0 leaves empty entries, and a camera
// beyond the patches' reach gives them all back.
TEST_F(DetailDrawTest, PatchMeshesAreCachedAroundTheCamera)
{
    AddBuiltinShaders({"TerrainEngine-Details-BillboardWavingDoublePass.shader", "TerrainEngine-Details-Vertexlit.shader",
                       "TerrainEngine-Details-WavingDoublePass.shader"});
    TerrainData* data = NewGrassTerrain({{2, 2}, {12, 3}, {4, 12}});
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(*data, [&](NativeTerrain& terrain) {
        GetPlayerFrameSteps().renderCameras();
        DetailRenderer* details = Details(terrain);
        ASSERT_NE(nullptr, details);
        for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode)
            ASSERT_NE(nullptr, details->GetMaterial(mode));
        EXPECT_FLOAT_EQ(0.375f, details->GetMaterial(0)->GetFloat(FastPropertyName("_Cutoff")));
        const DetailRenderer::PatchMap& quads = details->GetPatchMeshes(kDetailBillboard);
        ASSERT_EQ(3u, quads.size());
        std::vector<Mesh*> meshes;
        for (const auto& [key, entry] : quads)
            meshes.push_back(entry.mesh);
        GetPlayerFrameSteps().renderCameras();
        std::vector<Mesh*> again;
        for (const auto& [key, entry] : quads)
            again.push_back(entry.mesh);
        EXPECT_EQ(meshes, again);
        // The other modes have no layer: kept as empty entries.
        EXPECT_EQ(3u, details->GetPatchMeshes(kDetailVertexLit).size());
        for (const auto& [key, entry] : details->GetPatchMeshes(kDetailVertexLit))
            EXPECT_TRUE(entry.empty);

        terrain.SetDetailObjectDensity(0.0f);
        GetPlayerFrameSteps().renderCameras();
        ASSERT_EQ(3u, quads.size());
        for (const auto& [key, entry] : quads)
            EXPECT_TRUE(entry.empty && entry.mesh == nullptr);

        terrain.m_DetailObjectDistance = 1.0f;
        GetTransform(*m_CameraObject)->SetPosition(Vector3f(0.0f, 1.5f, -500.0f));
        GetPlayerFrameSteps().renderCameras();
        // Only the edge row is within the (clamped) range, and nothing there passes the distance test.
        for (const auto& [key, entry] : quads)
            EXPECT_FALSE(entry.visible);
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(data, true);
}
} // namespace detaildraw
