// The runtime property sheet: storage rules, texture entries with their "_ST" and "_TexelSize"
// vectors, copying, interpolation and the exchange with a material's saved properties.
#include <cmath>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/KavraPropertySheet.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"

using namespace ShaderLang;

namespace
{
// The sheet starts empty for each test. Built-in vectors belong to the device and outlive it.
class PropertySheetTest : public ShaderLangTest
{
protected:
    PropertySheet m_Sheet;
};

// Lengths that alternate, or grow step by step, keep the buffer near what the arrays hold.
TEST_F(PropertySheetTest, FloatArraysOfChangingLengthsKeepTheBufferBounded)
{
    const int32_t id = PropertyID("_SheetAlternating");
    const int32_t other = PropertyID("_SheetAlternatingOther");
    float values[256];
    for (int i = 0; i < 256; ++i)
        values[i] = (float)i;
    // Stored first, so it sits ahead of the array that keeps changing length. Its three values,
    // 100 to 102, must survive whatever the sheet does to reclaim space.
    m_Sheet.SetFloatArray(other, 3, values + 100);
    for (int i = 0; i < 10000; ++i)
        m_Sheet.SetFloatArray(id, i % 2 == 0 ? 4 : 16, values);
    // 19 is what the arrays need at their longest, 3 + 16, and 16 more are allowed as slack. One
    // outgrown place of 4 fits: 3 + 4 + 16 = 23. Appending on each of the 5,000 growths would
    // reach about 80,000 floats.
    EXPECT_LE(m_Sheet.GetFloatBuffer().size(), 19u + 16u);
    // The harder pattern: past length 16 each step outgrows the place before it, so reuse alone
    // does not help and abandoned places have to be reclaimed.
    for (int length = 1; length <= 256; ++length)
        m_Sheet.SetFloatArray(id, length, values);
    // Three times the live floats, 256 + 3, plus 64, which is 841. The bound leaves room for dead
    // space between clean-ups but not for growth with the sum of all lengths.
    EXPECT_LE(m_Sheet.GetFloatBuffer().size(), 3u * (256u + 3u) + 64u); // 32,896 floats before
    int32_t count = 0;
    // Fetched after the last set, because setting a longer array can move the data and leave an
    // earlier pointer stale.
    const float* read = m_Sheet.FindFloatArray(id, count);
    ASSERT_EQ(count, 256);
    EXPECT_EQ(read[255], 255.0f);
    const float* kept = m_Sheet.FindFloatArray(other, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(kept[0], 100.0f);
    EXPECT_EQ(kept[2], 102.0f);
}

// A property keeps the room of its longest array so far. Shortening changes the reported count,
// not the room, so growing back within it neither moves nor appends.
TEST_F(PropertySheetTest, FloatArraysReuseTheirPlaceWhenNotLonger)
{
    const int32_t id = PropertyID("_SheetArray");
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = (float)i;
    m_Sheet.SetFloatArray(id, 16, values);
    int32_t count = 0;
    const float* first = m_Sheet.FindFloatArray(id, count);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(m_Sheet.GetFloatBuffer().size(), 16u);

    const float four[4] = {40, 41, 42, 43};
    // Overwrites the first 4 of 16 floats in place; the address stays the same and the count drops
    // to 4.
    m_Sheet.SetFloatArray(id, 4, four);
    const float* second = m_Sheet.FindFloatArray(id, count);
    EXPECT_EQ(second, first);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(second[3], 43.0f);
    EXPECT_EQ(m_Sheet.GetFloatBuffer()[4], 4.0f); // the old tail stays in the buffer

    // Back to 16: the place is still the property's, nothing is appended.
    m_Sheet.SetFloatArray(id, 16, values);
    const float* third = m_Sheet.FindFloatArray(id, count);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(m_Sheet.GetFloatBuffer().size(), 16u);
    EXPECT_EQ(third, first);
    EXPECT_EQ(third[15], 15.0f);

    // An arbitrary marker. A failed search returns null and leaves the count as it was, so callers
    // must test the pointer before they trust the count.
    int32_t untouched = 77;
    EXPECT_EQ(m_Sheet.FindFloatArray(PropertyID("_SheetArrayAbsent"), untouched), nullptr);
    EXPECT_EQ(untouched, 77);
}

TEST_F(PropertySheetTest, FindersSettersAndHasProperty)
{
    const int32_t f = PropertyID("_SheetFloat");
    const int32_t v = PropertyID("_SheetVector");
    const int32_t colorOnly = PropertyID("_SheetColorOnly");
    // Floats, vectors and compute buffers that are missing come back as a pointer to zero and can
    // be read at once. A missing texture slot is null and has to be checked.
    EXPECT_EQ(*m_Sheet.FindFloat(f), 0.0f);
    EXPECT_EQ(*m_Sheet.FindVector(v), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(m_Sheet.FindTexEnv(f), nullptr);
    EXPECT_EQ(*m_Sheet.FindComputeBuffer(f), 0);
    EXPECT_FALSE(m_Sheet.HasProperty(f));

    m_Sheet.SetFloatProp(f, 2.5f);
    // The vector does not exist yet: setting one component creates it with the others at zero,
    // giving (0, 0, 9, 0).
    m_Sheet.SetVectorComponent(v, 2, 9.0f);
    EXPECT_EQ(*m_Sheet.FindFloat(f), 2.5f);
    EXPECT_EQ(*m_Sheet.FindVector(v), Vector4f(0, 0, 9, 0));
    m_Sheet.SetColorProp(v, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(*m_Sheet.FindVector(v), Vector4f(0.1f, 0.2f, 0.3f, 0.4f)); // stored as given
    EXPECT_TRUE(m_Sheet.HasProperty(f));
    EXPECT_TRUE(m_Sheet.HasProperty(v));

    // Marks the ID as a colour without storing a value, so HasProperty stays false until some
    // value, here a compute buffer, is set under it.
    m_Sheet.AddColorProperty(colorOnly);
    EXPECT_TRUE(m_Sheet.IsColorProperty(colorOnly));
    EXPECT_FALSE(m_Sheet.HasProperty(colorOnly));
    m_Sheet.SetComputeBuffer(colorOnly, 3);
    EXPECT_TRUE(m_Sheet.HasProperty(colorOnly));
}

TEST_F(PropertySheetTest, TextureEntriesMakeOrKeepTheirVectors)
{
    const int32_t declared = PropertyID("_SheetDeclared");
    // Set before the texture entry exists. Creating the entry must adopt this vector and not reset
    // it to the default scale and offset.
    m_Sheet.SetVectorProp(PropertyID("_SheetDeclared_ST"), 2, 3, 0.5f, 0.25f);
    PropertySheet::TextureEntry& entry = m_Sheet.GetOrCreateTextureEntry(declared);
    EXPECT_EQ(*entry.scaleOffset, Vector4f(2, 3, 0.5f, 0.25f));
    EXPECT_EQ(*entry.texelSize, Vector4f(1, 1, 1, 1));
    // The entry points at the sheet's own vector. Storage that moved its vectors when others are
    // added would leave such pointers dangling.
    EXPECT_EQ(entry.scaleOffset, m_Sheet.FindVector(PropertyID("_SheetDeclared_ST")));
    // A new slot: nothing bound, any dimension, owned by the sheet.
    EXPECT_EQ(entry.texEnv->GetDimension(), kTexDimNone);
    EXPECT_EQ(entry.texEnv->GetDeclaredDimension(), kTexDimAny);
    EXPECT_EQ(entry.texEnv->GetOwnerSheet(), &m_Sheet);
    EXPECT_EQ(entry.texEnv->GetDefaultTextureName(), -1);
    EXPECT_TRUE(entry.texEnv->IsIdentity());

    const int32_t fresh = PropertyID("_SheetFresh");
    // With no earlier "_ST" vector the entry starts at scale 1 and offset 0.
    EXPECT_EQ(*m_Sheet.GetOrCreateTextureEntry(fresh).scaleOffset, Vector4f(1, 1, 0, 0));

    // A texture whose texel-size name is a device built-in writes the device's vector.
    const int32_t white = PropertyID("white");
    PropertySheet::TextureEntry& builtin = m_Sheet.GetOrCreateTextureEntry(white);
    const int32_t texelSizeID = PropertyID("white_TexelSize");
    ASSERT_TRUE(IsBuiltinShaderProperty(texelSizeID));
    // The entry's texel size points into the device's values here, not into the sheet, so setting
    // a texture on this one sheet changes what other readers of the built-in see.
    EXPECT_EQ(builtin.texelSize, &GetGfxDevice().GetBuiltinParamValues().vectors[(uint32_t)texelSizeID & 0x0FFFFFFF]);
    // 8 by 4 texels give (1/8, 1/4, 8, 4): the size of one texel, then the size of the texture.
    TestTexEnvTexture tex(601, kTexDim2D, 8, 4);
    m_Sheet.SetTexture(white, &tex);
    EXPECT_EQ(GetGfxDevice().GetBuiltinParamValues().vectors[(uint32_t)texelSizeID & 0x0FFFFFFF],
              Vector4f(0.125f, 0.25f, 8, 4));
}

// A dimension mismatch is reported but does not stop the assignment. The slot takes the cube map,
// its dimension and its texel size all the same.
TEST_F(PropertySheetTest, SetTextureAssignsAndChecksTheDeclaredDimension)
{
    const int32_t id = PropertyID("_SheetCubeOn2D");
    // The slot has to exist before its dimension can be declared; a new one accepts any dimension.
    m_Sheet.GetOrCreateTextureEntry(id).texEnv->SetDeclaredDimension(kTexDim2D);
    TestTexEnvTexture cube(602, kTexDimCube, 16, 16);
    LogCapture log(LogCapture::kQuietConsole);
    // One call logs two errors, the first without the property's name and the second with it.
    TexEnv* slot = m_Sheet.SetTexture(id, &cube);
    EXPECT_EQ(log.Count("Error assigning cubemap texture to 2D texture property: Dimensions must match"), 1);
    EXPECT_EQ(log.Count("Error assigning cubemap texture to 2D texture property '_SheetCubeOn2D': Dimensions must match"),
              1);
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_EQ(slot->GetTextureID(), 602u);
    EXPECT_EQ(slot->GetDimension(), kTexDimCube);
    EXPECT_EQ(slot->GetOwnerTexture(), &cube);
    EXPECT_EQ(*m_Sheet.FindVector(PropertyID("_SheetCubeOn2D_TexelSize")), Vector4f(1 / 16.0f, 1 / 16.0f, 16, 16));

    // A property declared "any" never complains.
    log.Clear();
    const int32_t any = PropertyID("_SheetAny");
    m_Sheet.SetTexture(any, &cube);
    TestTexEnvTexture volume(603, kTexDim3D, 2, 2);
    // Replaces the cube map in this slot, which must also drop its registration there. That leaves
    // the cube with one user, the slot of the 2D property above.
    m_Sheet.SetTexture(any, &volume);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(cube.GetTexEnvUserCount(), 1);
    EXPECT_EQ(volume.GetTexEnvUserCount(), 1);

    // No texture clears the slot and its texel size.
    m_Sheet.SetTexture(id, nullptr);
    EXPECT_EQ(slot->GetTextureID(), 0u);
    EXPECT_EQ(slot->GetDimension(), kTexDimNone);
    EXPECT_EQ(slot->GetOwnerTexture(), nullptr);
    EXPECT_EQ(cube.GetTexEnvUserCount(), 0);
    EXPECT_EQ(*m_Sheet.FindVector(PropertyID("_SheetCubeOn2D_TexelSize")), Vector4f(1, 1, 1, 1));
}

// The "_ST" vector holds the slot's scale multiplied by the texture's UV scale, followed by the
// offset as given.
TEST_F(PropertySheetTest, ScaleOffsetAndPlacementReachTheSTVector)
{
    const int32_t id = PropertyID("_SheetPlaced");
    TestTexEnvTexture tex(604, kTexDim2D, 4, 4);
    tex.SetUVScale(0.5f, 0.25f);
    // (2, 4) times the UV scale (0.5, 0.25) gives (1, 1).
    m_Sheet.SetTextureWithPlacement(id, &tex, 2, 4, 0.1f, 0.2f);
    const Vector4f* st = m_Sheet.FindVector(PropertyID("_SheetPlaced_ST"));
    EXPECT_EQ(*st, Vector4f(1.0f, 1.0f, 0.1f, 0.2f));
    // 4 * 0.5 and 8 * 0.25 both give 2. The offset set earlier must be left alone, and st still
    // points at the live vector.
    m_Sheet.SetTextureScale(id, 4, 8);
    EXPECT_EQ(*st, Vector4f(2.0f, 2.0f, 0.1f, 0.2f));
    m_Sheet.SetTextureOffset(id, 0.3f, 0.4f);
    EXPECT_EQ(*st, Vector4f(2.0f, 2.0f, 0.3f, 0.4f));
    // Component 1 is the vertical scale: 2 * 0.25 = 0.5, with the other three unchanged.
    m_Sheet.SetTextureScaleOffsetComponent(id, 1, 2);
    EXPECT_EQ(*st, Vector4f(2.0f, 0.5f, 0.3f, 0.4f));
    const TexEnv* slot = m_Sheet.FindTexEnv(id);
    // The slot and its matrix keep the scale as set, 2, without the texture's UV scale. Storing
    // the product here would apply the UV scale twice at the next update.
    EXPECT_EQ(slot->GetScaleY(), 2.0f);
    EXPECT_EQ(slot->GetOwnMatrix()[5], 2.0f);
    EXPECT_EQ(slot->GetOwnMatrix()[12], 0.3f);
}

// A copy must have slots and vectors of its own. Sharing them would let a change to one sheet
// reach the other and leave pointers behind when one is released.
TEST_F(PropertySheetTest, CopyGivesOwnSlotsFollowingTheSameTexture)
{
    const int32_t id = PropertyID("_SheetCopied");
    TestTexEnvTexture tex(605, kTexDim2D, 4, 4);
    m_Sheet.SetFloatProp(PropertyID("_SheetCopiedFloat"), 1.5f);
    float values[3] = {1, 2, 3};
    m_Sheet.SetFloatArray(PropertyID("_SheetCopiedArray"), 3, values);
    m_Sheet.AddColorProperty(PropertyID("_SheetCopiedColor"));
    m_Sheet.SetTextureWithPlacement(id, &tex, 3, 3, 0, 0);
    PropertySheet* copy = PropertySheet::CreateCopy(m_Sheet);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(*copy->FindFloat(PropertyID("_SheetCopiedFloat")), 1.5f);
    int32_t count = 0;
    EXPECT_EQ(copy->FindFloatArray(PropertyID("_SheetCopiedArray"), count)[2], 3.0f);
    EXPECT_TRUE(copy->IsColorProperty(PropertyID("_SheetCopiedColor")));
    TexEnv* copied = copy->FindTexEnv(id);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, m_Sheet.FindTexEnv(id));
    EXPECT_EQ(copied->GetOwnerSheet(), copy);
    EXPECT_EQ(copied->GetScaleX(), 3.0f);
    // Both slots are registered with the texture, the original's and the copy's; this registration
    // is what carries later texture changes to them.
    EXPECT_EQ(tex.GetTexEnvUserCount(), 2);
    const Vector4f* copiedST = copy->FindVector(PropertyID("_SheetCopied_ST"));
    EXPECT_NE(copiedST, m_Sheet.FindVector(PropertyID("_SheetCopied_ST")));
    EXPECT_EQ(*copiedST, Vector4f(3, 3, 0, 0));

    // Changes the texture alone. The copy's vector follows through its registered slot: 3 * 0.5 =
    // 1.5, and 3 * 1 = 3.
    tex.SetUVScale(0.5f, 1.0f);
    EXPECT_EQ(*copiedST, Vector4f(1.5f, 3, 0, 0));
    // Releasing the last reference unregisters the copy's slots.
    copy->AddRef();
    // Takes the count from 2 back to 1, so the copy and its registration must survive; the next
    // release is the last.
    copy->Release();
    EXPECT_EQ(tex.GetTexEnvUserCount(), 2);
    copy->Release();
    EXPECT_EQ(tex.GetTexEnvUserCount(), 1);
}

// The first sheet decides which properties the result has. One found just in the second sheet is
// not added.
TEST_F(PropertySheetTest, LerpOverTheFirstSheetsValues)
{
    PropertySheet a, b;
    const int32_t both = PropertyID("_LerpBoth");
    const int32_t onlyA = PropertyID("_LerpOnlyA");
    const int32_t onlyB = PropertyID("_LerpOnlyB");
    const int32_t vec = PropertyID("_LerpVector");
    a.SetFloatProp(both, 2);
    b.SetFloatProp(both, 6);
    a.SetFloatProp(onlyA, 4);
    b.SetFloatProp(onlyB, 8);
    a.SetVectorProp(vec, 1, 2, 3, 4);
    b.SetVectorProp(vec, 3, 4, 5, 6);

    m_Sheet.Lerp(a, b, 0.0f);
    EXPECT_EQ(*m_Sheet.FindFloat(both), 2.0f);
    EXPECT_EQ(*m_Sheet.FindFloat(onlyA), 4.0f);
    EXPECT_EQ(*m_Sheet.FindVector(vec), Vector4f(1, 2, 3, 4));
    // Looks in the map itself, because FindFloat would return 0 for a missing property as well as
    // for a stored zero.
    EXPECT_EQ(m_Sheet.GetFloats().count(onlyB), 0u);

    // A quarter of the way: 2 + (6 - 2) * 0.25 = 3, and 4 + (0 - 4) * 0.25 = 3 for the value that
    // B lacks. The target still holds the previous result, which must not leak in.
    m_Sheet.Lerp(a, b, 0.25f);
    EXPECT_EQ(*m_Sheet.FindFloat(both), 3.0f);
    EXPECT_EQ(*m_Sheet.FindFloat(onlyA), 3.0f); // toward B's missing value, 0
    EXPECT_EQ(*m_Sheet.FindVector(vec), Vector4f(1.5f, 2.5f, 3.5f, 4.5f));
}

TEST_F(PropertySheetTest, MemorySizeEstimate)
{
    // Even an empty sheet reports a fixed base size.
    EXPECT_EQ(m_Sheet.GetMemorySize(), 172);
    m_Sheet.SetFloatProp(PropertyID("_SizeFloat"), 1);
    float values[5] = {};
    m_Sheet.SetFloatArray(PropertyID("_SizeArray"), 5, values);
    m_Sheet.AddColorProperty(PropertyID("_SizeColor"));
    m_Sheet.SetComputeBuffer(PropertyID("_SizeBuffer"), 2);
    m_Sheet.GetOrCreateTextureEntry(PropertyID("_SizeTex")); // plus its two vectors
    // 269 in all. The terms are written out so that a changed cost can be traced to the kind of
    // property behind it; the sum has to be updated along with the estimate.
    EXPECT_EQ(m_Sheet.GetMemorySize(), 172 + 8 + 2 * 20 + 12 + 5 + 16 + 8 + 8);
}

// The player settings' colour space, set for one test.
int32_t s_ColorSpace = kGammaColorSpace;
// Installed as a callback, so the test switches the colour space by changing the variable it
// reads.
int32_t QueryColorSpace()
{
    return s_ColorSpace;
}

// Saved values reach just the properties the sheet already has, so the setup declares them first.
// Colours are converted for linear space if the sheet marks them as colours.
TEST_F(PropertySheetTest, SavedPropertiesApplyWithTheColourSpace)
{
    const int32_t tint = PropertyID("_SavedTint");
    const int32_t plain = PropertyID("_SavedPlain");
    const int32_t shininess = PropertyID("_SavedShininess");
    const int32_t kept = PropertyID("_SavedKept");
    const int32_t tex = PropertyID("_SavedTex");
    m_Sheet.SetVectorProp(tint, 0, 0, 0, 1);
    // This mark, not the vector's presence, decides on conversion; _SavedPlain is left unmarked to
    // show the difference.
    m_Sheet.AddColorProperty(tint);
    m_Sheet.SetVectorProp(plain, 0, 0, 0, 0);
    m_Sheet.SetFloatProp(shininess, 0.1f);
    m_Sheet.SetFloatProp(kept, 0.7f);
    m_Sheet.GetOrCreateTextureEntry(tex);

    KavraPropertySheet saved;
    saved.m_Colors[FastPropertyName("_SavedTint")] = ColorRGBAf(0.5f, 0.02f, 1.0f, 0.5f);
    saved.m_Colors[FastPropertyName("_SavedPlain")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Floats[FastPropertyName("_SavedShininess")] = 0.8f;
    // The sheet does not declare this one, so applying must skip it and not create it.
    saved.m_Floats[FastPropertyName("_SavedUndeclared")] = 3.0f;
    KavraTexEnv placed;
    placed.m_Texture = 0x7FFFFF00; // resolves to nothing
    placed.m_Scale = Vector2f(2, 2);
    placed.m_Offset = Vector2f(0.5f, 0);
    saved.m_TexEnvs[FastPropertyName("_SavedTex")] = placed;

    // Both spaces are applied to the same sheet, one after the other. The second pass must start
    // again from the saved colours, not from the vectors written by the first.
    for (int32_t space : {kGammaColorSpace, kLinearColorSpace})
    {
        SCOPED_TRACE(space);
        s_ColorSpace = space;
        SetValidatedColorSpaceQuery(&QueryColorSpace);
        saved.ApplyTo(m_Sheet);
        // The query is global state, so it is removed right after the call and does not affect
        // what runs later.
        SetValidatedColorSpaceQuery(nullptr);
        // The sRGB curve has two parts: 0.5 takes the power branch and becomes about 0.214, while
        // 0.02 lies in the linear part near black and becomes about 0.0015. 1 stays 1, and alpha
        // is not converted.
        const Vector4f expected = space == kLinearColorSpace
                                      ? Vector4f(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 0.02f / 12.92f, 1.0f, 0.5f)
                                      : Vector4f(0.5f, 0.02f, 1.0f, 0.5f);
        const Vector4f got = *m_Sheet.FindVector(tint);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], expected[c], 1e-6f);
        EXPECT_EQ(*m_Sheet.FindVector(plain), Vector4f(0.5f, 0.5f, 0.5f, 0.5f)); // not a colour property
        EXPECT_EQ(*m_Sheet.FindFloat(shininess), 0.8f);
        // Declared but not saved, so it keeps the sheet's value.
        EXPECT_EQ(*m_Sheet.FindFloat(kept), 0.7f);
        EXPECT_FALSE(m_Sheet.HasProperty(PropertyID("_SavedUndeclared")));
        // The scale and offset apply even though the texture reference finds nothing.
        EXPECT_EQ(*m_Sheet.FindVector(PropertyID("_SavedTex_ST")), Vector4f(2, 2, 0.5f, 0));
        EXPECT_EQ(m_Sheet.FindTexEnv(tex)->GetTextureID(), 0u);
    }
}

// The opposite direction: the saved set gains entries for what the sheet declares, with the
// sheet's values as defaults, and does not lose what it already has.
TEST_F(PropertySheetTest, SavedPropertiesTakeWhatTheShaderDeclares)
{
    const int32_t tex = PropertyID("_DeclTex");
    m_Sheet.SetFloatProp(PropertyID("_DeclFloat"), 0.25f);
    m_Sheet.SetVectorProp(PropertyID("_DeclColor"), 1, 0, 0, 1);
    // Also creates the "_ST" and "_TexelSize" vectors, which must not turn up among the saved
    // colours, as their content is derived from the texture entry.
    m_Sheet.SetTextureWithPlacement(tex, nullptr, 3, 4, 0.5f, 0.75f);

    KavraPropertySheet saved;
    saved.m_Floats[FastPropertyName("_DeclFloat")] = 9.0f;
    // Returns true because the colour and the texture were added. The second call further down
    // finds nothing missing and returns false.
    EXPECT_TRUE(saved.AddDeclaredProperties(m_Sheet));
    EXPECT_EQ(saved.m_Floats[FastPropertyName("_DeclFloat")], 9.0f); // existing entries stay
    EXPECT_EQ(saved.m_Colors.size(), 1u);                              // no "_ST" or "_TexelSize"
    EXPECT_EQ(saved.m_Colors[FastPropertyName("_DeclColor")].r, 1.0f);
    const KavraTexEnv& t = saved.m_TexEnvs[FastPropertyName("_DeclTex")];
    EXPECT_EQ(t.m_Texture, 0);
    EXPECT_EQ(t.m_Scale.x, 3.0f);
    EXPECT_EQ(t.m_Scale.y, 4.0f);
    EXPECT_EQ(t.m_Offset.x, 0.5f);
    EXPECT_EQ(t.m_Offset.y, 0.75f);
    EXPECT_FALSE(saved.AddDeclaredProperties(m_Sheet));

    KavraPropertySheet other;
    other.m_Floats[FastPropertyName("_DeclFloat")] = 1.0f;
    other.m_Floats[FastPropertyName("_DeclOther")] = 2.0f;
    // Fills gaps only: _DeclFloat keeps its 9 over the other set's 1, and _DeclOther is taken over
    // as 2.
    saved.AddMissingFrom(other);
    EXPECT_EQ(saved.m_Floats[FastPropertyName("_DeclFloat")], 9.0f);
    EXPECT_EQ(saved.m_Floats[FastPropertyName("_DeclOther")], 2.0f);
}
} // namespace
