// A level as the data writer stores it, holding a camera and a text mesh in a dynamic Liberation Sans
// font drawn with the built-in font shader, loaded as the player loads a level and drawn through the
// player's frame steps on the OpenGL device (llvmpipe). One layout pixel is one screen pixel there,
// so every pixel of the first glyph shows FreeType's coverage of that glyph through the shader's
// formula: the vertex colour times _Color, its alpha times the coverage, blended over black.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Text/Fuzz/TextMeshSeeds.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
constexpr int kWidth = 640, kHeight = 480;
// The texture lies before the font: a dynamic font awoken before its texture finds that texture
// uploading stored texels the font has already dropped.
constexpr int32_t kViewerPathID = 10, kTextPathID = 20, kFontPathID = 30, kTexturePathID = 29, kMaterialPathID = 32,
                  kShaderPathID = 33;
const char kLiberationSans[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
// 10 screen pixels a unit at this depth (60 degrees, 480 rows): with the font's 0.1 units a pixel,
// one layout pixel is one screen pixel.
const float kDepth = 24.0f / std::tan(30.0f * 3.14159265358979f / 180.0f);

std::string ReadText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TextMeshLevelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        RegisterModule_Shaders();
        RegisterModule_Textures();
        RegisterModule_Rendering();
        RegisterModule_Lighting();
        RegisterModule_Text();
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

testing::Environment* const s_TextMeshLevelEnvironment = testing::AddGlobalTestEnvironment(new TextMeshLevelEnvironment);

template<class T>
T* FindLoaded()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(T::GetClassIDStatic(), &ids, false);
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointerNoLoad(id))
            return static_cast<T*>(object);
    return nullptr;
}

// FreeType's bitmap of one character at 16 pixels, unhinted (the font's rendering mode 0).
struct Glyph
{
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

Glyph RenderWithFreeType(const std::string& bytes, uint32_t code)
{
    Glyph g;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return g;
    if (FT_New_Memory_Face(library, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face) == 0)
    {
        FT_Set_Transform(face, nullptr, nullptr);
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
        {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = (int)b.width;
            g.rows = (int)b.rows;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.width; ++c)
                    g.coverage.push_back(b.buffer[r * b.pitch + c]);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return g;
}

class TextMeshLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(TestGLDevice().GetCurrentTargetHeight(), kHeight);
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }
    void TearDown() override { ShutdownPreloadManager(); }

    // The level; its text's game object stored active or not.
    void WriteLevel(const std::string& fontBytes, bool textActive = true)
    {
        SerializedFileWriter writer;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(ReadText(KAVRA_FONT_SHADER).c_str()));
        Texture2D* texture = NewObject<Texture2D>();
        texture->Reset();
        ASSERT_TRUE(texture->CreateImage(256, 256, kTexFormatAlpha8, 0));
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));
        KavraTexEnv mainTex;
        mainTex.m_Texture = texture->GetInstanceID();
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = mainTex;
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);

        FontSeeds::StoredFont font;
        font.name = "Liberation";
        font.convertCase = -2;
        font.fontData.assign(fontBytes.begin(), fontBytes.end());
        font.fontSize = 16.0f;
        font.ascent = 13.0f;
        font.fontNames = {"Liberation Sans"};
        font.texture.instanceID = texture->GetInstanceID();
        font.defaultMaterial.instanceID = material->GetInstanceID();

        GameObject* viewer = NewGameObject("Viewer");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        viewer->AttachComponent(*camera);
        GameObject* text = NewGameObject("Text", textActive);
        // The glyph's top left corner lands on whole pixels: x -20 and y +10 pixels from the centre.
        GetTransform(*text)->SetPosition(Vector3f(-2.0f, 1.0f, kDepth));
        // Only lends its ID to the component list: the stored record below carries the fields.
        TextMesh* placeholder = NewObject<TextMesh>();
        placeholder->Reset();
        text->AttachComponent(*placeholder);
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        renderer->Reset();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        text->AttachComponent(*renderer);
        TextMeshSeeds::StoredTextMesh stored;
        stored.gameObject.instanceID = text->GetInstanceID();
        stored.text = "Ag";
        stored.offsetZ = 0.0f;
        stored.characterSize = 1.0f;
        stored.lineSpacing = 1.0f;
        stored.anchor = 0;
        stored.alignment = 0;
        stored.tabSize = 4.0f;
        stored.fontSize = 0;
        stored.fontStyle = 0;
        stored.richText = true;
        stored.font.instanceID = -77;
        stored.color = ColorRGBA32(255, 200, 100, 255);

        writer.MapReference(-77, 0, kFontPathID);
        writer.MapReference(texture->GetInstanceID(), 0, kTexturePathID);
        writer.MapReference(material->GetInstanceID(), 0, kMaterialPathID);
        writer.MapReference(shader->GetInstanceID(), 0, kShaderPathID);
        writer.MapReference(viewer->GetInstanceID(), 0, kViewerPathID);
        writer.MapReference(GetTransform(*viewer)->GetInstanceID(), 0, kViewerPathID + 1);
        writer.MapReference(camera->GetInstanceID(), 0, kViewerPathID + 2);
        writer.MapReference(text->GetInstanceID(), 0, kTextPathID);
        writer.MapReference(GetTransform(*text)->GetInstanceID(), 0, kTextPathID + 1);
        writer.MapReference(placeholder->GetInstanceID(), 0, kTextPathID + 2);
        writer.MapReference(renderer->GetInstanceID(), 0, kTextPathID + 3);
        const bool added = writer.AddObject(kShaderPathID, ClassID_Shader, *shader) &&
                           writer.AddObject(kTexturePathID, ClassID_Texture2D, *texture) &&
                           writer.AddObject(kMaterialPathID, ClassID_Material, *material) &&
                           writer.AddObject(kFontPathID, ClassID_Font, font) &&
                           writer.AddObject(kViewerPathID, ClassID_GameObject, *viewer) &&
                           writer.AddObject(kViewerPathID + 1, ClassID_Transform, *GetTransform(*viewer)) &&
                           writer.AddObject(kViewerPathID + 2, ClassID_Camera, *camera) &&
                           writer.AddObject(kTextPathID, ClassID_GameObject, *text) &&
                           writer.AddObject(kTextPathID + 1, ClassID_Transform, *GetTransform(*text)) &&
                           writer.AddObject(kTextPathID + 2, ClassID_TextMesh, stored) &&
                           writer.AddObject(kTextPathID + 3, ClassID_MeshRenderer, *renderer);
        m_Path = m_Folder.Path("text-level");
        const bool written = added && writer.WriteToFile(m_Path);
        DeleteGameObjectTree(viewer);
        DeleteGameObjectTree(text);
        DeleteObjectInternal(material);
        DeleteObjectInternal(texture);
        DeleteObjectInternal(shader);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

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
};
} // namespace

TEST_F(TextMeshLevel, TheLoadedTextShowsFreeTypesCoverageThroughTheFontShader)
{
    const std::string bytes = ReadText(kLiberationSans);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NO_FATAL_FAILURE(WriteLevel(bytes));
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 3, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);
    TextMesh* textMesh = FindLoaded<TextMesh>();
    ASSERT_NE(nullptr, textMesh);
    EXPECT_EQ("Ag", textMesh->GetText());
    MeshRenderer* renderer = textMesh->GetGameObject().QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(textMesh->GetMesh(), renderer->GetCachedMesh());
    RunFrame();
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();

    const Glyph a = RenderWithFreeType(bytes, 'A');
    ASSERT_GT(a.width, 0);
    ASSERT_GT(a.rows, 0);
    // Colour: vertex (255, 200, 100) x _Color (1, 0.5, 1); alpha: 1 x the coverage; over black.
    const float tint[3] = {1.0f, 200.0f / 255.0f * 0.5f, 100.0f / 255.0f};
    // Layout: x = bitmap left, y (down) = ascent 13 - bitmap top; the object sits at (-20, +10) px.
    const int left = kWidth / 2 - 20 + a.left;
    const int top = kHeight / 2 + 10 - (13 - a.top); // the glyph's top edge, rows counted upwards
    int wrong = 0, inked = 0;
    for (int r = 0; r < a.rows; ++r)
    {
        for (int c = 0; c < a.width; ++c)
        {
            const int coverage = a.coverage[(size_t)(r * a.width + c)];
            inked += coverage > 128 ? 1 : 0;
            const Pixel p = ReadPixel(left + c, top - 1 - r);
            const int expected[3] = {(int)std::lround(tint[0] * coverage), (int)std::lround(tint[1] * coverage),
                                     (int)std::lround(tint[2] * coverage)};
            if (!PixelNear(p, expected[0], expected[1], expected[2], p.a, 4))
            {
                if (++wrong < 6)
                    ADD_FAILURE() << "texel " << c << "," << r << " coverage " << coverage << " pixel " << p.r << " "
                                  << p.g << " " << p.b;
            }
        }
    }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(inked, 10);
    // Left of the glyph and above the line: background.
    const Pixel outside[2] = {ReadPixel(left - 3, top - 3), ReadPixel(left + 2, top + 3)};
    for (const Pixel& p : outside)
        EXPECT_TRUE(PixelNear(p, 0, 0, 0, p.a));
}

// A text on an inactive game object keeps an empty mesh through the load and through its activation;
// a setter regenerates it.
TEST_F(TextMeshLevel, AnInactiveTextKeepsAnEmptyMeshUntilASetterRegeneratesIt)
{
    const std::string bytes = ReadText(kLiberationSans);
    ASSERT_FALSE(bytes.empty());
    ASSERT_NO_FATAL_FAILURE(WriteLevel(bytes, false));
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 4, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);
    TextMesh* textMesh = FindLoaded<TextMesh>();
    ASSERT_NE(nullptr, textMesh);
    EXPECT_EQ("Ag", textMesh->GetText());
    GameObject& gameObject = textMesh->GetGameObject();
    EXPECT_FALSE(gameObject.IsActive());
    EXPECT_EQ(0u, textMesh->GetApplyCount());
    gameObject.SetActive(true);
    ASSERT_TRUE(gameObject.IsActive());
    ASSERT_NE(nullptr, textMesh->GetMesh());
    EXPECT_EQ(0u, textMesh->GetMesh()->GetVertexCount());
    EXPECT_EQ(0u, textMesh->GetApplyCount());
    // The renderer has the text's (empty) mesh: the frame shows only the background.
    MeshRenderer* renderer = gameObject.QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(textMesh->GetMesh(), renderer->GetCachedMesh());
    RunFrame();
    int lit = 0;
    for (int y = kHeight / 2 - 10; y < kHeight / 2 + 20; ++y)
        for (int x = kWidth / 2 - 30; x < kWidth / 2 + 30; ++x)
            lit += ReadPixel(x, y).r > 8 ? 1 : 0;
    EXPECT_EQ(0, lit);
    // A setter regenerates: four corners for each of the three characters and the end.
    textMesh->SetText("Ag!");
    EXPECT_EQ(16u, textMesh->GetMesh()->GetVertexCount());
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
}
