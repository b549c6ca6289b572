// A level as the data writer stores it, holding a camera with a GUI layer, a GUI texture with
// borders, a GUI text in a dynamic Liberation Sans font and a second text on a layer the camera does
// not see, loaded as the player loads a level and drawn through the player's frame steps on the
// OpenGL device (llvmpipe). The camera's GUI layer draws the elements after the scene: the texture's
// corners show its texels one to one, the glyph shows FreeType's coverage through the font shader,
// the hidden text leaves black, and the layer's hit test finds the texture. The GUI texture shader is
// the tests' stand-in, registered under the built-in name after the load.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/GUIElementTestSupport.h"
#include "Support/GUITextureTestShader.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Text/Fuzz/FontSeeds.h"

namespace
{
// Viewport positions in the level are multiplied by these to get the pixels that the test reads.
constexpr int kWidth = 640, kHeight = 480;
// A game object's components take the path IDs right after its own, so an object needs free
// numbers behind it. The text object at 20, with its transform and GUIText, uses 21 and 22 and
// stays clear of the font texture at 29.
constexpr int32_t kViewerPathID = 10, kTextPathID = 20, kHiddenPathID = 60, kImagePathID = 50, kFontTexturePathID = 29,
                  kFontPathID = 30, kMaterialPathID = 32, kShaderPathID = 33, kGUIImagePathID = 40;
constexpr int kHiddenLayer = 8;

testing::Environment* const s_GUIElementLevelEnvironment = testing::AddGlobalTestEnvironment(new GUIElementGLEnvironment);

// Collects the live objects of class T, including derived classes, and skips IDs that have no
// object in memory instead of loading them. The pointers are not owned by the caller. The cast
// holds because the search was made with T's own class ID.
template<class T>
std::vector<T*> FindLoaded()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(T::GetClassIDStatic(), &ids, false);
    std::vector<T*> out;
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointerNoLoad(id))
            out.push_back(static_cast<T*>(object));
    return out;
}


// Holds what outlives a single step of the test: the folder with the level file, and the GUI
// shader that must stay alive while frames are drawn.
class GUIElementLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        // The pixel checks use absolute positions in a 640 x 480 window, so a smaller target would
        // make them read outside it.
        ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(TestGLDevice().GetCurrentTargetHeight(), kHeight);
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        // The manager may already exist, so it is created just when there is none.
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }
    void TearDown() override
    {
        // The material and the registration under the built-in name are dropped before the shader
        // they refer to is deleted. m_GUIShader is still null if the test stopped before creating
        // it.
        ReleaseGUITextureMaterial();
        GetBuiltinResourceManager().ClearResources();
        if (m_GUIShader != nullptr)
            DeleteObjectInternal(m_GUIShader);
        ShutdownPreloadManager();
    }

    // A game object with its transform at the viewport position, on the layer.
    static GameObject* NewElementObject(const char* name, const Vector3f& position, const Vector3f& scale, int layer)
    {
        GameObject* go = NewGameObject(name);
        go->SetLayer(layer);
        GetTransform(*go)->SetLocalPosition(position);
        GetTransform(*go)->SetLocalScale(scale);
        return go;
    }

    // Builds the scene from live objects, maps their references to path IDs, writes the file, then
    // deletes the objects again. The deletion matters to the test, which counts loaded objects by
    // class and would otherwise find these too. A failed ASSERT leaves just this function, so the
    // caller must check for fatal failures.
    void WriteLevel(const std::string& fontBytes)
    {
        SerializedFileWriter writer;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(ReadWholeFile(KAVRA_FONT_SHADER).c_str()));
        Texture2D* fontTexture = NewObject<Texture2D>();
        fontTexture->Reset();
        ASSERT_TRUE(fontTexture->CreateImage(256, 256, kTexFormatAlpha8, 0));
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));
        KavraTexEnv mainTex;
        // The texture is held by instance ID; the writer turns that into a path ID through the
        // mapping made further down.
        mainTex.m_Texture = fontTexture->GetInstanceID();
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = mainTex;
        // Green is halved so that the drawn glyph proves the material's colour is multiplied with
        // the text's own.
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
        // Texel (i, j) is expected to read back as red 8 * i + 4, green 8 * j + 4 and blue 100, so
        // a pixel's colour tells which texel it shows. With 32 texels the largest value is 8 * 31
        // + 4 = 252, which fits a byte.
        Texture2D* image = CreateGeneratedTexture2D(32, 32, kTexFormatRGBA32, &FillTexelCoordinates, false);
        ASSERT_NE(nullptr, image);
        // The checks compare single texel colours, even where one texel covers three pixels, so
        // neighbours must not be blended.
        image->SetFilterMode(0);

        // The font is written from this plain record and not from a live Font object. Its texture
        // and material are given by instance ID, like the references of the real objects.
        FontSeeds::StoredFont font;
        font.name = "Liberation";
        font.convertCase = -2;
        font.fontData.assign(fontBytes.begin(), fontBytes.end());
        font.fontSize = 16.0f;
        // The glyph check relies on this value: it places the baseline 13 pixels below the text's
        // upper edge.
        font.ascent = 13.0f;
        font.lineSpacing = 18.0f;
        font.fontNames = {"Liberation Sans"};
        font.texture.instanceID = fontTexture->GetInstanceID();
        font.defaultMaterial.instanceID = material->GetInstanceID();

        GameObject* viewer = NewGameObject("Viewer");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        // Clears bit 8 and leaves the other layers visible.
        camera->SetCullingMask(~(1u << kHiddenLayer));
        viewer->AttachComponent(*camera);
        Object* layer = NewObject<GUILayer>();
        layer->Reset();
        viewer->AttachComponent(*static_cast<GUILayer*>(layer));

        // The position comes to pixel (0.25 * 640, 0.75 * 480) = (160, 360).
        GameObject* textObject = NewElementObject("Text", Vector3f(0.25f, 0.75f, 1.0f), Vector3f(1, 1, 1), 0);
        GUIText* text = NewObject<GUIText>();
        text->Reset();
        text->m_Text = "A";
        text->m_Color = ColorRGBA32(255, 200, 100, 255);
        // No Font object exists here, so -77 serves as the instance ID of the reference. It has to
        // match the ID mapped to kFontPathID below, or the loaded text would not reach its font.
        text->SetFont(PPtr<Font>(-77));
        textObject->AttachComponent(*text);

        GameObject* hiddenObject =
            NewElementObject("Hidden", Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1, 1, 1), kHiddenLayer);
        GUIText* hidden = NewObject<GUIText>();
        hidden->Reset();
        hidden->m_Text = "A";
        hidden->SetFont(PPtr<Font>(-77));
        hiddenObject->AttachComponent(*hidden);

        // The centre comes to pixel (0.7 * 640, 0.3 * 480) = (448, 144). Scale 0 in x and y leaves
        // the size to the inset.
        GameObject* imageObject = NewElementObject("Image", Vector3f(0.7f, 0.3f, 0.0f), Vector3f(0, 0, 1), 0);
        GUITexture* element = NewObject<GUITexture>();
        element->Reset();
        element->SetPixelInset(Rectf(-32, -32, 64, 64));
        element->SetBorders(8, 8, 8, 8);
        imageObject->AttachComponent(*element);
        element->SetTexture(image);

        // All references are mapped before the first AddObject, because objects point at others
        // that are written later, such as a game object at its components.
        writer.MapReference(-77, 0, kFontPathID);
        writer.MapReference(fontTexture->GetInstanceID(), 0, kFontTexturePathID);
        writer.MapReference(material->GetInstanceID(), 0, kMaterialPathID);
        writer.MapReference(shader->GetInstanceID(), 0, kShaderPathID);
        writer.MapReference(image->GetInstanceID(), 0, kGUIImagePathID);
        const std::pair<GameObject*, int32_t> objects[] = {
            {viewer, kViewerPathID}, {textObject, kTextPathID}, {hiddenObject, kHiddenPathID}, {imageObject, kImagePathID}};
        for (const auto& [go, pathID] : objects)
        {
            writer.MapReference(go->GetInstanceID(), 0, pathID);
            // The component at index i gets pathID + 1 + i. The loop that adds the components must
            // use the same formula, or references would lead to the wrong objects.
            for (int i = 0; i < go->GetComponentCount(); ++i)
                writer.MapReference(go->GetComponentAtIndex(i).GetInstanceID(), 0, pathID + 1 + i);
        }
        // The chain stops at the first failure, and added then stays false through the loop below.
        bool added = writer.AddObject(kShaderPathID, ClassID_Shader, *shader) &&
                     writer.AddObject(kFontTexturePathID, ClassID_Texture2D, *fontTexture) &&
                     writer.AddObject(kMaterialPathID, ClassID_Material, *material) &&
                     writer.AddObject(kFontPathID, ClassID_Font, font) &&
                     writer.AddObject(kGUIImagePathID, ClassID_Texture2D, *image);
        for (const auto& [go, pathID] : objects)
        {
            added = added && writer.AddObject(pathID, ClassID_GameObject, *go);
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                Component& component = go->GetComponentAtIndex(i);
                added = added && writer.AddObject(pathID + 1 + i, component.GetClassID(), component);
            }
        }
        m_Path = m_Folder.Path("gui-level");
        const bool written = added && writer.WriteToFile(m_Path);
        // Clean-up comes before the two assertions, so a failed write leaves no live objects
        // behind either. The material goes before the texture and shader it refers to.
        for (const auto& entry : objects)
            DeleteGameObjectTree(entry.first);
        DeleteObjectInternal(material);
        DeleteObjectInternal(fontTexture);
        DeleteObjectInternal(image);
        DeleteObjectInternal(shader);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    // Goes through the player's own table of steps, in this order, so the GUI layer is reached by
    // way of its camera and is not called directly.
    static void RunFrame()
    {
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
    }

    TempFolder m_Folder;
    std::string m_Path;
    Shader* m_GUIShader = nullptr;
};
} // namespace

// The order is fixed: write the level, load it, register the shader, draw a frame, and then read
// pixels and hit test. The expected colours are computed from the texel pattern and from FreeType,
// not from a stored image.
TEST_F(GUIElementLevel, TheCamerasGUILayerDrawsTheLoadedElements)
{
    const std::string bytes = ReadWholeFile(kLiberationSansPath);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NO_FATAL_FAILURE(WriteLevel(bytes));
    // Created after the level is written, so the error check below covers loading and drawing
    // alone.
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 3, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    // The load is asynchronous, and the test requires this one step to complete it.
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    // The result is read first, since the operation must not be used once it has been released.
    operation->Release();
    ASSERT_TRUE(done);
    // The visible and the hidden text are both loaded; the camera's culling mask decides at draw
    // time which one appears.
    ASSERT_EQ(2u, FindLoaded<GUIText>().size());
    const std::vector<GUITexture*> images = FindLoaded<GUITexture>();
    ASSERT_EQ(1u, images.size());
    // Shows that the reference to the image was resolved and not merely stored.
    ASSERT_NE(nullptr, images[0]->GetTexture());
    const std::vector<GUILayer*> layers = FindLoaded<GUILayer>();
    ASSERT_EQ(1u, layers.size());

    // The shader must be registered before the first frame, when the layer's draw needs it.
    m_GUIShader = NewObject<Shader>();
    m_GUIShader->Reset();
    ASSERT_TRUE(m_GUIShader->SetScript(kGUITextureTestShader));
    GetBuiltinResourceManager().RegisterResource("Internal-GUITexture.shader", ClassID_Shader, 1,
                                                 m_GUIShader->GetInstanceID());
    // Nothing is registered before a layer has drawn.
    EXPECT_EQ(nullptr, layers[0]->HitTest(Vector2f(448, 144)));
    RunFrame();
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();

    // The texture: 64 x 64 pixels around (448, 144), y upward; corners of 8 texels kept one to one.
    const int x0 = 448 - 32, y0 = 144 - 32;
    // Counts all wrong pixels, but the condition ++wrong < 6 limits the messages to the first
    // five.
    int wrong = 0;
    for (int j = 0; j < 8; ++j)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Reads the lower left and upper right corners. With x0 = 416 and i = 3, pixel 419
            // shows texel 3, red 28, and pixel 416 + 56 + 3 = 475 shows texel 27, red 220.
            const Pixel corners[2] = {ReadPixel(x0 + i, y0 + j), ReadPixel(x0 + 56 + i, y0 + 56 + j)};
            const int texels[2][2] = {{i, j}, {24 + i, 24 + j}};
            for (int k = 0; k < 2; ++k)
                if (!PixelNear(corners[k], 8 * texels[k][0] + 4, 8 * texels[k][1] + 4, 100, corners[k].a, 3) &&
                    ++wrong < 6)
                    ADD_FAILURE() << "corner " << k << " texel " << texels[k][0] << "," << texels[k][1] << " shows "
                                  << corners[k].r << " " << corners[k].g << " " << corners[k].b;
        }
    }
    // The middle 48 pixels stretch texels 8 to 23: three pixels a texel.
    for (int k = 0; k < 48; ++k)
    {
        // Walks the diagonal, so one pixel tests both directions. For k = 4 the texel is 8 + 4 / 3
        // = 9 in integer division, and red and green are both 8 * 9 + 4 = 76.
        const Pixel p = ReadPixel(x0 + 8 + k, y0 + 8 + k);
        if (!PixelNear(p, 8 * (8 + k / 3) + 4, 8 * (8 + k / 3) + 4, 100, p.a, 3) && ++wrong < 6)
            ADD_FAILURE() << "middle " << k << " shows " << p.r << " " << p.g << " " << p.b;
    }
    EXPECT_EQ(0, wrong);
    // The pixels just left and right of the 64 pixel span must still be background, which fixes
    // the texture's width exactly.
    EXPECT_TRUE(PixelNear(ReadPixel(x0 - 1, y0 + 10), 0, 0, 0, ReadPixel(x0 - 1, y0 + 10).a));
    EXPECT_TRUE(PixelNear(ReadPixel(x0 + 64, y0 + 10), 0, 0, 0, ReadPixel(x0 + 64, y0 + 10).a));

    // The glyph: upper left anchor at (160, 360); colour vertex (255, 200, 100) x _Color (1, 0.5, 1).
    const FreeTypeGlyph a = RenderGlyphWithFreeType(bytes, 'A');
    // With an empty glyph the loops below would check nothing.
    ASSERT_GT(a.width, 0);
    // At full coverage this gives (255, 100, 100): green is 200 * 0.5, and blue is the text's own
    // 100.
    const float tint[3] = {1.0f, 200.0f / 255.0f * 0.5f, 100.0f / 255.0f};
    // The baseline lies at 360 - 13 = 347, and a.top is the glyph's height above it. A glyph
    // reaching 12 pixels up would have its top at 359 and its first row at y 358.
    const int left = 160 + a.left, top = 360 - (13 - a.top);
    int inked = 0;
    wrong = 0;
    for (int r = 0; r < a.rows; ++r)
    {
        for (int c = 0; c < a.width; ++c)
        {
            const int coverage = a.coverage[(size_t)(r * a.width + c)];
            inked += coverage > 128 ? 1 : 0;
            // Glyph rows run downward while y runs upward, so the row is subtracted.
            const Pixel p = ReadPixel(left + c, top - 1 - r);
            // The background is black, so a blended pixel is simply coverage times tint.
            if (!PixelNear(p, (int)std::lround(tint[0] * coverage), (int)std::lround(tint[1] * coverage),
                           (int)std::lround(tint[2] * coverage), p.a, 4) &&
                ++wrong < 6)
                ADD_FAILURE() << "texel " << c << "," << r << " coverage " << coverage << " pixel " << p.r << " "
                              << p.g << " " << p.b;
        }
    }
    EXPECT_EQ(0, wrong);
    // Guards against a match between two nearly blank images.
    EXPECT_GT(inked, 10);

    // The text on the hidden layer leaves the centre black.
    int lit = 0;
    // The hidden text is anchored at the viewport centre, pixel (320, 240), and this block covers
    // the area around and below that point.
    for (int y = 220; y < 250; ++y)
        for (int x = 315; x < 335; ++x)
        {
            const Pixel p = ReadPixel(x, y);
            lit += (p.r + p.g + p.b) > 0 ? 1 : 0;
        }
    EXPECT_EQ(0, lit);

    // The layer's hit test now finds the texture, and nothing outside it.
    EXPECT_EQ(images[0], layers[0]->HitTest(Vector2f(448, 144)));
    // (10, 10) is far outside the texture, which starts at (416, 112).
    EXPECT_EQ(nullptr, layers[0]->HitTest(Vector2f(10, 10)));

    // A disabled layer draws nothing.
    layers[0]->SetEnabled(false);
    // The camera clears to black again, so anything lit afterwards was drawn in this frame. The
    // two points checked lay in a corner and in the stretched middle of the texture.
    RunFrame();
    EXPECT_TRUE(PixelNear(ReadPixel(x0 + 3, y0 + 3), 0, 0, 0, ReadPixel(x0 + 3, y0 + 3).a));
    EXPECT_TRUE(PixelNear(ReadPixel(x0 + 40, y0 + 40), 0, 0, 0, ReadPixel(x0 + 40, y0 + 40).a));
}
