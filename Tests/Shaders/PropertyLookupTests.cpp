// The lookup chain of every value kind: the sheet, the global sheet, the device's built-ins (tagged
// IDs), none (-1) and the shared default, with the source each lookup reports.
#include <string>
#include <vector>

#include "Shaders/ShaderTestSupport.h"

using namespace ShaderLang;

namespace
{
// Where a case puts the value before looking it up.
enum Where
{
    kOnlySheet,
    kSheetAndGlobal, // the sheet's wins
    kOnlyGlobal,
    // The case swaps the fresh ID for that of "_Time" and writes the device's vector, leaving both
    // sheets alone.
    kBuiltin,
    kNoID,
    // The ID is valid but no value is stored under it, unlike kNoID, where the ID itself is -1.
    // Both read as zero, so the reported source is what tells them apart.
    kNowhere,
};

// m_Sheet stands for the material's sheet and is new for each test, because the test framework
// builds a fixture object per test. The global sheet and the device's built-in values live outside
// the fixture, so tests that write them use property names of their own.
class PropertyLookupTest : public ShaderLangTest
{
protected:
    PropertySheet m_Sheet;
};

// Runs a float lookup and a vector lookup per case. The sheet holds 3, the global sheet 7 and the
// built-in 5, so the number that comes back shows which link of the chain answered.
TEST_F(PropertyLookupTest, FloatsAndVectors)
{
    struct Case
    {
        Where where;
        int32_t source;
        float expected; // the float, and the first vector component
    };
    const Case cases[] = {
        {kOnlySheet, kValueSourceSheet, 3.0f},     {kSheetAndGlobal, kValueSourceSheet, 3.0f},
        {kOnlyGlobal, kValueSourceGlobal, 7.0f},   {kBuiltin, kValueSourceBuiltin, 5.0f},
        {kNoID, kValueSourceNone, 0.0f},           {kNowhere, kValueSourceDefault, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        // A new name per case, "_LookupValue0" to "_LookupValue5". m_Sheet is not emptied between
        // cases, so with a shared name the 3 stored by the first case would also answer the global
        // and default cases.
        const std::string name = "_LookupValue" + std::to_string(n++);
        int32_t id = PropertyID(name.c_str());
        PropertySheet& global = GetGlobalPropertySheet();
        if (c.where == kOnlySheet || c.where == kSheetAndGlobal)
        {
            m_Sheet.SetFloatProp(id, 3.0f);
            m_Sheet.SetVectorProp(id, 3.0f, 1, 2, 4);
        }
        if (c.where == kOnlyGlobal || c.where == kSheetAndGlobal)
        {
            global.SetFloatProp(id, 7.0f);
            global.SetVectorProp(id, 7.0f, 1, 2, 4);
        }
        if (c.where == kBuiltin)
        {
            // Replaces the ID made from the case's own name, so the lookups below ask for the
            // tagged one.
            id = PropertyID("_Time");
            ASSERT_TRUE(IsBuiltinShaderProperty(id));
            // The mask drops the tag bits and leaves the index into the device's vectors. No
            // built-in float is written, yet the float lookup below expects 5: for a tagged ID it
            // reads the first component of the vector.
            GetGfxDevice().GetBuiltinParamValues().vectors[(uint32_t)id & 0x0FFFFFFF] = Vector4f(5.0f, 1, 2, 4);
        }
        if (c.where == kNoID)
            id = -1;

        // A start value that no case expects, so a lookup that forgets to report its source fails.
        int32_t source = -5;
        // The result is dereferenced without a null check, as the lookup has to return a readable
        // value even for ID -1 and for a property stored nowhere.
        EXPECT_EQ(*m_Sheet.GetValueProp(id, source), c.expected);
        EXPECT_EQ(source, c.source);
        // Reset, or the source left by the float lookup could pass for the vector's.
        source = -5;
        const Vector4f* v = m_Sheet.GetVectorValueProp(id, source);
        EXPECT_EQ(source, c.source);
        // The last three components are 1, 2, 4 wherever a vector was stored; these two sources
        // deliver a zero vector instead.
        const bool zero = c.source == kValueSourceNone || c.source == kValueSourceDefault;
        EXPECT_EQ(*v, zero ? Vector4f(0, 0, 0, 0) : Vector4f(c.expected, 1, 2, 4));
    }
    // A float and a vector of one name are separate values.
    const int32_t id = PropertyID("_LookupSeparate");
    // For an ordinary ID the float lookup does not fall back on the vector's first component, 1,
    // as it does for a built-in; it goes on to the default 0.
    m_Sheet.SetVectorProp(id, 1, 2, 3, 4);
    int32_t source = -5;
    EXPECT_EQ(*m_Sheet.GetValueProp(id, source), 0.0f);
    EXPECT_EQ(source, kValueSourceDefault);
}

TEST_F(PropertyLookupTest, FloatFoundInTheGlobalSheetUntilTheMaterialSetsIt)
{
    const int32_t id = PropertyID("_LookupOverride");
    GetGlobalPropertySheet().SetFloatProp(id, 2.0f);
    int32_t source = -5;
    EXPECT_EQ(*m_Sheet.GetValueProp(id, source), 2.0f);
    EXPECT_EQ(source, kValueSourceGlobal);
    // The same ID now resolves one link earlier. The global 2 is still stored, just hidden by the
    // sheet's 4.
    m_Sheet.SetFloatProp(id, 4.0f);
    EXPECT_EQ(*m_Sheet.GetValueProp(id, source), 4.0f);
    EXPECT_EQ(source, kValueSourceSheet);
}

// The sheet's array answers when it holds at least as many floats as asked, or when more than the
// 16 of a matrix are asked. Otherwise the lookup moves on, so 12 stored floats do not serve a
// request for 16 but do serve one for 20.
TEST_F(PropertyLookupTest, ArraysAndMatrixCounts)
{
    // The value ranges are 1 to 16, 50 to 61 and 100 to 115, so the first float points to the
    // array it came from. The identity also starts with 1, like the first range; the source and
    // the full comparison below separate those two.
    std::vector<float> sixteen(16), twelve(12), global(16);
    for (int i = 0; i < 16; ++i)
    {
        sixteen[i] = (float)(i + 1);
        global[i] = (float)(100 + i);
        if (i < 12)
            twelve[i] = (float)(50 + i);
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        const char* what;
        int32_t sheetCount; // 0: nothing in the sheet
        bool inGlobal;
        int32_t wanted;
        int32_t source;
        // Floats delivered: the smaller of what was asked and what the answering array holds, such
        // as 4 of 16, 12 for a request of 20, or the identity's 16 for a request of 40.
        int32_t count;
        float first; // first delivered float
    };
    const Case cases[] = {
        {"matrix from the sheet", 16, false, 16, kValueSourceSheet, 16, 1.0f},
        {"fewer asked than stored", 16, false, 4, kValueSourceSheet, 4, 1.0f},
        {"12 of 16 fall through to the global sheet", 12, true, 16, kValueSourceGlobal, 16, 100.0f},
        {"12 of 16 fall through to the identity", 12, false, 16, kValueSourceDefault, 16, 1.0f},
        {"more than a matrix takes what is stored", 12, false, 20, kValueSourceSheet, 12, 50.0f},
        {"only in the global sheet", 0, true, 16, kValueSourceGlobal, 16, 100.0f},
        {"nowhere, few asked", 0, false, 9, kValueSourceDefault, 9, 1.0f},
        {"nowhere, many asked", 0, false, 40, kValueSourceDefault, 16, 1.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = "_LookupArray" + std::to_string(n++);
        const int32_t id = PropertyID(name.c_str());
        if (c.sheetCount == 16)
            m_Sheet.SetFloatArray(id, 16, sixteen.data());
        else if (c.sheetCount == 12)
            m_Sheet.SetFloatArray(id, 12, twelve.data());
        if (c.inGlobal)
            GetGlobalPropertySheet().SetFloatArray(id, 16, global.data());
        int32_t count = -1;
        int32_t source = -5;
        const float* values = m_Sheet.GetArrayValueProp(id, c.wanted, count, source);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(values[0], c.first);
        if (c.source == kValueSourceDefault)
        {
            // Compares all 16 floats even where 9 were asked and counted, so the default must be
            // backed by a whole matrix.
            EXPECT_EQ(0, memcmp(values, identity, sizeof(identity)));
        }
    }

    // Tagged IDs read the device's built-in matrix; -1 the identity.
    const int32_t projection = PropertyID("glstate_matrix_projection");
    ASSERT_TRUE(IsBuiltinShaderProperty(projection));
    // A reference into the device's own matrices, so the writes below change what the lookup
    // reads. The index mask is narrower than the one used for vectors; the two must not be
    // swapped.
    Matrix4x4f& builtin = GetGfxDevice().GetBuiltinParamValues().matrices[(uint32_t)projection & 0x03FFFFFF];
    builtin.SetIdentity();
    builtin[12] = 9.0f;
    int32_t count = -1;
    int32_t source = -5;
    const float* values = m_Sheet.GetArrayValueProp(projection, 12, count, source);
    EXPECT_EQ(source, kValueSourceBuiltin);
    EXPECT_EQ(count, 12);
    // Compares addresses: the lookup hands out the device's storage, not a copy of it.
    EXPECT_EQ(values, builtin.GetPtr());
    values = m_Sheet.GetArrayValueProp(-1, 30, count, source);
    EXPECT_EQ(source, kValueSourceNone);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(0, memcmp(values, identity, sizeof(identity)));
}

// A slot answers when it has a texture of the wanted dimension. An empty slot passes the lookup
// on, first to the global sheet and the slot's default texture name, and finally to the shared
// default slot for that dimension.
TEST_F(PropertyLookupTest, TexturesWithDimensionsAndDefaultNames)
{
    // The IDs 501, 502 and 503 mark the sheet's, the global sheet's and the built-in texture, so
    // the ID in the returned slot shows where it was found.
    TestTexEnvTexture flat(501, kTexDim2D, 4, 4);
    TestTexEnvTexture globalFlat(502, kTexDim2D, 4, 4);
    TestTexEnvTexture builtinFlat(503, kTexDim2D, 4, 4);
    PropertySheet& global = GetGlobalPropertySheet();
    const int32_t white = PropertyID("white");
    ASSERT_TRUE(IsBuiltinShaderProperty(white));
    GetBuiltinTexEnv((uint32_t)white & 0x3FFFFFFF)->AssignTexture(&builtinFlat, nullptr, -1);

    struct Case
    {
        const char* what;
        int setup; // 0 nothing, 1 sheet 2D, 2 empty sheet slot + global 2D, 3 empty slot named after a
                   // global texture, 4 empty slot named after a built-in, 5 the built-in's own ID, 6 ID -1
        int32_t wanted;
        int32_t source;
        // 0 when the returned slot holds no texture, as in the default slots.
        TextureID texture;
    };
    const Case cases[] = {
        {"2D from the sheet", 1, kTexDim2D, kValueSourceSheet, 501},
        {"2D from the sheet, any dimension", 1, kTexDimAny, kValueSourceSheet, 501},
        {"2D asked as 3D: the 3D default", 1, kTexDim3D, kValueSourceDefault, 0},
        {"an empty sheet slot falls to the global sheet", 2, kTexDim2D, kValueSourceGlobal, 502},
        {"the default name in the global sheet", 3, kTexDim2D, kValueSourceGlobal, 502},
        {"the default name among the built-ins", 4, kTexDim2D, kValueSourceBuiltin, 503},
        {"a built-in's own ID", 5, kTexDim2D, kValueSourceBuiltin, 503},
        {"a built-in's own ID asked as a cube map", 5, kTexDimCube, kValueSourceDefault, 0},
        {"ID -1", 6, kTexDim2D, kValueSourceNone, 0},
        {"nowhere", 0, kTexDimCube, kValueSourceDefault, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = "_LookupTex" + std::to_string(n++);
        int32_t id = PropertyID(name.c_str());
        // A second property that stores just the fallback texture. In the fifth case "_LookupTex4"
        // has an empty slot and "_LookupTex4Global" holds the texture, so it can be reached
        // through the default name alone.
        const int32_t globalName = PropertyID((name + "Global").c_str());
        switch (c.setup)
        {
        case 1: m_Sheet.SetTexture(id, &flat); break;
        case 2:
            // Setting no texture still creates the slot, which is what makes this differ from a
            // property the sheet lacks.
            m_Sheet.SetTexture(id, nullptr);
            global.SetTexture(id, &globalFlat);
            break;
        case 3:
            // SetTexture returns the slot even for a null texture, so the default name can be set
            // on it directly.
            m_Sheet.SetTexture(id, nullptr)->SetDefaultTextureName(globalName);
            global.SetTexture(globalName, &globalFlat);
            break;
        case 4: m_Sheet.SetTexture(id, nullptr)->SetDefaultTextureName(white); break;
        case 5: id = white; break;
        case 6: id = -1; break;
        default: break;
        }
        int32_t source = -5;
        const TexEnv* slot = m_Sheet.GetTexEnvProp(id, c.wanted, source);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(slot->GetTextureID(), c.texture);
        if (c.source == kValueSourceDefault || c.source == kValueSourceNone)
        {
            // The address must match too: the lookup returns the shared slot of the wanted
            // dimension. The cases that get here ask for 2D, 3D or cube, not for any dimension.
            EXPECT_EQ(slot, &GetDefaultTexEnv(c.wanted));
            EXPECT_EQ(slot->GetDimension(), c.wanted);
        }
    }

    // The slot's dimension and texture generation, by ordinary and tagged ID.
    const int32_t generated = PropertyID("_LookupTexInfo");
    // Stored in the global sheet and queried through m_Sheet, so the info query has to follow the
    // chain as well.
    global.SetTexture(generated, &globalFlat)->SetTexGen(3);
    int32_t dimension = 0;
    int32_t texGen = 0;
    m_Sheet.GetTextureInfoProp(generated, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
    EXPECT_EQ(texGen, 3);
    m_Sheet.GetTextureInfoProp(white, dimension, texGen);
    EXPECT_EQ(dimension, kTexDim2D);
    // An absent texture gives -1 for both values here, whereas GetTexEnvProp would deliver a
    // default slot with a real dimension.
    m_Sheet.GetTextureInfoProp(PropertyID("_LookupTexInfoAbsent"), dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
    m_Sheet.GetTextureInfoProp(-1, dimension, texGen);
    EXPECT_EQ(dimension, -1);
}

TEST_F(PropertyLookupTest, ComputeBuffersTreatZeroAsAbsent)
{
    const int32_t held = PropertyID("_LookupBufferHeld");
    const int32_t zero = PropertyID("_LookupBufferZero");
    m_Sheet.SetComputeBuffer(held, 5);
    // A stored 0 counts as no buffer, so the lookup goes past this entry to the 6 in the global
    // sheet.
    m_Sheet.SetComputeBuffer(zero, 0);
    GetGlobalPropertySheet().SetComputeBuffer(zero, 6);
    int32_t source = -5;
    EXPECT_EQ(*m_Sheet.GetComputeBufferProp(held, source), 5);
    EXPECT_EQ(source, kValueSourceSheet);
    EXPECT_EQ(*m_Sheet.GetComputeBufferProp(zero, source), 6);
    EXPECT_EQ(source, kValueSourceGlobal);
    EXPECT_EQ(*m_Sheet.GetComputeBufferProp(PropertyID("_LookupBufferAbsent"), source), 0);
    EXPECT_EQ(source, kValueSourceDefault);
    EXPECT_EQ(*m_Sheet.GetComputeBufferProp(-1, source), 0);
    EXPECT_EQ(source, kValueSourceNone);
}

TEST_F(PropertyLookupTest, TheDeviceReadsThroughTheInstalledLookups)
{
    // Must come before the table is used, since it fills in the functions called below.
    InstallDeviceValueLookups();
    const ShaderValueLookups& lookups = GetShaderValueLookups();
    const int32_t id = PropertyID("_LookupDevice");
    GetGlobalPropertySheet().SetVectorProp(id, 1, 2, 3, 4);
    int32_t source = -5;
    // A null sheet reads the global sheet and the built-ins.
    EXPECT_EQ(lookups.getVector(nullptr, id, source)[2], 3.0f);
    EXPECT_EQ(source, kValueSourceGlobal);
    // The same ID now has a vector in both sheets; the third component, 3 or 7, tells which one
    // was read.
    m_Sheet.SetVectorProp(id, 5, 6, 7, 8);
    EXPECT_EQ(lookups.getVector(&m_Sheet, id, source)[2], 7.0f);
    EXPECT_EQ(source, kValueSourceSheet);

    TestTexEnvTexture flat(504, kTexDim2D, 4, 4);
    // The ID already names a vector in this sheet. Textures are kept apart from vectors, so both
    // can exist under one ID.
    m_Sheet.SetTexture(id, &flat)->SetTexGen(2);
    TexEnvBinding binding;
    // Fills the binding from the slot that the chain finds. The 3 is passed through as the texture
    // unit, while the texture, dimension and generation mode come from the slot.
    lookups.prepareTexture(&m_Sheet, id, kTexDim2D, 3, binding, source);
    EXPECT_EQ(source, kValueSourceSheet);
    EXPECT_EQ(binding.textureID, 504u);
    EXPECT_EQ(binding.textureUnit, 3u);
    EXPECT_EQ(binding.GetDimension(), kTexDim2D);
    EXPECT_EQ(binding.GetTexGen(), 2);
    // The slot was given no scale or offset, so the binding needs no texture matrix.
    EXPECT_TRUE(binding.IsIdentity());
}
} // namespace
