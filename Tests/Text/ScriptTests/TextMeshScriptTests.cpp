// The TextMesh script calls on real C#: every setting set and read back, setters rebuild the mesh
// only for changed values, colours convert to bytes with clamping and rounding, anchors are stored
// unchecked, the font passes both ways, and Font.material hands out the font's material.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// The && chain stops at the first call that returns false, so a later class is handled only if the
// earlier calls succeeded. It runs during static initialisation, before the tests.
const bool s_NoStandIns = SkipComponentStandIn(ClassID_Font) && SkipComponentStandIn(ClassID_TextMesh) &&
                          SkipComponentStandIn(ClassID_MeshRenderer);
void RegisterTextTestModules()
{
    RegisterModule_Textures();
    RegisterModule_Rendering();
    RegisterModule_Text();
}
const bool s_TextModuleAdded = AddBehaviourTestModule(&RegisterTextTestModules);

std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

// Builds a dynamic font with a texture, a separate material and a game object carrying the
// TextMesh. The material is not given to the font here; the test that needs it does so, which lets
// it check the state without one first.
class TextMeshScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so these objects live entirely within
        // the environment it provides.
        BehaviourTest::SetUp();
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        m_Font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Font->Reset();
        m_Texture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Texture->Reset();
        // Stored as an instance ID, so the texture needs its ID before this call.
        m_Font->SetTexture(PPtr<Texture>(m_Texture->GetInstanceID()));
        m_Font->SetConvertCase(Font::kDynamicFont);
        m_Font->SetFontSize(16);
        m_Font->SetFontNames({"DejaVu Sans"});
        std::FILE* file = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
        std::vector<char> bytes;
        if (file != nullptr)
        {
            char buffer[65536];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + n);
            std::fclose(file);
        }
        // Without the font file the set-up ends here, and GoogleTest does not run the test body.
        ASSERT_FALSE(bytes.empty());
        m_Font->SetFontData(bytes.data(), bytes.size());
        m_Font->PostLoad(1);
        m_Material = static_cast<Material*>(
            Object::AllocateAndAssignInstanceID(Material::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Material->Reset();
        m_Material->SetName("Text Material");

        m_GameObject = NewGameObject("Text");
        m_TextMesh = static_cast<TextMesh*>(
            Object::AllocateAndAssignInstanceID(TextMesh::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_TextMesh->Reset();
        m_GameObject->AttachComponent(*m_TextMesh);
        // Setting the font may already apply the text, so tests compare against a count read
        // afterwards instead of expecting fixed totals.
        m_TextMesh->SetFont(PPtr<Font>(m_Font));
        m_Self = GetOrCreateScriptingWrapper(m_TextMesh);
    }
    void TearDown() override
    {
        DestroyGameObject(m_GameObject);
        // The cached layouts were generated from this font, so they go before it does. The game
        // object goes first, as its TextMesh uses them.
        GeneratedTextMeshCache::Flush();
        DeleteObjectInternal(m_Material);
        DeleteObjectInternal(m_Font);
        DeleteObjectInternal(m_Texture);
        BehaviourTest::TearDown();
    }

    Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
    Material* m_Material = nullptr;
    GameObject* m_GameObject = nullptr;
    // Not deleted by TearDown itself: it is attached to m_GameObject and goes with it.
    TextMesh* m_TextMesh = nullptr;
    // The managed side of m_TextMesh, passed as first argument to the script calls that work on
    // it.
    MonoObject* m_Self = nullptr;
};
} // namespace

TEST_F(TextMeshScripts, EverySettingPassesBothWaysAndRebuildsTheMesh)
{
    // A starting value, because the set-up has already worked on the TextMesh.
    const uint32_t before = m_TextMesh->GetApplyCount();
    int32_t fontSize = 24;
    float characterSize = 0.5f;
    // Only the text and the two sizes come from here; the other seven values checked below are
    // fixed in the script's Set method. A change there must be repeated in these checks.
    void* set[] = {m_Self, CreateScriptingString("Hello"), &fontSize, &characterSize};
    CallStatic("TextMeshScripts", "Set", set);
    EXPECT_EQ("Hello", m_TextMesh->GetText());
    EXPECT_EQ(24, m_TextMesh->GetFontSize());
    // Exact comparison is fine for this and the other floats here: 0.5, -2.5, 1.5 and 8 have exact
    // binary forms.
    EXPECT_EQ(0.5f, m_TextMesh->GetCharacterSize());
    EXPECT_EQ(kLowerRight, m_TextMesh->GetAnchor());
    EXPECT_EQ(kCenter, m_TextMesh->GetAlignment());
    EXPECT_EQ(kFontStyleItalic, m_TextMesh->GetFontStyle());
    EXPECT_EQ(-2.5f, m_TextMesh->GetOffsetZ());
    EXPECT_EQ(1.5f, m_TextMesh->GetLineSpacing());
    EXPECT_EQ(8.0f, m_TextMesh->GetTabSize());
    EXPECT_FALSE(m_TextMesh->GetRichText());
    void* self[] = {m_Self};
    // Ten changed settings: ten rebuilds.
    EXPECT_EQ(before + 10, m_TextMesh->GetApplyCount());
    EXPECT_EQ("Hello|24 0.5 LowerRight Center Italic -2.5 1.5 8 False 1 1", Text(CallStatic("TextMeshScripts", "Read", self)));
    // The mesh holds the text: four vertices a character and one more quad.
    EXPECT_EQ(24u, m_TextMesh->GetMesh()->GetVertexCount());

    // The same values again rebuild nothing; the same text neither.
    CallStatic("TextMeshScripts", "Set", set);
    // A new managed string with equal contents: the setter has to compare the characters, since
    // comparing references would cause a rebuild.
    void* same[] = {m_Self, CreateScriptingString("Hello")};
    CallStatic("TextMeshScripts", "SetText", same);
    EXPECT_EQ(before + 10, m_TextMesh->GetApplyCount());
    // The two escaped bytes are one character in UTF-8. It comes back as the same bytes after the
    // trip through a UTF-16 C# string, and changing just this last letter is enough for one
    // rebuild.
    void* other[] = {m_Self, CreateScriptingString("Hell\xC3\xB6")};
    CallStatic("TextMeshScripts", "SetText", other);
    EXPECT_EQ("Hell\xC3\xB6", m_TextMesh->GetText());
    EXPECT_EQ(before + 11, m_TextMesh->GetApplyCount());
}

TEST_F(TextMeshScripts, ColoursClampAndRoundAndAnchorsAreStoredUnchecked)
{
    // One value for each case: 1.5 is clamped to 1 and gives 255, 0.5 x 255 = 127.5 rounds up to
    // 128, and -1 is clamped to 0.
    float r = 1.5f, g = 0.5f, b = -1.0f, a = 1.0f;
    void* color[] = {m_Self, &r, &g, &b, &a};
    CallStatic("TextMeshScripts", "SetColor", color);
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), m_TextMesh->GetColor());
    const uint32_t applied = m_TextMesh->GetApplyCount();
    // The same floats give the same bytes, so nothing has changed and the mesh is not rebuilt.
    CallStatic("TextMeshScripts", "SetColor", color);
    EXPECT_EQ(applied, m_TextMesh->GetApplyCount());
    int32_t anchor = 0x10005; // cut to 16 bits: 5
    void* anchors[] = {m_Self, &anchor};
    CallStatic("TextMeshScripts", "SetAnchor", anchors);
    EXPECT_EQ(5, m_TextMesh->GetAnchor());
    // No named anchor has to match: the value is kept as it is. Code that reads the anchor can
    // therefore meet numbers outside the enum.
    anchor = 42;
    CallStatic("TextMeshScripts", "SetAnchor", anchors);
    EXPECT_EQ(42, m_TextMesh->GetAnchor());
}

TEST_F(TextMeshScripts, TheFontPassesBothWaysAndItsMaterialIsHandedOut)
{
    void* fontArgs[] = {m_Self, GetOrCreateScriptingWrapper(m_Font)};
    // The script returns a boxed bool; unboxing gives a pointer to the value, which is read
    // through it.
    EXPECT_TRUE(*(MonoBoolean*)mono_object_unbox(CallStatic("TextMeshScripts", "FontIs", fontArgs)));
    void* fontOnly[] = {GetOrCreateScriptingWrapper(m_Font)};
    // The font has no material yet, and the script reports that as text of its own.
    EXPECT_EQ("<none>", Text(CallStatic("TextMeshScripts", "FontMaterial", fontOnly)));
    m_Font->SetMaterial(PPtr<Material>(m_Material));
    EXPECT_EQ("Text Material", Text(CallStatic("TextMeshScripts", "FontMaterial", fontOnly)));
    // The second argument is a null Font reference as the script sees it.
    void* none[] = {m_Self, nullptr};
    {
        // No built-in resources here: the default font is missing.
        LogCapture quiet(LogCapture::kQuietConsole);
        // The braces end the log capture right after this call, so later messages are not hidden.
        CallStatic("TextMeshScripts", "SetFont", none);
    }
    EXPECT_TRUE(m_TextMesh->GetFontReference().IsNull());
    // Assigning the font again shows that a TextMesh left without one can still take a new font.
    CallStatic("TextMeshScripts", "SetFont", fontArgs);
    EXPECT_EQ(m_Font->GetInstanceID(), m_TextMesh->GetFontReference().GetInstanceID());
}
