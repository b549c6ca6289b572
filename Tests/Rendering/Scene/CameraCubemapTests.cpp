// A camera rendering its surroundings into cube maps in the whole engine on the OpenGL device
// (llvmpipe): a cube of its own colour on each axis around the camera lands at the centre of the
// face that looks at it, read back into a Cubemap's faces or read from a cube render texture's
// faces; faces outside the mask keep their content; one-sided geometry shows on each face as in an
// ordinary render of that view; the camera's settings come back; and the
// refusals log their errors and change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kFaceSize = 32;
const char kOneSided[] = "Shader \"Tests/CubeOneSided\" { SubShader { Pass { Cull Back Lighting Off Fog { Mode Off } "
                         "Color (1,1,1,1) } } }";
const char kFlatColor[] = "Shader \"Tests/CubeFlat\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) } "
                          "SubShader { Pass { Cull Off Lighting Off Fog { Mode Off } Color [_Color] } } }";

// The world direction each face looks along (the negated last row of its world-to-camera rotation)
// and the colour of the cube placed there.
struct FaceCase
{
    Vector3f direction;
    ColorRGBAf color;
};
const FaceCase kFaces[6] = {
    {Vector3f(1, 0, 0), ColorRGBAf(1, 0, 0, 1)},  {Vector3f(-1, 0, 0), ColorRGBAf(0, 1, 0, 1)},
    {Vector3f(0, 1, 0), ColorRGBAf(0, 0, 1, 1)},  {Vector3f(0, -1, 0), ColorRGBAf(1, 1, 0, 1)},
    {Vector3f(0, 0, -1), ColorRGBAf(1, 0, 1, 1)}, {Vector3f(0, 0, 1), ColorRGBAf(0, 1, 1, 1)},
};
// What CreateCubeImage fills new faces with.
constexpr int kUnwritten = 0xCD;

int Byte(float v)
{
    return (int)(v * 255.0f + 0.5f);
}

class CameraCubemap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
        // The player makes the pool at start-up.
        CreateTemporaryRenderTexturePool();
        Mesh* cube = nullptr;
        for (const BuiltinMeshFiles::Entry& entry : m_Builtins.meshes)
            if (entry.name == "Cube.fbx")
                cube = entry.mesh;
        ASSERT_NE(nullptr, cube);
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(kFlatColor));
        m_Objects.push_back(shader);
        for (const FaceCase& face : kFaces)
        {
            Material* material = NewObject<Material>();
            material->Reset();
            material->SetShader(shader);
            material->SetColor(FastPropertyName("_Color"), face.color);
            m_Objects.push_back(material);
            GameObject* gameObject = NewGameObject("cube");
            GetTransform(*gameObject)->SetPosition(face.direction * 5.0f);
            GetTransform(*gameObject)->SetLocalScale(Vector3f(2, 2, 2));
            MeshFilter* filter = NewObject<MeshFilter>();
            MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
            gameObject->AttachComponent(*filter);
            gameObject->AttachComponent(*renderer);
            filter->SetSharedMesh(PPtr<Mesh>(cube));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            m_GameObjects.push_back(gameObject);
        }
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();

        GameObject* gameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
        // Rendered by the test only: a disabled camera still renders into cube maps.
        m_Camera->SetEnabled(false);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        DeleteGameObjectTree(&m_Camera->GetGameObject());
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }

    Cubemap* MakeCubemap(int format)
    {
        Cubemap* cubemap = NewObject<Cubemap>();
        cubemap->Reset();
        EXPECT_TRUE(cubemap->CreateCubeImage(kFaceSize, kFaceSize, format));
        m_Objects.push_back(cubemap);
        return cubemap;
    }
    RenderTexture* MakeRenderTexture(int dimension)
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(kFaceSize);
        texture->SetHeight(kFaceSize);
        texture->SetDimension(dimension);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture);
        return texture;
    }
    static ::testing::AssertionResult CentreOf(const Cubemap& cubemap, int face, int r, int g, int b)
    {
        const ColorRGBAf c = cubemap.GetPixel(face, kFaceSize / 2, kFaceSize / 2);
        return PixelNear(Pixel{Byte(c.r), Byte(c.g), Byte(c.b), 255}, r, g, b, 255, 2);
    }

    // A one-sided white square at (0, 0, 3), in front of the +z cube, in one winding or the other.
    GameObject* AddSquare(bool reversed)
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(kOneSided));
        m_Objects.push_back(shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        m_Objects.push_back(material);
        Mesh* mesh = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        const uint32_t front[] = {0, 1, 2, 0, 2, 3}, back[] = {0, 2, 1, 0, 3, 2};
        EXPECT_TRUE(mesh->SetIndices(reversed ? back : front, 6, 0, kMeshTopologyTriangles));
        mesh->RecalculateBounds();
        m_Objects.push_back(mesh);
        GameObject* gameObject = NewGameObject("square");
        GetTransform(*gameObject)->SetPosition(Vector3f(0, 0, 3));
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        return gameObject;
    }

    BuiltinMeshFiles m_Builtins;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(CameraCubemap, EveryFaceReadsBackTheCubeItLooksAt)
{
    Cubemap* cubemap = MakeCubemap(kTexFormatARGB32);
    const int uploads = cubemap->GetUploadCount();
    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, 63));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const ColorRGBAf& c = kFaces[face].color;
        EXPECT_TRUE(CentreOf(*cubemap, face, Byte(c.r), Byte(c.g), Byte(c.b)));
        // A corner looks 45 degrees off the axis, past the cube: the clear colour.
        const ColorRGBAf corner = cubemap->GetPixel(face, 0, 0);
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), corner);
    }
    EXPECT_EQ(uploads + 1, cubemap->GetUploadCount());
    EXPECT_EQ(1, cubemap->GetColorSpace());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(CameraCubemap, FacesOutsideTheMaskKeepTheirContent)
{
    Cubemap* cubemap = MakeCubemap(kTexFormatRGB24);
    const int uploads = cubemap->GetUploadCount();
    // Mask 0: nothing drawn, still uploaded and true.
    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, 0));
    EXPECT_EQ(uploads + 1, cubemap->GetUploadCount());
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(CentreOf(*cubemap, face, kUnwritten, kUnwritten, kUnwritten)) << face;
    // Faces 1 and 4 only.
    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, (1 << 1) | (1 << 4)));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const ColorRGBAf& c = kFaces[face].color;
        if (face == 1 || face == 4)
            EXPECT_TRUE(CentreOf(*cubemap, face, Byte(c.r), Byte(c.g), Byte(c.b)));
        else
            EXPECT_TRUE(CentreOf(*cubemap, face, kUnwritten, kUnwritten, kUnwritten));
    }
}

TEST_F(CameraCubemap, ACubeRenderTextureGetsEachFace)
{
    RenderTexture* texture = MakeRenderTexture(kTexDimensionCube);
    ASSERT_TRUE(m_Camera->RenderToCubemapRenderTexture(texture, 63));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        // The same surfaces on another face: bound, though not reported as a change.
        RenderTexture::SetActive(texture, 0, face);
        ASSERT_EQ(texture, RenderTexture::GetActive());
        const ColorRGBAf& c = kFaces[face].color;
        EXPECT_TRUE(PixelNear(ReadPixel(kFaceSize / 2, kFaceSize / 2), Byte(c.r), Byte(c.g), Byte(c.b), 255));
        EXPECT_TRUE(PixelNear(ReadPixel(0, 0), 0, 0, 0, 255));
    }
    EXPECT_EQ(-1, m_Camera->GetTargetCubeFace());
}

// Field of view, aspect, implicit aspect, target texture and rendering path come back, and the
// world-to-camera matrix is implicit again; a deferred camera keeps its path.
TEST_F(CameraCubemap, TheCameraSettingsComeBack)
{
    RenderTexture* target = MakeRenderTexture(kTexDimension2D);
    m_Camera->SetFov(45.0f);
    m_Camera->SetAspect(2.0f);
    m_Camera->SetRenderingPath(kRenderPathDeferredLighting);
    m_Camera->SetTargetTexture(target);
    const Matrix4x4f view = m_Camera->GetWorldToCameraMatrix();
    Cubemap* cubemap = MakeCubemap(kTexFormatARGB32);
    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, 63));
    ASSERT_TRUE(m_Camera->RenderToCubemapRenderTexture(MakeRenderTexture(kTexDimensionCube), 63));
    EXPECT_EQ(45.0f, m_Camera->GetFov());
    EXPECT_EQ(2.0f, m_Camera->GetAspect());
    EXPECT_FALSE(m_Camera->IsImplicitAspect());
    EXPECT_EQ(kRenderPathDeferredLighting, m_Camera->GetRenderingPath());
    EXPECT_EQ(target, m_Camera->GetTargetTexture());
    EXPECT_TRUE(m_Camera->IsImplicitWorldToCameraMatrix());
    const Matrix4x4f after = m_Camera->GetWorldToCameraMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.m_Data[i], after.m_Data[i]) << i;
    // The faces came out right through the forward path.
    EXPECT_TRUE(CentreOf(*cubemap, 0, 255, 0, 0));

    m_Camera->SetTargetTexture(nullptr);
    m_Camera->ResetAspect();
    ASSERT_TRUE(m_Camera->RenderToCubemap(cubemap, 1));
    EXPECT_TRUE(m_Camera->IsImplicitAspect());
    EXPECT_EQ(nullptr, m_Camera->GetTargetTexture());
}

TEST_F(CameraCubemap, RefusalsLogTheirErrorsAndChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        const char* message;
    };
    Cubemap* dxt = MakeCubemap(kTexFormatDXT1);
    Cubemap* empty = NewObject<Cubemap>();
    empty->Reset();
    m_Objects.push_back(empty);
    ASSERT_EQ(0, empty->GetDataWidth());
    RenderTexture* flat = MakeRenderTexture(kTexDimension2D);
    const Case cases[] = {
        {"no cube map", [&] { return m_Camera->RenderToCubemap(nullptr, 63); }, "Cubemap is null"},
        {"DXT1 cube map", [&] { return m_Camera->RenderToCubemap(dxt, 63); },
         "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {"2D render texture", [&] { return m_Camera->RenderToCubemapRenderTexture(flat, 63); },
         "Render texture must be a cubemap"},
        {"no render texture", [&] { return m_Camera->RenderToCubemapRenderTexture(nullptr, 63); },
         "Render texture must be a cubemap"},
        // Not a texture of the camera's size: no texture at all.
        {"cube map without faces", [&] { return m_Camera->RenderToCubemap(empty, 63); },
         "Error while rendering to cubemap - failed to get temporary render texture"},
    };
    const int uploads = dxt->GetUploadCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(std::vector<std::string>{c.message}, log.Texts(LogType::Error));
        EXPECT_EQ(60.0f, m_Camera->GetFov());
        EXPECT_TRUE(m_Camera->IsImplicitAspect());
    }
    EXPECT_EQ(uploads, dxt->GetUploadCount());

    // Without render textures both forms give false silently.
    Cubemap* cubemap = MakeCubemap(kTexFormatARGB32);
    RenderTexture* cube = MakeRenderTexture(kTexDimensionCube);
    LogCapture log(LogCapture::kQuietConsole);
    RenderTexture::SetEnabled(false);
    const bool textureForm = m_Camera->RenderToCubemap(cubemap, 63);
    const bool renderTextureForm = m_Camera->RenderToCubemapRenderTexture(cube, 63);
    RenderTexture::SetEnabled(true);
    EXPECT_FALSE(textureForm);
    EXPECT_FALSE(renderTextureForm);
    // A cube render texture the device cannot make (not a power of two): false, nothing drawn.
    RenderTexture* odd = NewObject<RenderTexture>();
    odd->SetWidth(24);
    odd->SetHeight(24);
    odd->SetDimension(kTexDimensionCube);
    m_Objects.push_back(odd);
    EXPECT_FALSE(m_Camera->RenderToCubemapRenderTexture(odd, 63));
    EXPECT_FALSE(odd->IsCreated());
    EXPECT_EQ(60.0f, m_Camera->GetFov());
}

// Faces are drawn with reversed back-face culling: a one-sided square in front of the camera shows
// on the cube face looking at it exactly when an ordinary render of the same view (90 degrees,
// aspect 1) shows it, in either winding.
TEST_F(CameraCubemap, OneSidedGeometryShowsAsInAnOrdinaryRender)
{
    RenderTexture* flat = MakeRenderTexture(kTexDimension2D);
    RenderTexture* cube = MakeRenderTexture(kTexDimensionCube);
    const float quarter = 3.14159265f * 0.5f;
    for (int face = 0; face < 6; ++face)
    {
        // The rotation that turns the camera's forward (+z) to the face's direction.
        Quaternionf rotation(0, 0, 0, 1);
        for (const Quaternionf& candidate :
             {AxisAngleToQuaternion(Vector3f(0, 1, 0), quarter), AxisAngleToQuaternion(Vector3f(0, 1, 0), -quarter),
              AxisAngleToQuaternion(Vector3f(1, 0, 0), quarter), AxisAngleToQuaternion(Vector3f(1, 0, 0), -quarter),
              AxisAngleToQuaternion(Vector3f(0, 1, 0), 2.0f * quarter), Quaternionf(0, 0, 0, 1)})
        {
            GetTransform(m_Camera->GetGameObject())->SetRotation(candidate);
            if (Magnitude(-m_Camera->GetCameraToWorldMatrix().GetAxisZ() - kFaces[face].direction) < 1e-4f)
                rotation = candidate;
        }
        GetTransform(m_Camera->GetGameObject())->SetRotation(rotation);
        ASSERT_LT(Magnitude(-m_Camera->GetCameraToWorldMatrix().GetAxisZ() - kFaces[face].direction), 1e-4f) << face;
        int shown = 0;
        for (bool reversed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "face " << face << (reversed ? " reversed" : ""));
            GameObject* square = AddSquare(reversed);
            GetTransform(*square)->SetPosition(kFaces[face].direction * 3.0f);
            GetTransform(*square)->SetRotation(rotation);
            GetPlayerFrameSteps().renderManagerEndFrameUpdate();
            m_Camera->SetTargetTexture(flat);
            m_Camera->SetFov(90.0f);
            m_Camera->SetAspect(1.0f);
            m_Camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
            m_Camera->SetTargetTexture(nullptr);
            RenderTexture::SetActive(flat);
            const Pixel ordinary = ReadPixel(kFaceSize / 2, kFaceSize / 2);
            ASSERT_TRUE(m_Camera->RenderToCubemapRenderTexture(cube, 1 << face));
            RenderTexture::SetActive(cube, 0, face);
            EXPECT_TRUE(PixelNear(ReadPixel(kFaceSize / 2, kFaceSize / 2), ordinary.r, ordinary.g, ordinary.b, 255));
            RenderTexture::SetActive(nullptr);
            shown += ordinary.r == 255 && ordinary.g == 255 && ordinary.b == 255 ? 1 : 0;
            DeleteGameObjectTree(square);
            GetSceneHooks().applyPendingRemovals();
            Renderer::ProcessPendingSceneUpdates();
        }
        // One winding faces the camera, the other does not (the face's cube shows behind it).
        EXPECT_EQ(1, shown) << face;
    }
}
