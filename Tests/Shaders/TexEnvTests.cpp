// Texture slots: the texture's user list, UV-scale and mip-bias changes reaching every sheet that
// shows the texture, scale and offset rules, the texture matrix and the device binding record.
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Shaders/ShaderLang/ParsedProperty.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
// Both names are plain strings, so swapping the last two arguments still compiles: the default
// texture's name comes before the matrix property's name.
ShaderLang::ParsedTextureDefault TextureDefault(int32_t dimension, const char* defaultName, const char* matrixName)
{
    ShaderLang::ParsedTextureDefault textureDefault;
    textureDefault.dimension = dimension;
    textureDefault.defaultTextureName = defaultName;
    textureDefault.matrixName = matrixName;
    return textureDefault;
}
} // namespace

using namespace ShaderLang;

namespace
{
class TexEnvTest : public ShaderLangTest
{
protected:
    void TearDown() override
    {
        // The hook is global state that BindingRecords installs. Left in place, it would hand
        // identifiers from 800 upwards to tests that run afterwards and expect no default
        // textures.
        SetDefaultTextureForDimensionHook(nullptr);
        ShaderLangTest::TearDown();
    }
};

TEST_F(TexEnvTest, UVScaleAndMipBiasReachEverySheetShowingTheTexture)
{
    TestTexEnvTexture tex(701, kTexDim2D, 4, 4);
    PropertySheet first, second;
    bool firstChanged = false;
    first.SetOwnerChangedFlag(&firstChanged);
    const int32_t id = PropertyID("_SlotShared");
    // The placement (scale 2, 4 and offset 0.5, 0.25) belongs to this slot alone. The second sheet
    // shows the same texture with the default scale of 1 and offset of 0, so one texture change
    // must give two different results.
    first.SetTextureWithPlacement(id, &tex, 2, 4, 0.5f, 0.25f);
    second.SetTexture(id, &tex);
    ASSERT_EQ(tex.GetTexEnvUserCount(), 2);

    tex.SetUVScale(0.5f, 0.25f);
    // The "_ST" vector holds the slot's scale times the texture's UV scale, followed by the slot's
    // offset as it stands: 2 * 0.5 = 1 and 4 * 0.25 = 1, while 0.5 and 0.25 are not scaled.
    EXPECT_EQ(*first.FindVector(PropertyID("_SlotShared_ST")), Vector4f(1.0f, 1.0f, 0.5f, 0.25f));
    EXPECT_EQ(*second.FindVector(PropertyID("_SlotShared_ST")), Vector4f(0.5f, 0.25f, 0, 0));
    EXPECT_TRUE(firstChanged);

    // Reset so that the next check on the flag can only be satisfied by the mip bias change.
    firstChanged = false;
    tex.SetMipBias(-0.5f);
    EXPECT_EQ(first.FindTexEnv(id)->GetMipBias(), -0.5f);
    EXPECT_EQ(second.FindTexEnv(id)->GetMipBias(), -0.5f);
    EXPECT_TRUE(firstChanged);

    // A slot assigned later takes the texture's current UV scale and bias.
    PropertySheet third;
    third.SetTexture(id, &tex);
    EXPECT_EQ(*third.FindVector(PropertyID("_SlotShared_ST")), Vector4f(0.5f, 0.25f, 0, 0));
    EXPECT_EQ(third.FindTexEnv(id)->GetMipBias(), -0.5f);
}

TEST_F(TexEnvTest, ABareTextureIDLeavesThePreviousTexturesList)
{
    // A camera depth texture (no texture object) replaces a texture in the slot: the old texture's
    // later changes must not overwrite the new binding's "_ST".
    TestTexEnvTexture old(702, kTexDim2D, 4, 4);
    PropertySheet sheet;
    const int32_t id = PropertyID("_SlotDepth");
    sheet.SetTextureWithPlacement(id, &old, 2, 2, 0, 0);
    // The pointer is kept across the later assignments, so the test also relies on the sheet
    // reusing this slot in place instead of creating a new one.
    TexEnv* slot = sheet.FindTexEnv(id);
    ASSERT_EQ(slot->GetOwnerTexture(), &old);

    // The slot keeps its placement scale of 2 when the texture is replaced, and the UV scale now
    // comes from the last two arguments: 2 * 0.75 = 1.5 and 2 * 0.5 = 1.
    sheet.SetTextureByID(id, 9001, 64, 32, 1 / 64.0f, 1 / 32.0f, 0.75f, 0.5f);
    EXPECT_EQ(slot->GetOwnerTexture(), nullptr);
    EXPECT_EQ(old.GetTexEnvUserCount(), 0);
    EXPECT_EQ(slot->GetTextureID(), 9001u);
    EXPECT_EQ(slot->GetDimension(), kTexDim2D);
    const Vector4f* st = sheet.FindVector(PropertyID("_SlotDepth_ST"));
    EXPECT_EQ(*st, Vector4f(1.5f, 1.0f, 0, 0));
    EXPECT_EQ(*sheet.FindVector(PropertyID("_SlotDepth_TexelSize")), Vector4f(1 / 64.0f, 1 / 32.0f, 64, 32));

    old.SetUVScale(0.1f, 0.1f);
    old.SetMipBias(3.0f);
    EXPECT_EQ(*st, Vector4f(1.5f, 1.0f, 0, 0));
    EXPECT_EQ(slot->GetMipBias(), 0.0f);
    EXPECT_EQ(slot->GetUVScaleX(), 0.75f);

    // Identifier 0 clears the slot.
    sheet.SetTextureByID(id, 0, 64, 32, 1, 1, 1, 1);
    EXPECT_EQ(slot->GetTextureID(), 0u);
    EXPECT_EQ(slot->GetDimension(), kTexDimNone);
    EXPECT_EQ(*sheet.FindVector(PropertyID("_SlotDepth_TexelSize")), Vector4f(1, 1, 1, 1));

    // The raw form used by render loops leaves the list too, and drops the target.
    sheet.SetTexture(id, &old);
    ASSERT_EQ(old.GetTexEnvUserCount(), 1);
    slot->SetRawTexture(9002, 0.5f, 0.5f);
    EXPECT_EQ(old.GetTexEnvUserCount(), 0);
    EXPECT_EQ(slot->GetEffectiveTextureID(), 9002u);
    EXPECT_EQ(slot->GetScaleOffsetTarget(), nullptr);
}

TEST_F(TexEnvTest, UserListRemovesBySwappingWithTheLast)
{
    TestTexEnvTexture tex(703, kTexDim2D, 4, 4);
    TexEnv a, b, c;
    // The null pointer and -1 mean that there is nowhere to write the texel size. A slot used
    // without a sheet is assigned this way.
    a.AssignTexture(&tex, nullptr, -1);
    b.AssignTexture(&tex, nullptr, -1);
    c.AssignTexture(&tex, nullptr, -1);
    ASSERT_EQ(tex.GetTexEnvUserCount(), 3);
    EXPECT_EQ(b.GetUserIndex(), 1);

    // The list goes from a, b, c to a, c: the last user moves into the freed position 1 and its
    // stored index must follow. A removed slot's index returns to 0, which is also a valid
    // position, so the null owner is what shows that it is not registered.
    b.Unregister();
    EXPECT_EQ(tex.GetTexEnvUserCount(), 2);
    EXPECT_EQ(tex.GetTexEnvUser(1), &c);
    EXPECT_EQ(c.GetUserIndex(), 1);
    EXPECT_EQ(b.GetOwnerTexture(), nullptr);
    EXPECT_EQ(b.GetUserIndex(), 0);

    // Removing a from position 0 moves c once more, from 1 to 0. Unregistering c then works only
    // if its index was updated on both moves.
    a.Unregister();
    c.Unregister();
    EXPECT_EQ(tex.GetTexEnvUserCount(), 0);
    EXPECT_EQ(c.GetOwnerTexture(), nullptr);
}

TEST_F(TexEnvTest, ADestroyedTextureLeavesItsSlotsEmpty)
{
    PropertySheet sheet;
    const int32_t id = PropertyID("_SlotDestroyed");
    {
        // The inner scope ends the texture's life before the sheet's, so the slot has to be
        // emptied by the texture's destruction.
        TestTexEnvTexture tex(704, kTexDim2D, 4, 4);
        sheet.SetTexture(id, &tex);
        ASSERT_EQ(sheet.FindTexEnv(id)->GetOwnerTexture(), &tex);
    }
    const TexEnv* slot = sheet.FindTexEnv(id);
    EXPECT_EQ(slot->GetOwnerTexture(), nullptr);
    EXPECT_EQ(slot->GetTextureID(), 0u);
    EXPECT_EQ(slot->GetEffectiveTextureID(), 0u);
    // Starts at a value that is not the expected one, so the check below proves that the lookup
    // wrote it.
    int32_t source = -5;
    EXPECT_EQ(sheet.GetTexEnvProp(id, kTexDim2D, source), &GetDefaultTexEnv(kTexDim2D));
    EXPECT_EQ(source, kValueSourceDefault);
}

TEST_F(TexEnvTest, ScaleAndOffsetRules)
{
    TexEnv slot;
    slot.SetScale(2, 1);
    EXPECT_FALSE(slot.IsIdentity());
    // A scale this close to 1 is stored as exactly 1, in the matrix as well, which is why the
    // comparisons below can be exact.
    slot.SetScale(1.0000005f, 1);
    EXPECT_EQ(slot.GetScaleX(), 1.0f);
    EXPECT_EQ(slot.GetOwnMatrix()[0], 1.0f);
    EXPECT_FALSE(slot.IsIdentity()); // left as it was

    TexEnv fresh;
    // An offset this close to 0 counts as 0 and leaves the identity flag set.
    fresh.SetOffset(0.0000001f, 0);
    EXPECT_TRUE(fresh.IsIdentity());
    // Setting a single component clears the identity flag even when the value changes nothing.
    // Components 0 to 3 are scale X, scale Y, offset X and offset Y, so 1 lands in matrix element
    // 5 and 3 in element 13.
    fresh.SetScaleOffsetComponent(2, 0.0f);
    EXPECT_FALSE(fresh.IsIdentity());
    fresh.SetScaleOffsetComponent(1, 3.0f);
    fresh.SetScaleOffsetComponent(3, 0.5f);
    EXPECT_EQ(fresh.GetOwnMatrix()[5], 3.0f);
    EXPECT_EQ(fresh.GetOwnMatrix()[13], 0.5f);
}

TEST_F(TexEnvTest, MatrixTakesTheUVScaleAndMatrixProperty)
{
    TestTexEnvTexture tex(705, kTexDim2D, 4, 4);
    tex.SetUVScale(0.5f, 1.0f);
    TexEnv slot;
    slot.AssignTexture(&tex, nullptr, -1);
    float m[16];
    bool identity = true;
    slot.GetMatrix(-1, nullptr, m, identity);
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_FALSE(identity);

    // A matrix property replaces the own matrix; its rows 0 and 1 still take the UV scale.
    PropertySheet sheet;
    const int32_t matrixName = PropertyID("_SlotMatrix");
    // The translation sits in elements 12 and 13, so this is a scale of 2 with a translation of 4,
    // 6.
    float values[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 4, 6, 0, 1};
    sheet.SetFloatArray(matrixName, 16, values);
    slot.InitFromDefault(TextureDefault(kTexDim2D, "", "_SlotMatrix"));
    EXPECT_FALSE(slot.IsIdentity());
    EXPECT_EQ(slot.GetMatrixProperty(), matrixName);
    slot.GetMatrix(-1, &sheet, m, identity);
    // The value is 2 and not 2 * 0.5, so after InitFromDefault the earlier texture's UV scale no
    // longer applies.
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[12], 4.0f);
    EXPECT_FALSE(identity);
    // Assigning the texture again brings its UV scale of 0.5, 1 back. The whole row is scaled,
    // translation included: 2 * 0.5 = 1 and 4 * 0.5 = 2, while row 1 keeps its 6. This differs
    // from "_ST", where the offset is left alone.
    slot.AssignTexture(&tex, nullptr, -1);
    slot.GetMatrix(-1, &sheet, m, identity);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[12], 2.0f);
    EXPECT_EQ(m[13], 6.0f);
}

// Gives each dimension its own identifier, so the result shows which dimension was asked for.
TextureID DefaultTextureFor(int32_t dimension)
{
    return 800 + dimension;
}

TEST_F(TexEnvTest, BindingRecords)
{
    // Nothing assigned: the device's default texture of the declared dimension, bound as 2D.
    TexEnv declared2D(kTexDimNone);
    declared2D.SetDeclaredDimension(kTexDim2D);
    TexEnvBinding binding;
    // Bits set beforehand show how the two calls differ: PrepareBinding keeps flag bits it does
    // not own, while PrepareBindingWithMatrix clears the record first.
    binding.flags = 0xF000;
    declared2D.PrepareBinding(2, binding);
    EXPECT_EQ(binding.textureID, 0u); // no default textures yet
    EXPECT_EQ(binding.GetDimension(), kTexDim2D);
    EXPECT_EQ(binding.flags & 0xF000, 0xF000); // other bits kept
    SetDefaultTextureForDimensionHook(&DefaultTextureFor);
    declared2D.PrepareBinding(2, binding);
    EXPECT_EQ(binding.textureID, 802u);
    EXPECT_EQ(binding.textureUnit, 2u);

    TestTexEnvTexture cube(706, kTexDimCube, 4, 4);
    cube.SetMipBias(1.5f);
    TexEnv slot;
    slot.AssignTexture(&cube, nullptr, -1);
    slot.SetTexGen(3);
    slot.PrepareBindingWithMatrix(1, -1, nullptr, binding);
    EXPECT_EQ(binding.textureID, 706u);
    EXPECT_EQ(binding.GetDimension(), kTexDimCube);
    EXPECT_EQ(binding.GetTexGen(), 3);
    EXPECT_EQ(binding.mipBias, 1.5f);
    EXPECT_TRUE(binding.IsIdentity());
    EXPECT_EQ((binding.flags & 0xF000), 0); // the record was cleared first
    slot.SetScale(2, 2);
    slot.PrepareBindingWithMatrix(1, -1, nullptr, binding);
    EXPECT_FALSE(binding.IsIdentity());
    EXPECT_EQ(binding.matrix[0], 2.0f);

    // A default texture name resolves at assignment: the global sheet's texture of that name.
    TestTexEnvTexture named(707, kTexDim2D, 4, 4);
    // The name is looked up when a texture is assigned, so the global sheet must hold this texture
    // before the SetTexture call below. The slot's own identifier stays 0 and only the effective
    // one becomes 707.
    GetGlobalPropertySheet().SetTexture(PropertyID("_SlotFallback"), &named);
    TexEnv withDefault;
    withDefault.InitFromDefault(TextureDefault(kTexDim2D, "_SlotFallback", ""));
    withDefault.SetTexture(0, kTexDim2D, nullptr, nullptr);
    EXPECT_EQ(withDefault.GetTextureID(), 0u);
    EXPECT_EQ(withDefault.GetEffectiveTextureID(), 707u);
}

TEST_F(TexEnvTest, DimensionMismatchOfTheSlotItself)
{
    TestTexEnvTexture volume(708, kTexDim3D, 2, 2);
    TexEnv slot;
    slot.InitFromDefault(TextureDefault(kTexDimCube, "", ""));
    // The capture must exist before the assignment that logs. The mismatch is only reported: the
    // slot still takes the 3D texture and its dimension.
    LogCapture log(LogCapture::kQuietConsole);
    slot.AssignTexture(&volume, nullptr, -1);
    EXPECT_EQ(log.Count("Error assigning 3D texture to cubemap texture property: Dimensions must match"), 1);
    EXPECT_EQ(slot.GetTextureID(), 708u);
    EXPECT_EQ(slot.GetDimension(), kTexDim3D);
    EXPECT_EQ(std::string(GetTextureDimensionName(1)), "1D");
    EXPECT_EQ(std::string(GetTextureDimensionName(5)), "any");
}

TEST_F(TexEnvTest, CopiedSlotJoinsTheSameTexture)
{
    TestTexEnvTexture tex(709, kTexDim2D, 4, 4);
    TexEnv source;
    source.AssignTexture(&tex, nullptr, -1);
    source.SetOffset(0.5f, 0.5f);
    source.SetTexGen(2);
    TexEnv copy;
    // The copy registers as a user in its own right, so the count rises to 2 and each slot can
    // later leave the list separately.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetOwnerTexture(), &tex);
    EXPECT_EQ(tex.GetTexEnvUserCount(), 2);
    EXPECT_EQ(copy.GetOffsetX(), 0.5f);
    EXPECT_EQ(copy.GetTexGen(), 2);
    EXPECT_FALSE(copy.IsIdentity());
    EXPECT_EQ(copy.GetOwnerSheet(), nullptr);
}

TEST_F(TexEnvTest, DefaultSlotsAndBuiltinSlots)
{
    for (int32_t d = 0; d < kTexDimCount; ++d)
    {
        const TexEnv& slot = GetDefaultTexEnv(d);
        EXPECT_EQ(slot.GetDimension(), d);
        EXPECT_EQ(slot.GetDeclaredDimension(), d);
        EXPECT_EQ(slot.GetTextureID(), 0u);
        EXPECT_TRUE(slot.IsIdentity());
    }
    // The count is one past the last valid index, and an index out of range gives null rather than
    // a slot.
    EXPECT_EQ(GetBuiltinTexEnv(kBuiltinTexEnvParamCount), nullptr);
    ASSERT_NE(GetBuiltinTexEnv(0), nullptr);
    // The built-in slots are the device's: one table per device.
    EXPECT_EQ(GetGfxDevice().GetBuiltinTextureSlots() != nullptr, true);

    // Assigning a built-in texture writes its texel size to the device's built-in vector.
    TestTexEnvTexture tex(710, kTexDim2D, 16, 8);
    float texelSize[4] = {};
    const int32_t vector = PropertyID("white_TexelSize");
    // The mask keeps the low 28 bits of the property identifier, which index the device's built-in
    // vectors. The texel size goes both to the array passed in and to that vector, as 1/width,
    // 1/height, width, height.
    GetBuiltinTexEnv(0)->AssignTexture(&tex, texelSize, (uint32_t)vector & 0x0FFFFFFF);
    EXPECT_EQ(texelSize[2], 16.0f);
    EXPECT_EQ(GetGfxDevice().GetBuiltinParamValues().vectors[(uint32_t)vector & 0x0FFFFFFF],
              Vector4f(1 / 16.0f, 1 / 8.0f, 16, 8));
}
} // namespace
