// Material-property animation binding: attribute parsing, binding to run-time property IDs, and
// reads and writes through a renderer's property block with the gamma/linear conversion.
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Rendering/MaterialPropertyBinding.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
constexpr int32_t kTestRendererClassID = 40;

// The smallest concrete Renderer: Render does nothing, because the tests need only the material
// slots and the custom property block that the base class supplies.
class TestRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(TestRenderer, Renderer, kTestRendererClassID, false)
public:
    TestRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int32_t, const VertexChannelBindings&) override {}
};

// The colour space that TestColorSpace reports. A test switches space by assigning it, and SetUp
// puts it back to gamma.
int32_t s_ColorSpace = kGammaColorSpace;
int32_t TestColorSpace()
{
    return s_ColorSpace;
}

// Gives the key expected before binding: the name's hash cut to the bits of kKeyMask, the rest of
// the attribute word being left for kind and component.
uint32_t Key(const char* name)
{
    return BindingHash(name, strlen(name)) & MaterialPropertyBinding::kKeyMask;
}

class MaterialPropertyBindingTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Class registration outlasts the suite, so a repeated run in the same process must not
        // register the class again.
        if (!Object::IsClassRegistered(kTestRendererClassID))
        {
            TestRenderer::RegisterClass();
            Object::BuildClassBitSets();
        }
    }

    void SetUp() override
    {
        s_ColorSpace = kGammaColorSpace;
        // The query is global, so TearDown removes it again; otherwise later suites would keep
        // reading this fixture's colour space.
        SetValidatedColorSpaceQuery(TestColorSpace);
        renderer = NewObject<TestRenderer>(kMemRenderer);
    }

    void TearDown() override
    {
        SetValidatedColorSpaceQuery(nullptr);
        // The renderer goes before the materials its slots refer to.
        DeleteObjectInternal(renderer);
        for (Material* m : materials)
            DeleteObjectInternal(m);
    }

    Material* AddMaterial()
    {
        Material* m = NewObject<Material>(kMemShader);
        // Using the current count as the slot index appends the material. TearDown deletes it
        // through the materials list.
        renderer->SetMaterial(m, renderer->GetMaterialCount());
        materials.push_back(m);
        return m;
    }

    // Parses and binds like animation does; the curve targets the renderer.
    BoundCurve Bind(const char* attribute)
    {
        GenericBinding generic;
        EXPECT_TRUE(binding.GenerateBinding(attribute, false, generic)) << attribute;
        BoundCurve curve;
        curve.targetObject = renderer;
        curve.customBinding = &binding;
        // BindValue writes the bound word, with a property ID in place of the name hash, straight
        // into the curve and returns the value type. The names a test uses must already be
        // registered at this point to get an ID of their own.
        curve.targetType = binding.BindValue(*renderer, generic, curve.attribute);
        return curve;
    }

    MaterialPropertyBinding binding;
    TestRenderer* renderer = nullptr;
    std::vector<Material*> materials;
};

TEST_F(MaterialPropertyBindingTest, GenerateBindingParsesKindComponentAndKey)
{
    struct Case
    {
        const char* attribute;
        uint32_t kind;
        uint32_t component;
        const char* keyName;
    };
    // After the "material." prefix, a suffix of r, g, b or a selects colour component 0 to 3, and
    // x, y, z or w selects vector component 0 to 3. Without a suffix the whole rest is a float's
    // name. "_MainTex_ST.z" therefore gives a vector, component 2, with the key of "_MainTex_ST".
    // An empty name is accepted as a float.
    const Case cases[] = {
        {"material._Color.a", MaterialPropertyBinding::kColorComponent, 3, "_Color"},
        {"material._Color.r", MaterialPropertyBinding::kColorComponent, 0, "_Color"},
        {"material._Tint.g", MaterialPropertyBinding::kColorComponent, 1, "_Tint"},
        {"material._MainTex_ST.z", MaterialPropertyBinding::kVectorComponent, 2, "_MainTex_ST"},
        {"material._Offset.x", MaterialPropertyBinding::kVectorComponent, 0, "_Offset"},
        {"material._Offset.w", MaterialPropertyBinding::kVectorComponent, 3, "_Offset"},
        {"material._Shininess", MaterialPropertyBinding::kFloat, 0, "_Shininess"},
        {"material.", MaterialPropertyBinding::kFloat, 0, ""},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        ASSERT_TRUE(binding.GenerateBinding(c.attribute, false, generic)) << c.attribute;
        EXPECT_EQ(MaterialPropertyBinding::GetKind(generic.attribute), c.kind) << c.attribute;
        EXPECT_EQ(MaterialPropertyBinding::GetComponent(generic.attribute), c.component) << c.attribute;
        EXPECT_EQ(MaterialPropertyBinding::GetKey(generic.attribute), Key(c.keyName)) << c.attribute;
    }
}

TEST_F(MaterialPropertyBindingTest, GenerateBindingRefusals)
{
    // The refusals cover an unknown letter, a suffix of two letters or none, more than one suffix,
    // and a prefix that is missing, misspelt or in the wrong case.
    const char* refused[] = {"material._Color.q", "material._Color.ab", "materials._Color", "material._Color.",
                             "material.a.b.c", "Material._Color", "_Color.a", ""};
    for (const char* attribute : refused)
    {
        GenericBinding generic;
        // A marker value, so that the check below shows a refused attribute leaves the caller's
        // binding unwritten.
        generic.attribute = 0x12345678u;
        EXPECT_FALSE(binding.GenerateBinding(attribute, false, generic)) << attribute;
        EXPECT_EQ(generic.attribute, 0x12345678u) << attribute;
    }
    GenericBinding generic;
    // The same attribute is accepted elsewhere with false, so here the flag alone causes the
    // refusal.
    EXPECT_FALSE(binding.GenerateBinding("material._Color.a", true, generic)); // object-reference curve
}

TEST_F(MaterialPropertyBindingTest, BindValueReplacesTheHashWithThePropertyID)
{
    // Constructing the name registers it. Without that, binding could find no ID for the hash and
    // would yield the all-ones key checked at the end.
    const FastPropertyName color("_Color");
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("material._Color.b", false, generic));
    uint32_t bound = 0;
    EXPECT_EQ(binding.BindValue(*renderer, generic, bound), (int32_t)ParamFloat);
    EXPECT_EQ(MaterialPropertyBinding::GetKey(bound), (uint32_t)color.index);
    EXPECT_EQ(MaterialPropertyBinding::GetKind(bound), MaterialPropertyBinding::kColorComponent);
    EXPECT_EQ(MaterialPropertyBinding::GetComponent(bound), 2u);

    // A name no shader property has gets every key bit set.
    ASSERT_TRUE(binding.GenerateBinding("material._NoSuchPropertyAnywhere.x", false, generic));
    binding.BindValue(*renderer, generic, bound);
    EXPECT_EQ(MaterialPropertyBinding::GetKey(bound), MaterialPropertyBinding::kKeyMask);
    EXPECT_EQ(MaterialPropertyBinding::GetComponent(bound), 0u);
}

// Reads go to the renderer's property block once it holds the property, and to the materials
// before that.
TEST_F(MaterialPropertyBindingTest, ReadsTheMaterialUntilWrittenThenTheBlock)
{
    Material* m = AddMaterial();
    m->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    m->SetFloat(FastPropertyName("_Glossiness"), 0.75f);
    // Bound only after the setters above have registered both names, so each curve gets its own
    // property ID.
    const BoundCurve alpha = Bind("material._Color.a");
    const BoundCurve gloss = Bind("material._Glossiness");

    EXPECT_FLOAT_EQ(binding.GetFloatValue(alpha), 0.4f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(gloss), 0.75f);
    // Reading must not create a property block as a side effect.
    EXPECT_EQ(renderer->GetCustomProperties(), nullptr);

    binding.SetFloatValue(alpha, 0.9f);
    binding.SetFloatValue(gloss, 0.25f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(alpha), 0.9f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(gloss), 0.25f);
    // The shared material is untouched; the other components of the block's colour start at 0.
    EXPECT_FLOAT_EQ(m->GetColor(FastPropertyName("_Color")).a, 0.4f);
    EXPECT_FLOAT_EQ(m->GetFloat(FastPropertyName("_Glossiness")), 0.75f);
    // Red reads 0, not the material's 0.1: once the block holds the colour, it answers for all
    // four components, including those never written.
    EXPECT_FLOAT_EQ(binding.GetFloatValue(Bind("material._Color.r")), 0.0f);
    EXPECT_NE(renderer->GetCustomPropertiesHash(), 0u);
}

// Slot 0 lacks the property and slot 1 is empty, so the value has to come from slot 2.
TEST_F(MaterialPropertyBindingTest, LaterMaterialSlotsAnswerWhenEarlierOnesLackTheProperty)
{
    Material* first = AddMaterial();
    first->SetFloat(FastPropertyName("_Other"), 5.0f);
    renderer->SetMaterial(PPtr<Material>(), 1); // an empty slot is skipped
    materials.push_back(NewObject<Material>(kMemShader));
    renderer->SetMaterial(materials.back(), 2);
    materials.back()->SetColor(FastPropertyName("_MainTex_ST"), ColorRGBAf(2.0f, 3.0f, 4.0f, 5.0f));

    // Vectors and colours share storage: x, y, z and w read r, g, b and a, so y gives 3 and w
    // gives 5.
    EXPECT_FLOAT_EQ(binding.GetFloatValue(Bind("material._MainTex_ST.y")), 3.0f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(Bind("material._MainTex_ST.w")), 5.0f);
    // With neither a block nor a material that has the property, the read answers 0.
    EXPECT_FLOAT_EQ(binding.GetFloatValue(Bind("material._Missing")), 0.0f);
}

TEST_F(MaterialPropertyBindingTest, ColorWritesInLinearSpaceStoreLinearValues)
{
    struct Case
    {
        int32_t colorSpace;
        const char* attribute;
        int component;
        float written;
        float stored;
    };
    // In linear space r, g and b are converted on writing. 0.02 lies on the straight part of the
    // sRGB curve and is stored as 0.02 / 12.92, about 0.00155; 2.0 lies above 1 and is expected as
    // the plain power 2^2.4, about 5.278. In gamma space the value is stored unchanged.
    const Case cases[] = {
        {kLinearColorSpace, "material._Color.r", 0, 0.5f, GammaToLinearSpace(0.5f)},
        {kLinearColorSpace, "material._Color.b", 2, 0.02f, 0.02f / 12.92f},
        {kLinearColorSpace, "material._Color.g", 1, 2.0f, powf(2.0f, 2.4f)},
        {kLinearColorSpace, "material._Color.a", 3, 0.5f, 0.5f},      // alpha is never converted
        {kLinearColorSpace, "material._Offset.x", 0, 0.5f, 0.5f},     // nor are vectors
        {kGammaColorSpace, "material._Color.r", 0, 0.5f, 0.5f},
    };
    // Both names are registered before the loop binds them; unregistered, they would share the
    // all-ones key and FindVector would not find them under their own IDs.
    const FastPropertyName color("_Color"), offset("_Offset");
    for (const Case& c : cases)
    {
        // Drops the values of the previous case, so the vector found below can come only from this
        // case's write.
        renderer->ClearCustomProperties();
        // Set before the write and left alone until the read back, since both directions convert
        // by the current colour space.
        s_ColorSpace = c.colorSpace;
        const BoundCurve curve = Bind(c.attribute);
        binding.SetFloatValue(curve, c.written);
        const MaterialPropertyBlock* block = renderer->GetCustomProperties();
        ASSERT_NE(block, nullptr);
        const Vector4f* stored = block->FindVector(strstr(c.attribute, "_Color") ? color : offset);
        ASSERT_NE(stored, nullptr) << c.attribute;
        // Looks at the raw stored value, which the read through the binding would hide by
        // converting it back.
        EXPECT_NEAR((*stored)[c.component], c.stored, 1e-5f) << c.attribute;
        // The tolerance is wider here because the value has been converted twice, to linear and
        // back.
        EXPECT_NEAR(binding.GetFloatValue(curve), c.written, 1e-3f) << c.attribute;
    }
}

// Both curves name the same property and so share a key, but one binds it as a float and the other
// as a vector. The first write fixes the shape, and the second is refused with a message.
TEST_F(MaterialPropertyBindingTest, ShapeClashIsReportedAndChangesNothing)
{
    const BoundCurve asFloat = Bind("material._Clash");
    const BoundCurve asVector = Bind("material._Clash.y");
    binding.SetFloatValue(asFloat, 3.0f);
    // Taken after the accepted write; an equal hash later shows that the refused write left the
    // block's contents alone.
    const uint32_t hash = renderer->GetCustomPropertiesHash();
    {
        LogCapture log(LogCapture::kQuietConsole);
        binding.SetFloatValue(asVector, 7.0f);
        EXPECT_EQ(log.Count("The material property is different from already stored property."), 1);
    }
    EXPECT_FLOAT_EQ(binding.GetFloatValue(asFloat), 3.0f);
    // The stored entry is a float, so a vector read finds nothing to take component y from and
    // answers 0.
    EXPECT_FLOAT_EQ(binding.GetFloatValue(asVector), 0.0f);
    EXPECT_EQ(renderer->GetCustomPropertiesHash(), hash);
    EXPECT_EQ(renderer->GetCustomProperties()->GetPropertyCount(), 1u);
}

// A write to an unknown name is still stored and read back. All such names bind to the same key,
// so on one renderer they share an entry.
TEST_F(MaterialPropertyBindingTest, UnknownPropertyWritesUnderTheAllOnesKey)
{
    const BoundCurve curve = Bind("material._NeverRegisteredName_42");
    EXPECT_EQ(MaterialPropertyBinding::GetKey(curve.attribute), MaterialPropertyBinding::kKeyMask);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(curve), 0.0f);
    binding.SetFloatValue(curve, 1.5f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(curve), 1.5f);
}

// The bound word holds 28 bits of ID: the device's built-in values (tagged IDs) bind like unknown names.
TEST_F(MaterialPropertyBindingTest, BuiltinPropertyBindsUnderTheAllOnesKey)
{
    const FastPropertyName time("_Time");
    // The lookup by hash does find this name, so the all-ones key below comes from an ID that
    // doesn't fit the key bits, not from a failed search.
    ASSERT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_Time")), time.index);
    const BoundCurve curve = Bind("material._Time.y");
    EXPECT_EQ(MaterialPropertyBinding::GetKey(curve.attribute), MaterialPropertyBinding::kKeyMask);
    EXPECT_EQ(MaterialPropertyBinding::GetComponent(curve.attribute), 1u);
}

TEST_F(MaterialPropertyBindingTest, ObjectReferenceOperationsDoNothingAndNonRenderersAreIgnored)
{
    BoundCurve curve = Bind("material._Color.a");
    binding.SetPPtrValue(curve, 1234);
    EXPECT_EQ(binding.GetPPtrValue(curve), 0);
    // The object-reference write must not have created a property block either.
    EXPECT_EQ(renderer->GetCustomProperties(), nullptr);

    Material* notARenderer = AddMaterial();
    // Points the curve at an object that is not a renderer: the write has to be dropped, and the
    // read answers 0 instead of treating the material as a renderer.
    curve.targetObject = notARenderer;
    binding.SetFloatValue(curve, 1.0f);
    EXPECT_FLOAT_EQ(binding.GetFloatValue(curve), 0.0f);
}

TEST_F(MaterialPropertyBindingTest, RendererModuleRegistersTheBindingAtStartUp)
{
    // The fixture registers no binding itself, so the entry found here must come from the
    // program's start-up.
    IAnimationBinding* registered = AnimationBindingTable::GetCustomBinding(MaterialPropertyBinding::kCustomType);
    ASSERT_NE(registered, nullptr);
    EXPECT_NE(dynamic_cast<MaterialPropertyBinding*>(registered), nullptr);
    EXPECT_EQ(AnimationBindingTable::GetCustomBindingClassID(MaterialPropertyBinding::kCustomType), ClassID_Renderer);
    // Type numbers without a binding answer null.
    EXPECT_EQ(AnimationBindingTable::GetCustomBinding(0), nullptr);
    EXPECT_EQ(AnimationBindingTable::GetCustomBinding(300), nullptr);
}

// The hash depends on the contents, not on the block: two blocks given the same write agree, and
// changing one value separates them.
TEST(MaterialPropertyBlockTest, HashFollowsTheValues)
{
    MaterialPropertyBlock a, b;
    // An empty block hashes to 0, which is why a non-zero hash on a renderer shows that something
    // was stored.
    EXPECT_EQ(a.ComputeHash(), 0u);
    a.ReplaceFloatComponent(FastPropertyName("_H"), 2.0f, 4, 1);
    b.ReplaceFloatComponent(FastPropertyName("_H"), 2.0f, 4, 1);
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    b.ReplaceFloatComponent(FastPropertyName("_H"), 2.5f, 4, 1);
    EXPECT_NE(a.ComputeHash(), b.ComputeHash());
}
}
