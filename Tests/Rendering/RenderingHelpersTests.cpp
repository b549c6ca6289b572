// The render loops' shared helpers: the object matrix on the device, the pass quality test, the
// per-object lightmap binding (keywords and the device's built-in values) and the shader warm-up.
#include <gtest/gtest.h>

#include "Materials/MaterialTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"

namespace
{
// The normalization mode and mirrored winding are read back through the GfxNullDevice type, so the
// cast also checks that these tests run on the null device.
GfxNullDevice& NullDevice()
{
    GfxNullDevice* device = dynamic_cast<GfxNullDevice*>(&GetGfxDevice());
    EXPECT_NE(device, nullptr);
    return *device;
}

int BuiltinTexture(const char* name)
{
    // The index starts at -1, a value no slot has, and is filled in by the name lookup; the
    // fixture's SetUp runs InitializeBuiltinShaderParamNames before the first lookup.
    int index = -1;
    EXPECT_TRUE(IsBuiltinTexEnvParam(name, index)) << name;
    return index;
}

TextureID BoundLightmap(const char* name)
{
    return ShaderLang::GetBuiltinTexEnv((uint32_t)BuiltinTexture(name))->GetTextureID();
}

// Gives a reference into the device's own value array, not a copy: MarkDeviceValues writes through
// it, and a later read shows whatever the set-up left there.
const Vector4f& LightmapST()
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParam("kavra_LightmapST", index));
    return GetGfxDevice().GetBuiltinParamValues().vectors[index];
}

const Matrix4x4f& LightmapMatrix()
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinMatrixParam("kavra_LightmapMatrix", index));
    return GetGfxDevice().GetBuiltinParamValues().matrices[index];
}

// Keywords as the four lightmap switches: LIGHTMAP_ON, LIGHTMAP_OFF, DIRLIGHTMAP_ON, DIRLIGHTMAP_OFF.
std::string LightmapKeywords()
{
    std::string out;
    // The fixed order makes the result comparable as one string: with lightmaps on and directional
    // ones off it is "LIGHTMAP_ON DIRLIGHTMAP_OFF". If both switches of a pair were enabled, both
    // would be listed and the comparison would fail.
    for (const char* name : {"LIGHTMAP_ON", "LIGHTMAP_OFF", "DIRLIGHTMAP_ON", "DIRLIGHTMAP_OFF"})
        if (GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex(name)))
            out += std::string(out.empty() ? "" : " ") + name;
    return out;
}

// Gives each test its own LightmapSettings and three real textures to build entries from.
// SetupObjectLightmaps works on process-wide keywords and device values, so the keywords are saved
// and restored around each test, while the tests that check for untouched device values mark them
// first.
class LightmapSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeLightmapKeywords();
        InitializeBuiltinShaderParamNames();
        // Taken after the keyword initialisation and before a test changes any switch, so TearDown
        // hands the next test the same global set.
        m_SavedKeywords = GlobalShaderKeywords;
        m_Settings = NewObject<LightmapSettings>();
        for (int i = 0; i < 3; ++i)
        {
            m_Textures[i] = NewObject<Texture2D>(kMemTexture);
            ASSERT_TRUE(m_Textures[i]->CreateImage(4, 4, kTexFormatARGB32));
        }
    }
    void TearDown() override
    {
        GlobalShaderKeywords = m_SavedKeywords;
        DeleteObjectInternal(m_Settings);
        for (Texture2D* texture : m_Textures)
            DeleteObjectInternal(texture);
    }
    // Builds one list entry. The first two maps are given as pointers, the third as an instance
    // ID, where 0 stands for no texture.
    LightmapData Data(Texture2D* first, Texture2D* second, Texture2D* third)
    {
        LightmapData data;
        data.m_Lightmap = first;
        data.m_IndirectLightmap = second;
        data.m_ThirdLightmap = third != nullptr ? third->GetInstanceID() : 0;
        return data;
    }
    // Marks the device values so a test can tell whether the set-up touched them.
    void MarkDeviceValues()
    {
        const_cast<Vector4f&>(LightmapST()) = Vector4f(-7, -7, -7, -7);
        // Only the scale is set, so the tests look for the mark in a diagonal element: Get(0, 0)
        // reads -7 while the matrix is untouched.
        const_cast<Matrix4x4f&>(LightmapMatrix()).SetScale(Vector3f(-7, -7, -7));
        for (const char* name : {"kavra_Lightmap", "kavra_LightmapInd", "kavra_LightmapThird"})
            ShaderLang::GetBuiltinTexEnv((uint32_t)BuiltinTexture(name))->SetTexture(777, ShaderLang::kTexDim2D,
                                                                                      nullptr, nullptr);
    }

    LightmapSettings* m_Settings = nullptr;
    Texture2D* m_Textures[3] = {};
    ShaderKeywordSet m_SavedKeywords;
};
} // namespace

// The matrix reaches the device as its world matrix; the transform type's scale class picks the
// normal handling (none, rescale, renormalise) and the value-4 bit flips the front face.
TEST(RenderingHelpers, ApplyObjectMatrixHandsMatrixAndScaleClassToTheDevice)
{
    struct Case
    {
        int32_t transformType;
        int32_t normalization;
        bool mirrored;
    };
    // The low two bits carry the scale class and bit 4 the mirroring, independently of each other:
    // type 5 is 4 + 1, so it expects normalization 1 and a flipped front face.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {4, 0, true}, {5, 1, true}, {6, 2, true}};
    GfxNullDevice& device = NullDevice();
    for (const Case& c : cases)
    {
        Matrix4x4f matrix;
        // One negative axis makes the matrix really mirror: 1 * 2 * -3 gives a determinant of -6,
        // against 6 for the unmirrored cases.
        matrix.SetScale(Vector3f(1, 2, c.mirrored ? -3.0f : 3.0f));
        // The transform type goes into the z position so that each case has a different matrix;
        // one left over from the case before would fail the comparison.
        matrix.SetPosition(Vector3f(4, 5, (float)c.transformType));
        ApplyObjectMatrix(matrix, c.transformType);
        EXPECT_EQ(0, memcmp(device.GetWorldMatrix().GetPtr(), matrix.GetPtr(), sizeof(float) * 16))
            << c.transformType;
        EXPECT_EQ(c.normalization, device.GetNormalizationMode()) << c.transformType;
        EXPECT_EQ(c.mirrored, device.GetMirroredWinding()) << c.transformType;
    }
    // Leaves the device with a plain, unmirrored state instead of that of the last case, which was
    // type 6.
    Matrix4x4f identity;
    identity.SetIdentity();
    ApplyObjectMatrix(identity, 0);
}

TEST_F(LightmapSetupTest, AnIndexWithoutLightmapSwitchesLightmappingOffAndTouchesNoDeviceValue)
{
    // Entry 0 has a lightmap, entry 1 only an indirect map (first texture 0).
    m_Settings->SetLightmaps({Data(m_Textures[0], nullptr, nullptr), Data(nullptr, m_Textures[1], nullptr)});
    ASSERT_EQ(2, m_Settings->GetLightmapTextureCount());
    // Index 1 is inside the list but lacks its first texture, 2 is one past the end, and 254 and
    // 255 lie far outside. All four must be refused in the same way.
    for (uint32_t index : {255u, 1u, 2u, 254u})
    {
        // Start from the opposite state: every keyword of the "on" side set.
        GlobalShaderKeywords.Enable(GetShaderKeywordIndex("LIGHTMAP_ON"));
        GlobalShaderKeywords.Enable(GetShaderKeywordIndex("DIRLIGHTMAP_ON"));
        MarkDeviceValues();
        // The matrix is asked for here, so its mark surviving shows that the refusal comes before
        // any device write.
        EXPECT_FALSE(SetupObjectLightmaps(*m_Settings, index, Vector4f(1, 2, 3, 4), true)) << index;
        EXPECT_EQ("LIGHTMAP_OFF DIRLIGHTMAP_OFF", LightmapKeywords()) << index;
        EXPECT_EQ(Vector4f(-7, -7, -7, -7), LightmapST()) << index;
        EXPECT_EQ(-7.0f, LightmapMatrix().Get(0, 0)) << index;
        EXPECT_EQ(777, BoundLightmap("kavra_Lightmap")) << index;
        EXPECT_EQ(777, BoundLightmap("kavra_LightmapInd")) << index;
    }
}

TEST_F(LightmapSetupTest, AnEntryWithOnlyItsFirstTextureBindsTheDefaultTextureToTheOtherSlots)
{
    // Without a device the default texture is 0: the pixels of the OpenGL test show the real one.
    const TextureID fallback = DefaultTextures::ForDimension(ShaderLang::kTexDim2D);
    // Entry 1 uses the textures in shifted order (1, 2, 0), so each slot expects a different ID
    // and a binding left from entry 0 would show.
    m_Settings->SetLightmaps({Data(m_Textures[0], nullptr, nullptr), Data(m_Textures[1], m_Textures[2], m_Textures[0])});
    // Mode 1 keeps the directional switch off; mode 2 further down turns it on. The mode belongs
    // to the settings, not to an entry.
    m_Settings->SetLightmapsMode(1);
    MarkDeviceValues();
    EXPECT_TRUE(SetupObjectLightmaps(*m_Settings, 0, Vector4f(0.5f, 0.25f, 0.125f, 0.75f), false));
    EXPECT_EQ("LIGHTMAP_ON DIRLIGHTMAP_OFF", LightmapKeywords());
    EXPECT_EQ(m_Textures[0]->GetTextureID(), BoundLightmap("kavra_Lightmap"));
    EXPECT_EQ(fallback, BoundLightmap("kavra_LightmapInd"));
    EXPECT_EQ(fallback, BoundLightmap("kavra_LightmapThird"));
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.125f, 0.75f), LightmapST());
    EXPECT_EQ(-7.0f, LightmapMatrix().Get(0, 0)); // not asked for

    // All three maps, directional mode, with the matrix.
    m_Settings->SetLightmapsMode(2);
    EXPECT_TRUE(SetupObjectLightmaps(*m_Settings, 1, Vector4f(2, 3, 4, 5), true));
    EXPECT_EQ("LIGHTMAP_ON DIRLIGHTMAP_ON", LightmapKeywords());
    EXPECT_EQ(m_Textures[1]->GetTextureID(), BoundLightmap("kavra_Lightmap"));
    EXPECT_EQ(m_Textures[2]->GetTextureID(), BoundLightmap("kavra_LightmapInd"));
    EXPECT_EQ(m_Textures[0]->GetTextureID(), BoundLightmap("kavra_LightmapThird"));
    // The scale and offset (2, 3, 4, 5) as a matrix: x and y go on the diagonal, z and w into the
    // translation column, so u becomes 2u + 4 and v becomes 3v + 5. The rest stays identity.
    Matrix4x4f expected;
    expected.SetIdentity();
    expected.Get(0, 0) = 2;
    expected.Get(1, 1) = 3;
    expected.Get(0, 3) = 4;
    expected.Get(1, 3) = 5;
    EXPECT_EQ(0, memcmp(expected.GetPtr(), LightmapMatrix().GetPtr(), sizeof(float) * 16));
}

// The table follows the list: rebuilt on every change, missing textures give 0.
TEST_F(LightmapSetupTest, TheTextureTableFollowsTheLightmapList)
{
    EXPECT_EQ(0, m_Settings->GetLightmapTextureCount());
    LightmapData dangling;
    dangling.m_Lightmap = PPtr<Texture2D>(987654); // no such object
    m_Settings->SetLightmaps({Data(m_Textures[0], m_Textures[1], nullptr), dangling});
    // The entry with the dangling reference still takes a row, so table indices keep matching list
    // indices.
    ASSERT_EQ(2, m_Settings->GetLightmapTextureCount());
    EXPECT_EQ(m_Textures[0]->GetTextureID(), m_Settings->GetLightmapTextures()[0].lightmap);
    EXPECT_EQ(m_Textures[1]->GetTextureID(), m_Settings->GetLightmapTextures()[0].indirect);
    EXPECT_EQ(0, m_Settings->GetLightmapTextures()[0].third);
    EXPECT_EQ(0, m_Settings->GetLightmapTextures()[1].lightmap);
    {
        LogCapture log(LogCapture::kQuietConsole);
        m_Settings->AppendLightmaps({Data(m_Textures[2], nullptr, m_Textures[1])});
    }
    // Appending keeps the two earlier entries, so the new one lands at index 2.
    ASSERT_EQ(3, m_Settings->GetLightmapTextureCount());
    EXPECT_EQ(m_Textures[2]->GetTextureID(), m_Settings->GetLightmapTextures()[2].lightmap);
    EXPECT_EQ(m_Textures[1]->GetTextureID(), m_Settings->GetLightmapTextures()[2].third);
    // Post-load resolves the references again: a texture that is gone leaves 0.
    DeleteObjectInternal(m_Textures[2]);
    // Refills the slot so that TearDown deletes a live object and not the one already deleted. The
    // list still refers to the old texture, so the new one does not appear in the table.
    m_Textures[2] = NewObject<Texture2D>(kMemTexture);
    m_Settings->PostLoad(kPostLoadReadOnMainThread);
    ASSERT_EQ(3, m_Settings->GetLightmapTextureCount());
    EXPECT_EQ(0, m_Settings->GetLightmapTextures()[2].lightmap);
    EXPECT_EQ(m_Textures[1]->GetTextureID(), m_Settings->GetLightmapTextures()[2].third);
    // The entry still has its third map, but without a first texture it counts as having no
    // lightmap.
    EXPECT_FALSE(SetupObjectLightmaps(*m_Settings, 2, Vector4f(1, 1, 0, 0), true));
    m_Settings->ClearLightmaps();
    EXPECT_EQ(0, m_Settings->GetLightmapTextureCount());
    EXPECT_FALSE(SetupObjectLightmaps(*m_Settings, 0, Vector4f(1, 1, 0, 0), true));
}

namespace
{
// Passes 1 and 3 need soft vegetation. Pass 3 writes the tag name and the option in another case
// and adds a second option, so the match must ignore case and find one word among several.
const char kQualityPassShader[] = R"(Shader "RenderingHelpers/Quality" {
SubShader {
	Pass { Color (1,1,1,1) }
	Pass { Tags { "RequireOptions"="SoftVegetation" } Color (1,1,1,1) }
	Pass { Tags { "LightMode"="ForwardBase" } Color (1,1,1,1) }
	Pass { Tags { "LightMode"="ForwardAdd" "REQUIREOPTIONS"="softvegetation shadows" } Color (1,1,1,1) }
}
})";

// Puts a QualitySettings object of its own into the manager context, because the pass test reads
// the current level from there and takes no settings as an argument.
class QualityPassTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        m_SavedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // The saved manager goes back before the test's object is deleted, so the context does not
        // point at a deleted object in between.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DeleteObjectInternal(m_Quality);
        MaterialTest::TearDown();
    }
    QualitySettings* m_Quality = nullptr;
    Object* m_SavedQuality = nullptr;
};
} // namespace

// A pass that requires soft vegetation renders only at a level with it; others always; an index
// outside the passes never.
TEST_F(QualityPassTest, PassesThatRequireSoftVegetationRenderOnlyWithIt)
{
    Material* material = NewObject<Material>();
    Keep(material);
    material->SetShader(NewShader(kQualityPassShader));
    // The expectations below are indexed by pass number, so a shader that lost a pass in parsing
    // has to stop the test here.
    ASSERT_EQ(4, material->GetPassCount());
    struct Case
    {
        bool softVegetation;
        bool expected[4];
    };
    const Case cases[] = {{false, {true, false, true, false}}, {true, {true, true, true, true}}};
    for (const Case& c : cases)
    {
        // Changes the level in place; the object is already in the context, so the next query sees
        // the new value.
        m_Quality->GetCurrentMutable().softVegetation = c.softVegetation;
        EXPECT_EQ(c.softVegetation, IsSoftVegetationEnabled());
        for (int pass = 0; pass < 4; ++pass)
            EXPECT_EQ(c.expected[pass], CheckShouldRenderPass(pass, *material)) << pass << " " << c.softVegetation;
        // With four passes, 4 is the first index past the end. Both bad indices are refused with
        // soft vegetation on as well, so the range decides here and not the tag.
        EXPECT_FALSE(CheckShouldRenderPass(4, *material));
        EXPECT_FALSE(CheckShouldRenderPass(-1, *material));
    }
    // Without quality settings there is no soft vegetation.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    // TearDown puts the saved manager back, so the context can stay empty from here to the end of
    // the test.
    EXPECT_FALSE(IsSoftVegetationEnabled());
    EXPECT_FALSE(CheckShouldRenderPass(1, *material));
}
