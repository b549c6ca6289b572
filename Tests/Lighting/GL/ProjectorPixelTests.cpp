// Projectors on the OpenGL device (llvmpipe): two quads before a camera, drawn by its forward loop,
// and a projector whose material colours what its "_Projector" matrix maps inside [0, 1] (the rest
// of each receiver is discarded). Its colour shows inside the frustum only, never on a receiver on
// an ignored layer or one whose shader ignores projectors; the projector draws at the queue its
// material gives (2501 for the opaque 2000 or no material).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/TestGameObjects.h"
#include "Support/TestMeshRenderers.h"

namespace
{
// Renders two blue quads with a green projector over them into a 64 x 64 window, then reads single
// pixels back to see whose colour won. The fixture builds the scene in SetUp, Render hands the
// quads to the camera as an already culled list, and At turns a world position at the quads' depth
// into the pixel to read. Tests change the projector, camera or a receiver's material between
// Render calls, so a pixel read belongs to the latest draw. Queue registration is checked through
// the render manager's callback list, and frustum clamping on projectors that need no scene.
constexpr int kProjectorSize = 64;
constexpr float kDepth = 5.0f;

// _Color where the projector's texture coordinates fall inside [0, 1]; nothing elsewhere.
const char kProjectedText[] =
    "Shader \"Tests/Projected\" { Properties { _Color (\"Color\", Color) = (0,1,0,1) } "
    "SubShader { Pass { Cull Off ZWrite Off ZTest LEqual Lighting Off "
    "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
    "#ifdef VERTEX\nuniform mat4 _Projector;\nvarying vec4 uv;\nvoid main() { gl_Position = "
    "gl_ModelViewProjectionMatrix * gl_Vertex; uv = _Projector * gl_Vertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nvarying vec4 uv;\nvoid main() { vec2 t = uv.xy / uv.w; "
    "if (t.x < 0.0 || t.x > 1.0 || t.y < 0.0 || t.y > 1.0) discard; gl_FragColor = _Color; }\n#endif\n"
    "\" } } } } }";
// Opaque blue from the property's default, so an untouched receiver reads 0, 0, 255.
const char kReceiverText[] = "Shader \"Tests/Receiver\" { Properties { _Color (\"Color\", Color) = (0,0,1,1) } "
                             "SubShader { Pass { Cull Off Lighting Off Color [_Color] } } }";
// Differs from the receiver shader only in its name and the IgnoreProjector tag, so a change in
// the result comes from the tag.
const char kIgnoringText[] =
    "Shader \"Tests/IgnoresProjectors\" { Properties { _Color (\"Color\", Color) = (0,0,1,1) } "
    "SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { Cull Off Lighting Off Color [_Color] } } }";

// The pixel column and row of a point before the 60-degree camera at the origin.
void ScreenPixel(float x, float y, int& column, int& row)
{
    // Half the view angle: at depth 5 the camera sees 5 x 0.577 = 2.887 units to each side. The
    // window is square, so x and y share the value.
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    // For example x = -1 gives 32 x (1 - 0.346) = 20.9, column 20, and x = 1 gives 43.08, column
    // 43.
    column = (int)std::floor(kProjectorSize * 0.5f * (1.0f + x / (kDepth * tanHalf)));
    row = (int)std::floor(kProjectorSize * 0.5f * (1.0f + y / (kDepth * tanHalf)));
}

class ProjectorPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        // Shader passes read material values such as _Color through these lookups, so they go in
        // before anything is drawn.
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kProjectorSize, kProjectorSize));
        m_Files = std::make_unique<BuiltinMeshFiles>();
        for (const BuiltinMeshFiles::Entry& entry : m_Files->meshes)
            if (entry.name == "Quad.fbx")
                m_Quad = entry.mesh;
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs.
        // That is why the object pointers start as null and TearDown checks them.
        ASSERT_NE(nullptr, m_Quad);
        // The vertex program multiplies _Projector by the untransformed vertex, so the matrix has
        // to start from each receiver's object space. ZTest LEqual lets the second drawing of a
        // receiver pass at the depth the first one left.
        m_Projected = Material::CreateMaterialFromShaderText(kProjectedText, 0);
        m_Receiver = Material::CreateMaterialFromShaderText(kReceiverText, 0);
        m_Ignoring = Material::CreateMaterialFromShaderText(kIgnoringText, 0);
        for (Material* material : {m_Projected, m_Receiver, m_Ignoring})
        {
            ASSERT_NE(nullptr, material);
            ASSERT_TRUE(material->GetShader()->IsSupported());
        }

        m_CameraObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetRenderingPath(kRenderPathForward);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetEnabled(false); // drawn by the test
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);

        // Left quad on layer 0, right quad on layer 3, 1.5 wide, at depth 5.
        m_Left = AddQuad(-1.0f, 0);
        // The quads span x -1.75 to -0.25 and 0.25 to 1.75, y -0.75 to 0.75, leaving a gap around
        // x = 0.
        m_Right = AddQuad(1.0f, 3);

        // At the origin looking along +z, orthographic: x in [-1.5, 1.5], y in [-0.5, 0.5].
        m_ProjectorObject = NewGameObject("projector");
        m_Projector = NewObject<Projector>();
        m_Projector->Reset();
        m_Projector->SetOrthographic(true);
        // This is half the height; the aspect ratio of 3 makes the half width 1.5. The quads reach
        // y = 0.75, so a strip above and below the projected band keeps the receiver's colour.
        m_Projector->SetOrthographicSize(0.5f);
        m_Projector->SetAspectRatio(3.0f);
        m_Projector->SetNearClipPlane(0.1f);
        m_Projector->SetFarClipPlane(10.0f);
        m_Projector->SetMaterial(m_Projected);
        m_ProjectorObject->AttachComponent(*m_Projector);
        m_Projector->PostLoad(kPostLoadDefault);
    }
    void TearDown() override
    {
        // The quads go before the materials and mesh that their renderers use.
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        if (m_ProjectorObject != nullptr)
            DeleteGameObjectTree(m_ProjectorObject);
        if (m_CameraObject != nullptr)
            DeleteGameObjectTree(m_CameraObject);
        for (Material* material : {m_Projected, m_Receiver, m_Ignoring})
            if (material != nullptr)
            {
                // Fetched before the material is deleted, since the material is the only way to
                // reach its shader here.
                Shader* shader = material->GetShader();
                DeleteObjectInternal(material);
                DeleteObjectInternal(shader);
            }
        // m_Quad came from this object, so it is released only after the quads are gone.
        m_Files.reset();
        TestGLDevice().InvalidateState();
    }

    // Adds a receiver with the plain blue material. The object is kept for TearDown and the
    // renderer for Render, which draws whatever is in m_Renderers.
    MeshRenderer* AddQuad(float x, int layer)
    {
        GameObject* gameObject = NewGameObject("quad");
        gameObject->SetLayer(layer);
        GetTransform(*gameObject)->SetPosition(Vector3f(x, 0, kDepth));
        GetTransform(*gameObject)->SetLocalScale(Vector3f(1.5f, 1.5f, 1.5f));
        MeshRenderer* renderer = AttachMeshRenderer(*gameObject, m_Quad, 1);
        renderer->SetMaterial(PPtr<Material>(m_Receiver), 0);
        m_GameObjects.push_back(gameObject);
        m_Renderers.push_back(renderer);
        return renderer;
    }
    // Fills the visible list by hand from every receiver, without testing layers or bounds. A quad
    // therefore never goes missing through culling, and differences between draws come from the
    // projector or the materials.
    void Render()
    {
        CullResults results;
        for (MeshRenderer* renderer : m_Renderers)
        {
            // The reference points into the list, so each node is filled before the next one is
            // pushed.
            VisibleNode& node = results.visibleNodes.push_back();
            renderer->GetWorldAABB(node.worldAABB);
            renderer->GetLocalAABB(node.localAABB);
            node.worldMatrix = renderer->GetWorldMatrix();
            node.inverseScale = renderer->GetInverseScale();
            node.transformType = renderer->GetTransformType();
            node.renderer = renderer;
            node.lodFade = 0;
        }
        results.culled = true;
        results.renderingPath = kRenderPathForward;
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
    }
    // Only valid for points at depth kDepth, where the quads stand, because ScreenPixel divides by
    // that depth.
    Pixel At(float x, float y)
    {
        int column = 0, row = 0;
        ScreenPixel(x, y, column, row);
        return ReadPixel(column, row);
    }
    // Finds the projector by pointer among the registered callbacks and returns the queue it is
    // keyed by, or -1 when it is not registered.
    int32_t RegisteredQueue() const
    {
        for (const auto& entry : GetRenderManager().GetCustomRenderCallbacks())
            if (entry.second == m_Projector)
                return entry.first;
        return -1;
    }

    std::unique_ptr<BuiltinMeshFiles> m_Files;
    Mesh* m_Quad = nullptr;
    Material* m_Projected = nullptr;
    Material* m_Receiver = nullptr;
    Material* m_Ignoring = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    GameObject* m_ProjectorObject = nullptr;
    Projector* m_Projector = nullptr;
    MeshRenderer* m_Left = nullptr;
    MeshRenderer* m_Right = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<MeshRenderer*> m_Renderers;
};
} // namespace

TEST_F(ProjectorPixels, ColourAppearsInsideTheFrustumOnly)
{
    Render();
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 255, 0, 255, 1));
    EXPECT_TRUE(PixelNear(At(1.0f, 0.0f), 0, 255, 0, 255, 1));
    // On the receivers above the frustum: their own colour.
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.65f), 0, 0, 255, 255, 1));
    // y = 0.65 lies between the projected edge at 0.5 and the quad's edge at 0.75; here the same
    // strip is tested below the centre.
    EXPECT_TRUE(PixelNear(At(1.0f, -0.65f), 0, 0, 255, 255, 1));
    // Off the receivers: the clear colour.
    EXPECT_TRUE(PixelNear(At(0.0f, 1.2f), 0, 0, 0, 255, 1));
}

TEST_F(ProjectorPixels, IgnoredLayersAndIgnoringShadersStayUnchanged)
{
    // Bit 3 is the right quad's layer; the left quad on layer 0 still takes the projection.
    m_Projector->SetIgnoreLayers(1u << 3);
    Render();
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 255, 0, 255, 1));
    EXPECT_TRUE(PixelNear(At(1.0f, 0.0f), 0, 0, 255, 255, 1));

    // Cleared so that the second half depends on the shader tag alone; the expected colours swap
    // sides.
    m_Projector->SetIgnoreLayers(0);
    m_Left->SetMaterial(PPtr<Material>(m_Ignoring), 0);
    Render();
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 0, 255, 255, 1));
    EXPECT_TRUE(PixelNear(At(1.0f, 0.0f), 0, 255, 0, 255, 1));
}

TEST_F(ProjectorPixels, NothingForOtherLayersReplacementCamerasOrWithoutMaterial)
{
    // The layer tested here is the projector's own, not a receiver's: the camera's mask leaves out
    // layer 7, so the projector does not draw.
    m_ProjectorObject->SetLayer(7);
    m_Camera->SetCullingMask(~(1u << 7));
    Render();
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 0, 255, 255, 1));
    // Layer 7 is let through again, which leaves the null material as the only reason for no
    // projection below.
    m_Camera->SetCullingMask(~0u);

    m_Projector->SetMaterial(nullptr);
    Render();
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 0, 255, 255, 1));

    m_Projector->SetMaterial(m_Projected);
    CullResults results;
    results.replacementShader = m_Receiver->GetShader();
    const float black[4] = {0, 0, 0, 1};
    // Wipes the previous frame, so any pixel the direct RenderProjector call wrote would show
    // against black.
    TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    m_Projector->RenderProjector(results);
    // Zero tolerance: with a replacement shader in the results nothing may be drawn.
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 0, 0, 255, 0));
}

TEST_F(ProjectorPixels, RegistersAtTheMaterialsQueue)
{
    struct Row
    {
        int32_t customQueue; // -1: the shader's (2000)
        bool material;
        int32_t expected;
    };
    // Only 2000 is moved to 2501; 2450 and 3000 are kept as given, so the rule is not a general
    // lower limit.
    const Row rows[] = {{-1, true, 2501}, {2000, true, 2501}, {3000, true, 3000}, {2450, true, 2450}, {-1, false, 2501}};
    for (const Row& row : rows)
    {
        m_Projected->SetCustomRenderQueue(row.customQueue);
        m_Projector->SetMaterial(row.material ? m_Projected : nullptr);
        // The key is taken when it registers again.
        m_Projector->SetEnabled(false);
        // Proves the old entry is gone, so the next lookup cannot find a stale key.
        EXPECT_EQ(-1, RegisteredQueue());
        m_Projector->SetEnabled(true);
        EXPECT_EQ(row.expected, RegisteredQueue()) << row.customQueue;
    }
    // The last row left the projector without a material and registered at 2501, so both are set
    // again before it re-registers.
    m_Projected->SetCustomRenderQueue(3000);
    m_Projector->SetMaterial(m_Projected);
    m_Projector->SetEnabled(false);
    m_Projector->SetEnabled(true);
    // Drawn among the transparent entries: still over the receivers.
    Render();
    EXPECT_TRUE(PixelNear(At(-1.0f, 0.0f), 0, 255, 0, 255, 1));
}

TEST(ProjectorConsistency, ClampsTheFrustum)
{
    struct Row
    {
        bool orthographic;
        float nearIn, farIn, nearOut, farOut;
    };
    // Near and far stay at least 0.01 apart, on whichever side far already lies: 5.005 becomes
    // 5.01 but 4.999 becomes 4.99, and an orthographic far of 2 in front of near 5 is kept. In
    // perspective near is first raised to 0.01, and far is measured from that, so 0 and 0 become
    // 0.01 and 0.02.
    const Row rows[] = {
        {true, 5.0f, 5.005f, 5.0f, 5.01f}, {true, 5.0f, 4.999f, 5.0f, 4.99f}, {true, 5.0f, 2.0f, 5.0f, 2.0f},
        {false, 0.0f, 0.0f, 0.01f, 0.02f}, {false, 1.0f, 1.001f, 1.0f, 1.01f}, {false, 0.3f, 100.0f, 0.3f, 100.0f},
    };
    for (const Row& row : rows)
    {
        Projector projector(kMemBaseObject, kCreateObjectDefault);
        projector.Reset();
        projector.SetOrthographic(row.orthographic);
        projector.SetNearClipPlane(row.nearIn);
        projector.SetFarClipPlane(row.farIn);
        projector.CheckConsistency();
        EXPECT_FLOAT_EQ(row.nearOut, projector.GetNearClipPlane());
        EXPECT_FLOAT_EQ(row.farOut, projector.GetFarClipPlane());
    }
    Projector projector(kMemBaseObject, kCreateObjectDefault);
    projector.Reset();
    // Values too close to zero are pushed out to 1e-8 with their sign kept, as -1e-9 shows.
    // Negative zero counts as zero and becomes positive.
    projector.SetFieldOfView(0.0f);
    projector.SetAspectRatio(-0.0f);
    projector.SetOrthographicSize(-1e-9f);
    projector.CheckConsistency();
    EXPECT_EQ(0.00000001f, projector.GetFieldOfView());
    EXPECT_EQ(0.00000001f, projector.GetAspectRatio());
    EXPECT_EQ(-0.00000001f, projector.GetOrthographicSize());
    // Reset gives the defaults.
    projector.Reset();
    EXPECT_EQ(0.1f, projector.GetNearClipPlane());
    EXPECT_EQ(100.0f, projector.GetFarClipPlane());
    EXPECT_EQ(60.0f, projector.GetFieldOfView());
    EXPECT_EQ(1.0f, projector.GetAspectRatio());
    EXPECT_FALSE(projector.GetOrthographic());
    EXPECT_EQ(10.0f, projector.GetOrthographicSize());
    EXPECT_EQ(0u, projector.GetIgnoreLayers());
}
