// Property blocks: records appended in order with first-match finders, replacing with the shape
// check, texture records, colours in linear space, views over borrowed arrays, copies, and the
// device's reading of a block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Support/LogCapture.h"

namespace
{
// Compared whole with the captured errors in the replace test, so a refused replace has to log
// exactly this text, and log it once.
const char kMismatch[] = "The material property is different from already stored property.";

// Makes the runtime see a chosen colour space while the object lives. The query is a plain
// function without captures, so the value has to sit in a static. Use one scope at a time: the
// destructor clears the query instead of putting an earlier one back.
class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int32_t space)
    {
        s_Space = space;
        SetValidatedColorSpaceQuery([] { return s_Space; });
    }
    ~ColorSpaceScope() { SetValidatedColorSpaceQuery(nullptr); }

private:
    static inline int32_t s_Space = 0;
};

// Returns a copy, not a view, so a snapshot taken before a call can be compared with the block
// after it.
std::vector<float> Values(const MaterialPropertyBlock& b)
{
    return std::vector<float>(b.GetValues(), b.GetValues() + b.GetValueCount());
}
} // namespace

TEST(MaterialPropertyBlock, AddsAppendRecordsAndFindersTakeTheFirst)
{
    MaterialPropertyBlock b;
    const FastPropertyName f("_BlockF"), v("_BlockV"), m("_BlockM"), t("_BlockT"), absent("_BlockAbsent");
    b.AddPropertyFloat(f, 1.0f);
    b.AddPropertyVector(v, Vector4f(1, 2, 3, 4));
    Matrix4x4f matrix;
    // Each element holds its own index, so a value read back also tells which position it came
    // from.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = (float)i;
    b.AddPropertyMatrix(m, matrix);
    b.AddPropertyTexture(t, 2, 77);
    b.AddPropertyFloat(f, 2.0f);

    ASSERT_EQ(b.GetPropertyCount(), 5u);
    struct Row { int rows, cols, texDim, offset; };
    // A record's offset is the sum of the value counts before it: the float takes 0, the vector 1
    // to 4, the matrix 5 to 20. The texture's ID takes one value slot at 21, which leaves 22 for
    // the second float.
    const Row expected[] = {{1, 1, 0, 0}, {1, 4, 0, 1}, {4, 4, 0, 5}, {1, 1, 2, 21}, {1, 1, 0, 22}};
    for (size_t i = 0; i < 5; ++i)
    {
        const MaterialPropertyRecord& r = b.GetPropertyAt(i);
        EXPECT_EQ(r.rows, expected[i].rows) << i;
        EXPECT_EQ(r.cols, expected[i].cols) << i;
        EXPECT_EQ(r.texDim, expected[i].texDim) << i;
        EXPECT_EQ(r.arraySize, 1) << i;
        EXPECT_EQ(r.offset, expected[i].offset) << i;
    }
    // 1 + 4 + 16 + 1 + 1 values.
    EXPECT_EQ(b.GetValueCount(), 23u);
    // Values grow to exactly what is needed; records double.
    EXPECT_EQ(b.GetValueCapacity(), 23u);
    EXPECT_EQ(b.GetRecordCapacity(), 8u);

    EXPECT_EQ(b.FindPropertyIndex(f), 0);
    EXPECT_EQ(b.FindPropertyIndex(t), 3);
    EXPECT_EQ(b.FindPropertyIndex(absent), -1);
    ASSERT_NE(b.FindFloat(f), nullptr);
    EXPECT_EQ(*b.FindFloat(f), 1.0f); // the first of the two
    // The finders match the shape as well as the name, so a vector is not read as a float through
    // its first component.
    EXPECT_EQ(b.FindFloat(v), nullptr);
    ASSERT_NE(b.FindVector(v), nullptr);
    EXPECT_EQ(b.FindVector(v)->z, 3.0f);
    ASSERT_NE(b.FindMatrix(m), nullptr);
    EXPECT_EQ(b.FindMatrix(m)->m_Data[13], 13.0f);
    // The matrix has 16 values, but asking for it as 1 x 4 gives null and not its first row.
    EXPECT_EQ(b.FindProperty(m, 1, 4), nullptr);
    EXPECT_EQ(b.GetTexture(t), 77u);
    // A float record is not a texture, and a texture's ID is not a float.
    EXPECT_EQ(b.GetTexture(f), 0u);
    EXPECT_EQ(b.FindFloat(t), nullptr);
    EXPECT_EQ(b.GetTexture(absent), 0u);

    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetValueCount(), 0u);
}

TEST(MaterialPropertyBlock, ReplacingUpdatesTheFirstFittingRecordOrAdds)
{
    LogCapture log(LogCapture::kQuietConsole);
    const FastPropertyName f("_ReplF"), v("_ReplV"), c("_ReplC"), t("_ReplT"), w("_ReplW");
    MaterialPropertyBlock b;
    // Absent names add: a component record holds zeros but for its component.
    EXPECT_TRUE(b.ReplaceFloatComponent(c, 5.0f, 4, 2));
    // The arguments after the value are the column count and the component: 4 columns with
    // component 2 give four values with the 5 third. The second call finds that record and writes
    // only component 0, so the 5 stays.
    EXPECT_EQ(Values(b), (std::vector<float>{0, 0, 5, 0}));
    EXPECT_TRUE(b.ReplaceFloatComponent(c, 6.0f, 4, 0));
    EXPECT_EQ(Values(b), (std::vector<float>{6, 0, 5, 0}));
    EXPECT_TRUE(b.ReplaceFloat(f, 1.5f));
    EXPECT_TRUE(b.ReplaceFloat(f, 2.5f));
    EXPECT_TRUE(b.ReplaceVector(v, Vector4f(1, 2, 3, 4)));
    EXPECT_TRUE(b.ReplaceVector(v, Vector4f(4, 3, 2, 1)));
    EXPECT_TRUE(b.ReplaceTexture(t, 2, 11));
    // A texture's dimension is not part of the shape check: the same record takes the new
    // dimension along with the new ID.
    EXPECT_TRUE(b.ReplaceTexture(t, 3, 12));
    EXPECT_TRUE(b.ReplaceFloatComponent(w, 9.0f, 2, 1));
    // Ten replaces, five names: the first call for a name appends and later ones reuse the record.
    // The order is c, f, v, t, w, which puts the texture at index 3 below.
    EXPECT_EQ(b.GetPropertyCount(), 5u);
    EXPECT_EQ(*b.FindFloat(f), 2.5f);
    EXPECT_EQ(b.FindVector(v)->x, 4.0f);
    EXPECT_EQ(b.GetTexture(t), 12u);
    EXPECT_EQ(b.GetPropertyAt(3).texDim, 3);
    EXPECT_EQ(b.FindProperty(w, 1, 2)[1], 9.0f);
    EXPECT_EQ(log.Count(LogType::Error), 0);

    // Another shape under the name: reported, nothing changes.
    const std::vector<float> before = Values(b);
    struct Case { const char* what; bool (*replace)(MaterialPropertyBlock&); };
    // The table holds plain function pointers, so its lambdas cannot capture the locals above.
    // Statics with the same names can be used without a capture and refer to the same properties.
    static const FastPropertyName sf("_ReplF"), sv("_ReplV"), sc("_ReplC");
    const Case cases[] = {
        {"float over a vector", [](MaterialPropertyBlock& x) { return x.ReplaceFloat(sv, 1); }},
        {"component of 2 over 4", [](MaterialPropertyBlock& x) { return x.ReplaceFloatComponent(sc, 1, 2, 0); }},
        {"vector over a float", [](MaterialPropertyBlock& x) { return x.ReplaceVector(sf, Vector4f(1, 1, 1, 1)); }},
        {"colour over a float", [](MaterialPropertyBlock& x) { return x.ReplaceColor(sf, ColorRGBAf(1, 1, 1, 1)); }},
        {"texture over a vector", [](MaterialPropertyBlock& x) { return x.ReplaceTexture(sv, 2, 5); }},
    };
    for (const Case& k : cases)
    {
        // Without this the messages of earlier cases would add up and the comparison with a single
        // text would fail.
        log.Clear();
        EXPECT_FALSE(k.replace(b)) << k.what;
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{kMismatch}) << k.what;
        EXPECT_EQ(Values(b), before) << k.what;
        EXPECT_EQ(b.GetPropertyCount(), 5u) << k.what;
    }
}

// Components come from animation bindings read from files: one outside the record would write into
// the next record's values.
TEST(MaterialPropertyBlock, ComponentsOutsideTheRecordAreRefused)
{
    LogCapture log(LogCapture::kQuietConsole);
    const FastPropertyName a("_CompA"), b2("_CompB");
    MaterialPropertyBlock b;
    b.AddPropertyFloat(a, 1.0f);
    b.AddPropertyVector(b2, Vector4f(2, 3, 4, 5));
    const std::vector<float> before = Values(b);
    struct Case { const FastPropertyName* name; int cols, component; };
    // The block's values are a at 0 and b2 at 1 to 4. Component 1 of a would land on b2's first
    // value, and -1 would land before the array. In the last case component 4 does fit the 5
    // columns asked for, but the stored record has 4.
    const Case cases[] = {{&a, 1, 1}, {&a, 1, -1}, {&b2, 4, 4}, {&b2, 4, 7}, {&a, 0, 0}, {&b2, 5, 4}};
    for (const Case& k : cases)
    {
        log.Clear();
        EXPECT_FALSE(b.ReplaceFloatComponent(*k.name, 42.0f, k.cols, k.component)) << k.cols << " " << k.component;
        EXPECT_FALSE(b.ReplaceColorComponent(*k.name, 42.0f, k.cols, k.component)) << k.cols << " " << k.component;
        // One error from each of the two calls, so neither form fails silently.
        EXPECT_EQ(log.Count(LogType::Error), 2) << k.cols << " " << k.component;
        EXPECT_EQ(Values(b), before);
        EXPECT_EQ(b.GetPropertyCount(), 2u);
    }
    // Absent names are refused too rather than added with a bad component.
    EXPECT_FALSE(b.ReplaceFloatComponent(FastPropertyName("_CompNew"), 1.0f, 3, 3));
    EXPECT_EQ(b.GetPropertyCount(), 2u);
    // The last component is fine.
    EXPECT_TRUE(b.ReplaceFloatComponent(b2, 42.0f, 4, 3));
    EXPECT_EQ(b.FindVector(b2)->w, 42.0f);
}

TEST(MaterialPropertyBlock, ColoursAreStoredLinearInLinearSpace)
{
    const FastPropertyName c("_LinColor"), k("_LinComp");
    {
        // The braces end this scope before the loop below installs its own query.
        ColorSpaceScope linear(kLinearColorSpace);
        MaterialPropertyBlock b;
        b.AddPropertyColor(c, ColorRGBAf(1, 0.5f, 0, 0.5f));
        const Vector4f& stored = *b.FindVector(c);
        EXPECT_FLOAT_EQ(stored.x, 1.0f);
        // 0.5 lies on the power part of the sRGB curve: (0.555 / 1.055) to the power 2.4 is about
        // 0.214, which the next check states as a plain number.
        EXPECT_NEAR(stored.y, std::pow((0.5f + 0.055f) / 1.055f, 2.4f), 1e-6f);
        EXPECT_NEAR(stored.y, 0.214f, 1e-3f);
        EXPECT_EQ(stored.z, 0.0f);
        EXPECT_EQ(stored.w, 0.5f); // alpha as given
        ColorRGBAf back;
        // Reading converts back to gamma, so a caller gets the colour it stored, within rounding.
        ASSERT_TRUE(b.GetColor(c, back));
        EXPECT_NEAR(back.r, 1.0f, 1e-4f);
        EXPECT_NEAR(back.g, 0.5f, 1e-4f);
        EXPECT_NEAR(back.b, 0.0f, 1e-6f);
        EXPECT_EQ(back.a, 0.5f);

        EXPECT_TRUE(b.ReplaceColor(c, ColorRGBAf(0.02f, 0.5f, 1, 0.25f)));
        // 0.02 is below the sRGB threshold of 0.04045, so the straight part of the curve applies:
        // 0.02 / 12.92, about 0.00155.
        EXPECT_NEAR(b.FindVector(c)->x, 0.02f / 12.92f, 1e-7f);
        EXPECT_EQ(b.FindVector(c)->w, 0.25f);
        // The component form converts whatever the component.
        EXPECT_TRUE(b.ReplaceColorComponent(k, 0.5f, 4, 3));
        // Component 3 is the alpha, which the whole-colour calls above keep as given; here 0.5 is
        // stored as about 0.214.
        EXPECT_NEAR(b.FindVector(k)->w, GammaToLinearSpace(0.5f), 1e-7f);
        EXPECT_FALSE(b.GetColor(FastPropertyName("_LinAbsent"), back));
    }
    // A colour space that is not set yet behaves like gamma: nothing is converted on the way in or
    // out.
    for (int32_t space : {(int32_t)kGammaColorSpace, (int32_t)kUninitializedColorSpace})
    {
        ColorSpaceScope gamma(space);
        MaterialPropertyBlock b;
        b.AddPropertyColor(c, ColorRGBAf(1, 0.5f, 0, 0.5f));
        EXPECT_EQ(b.FindVector(c)->y, 0.5f) << space;
        ColorRGBAf back;
        ASSERT_TRUE(b.GetColor(c, back));
        EXPECT_EQ(back.g, 0.5f) << space;
    }
}

TEST(MaterialPropertyBlock, ViewsBorrowAndCopyOutBeforeAnyChange)
{
    MaterialPropertyBlock source;
    const FastPropertyName a("_ViewA"), v("_ViewV");
    source.AddPropertyFloat(a, 3.0f);
    source.AddPropertyVector(v, Vector4f(1, 2, 3, 4));
    // As the worker sees the stream: the bytes elsewhere, the block a view of them.
    std::vector<MaterialPropertyRecord> records(source.GetRecords(), source.GetRecords() + source.GetPropertyCount());
    // These arrays have to outlive every use of the view, which keeps only pointers to them until
    // its first change.
    std::vector<float> values = Values(source);

    MaterialPropertyBlock view;
    view.AddPropertyFloat(FastPropertyName("_ViewOld"), 1.0f); // owned arrays are freed
    view.AttachExternal(records.data(), records.size(), values.data(), values.size());
    EXPECT_TRUE(view.IsExternal());
    // Equal addresses show that attaching copies nothing.
    EXPECT_EQ(view.GetRecords(), records.data());
    EXPECT_EQ(view.GetValues(), values.data());
    EXPECT_EQ(*view.FindFloat(a), 3.0f);
    EXPECT_EQ(view.FindVector(v)->y, 2.0f);

    // A copy owns exact-size arrays.
    MaterialPropertyBlock copy;
    // Gives the target 16 values of its own first. The capacity of 5 checked below then shows that
    // assignment sizes the arrays to the source and does not keep the larger one.
    copy.AddPropertyMatrix(FastPropertyName("_ViewM"), Matrix4x4f());
    copy = view;
    EXPECT_FALSE(copy.IsExternal());
    EXPECT_NE(copy.GetValues(), values.data());
    EXPECT_EQ(copy.GetValueCapacity(), 5u);
    EXPECT_EQ(copy.GetRecordCapacity(), 2u);
    EXPECT_EQ(Values(copy), values);

    // Changing the view leaves the borrowed memory alone.
    EXPECT_TRUE(view.ReplaceFloat(a, 8.0f));
    EXPECT_FALSE(view.IsExternal());
    EXPECT_EQ(*view.FindFloat(a), 8.0f);
    EXPECT_EQ(values[0], 3.0f);
    view.AttachExternal(records.data(), records.size(), values.data(), values.size());
    // Appending has to copy out as well: the new record goes after copies of the two borrowed
    // ones, and the borrowed list keeps its size.
    view.AddPropertyFloat(FastPropertyName("_ViewNew"), 5.0f);
    EXPECT_EQ(view.GetPropertyCount(), 3u);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(*view.FindFloat(a), 3.0f);
}

TEST(MaterialPropertyBlock, TheDeviceTakesTheValuesAndSkipsBrokenRecords)
{
    GfxNullDevice device;
    MaterialPropertyBlock b;
    const FastPropertyName f("_DevF"), v("_DevV"), m("_DevM"), t("_DevT");
    b.AddPropertyFloat(f, 0.5f);
    b.AddPropertyVector(v, Vector4f(1, 2, 3, 4));
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = (float)i;
    b.AddPropertyMatrix(m, matrix);
    b.AddPropertyTexture(t, 2, 99);
    // True means that every record was taken. The null device keeps what it got in a pending list,
    // in record order, where the test can read it.
    EXPECT_TRUE(b.ApplyToDevice(device));
    const std::vector<PendingMaterialValue>& pending = device.GetPendingMaterialValues();
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0].name, f.index);
    EXPECT_EQ(pending[0].cols, 1);
    EXPECT_EQ(pending[0].values[0], 0.5f);
    EXPECT_EQ(pending[1].values[3], 4.0f);
    EXPECT_EQ(pending[2].rows, 4);
    EXPECT_EQ(pending[2].values[15], 15.0f);
    EXPECT_EQ(pending[3].textureDimension, 2);
    EXPECT_EQ(pending[3].texture, 99u);
    // Applies the first batch before the next one is set, so that the list checked below holds the
    // second batch alone.
    device.ApplyPerDrawParams();

    // Records reaching outside the values, or of no shape a program takes, are skipped.
    MaterialPropertyRecord bad[4] = {};
    // A record fits when its offset plus rows times columns stays within the value count. Here 2 +
    // 4 is 6, past the 4 values; the last record has 2 + 2, which ends exactly at the limit and is
    // taken.
    bad[0] = {f.index, 1, 4, 0, 0, 1, 2};   // values 2..5 of 4
    bad[1] = {f.index, 1, 1, 0, 0, 1, -1};  // before the values
    bad[2] = {f.index, 3, 4, 0, 0, 1, 0};   // three rows
    bad[3] = {v.index, 1, 2, 0, 0, 1, 2};   // fits
    const float values[4] = {1, 2, 3, 4};
    // False reports that something was skipped, not that nothing was set: the one good record
    // still arrives, with values 3 and 4.
    EXPECT_FALSE(device.SetMaterialProperties(bad, 4, values, 4));
    ASSERT_EQ(device.GetPendingMaterialValues().size(), 1u);
    EXPECT_EQ(device.GetPendingMaterialValues()[0].name, v.index);
    EXPECT_EQ(device.GetPendingMaterialValues()[0].values[1], 4.0f);
    device.ApplyPerDrawParams();
}
