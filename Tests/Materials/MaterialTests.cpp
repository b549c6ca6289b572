// Materials on the null device: the saved and runtime values, colour spaces, keywords, queue,
// tags, state hashes, copies and instances, the shared materials and the unload of all objects.
#include "Materials/MaterialTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"

namespace
{
// Shared by the tests below. The index inside each name is the key into the runtime sheet, and no
// shader text here declares kUndeclared.
const FastPropertyName kColor("_Color"), kCutoff("_Cutoff"), kWind("_Wind"), kMainTex("_MainTex"),
    kSrcBlend("_SrcBlend"), kUndeclared("_NotDeclared");

// The query is a plain function pointer without room for a context, so the value it returns has to
// live outside any test.
int32_t s_ColorSpace = kGammaColorSpace;
int32_t TestColorSpace()
{
    return s_ColorSpace;
}

// Makes the engine see the given colour space until the end of the scope. Two of these must not be
// nested: the inner one's end removes the query for the outer one too.
class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(int32_t space)
    {
        // Set before the query is installed, so the first call already gets the new value.
        s_ColorSpace = space;
        SetValidatedColorSpaceQuery(&TestColorSpace);
    }
    ~ScopedColorSpace() { SetValidatedColorSpaceQuery(nullptr); }
};

// Reads what the runtime sheet really holds, without the conversion GetColor makes. Null when
// there is no sheet or no such vector. The pointer goes into the sheet, so fetch it again after a
// rebuild.
const Vector4f* RuntimeVector(const Material& material, FastPropertyName name)
{
    return material.GetRuntimeSheet() != nullptr ? material.GetRuntimeSheet()->FindVector(name.index) : nullptr;
}
} // namespace

TEST_F(MaterialTest, WithoutShaderTheDefaultShaderAnswers)
{
    Material* material = NewMaterial(nullptr);
    EXPECT_EQ(material->GetShaderNoDefault(), nullptr);
    EXPECT_EQ(material->GetShader(), GetDefaultShader());
    EXPECT_EQ(material->GetActualRenderQueue(), GetDefaultShader()->GetRuntimeShader()->GetRenderQueue());
    // The default shader has no such tag, so the caller's fallback text comes back.
    EXPECT_EQ(material->GetTag("RenderType", true, "none"), "none");
    EXPECT_EQ(material->GetPassCount(), 1);
    // The default shader's runtime sheet exists, so undeclared values live there.
    material->SetFloat(kUndeclared, 3);
    EXPECT_EQ(material->GetFloat(kUndeclared), 3);
}

// Values the material does not set itself are read from the shader, and a custom queue of 0 or
// more takes precedence over the shader's.
TEST_F(MaterialTest, QueueTagsAndPassCountComeFromTheShader)
{
    Material* material = NewMaterial(NewShader(kPropertiesShader));
    EXPECT_STREQ(material->GetName(), "MaterialTest/Props");
    // The shadow caster pass is counted along with the normal one.
    EXPECT_EQ(material->GetPassCount(), 2);
    // The shader text says "Geometry+5": 2000 for Geometry, plus 5.
    EXPECT_EQ(material->GetActualRenderQueue(), 2005);
    // Tag names are matched without regard to case: the text spells it RenderType. The value keeps
    // its own spelling.
    EXPECT_EQ(material->GetTag("rendertype", false, "x"), "Opaque");
    EXPECT_EQ(material->GetTag("NoSuchTag", true, "fallback"), "fallback");
    const struct
    {
        // Negative means "use the shader's", so -1 and -5 both give 2005. Zero is a queue like
        // 3000 and is taken as it is.
        int32_t custom, expected;
    } queues[] = {{-1, 2005}, {-5, 2005}, {0, 0}, {3000, 3000}};
    for (const auto& q : queues)
    {
        material->SetCustomRenderQueue(q.custom);
        EXPECT_EQ(material->GetActualRenderQueue(), q.expected) << q.custom;
    }
}

TEST_F(MaterialTest, MadeFromShaderText)
{
    Material* material = Material::CreateMaterialFromShaderText(kPropertiesShader, kHideAndDontSave);
    ASSERT_NE(material, nullptr);
    // The shader is kept before the material because the teardown deletes in reverse order, and
    // the material has to go first.
    Keep(material->GetShaderNoDefault());
    Keep(material);
    ASSERT_NE(material->GetShaderNoDefault(), nullptr);
    EXPECT_STREQ(material->GetName(), "MaterialTest/Props");
    // The flags passed in reach the shader made along the way as well as the material.
    EXPECT_EQ(material->GetShaderNoDefault()->GetHideFlags(), kHideAndDontSave);
    EXPECT_EQ(material->GetHideFlags(), kHideAndDontSave);
    EXPECT_EQ(material->GetFloat(kCutoff), 0.5f);
    EXPECT_EQ(material->GetPassCount(), 2);
}

TEST_F(MaterialTest, SettersChangeSavedEntriesOnlyWhenPresent)
{
    Material* material = NewMaterial(NewShader(kPropertiesShader));
    // A reference to the live sheet, so the checks below see each change without asking again.
    const KavraPropertySheet& saved = material->GetSavedProperties();
    // Every declared property got a saved entry with its default.
    ASSERT_EQ(saved.m_Floats.count(kCutoff), 1u);
    EXPECT_EQ(saved.m_Floats.at(kCutoff), 0.5f);
    ASSERT_EQ(saved.m_Colors.count(kWind), 1u);
    // Vectors share the saved colour map: the second component of _Wind, 0.5, is found as g.
    EXPECT_EQ(saved.m_Colors.at(kWind).g, 0.5f);
    ASSERT_EQ(saved.m_TexEnvs.count(kMainTex), 1u);

    material->SetFloat(kCutoff, 0.75f);
    EXPECT_EQ(saved.m_Floats.at(kCutoff), 0.75f);
    EXPECT_EQ(material->GetFloat(kCutoff), 0.75f);
    // With no saved entry the value goes to the runtime sheet alone, and the setter does not
    // create an entry.
    material->SetFloat(kUndeclared, 2);
    EXPECT_EQ(material->GetFloat(kUndeclared), 2);
    EXPECT_EQ(saved.m_Floats.count(kUndeclared), 0u);
    EXPECT_TRUE(material->HasProperty(kUndeclared));
    // The rebuild starts from the shader's properties and the saved values. A value that lived
    // only in the old sheet is lost, while _Cutoff comes back as 0.75.
    material->BuildProperties();
    EXPECT_FALSE(material->HasProperty(kUndeclared));
    EXPECT_EQ(material->GetFloat(kCutoff), 0.75f);

    // Textures: the placement from the slot, else the saved entry, else the defaults.
    material->SetTextureScale(kMainTex, Vector2f(2, 3));
    material->SetTextureOffset(kMainTex, Vector2f(0.25f, 0.5f));
    // Components count scale x, scale y, offset x, offset y, so 3 is the offset's y: (0.25, 0.5)
    // becomes (0.25, 0.125) and the scale stays.
    material->SetTextureScaleOffsetComponent(kMainTex, 3, 0.125f);
    EXPECT_EQ(material->GetTextureScale(kMainTex), Vector2f(2, 3));
    EXPECT_EQ(material->GetTextureOffset(kMainTex), Vector2f(0.25f, 0.125f));
    EXPECT_EQ(saved.m_TexEnvs.at(kMainTex).m_Offset, Vector2f(0.25f, 0.125f));
    EXPECT_EQ(material->GetTextureScale(kUndeclared), Vector2f(1, 1));
    EXPECT_EQ(material->GetTextureOffset(kUndeclared), Vector2f(0, 0));
    // Now a saved entry exists although no slot does, and the getter moves from the default (1, 1)
    // to the entry's (4, 5).
    material->GetSavedProperties().m_TexEnvs[kUndeclared].m_Scale = Vector2f(4, 5);
    EXPECT_EQ(material->GetTextureScale(kUndeclared), Vector2f(4, 5));

    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    ASSERT_TRUE(texture->CreateImage(1, 1, kTexFormatRGBA32));
    Keep(texture);
    material->SetTexture(kMainTex, texture);
    EXPECT_EQ(material->GetTexture(kMainTex), texture);
    // The slot stores the texture as its TexEnvTexture base. The cast makes both sides the same
    // type, as the address of a base may differ from that of the whole object.
    EXPECT_EQ(material->GetRuntimeSheet()->FindTexEnv(kMainTex.index)->GetOwnerTexture(),
              static_cast<ShaderLang::TexEnvTexture*>(texture));
    material->SetTexture(kMainTex, nullptr);
    EXPECT_EQ(material->GetTexture(kMainTex), nullptr);

    // Matrices live only in the runtime sheet; anything but 16 floats reads as identity.
    Matrix4x4f identity;
    identity.SetIdentity();
    // Compares the bytes of 16 floats, 64 in all, so the values must be identical and not just
    // close.
    auto same = [](const Matrix4x4f& a, const Matrix4x4f& b) { return memcmp(a.GetPtr(), b.GetPtr(), 64) == 0; };
    EXPECT_TRUE(same(material->GetMatrix(kUndeclared), identity));
    // _Wind exists but holds 4 floats, so it cannot be read as a matrix.
    EXPECT_TRUE(same(material->GetMatrix(kWind), identity));
    Matrix4x4f warp;
    warp.SetTranslate(Vector3f(1, 2, 3));
    material->SetMatrix(kUndeclared, warp);
    EXPECT_TRUE(same(material->GetMatrix(kUndeclared), warp));

    // Channels and components come from animation bindings read from files: outside 0-3 nothing
    // changes, neither the saved entry nor the runtime value.
    const ColorRGBAf colorBefore = material->GetColor(kColor);
    const ColorRGBAf savedBefore = saved.m_Colors.at(kColor);
    const KavraTexEnv texEnvBefore = saved.m_TexEnvs.at(kMainTex);
    // One below the range, one above it and one far outside. The 9 passed along appears in none of
    // the values, so a stray write would show.
    for (const int32_t bad : {-1, 4, 1000})
    {
        material->SetColorComponent(kColor, bad, 9);
        material->SetTextureScaleOffsetComponent(kMainTex, bad, 9);
    }
    EXPECT_EQ(material->GetColor(kColor), colorBefore);
    EXPECT_EQ(saved.m_Colors.at(kColor), savedBefore);
    EXPECT_EQ(saved.m_TexEnvs.at(kMainTex).m_Scale, texEnvBefore.m_Scale);
    EXPECT_EQ(saved.m_TexEnvs.at(kMainTex).m_Offset, texEnvBefore.m_Offset);
    EXPECT_EQ(material->GetTextureScale(kMainTex), texEnvBefore.m_Scale);
}

// A float set again and again remembers where its two values live: whatever changes either map in
// between (from the material or from outside it), the next set must reach both maps as they are.
TEST_F(MaterialTest, RepeatedFloatSetsReachBothMapsAfterEitherChanges)
{
    Shader* shader = NewShader(kPropertiesShader);
    Shader* otherShader = NewShader(R"(Shader "MaterialTest/Other" {
Properties { _Cutoff ("Cutoff", Float) = 0.25 _Extra ("Extra", Float) = 3 }
SubShader { Pass { Color (1,1,1,1) } } })");
    // Source for the copy and the blend below. Its 0.9 must still be there after every case.
    Material* other = NewMaterial(shader);
    other->SetFloat(kCutoff, 0.9f);
    struct Change
    {
        const char* what;
        // A std::function, because some of the changes capture the other material or the other
        // shader from the test.
        std::function<void(Material&)> change;
        bool saved; // the saved map holds _Cutoff afterwards
    };
    // The cases replace or remove the place of the value in the saved map, in the runtime sheet or
    // in both. An address kept from the first three sets would then be stale.
    const Change changes[] = {
        {"nothing", [](Material&) {}, true},
        {"another property set", [](Material& m) { m.SetFloat(kSrcBlend, 2); }, true},
        {"saved entry erased", [](Material& m) { m.GetSavedProperties().m_Floats.erase(kCutoff); }, false},
        {"saved entry erased and made again",
         [](Material& m) {
             // Once the entry is erased, the set in between reaches the runtime sheet alone. The
             // entry made after that is a new one holding 0, and the next set has to find it.
             m.GetSavedProperties().m_Floats.erase(kCutoff);
             m.SetFloat(kCutoff, 1);
             m.GetSavedProperties().m_Floats[kCutoff] = 0;
         },
         true},
        {"saved map cleared and refilled",
         [](Material& m) {
             // The map gets _SrcBlend first and _Cutoff second, so the new entry need not be where
             // the old one was.
             m.GetSavedProperties().m_Floats.clear();
             m.GetSavedProperties().m_Floats[kSrcBlend] = 1;
             m.GetSavedProperties().m_Floats[kCutoff] = 0;
         },
         true},
        {"runtime sheet rebuilt", [](Material& m) { m.BuildProperties(); }, true},
        {"runtime sheet dropped", [](Material& m) { m.InvalidatePropertySheet(); }, true},
        {"copied from another material", [&](Material& m) { m.CopyPropertiesFromMaterial(*other); }, true},
        {"blended in place", [&](Material& m) { m.LerpRuntimeSheet(*other, *other, 0.5f); }, true},
        {"shader changed", [&](Material& m) { m.SetShader(otherShader); }, true},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        Material* material = NewMaterial(shader);
        // Repeated so that the later sets can use what the first one remembered; a single set
        // would not bring that into play.
        for (int i = 0; i < 3; ++i)
            material->SetFloat(kCutoff, 0.1f * (float)i);
        c.change(*material);
        // Sets 5, 6 and 7, so 7 is expected in both maps. If only the first set after the change
        // arrived, 5 would be left.
        for (int i = 0; i < 3; ++i)
            material->SetFloat(kCutoff, 5.0f + (float)i);
        EXPECT_EQ(material->GetFloat(kCutoff), 7.0f);
        const KavraPropertySheet::FloatMap& saved = material->GetSavedProperties().m_Floats;
        // An erased entry stays erased: the three later sets have not brought it back.
        ASSERT_EQ(saved.count(kCutoff), c.saved ? 1u : 0u);
        if (c.saved)
        {
            EXPECT_EQ(saved.at(kCutoff), 7.0f);
        }
        // The sheet a rebuild makes from the saved values agrees.
        material->BuildProperties();
        // With a saved entry the rebuild gives 7 again. Without one, the value falls back to the
        // shader's default of 0.5.
        EXPECT_EQ(material->GetFloat(kCutoff), c.saved ? 7.0f : 0.5f);
        // Nothing leaked into the material the values were copied from.
        EXPECT_EQ(other->GetFloat(kCutoff), 0.9f);
        EXPECT_EQ(other->GetSavedProperties().m_Floats.at(kCutoff), 0.9f);
    }
}

// Saved colours stay as they were set. The runtime sheet gets the linear value in linear space,
// but only for properties declared as colours, and GetColor converts back.
TEST_F(MaterialTest, ColoursAreConvertedInLinearSpaceOnlyForColourProperties)
{
    Material* material = NewMaterial(NewShader(kPropertiesShader));
    const float linearHalf = GammaToLinearSpace(0.5f);
    // Pins the expected value itself, 0.5 to about 0.214, so the cases below cannot agree on a
    // conversion that does nothing.
    EXPECT_NEAR(linearHalf, 0.214f, 0.001f);
    struct Case
    {
        int32_t space;
        FastPropertyName name;
        float runtimeRGB;
    };
    const Case cases[] = {
        {kGammaColorSpace, kColor, 0.5f},
        {kLinearColorSpace, kColor, linearHalf},
        {kLinearColorSpace, kWind, 0.5f}, // a vector, not a colour
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name.GetName()) + (c.space == kLinearColorSpace ? " linear" : " gamma"));
        // Installed for this case alone and removed at the end of the loop body, before the next
        // case sets its own.
        ScopedColorSpace space(c.space);
        material->SetColor(c.name, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        const Vector4f* runtime = RuntimeVector(*material, c.name);
        ASSERT_NE(runtime, nullptr);
        EXPECT_NEAR(runtime->x, c.runtimeRGB, 1e-5f);
        EXPECT_NEAR(runtime->z, c.runtimeRGB, 1e-5f);
        // Set as a whole colour, the alpha is not converted, in linear space either.
        EXPECT_EQ(runtime->w, 0.5f);
        EXPECT_EQ(material->GetSavedProperties().m_Colors.at(c.name).r, 0.5f);
        const ColorRGBAf back = material->GetColor(c.name);
        // Converted there and back, so the match is within a tolerance. The alpha took no such
        // path and has to be exact.
        EXPECT_NEAR(back.r, 0.5f, 1e-3f);
        EXPECT_EQ(back.a, 0.5f);
    }
    {
        // One channel at a time (animation): every channel converted, alpha too.
        ScopedColorSpace space(kLinearColorSpace);
        // Unlike SetColor, this converts the alpha: the runtime w becomes about 0.214 while the
        // saved alpha stays 0.5.
        material->SetColorComponent(kColor, 3, 0.5f);
        EXPECT_NEAR(RuntimeVector(*material, kColor)->w, linearHalf, 1e-5f);
        EXPECT_EQ(material->GetSavedProperties().m_Colors.at(kColor).a, 0.5f);
        // Saved colours are applied converted when the sheet is rebuilt.
        material->GetSavedProperties().m_Colors[kColor] = ColorRGBAf(1, 0.5f, 0, 1);
        material->BuildProperties();
        EXPECT_NEAR(RuntimeVector(*material, kColor)->y, linearHalf, 1e-5f);
        // 1 is the same in both spaces, so the red channel shows no change where the green one
        // does.
        EXPECT_EQ(RuntimeVector(*material, kColor)->x, 1.0f);
    }
}

TEST_F(MaterialTest, KeywordsKeepTheirListAndBuildTheSet)
{
    Material* material = NewMaterial(NewShader(kPropertiesShader));
    const int32_t a = GetShaderKeywordIndex("MATERIAL_KW_A"), b = GetShaderKeywordIndex("MATERIAL_KW_B");
    material->EnableKeyword("MATERIAL_KW_A");
    // Enabling a keyword that is already in the list adds no second entry.
    material->EnableKeyword("MATERIAL_KW_A");
    EXPECT_EQ(material->GetShaderKeywords(), std::vector<std::string>({"MATERIAL_KW_A"}));
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(a));
    // Disabling a keyword the list lacks changes nothing.
    material->DisableKeyword("MATERIAL_KW_B");
    EXPECT_EQ(material->GetShaderKeywords().size(), 1u);
    // A list set as a whole is kept as given, with its repeats, so its size is 3 although it names
    // just two keywords.
    material->SetShaderKeywords({"MATERIAL_KW_B", "MATERIAL_KW_A", "MATERIAL_KW_B"});
    EXPECT_EQ(material->GetShaderKeywords().size(), 3u);
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(b));
    // Takes out the first match only: B, A, B becomes A, B. The set follows what is left in the
    // list, so B is still enabled.
    material->DisableKeyword("MATERIAL_KW_B");
    EXPECT_EQ(material->GetShaderKeywords(), std::vector<std::string>({"MATERIAL_KW_A", "MATERIAL_KW_B"}));
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(b));
    material->SetShaderKeywords({});
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEmpty());
}

TEST_F(MaterialTest, HashesFollowOnlyThePropertiesTheyDependOn)
{
    Material* material = NewMaterial(NewShader(kPropertiesShader));
    const uint32_t state = material->GetPropertyStateHash();
    const uint32_t caster = material->GetShadowCasterHash();
    EXPECT_NE(state, 0u);
    EXPECT_NE(caster, 0u);
    EXPECT_EQ(material->GetShadowCollectorHash(), 0u); // no collector pass
    // No render state in the shader reads _Cutoff, so the hash must not move. _SrcBlend below
    // feeds the Blend state and must move it.
    material->SetFloat(kCutoff, 0.1f);
    EXPECT_EQ(material->GetPropertyStateHash(), state);
    material->SetFloat(kSrcBlend, 5);
    EXPECT_NE(material->GetPropertyStateHash(), state);
    // With the old value back, the old hash returns: it depends on the current values, not on how
    // many changes were made.
    material->SetFloat(kSrcBlend, 1);
    EXPECT_EQ(material->GetPropertyStateHash(), state);
    // The caster's hash covers the keyword set.
    material->EnableKeyword("MATERIAL_KW_HASH");
    EXPECT_NE(material->GetShadowCasterHash(), caster);
    material->DisableKeyword("MATERIAL_KW_HASH");
    EXPECT_EQ(material->GetShadowCasterHash(), caster);
}

// Setters skip the shader for properties the remembered list lacks: the list must follow the
// shader's text and the material's shader.
TEST_F(MaterialTest, HashesFollowTheShaderAfterItsTextOrTheMaterialsShaderChanges)
{
    Shader* shader = NewShader(kPropertiesShader);
    Material* material = NewMaterial(shader);
    material->SetFloat(kCutoff, 0.2f); // remembers: only _SrcBlend feeds the state
    uint32_t state = material->GetPropertyStateHash();
    material->SetFloat(kCutoff, 0.3f);
    EXPECT_EQ(material->GetPropertyStateHash(), state);

    // The same shader object with a text whose blend reads _Cutoff instead.
    std::string text = kPropertiesShader;
    const size_t blend = text.find("Blend [_SrcBlend]");
    // If the shared shader text is ever reworded, this stops the test here instead of letting
    // replace work from npos.
    ASSERT_NE(blend, std::string::npos);
    text.replace(blend, strlen("Blend [_SrcBlend]"), "Blend [_Cutoff]");
    // The shader object and its address stay the same, so a list remembered per shader pointer
    // alone would go on naming _SrcBlend.
    shader->SetScript(text);
    material->BuildProperties();
    state = material->GetPropertyStateHash();
    material->SetFloat(kCutoff, 5);
    EXPECT_NE(material->GetPropertyStateHash(), state);
    state = material->GetPropertyStateHash();
    // The roles have changed: _SrcBlend is still declared, but no state reads it any more.
    material->SetFloat(kSrcBlend, 5);
    EXPECT_EQ(material->GetPropertyStateHash(), state);

    // Another shader object: its own properties count.
    Material* other = NewMaterial(NewShader(kPropertiesShader));
    // Makes this material remember the list of its first shader, where _Cutoff does not count,
    // before it moves to the shader whose blend reads _Cutoff.
    other->SetFloat(kCutoff, 0.1f);
    other->SetShader(shader);
    state = other->GetPropertyStateHash();
    other->SetFloat(kCutoff, 6);
    EXPECT_NE(other->GetPropertyStateHash(), state);
}

TEST_F(MaterialTest, CopiesAndInstances)
{
    Shader* shader = NewShader(kPropertiesShader);
    Material* source = NewMaterial(shader);
    source->SetName("Stone");
    source->SetFloat(kCutoff, 0.25f);
    source->SetColor(kColor, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetCustomRenderQueue(2100);
    source->EnableKeyword("MATERIAL_KW_A");

    // This copy takes name, shader and property values, but starts with no keywords and with a
    // queue of -1. An instance, made further down, carries both over.
    Material* copy = Material::CreateMaterialFromMaterial(*source, 0);
    Keep(copy);
    EXPECT_STREQ(copy->GetName(), "Stone");
    EXPECT_EQ(copy->GetShader(), shader);
    EXPECT_EQ(copy->GetFloat(kCutoff), 0.25f);
    EXPECT_TRUE(copy->GetShaderKeywords().empty());
    EXPECT_EQ(copy->GetCustomRenderQueue(), -1);

    Material* target = NewMaterial(nullptr);
    target->SetCustomRenderQueue(7);
    // Copies values only: the target keeps its missing shader and its queue of 7.
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetShaderNoDefault(), nullptr);
    EXPECT_EQ(target->GetCustomRenderQueue(), 7);
    EXPECT_EQ(target->GetFloat(kCutoff), 0.25f);
    EXPECT_FLOAT_EQ(target->GetColor(kColor).g, 0.2f);
    EXPECT_EQ(target->GetSavedProperties().m_Floats.at(kCutoff), 0.25f);
    // Passes recorded with the old values must not be used again.
    EXPECT_TRUE(target->IsPassCacheDirty());

    Object* rendererA = NewMaterial(nullptr); // any object stands in for a renderer's identity
    Object* rendererB = NewMaterial(nullptr);
    SetIsWorldPlaying(false);
    LogCapture log(LogCapture::kQuietConsole);
    // With no renderer to own an instance, the shared material itself comes back and nothing is
    // logged.
    EXPECT_EQ(Material::GetInstanceForRenderer(source, nullptr, false), source);
    EXPECT_EQ(log.Count(), 0);
    // Outside play mode and with the quiet flag off, making an instance logs one message, tied to
    // the renderer that asked for it.
    Material* instance = Material::GetInstanceForRenderer(source, rendererA, false);
    Keep(instance);
    ASSERT_NE(instance, source);
    EXPECT_EQ(log.Count("Instantiating material due to calling renderer.material during edit mode."), 1);
    EXPECT_EQ(log.Entries()[0].instanceID, rendererA->GetInstanceID());
    EXPECT_STREQ(instance->GetName(), "Stone (Instance)");
    EXPECT_EQ(instance->GetInstanceOwner(), rendererA->GetInstanceID());
    EXPECT_EQ(instance->GetShader(), shader);
    EXPECT_EQ(instance->GetCustomRenderQueue(), 2100);
    EXPECT_EQ(instance->GetShaderKeywords(), source->GetShaderKeywords());
    EXPECT_EQ(instance->GetShaderKeywordSet(), source->GetShaderKeywordSet());
    EXPECT_EQ(instance->GetPropertyStateHash(), source->GetPropertyStateHash());
    EXPECT_EQ(instance->GetFloat(kCutoff), 0.25f);
    EXPECT_TRUE(instance->IsPassCacheDirty());
    // The material already belongs to this renderer, so it is returned as it is. Otherwise each
    // access would make another copy.
    EXPECT_EQ(Material::GetInstanceForRenderer(instance, rendererA, false), instance);
    SetIsWorldPlaying(true);
    // Another renderer asks for a material that rendererA owns, so it gets an instance of the
    // instance, and the name gains a second suffix.
    Material* other = Material::GetInstanceForRenderer(instance, rendererB, false);
    Keep(other);
    EXPECT_STREQ(other->GetName(), "Stone (Instance) (Instance)");
    // Quiet, or in play mode, nothing is logged.
    SetIsWorldPlaying(false);
    Keep(Material::GetInstanceForRenderer(source, rendererB, true));
    EXPECT_EQ(log.Count(), 1);
}

TEST_F(MaterialTest, SharedMaterials)
{
    Material* fallback = Material::GetFallbackMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetShaderNoDefault(), nullptr);
    EXPECT_EQ(fallback->GetHideFlags(), 13);
    EXPECT_EQ(Material::GetFallbackMaterial(), fallback);

    // "Diffuse" by name when the name map knows it; the default shader otherwise.
    Shader* diffuse = NewMappedShader("Shader \"Diffuse\" { SubShader { Pass { Color (1,1,1,1) } } }");

    // One may be left from earlier use, made with another shader. It is deleted so that the next
    // call has to look up "Diffuse" through the name map.
    if (Material* old = Material::GetDefaultDiffuseMaterial())
        DeleteObjectInternal(old);
    Material* material = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), diffuse);
    EXPECT_EQ(material->GetHideFlags(), 13);
    EXPECT_STREQ(material->GetName(), "Diffuse");
    EXPECT_EQ(Material::GetDefaultDiffuseMaterial(), material);
    // Made again once destroyed; the null material's instance is the default diffuse one's.
    DeleteObjectInternal(material);
    // With no name map in the context, "Diffuse" cannot be found and the default shader takes its
    // place.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    material = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), GetDefaultShader());
    // No material and no renderer: the answer is the shared default diffuse material itself, not a
    // copy of it.
    EXPECT_EQ(Material::GetInstanceForRenderer(nullptr, nullptr, true), material);
    // This material was never passed to Keep, so the fixture's teardown would not delete it.
    DeleteObjectInternal(material);
}

TEST_F(MaterialTest, UnloadingAllObjectsDropsTheSheetsOfMaterialsThatRemain)
{
    Shader* shader = NewShader(kPropertiesShader);
    // The flags let the shader and the material outlive the unload below; without them there would
    // be no remaining material to look at.
    shader->SetHideFlags(kHideAndDontSave);
    Material* material = NewMaterial(shader);
    material->SetHideFlags(kHideAndDontSave);
    material->SetFloat(kCutoff, 0.125f);
    ASSERT_TRUE(material->HasRuntimeSheet());
    // The fixture's name map outlives the teardown, which deletes the managers and the savable.
    m_Mapper->SetHideFlags(kHideAndDontSave);
    // Taken out of the context first, because the teardown deletes the managers it finds there. It
    // is put back afterwards for the fixture's own clean-up.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    TearDownScene(true);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    // Looked up by ID without loading, to show that the same object is still registered before its
    // state is read.
    ASSERT_EQ(Object::IDToPointerNoLoad(material->GetInstanceID()), material);
    EXPECT_FALSE(material->HasRuntimeSheet());
    EXPECT_TRUE(material->IsPassCacheDirty());
    // Rebuilt on the next use from the saved values.
    EXPECT_EQ(material->GetFloat(kCutoff), 0.125f);
}
