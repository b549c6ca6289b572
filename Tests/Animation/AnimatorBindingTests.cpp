// Curve binding for the Animator: hashes of names and paths, curve addresses made from text (muscles,
// custom bindings on derived classes), binding against real components (float, bool, flagged UInt8,
// game-object active state, the Animator's own values), reads and writes through the bound values.
#include <gtest/gtest.h>

#include "Animation/AnimationTestSupport.h"

#include <cstring>
#include <string>

#include "Animation/AnimatorTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/SpriteRenderer.h"

namespace
{
using animtest::BitwiseCrc32;

// ContinueBindingHash must give the same result piece by piece as hashing the whole joined path at
// once, so a path can be hashed while walking a hierarchy without building the string.
TEST(AnimatorBindingHash, NamesAndContinuedPathsAreTheCrcOfTheJoinedText)
{
    // With no bytes fed in, the start value 0xFFFFFFFF is inverted straight to 0, so the empty
    // path that names the animated root has hash 0.
    EXPECT_EQ(0u, BindingHash(""));
    for (const char* text : {"m_IsActive", "Hips", "Hips/Spine/Chest", "m_Color.r", "blendShape.Smile"})
        EXPECT_EQ(BitwiseCrc32(text), BindingHash(text)) << text;

    struct Case
    {
        std::vector<std::string> names;
        char separator;
    } cases[] = {{{"Hips", "Spine", "Chest"}, '/'}, {{"m_Shadows", "m_Strength"}, '.'}, {{"only"}, '/'}};
    for (const Case& c : cases)
    {
        // The running value stays uninverted between calls so that the next name can carry on from
        // it; only the comparison below inverts it.
        uint32_t running = 0xFFFFFFFFu;
        std::string joined;
        for (const std::string& name : c.names)
        {
            // The separator is passed for the first name too, yet joined gets none there, so the
            // call has to leave it out while running still holds its start value. The one-name
            // case checks just that.
            running = ContinueBindingHash(running, c.separator, name.data(), name.size());
            joined += (joined.empty() ? "" : std::string(1, c.separator)) + name;
        }
        EXPECT_EQ(BitwiseCrc32(joined), ~running) << joined;
    }
}

TEST(AnimatorBinding, CurveAddressesFromText)
{
    // The muscle rows take their attribute text from this table, so the test stops here if it is
    // not built.
    ASSERT_TRUE(IsHumanoidCurveTableBuilt());
    const char* muscle = HumanoidCurveName(10);
    struct Case
    {
        const char* path;
        int32_t classID;
        const char* attribute;
        bool pptr;
        uint8_t customType;
        // What the attribute field must hold depends on the custom type: the hash of the whole
        // text for 0, the hash of what follows the prefix for 20 (Smile), the array index for 21
        // (2 from data[2]) and the muscle index for 8 (10).
        uint32_t attributeValue;
    } cases[] = {
        {"body/mesh", ClassID_SkinnedMeshRenderer, "blendShape.Smile", false, 20, BindingHash("Smile")},
        {"body/mesh", ClassID_SkinnedMeshRenderer, "material._Color.r", false, 22, 0}, // a renderer's binding, by derivation
        {"r", ClassID_Renderer, "m_Materials.Array.data[2]", true, 21, 2},
        {"s", ClassID_SpriteRenderer, "m_Sprite", true, 23, 0},
        {"", ClassID_MonoBehaviour, "m_Enabled", false, 24, BindingHash("m_Enabled")},
        {"", ClassID_Animator, muscle, false, 8, 10},
        {"", ClassID_Animator, "Speed", false, 0, BindingHash("Speed")},
        {"", ClassID_Animator, muscle, true, 0, BindingHash(muscle)}, // object curves are never muscles
        {"lamp", ClassID_Light, "m_Intensity", false, 0, BindingHash("m_Intensity")},
        {"r", ClassID_Renderer, "blendShape.Smile", false, 0, BindingHash("blendShape.Smile")}, // not a skinned renderer
        {"s", ClassID_SpriteRenderer, "m_Sprite", false, 0, BindingHash("m_Sprite")},           // wrong curve kind
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        GenericBinding b;
        CreateGenericBinding(c.path, c.classID, 0, c.attribute, c.pptr, b);
        EXPECT_EQ(BindingHash(c.path), b.path);
        EXPECT_EQ(c.classID, b.classID);
        EXPECT_EQ(c.customType, b.customType);
        EXPECT_EQ(c.pptr ? 1 : 0, b.isPPtrCurve);
        EXPECT_EQ(0, b.script);
        // The 0 in the material row is only a filler, so the attribute of type 22 is not compared.
        if (c.customType != 22)
        {
            EXPECT_EQ(c.attributeValue, b.attribute);
        }
    }
    // A transform binding takes its attribute as a number, so 2 comes back unchanged and unhashed.
    GenericBinding t;
    CreateTransformBinding("a/b", 2, t);
    EXPECT_EQ(BindingHash("a/b"), t.path);
    EXPECT_EQ(2u, t.attribute);
    EXPECT_EQ(4, t.classID);
    EXPECT_EQ(nullptr, ResolveMonoScript(0));
}

// A root with one child, lamp, that carries a Light. The root itself has no Light, which the test
// of an unknown path relies on.
class AnimatorBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = NewGameObject("root");
        lampObject = NewGameObject("lamp");
        GetTransform(*lampObject)->SetParent(GetTransform(*root));
        light = static_cast<Light*>(AddComponent(*lampObject, ClassID_Light));
        ASSERT_NE(nullptr, light);
    }
    // Deleting the root's tree takes the lamp and its components along, so tests do not delete the
    // components they add.
    void TearDown() override { DeleteGameObjectTree(root); }

    // Goes from text to GenericBinding to BoundValue and returns the bound type, or -1 if nothing
    // binds. It makes float curves only; object curves call BindPPtrBinding directly.
    int32_t Bind(const char* path, int32_t classID, const char* attribute, BoundValue& bound)
    {
        GenericBinding b;
        CreateGenericBinding(path, classID, 0, attribute, false, b);
        Transform* transform = GetTransform(*root)->FindChildByPath(path);
        // An unknown path falls back to the root, so that binding still gets a valid transform and
        // has to fail on the missing component.
        if (transform == nullptr)
            transform = GetTransform(*root);
        return BindGenericBinding(b, *transform, bound);
    }

    GameObject* root = nullptr;
    GameObject* lampObject = nullptr;
    Light* light = nullptr;
};

TEST_F(AnimatorBindingTest, FieldsOfAComponentBindByTheirTypeAndFlags)
{
    struct Case
    {
        const char* attribute;
        int32_t expected;
    } cases[] = {
        {"m_Intensity", kBoundTypeFloat},
        {"m_Color.g", kBoundTypeFloat},           // nested field, dotted path
        {"m_Shadows.m_Strength", kBoundTypeFloat},
        {"m_DrawHalo", kBoundTypeBool},
        {"m_Enabled", kBoundTypeBool},            // UInt8 with the boolean flag
        {"m_ActuallyLightmapped", -1},            // flagged as not animatable
        {"m_Type", -1},                           // an int never binds
        {"m_Color", -1},                          // a struct
        {"nonexistent", -1},
    };
    for (const Case& c : cases)
    {
        // A new value for each case, so a target left by the previous one cannot satisfy the
        // checks.
        BoundValue bound;
        EXPECT_EQ(c.expected, Bind("lamp", ClassID_Light, c.attribute, bound)) << c.attribute;
        if (c.expected == -1)
            EXPECT_EQ(kBoundValueNone, bound.bindType) << c.attribute;
        else
            EXPECT_EQ(light, bound.targetObject) << c.attribute;
    }

    BoundValue intensity, green, enabled;
    ASSERT_EQ(kBoundTypeFloat, Bind("lamp", ClassID_Light, "m_Intensity", intensity));
    ASSERT_EQ(kBoundTypeFloat, Bind("lamp", ClassID_Light, "m_Color.g", green));
    ASSERT_EQ(kBoundTypeBool, Bind("lamp", ClassID_Light, "m_Enabled", enabled));
    EXPECT_TRUE(IsFieldBinding(intensity));
    // Writes land in the component itself, so its getters see them at once. 2.5 and 0.25 are exact
    // in binary, which allows exact comparison.
    SetBoundFloatValue(intensity, 2.5f);
    SetBoundFloatValue(green, 0.25f);
    EXPECT_EQ(2.5f, light->GetIntensity());
    EXPECT_EQ(0.25f, light->GetColor().g);
    EXPECT_EQ(2.5f, GetBoundFloatValue(intensity));
    SetBoundFloatValue(enabled, 0.0005f); // inside the dead band: off
    EXPECT_FALSE(light->GetEnabled());
    EXPECT_EQ(0.0f, GetBoundFloatValue(enabled));
    // The distance from zero decides, not the sign: -0.5 turns the flag on. Only the flag is
    // stored, so it reads back as 1 and not as -0.5.
    SetBoundFloatValue(enabled, -0.5f);
    EXPECT_TRUE(light->GetEnabled());
    EXPECT_EQ(1.0f, GetBoundFloatValue(enabled));
}

TEST_F(AnimatorBindingTest, ActiveStateAnimatorValuesAndObjectCurves)
{
    BoundValue bound;
    EXPECT_EQ(-1, Bind("", ClassID_GameObject, "m_IsActive", bound)); // the animated root's own state
    EXPECT_EQ(-1, Bind("lamp", ClassID_GameObject, "m_Name", bound));
    ASSERT_EQ(kBoundTypeBool, Bind("lamp", ClassID_GameObject, "m_IsActive", bound));
    EXPECT_EQ(kBoundValueGameObjectActive, bound.bindType);
    EXPECT_EQ(lampObject, bound.targetObject);
    // The active state has a bind type of its own and is not a plain field, so reads and writes go
    // by the game object's state.
    EXPECT_FALSE(IsFieldBinding(bound));
    SetBoundFloatValue(bound, 0.0f);
    EXPECT_FALSE(lampObject->IsSelfActive());
    EXPECT_EQ(0.0f, GetBoundFloatValue(bound));
    SetBoundFloatValue(bound, 1.0f);
    EXPECT_TRUE(lampObject->IsSelfActive());

    // The Animator accepts any attribute as a float but leaves bindType at none. A bindType of
    // none therefore does not by itself mean that binding failed; the return value tells.
    for (const char* attribute : {"Speed", "anything", HumanoidCurveName(3)})
    {
        BoundValue animator;
        EXPECT_EQ(kBoundTypeFloat, Bind("", ClassID_Animator, attribute, animator)) << attribute;
        EXPECT_EQ(kBoundValueNone, animator.bindType);
    }

    GenericBinding plainObjectCurve;
    CreateGenericBinding("lamp", ClassID_Light, 0, "m_Cookie", true, plainObjectCurve);
    BoundValue unbound;
    EXPECT_EQ(-1, BindPPtrBinding(plainObjectCurve, *GetTransform(*lampObject), unbound));
    EXPECT_EQ(-1, Bind("missing", ClassID_Light, "m_Intensity", unbound)); // the root has no light
}

TEST_F(AnimatorBindingTest, CustomBindingsNeedTheirComponent)
{
    // The binding is made from text alone, before the component exists, so the same one can fail
    // first and succeed once the renderer is added.
    GenericBinding sprite;
    CreateGenericBinding("lamp", ClassID_SpriteRenderer, 0, "m_Sprite", true, sprite);
    ASSERT_EQ(23, sprite.customType);
    BoundValue bound;
    EXPECT_EQ(-1, BindPPtrBinding(sprite, *GetTransform(*lampObject), bound)); // no sprite renderer yet
    Component* renderer = AddComponent(*lampObject, ClassID_SpriteRenderer);
    ASSERT_NE(nullptr, renderer);
    // For an object curve the result is the class of the object it takes, not one of the
    // kBoundType values, and bindType carries the custom type 23.
    EXPECT_EQ(ClassID_Sprite, BindPPtrBinding(sprite, *GetTransform(*lampObject), bound));
    EXPECT_EQ(23, bound.bindType);
    EXPECT_EQ(renderer, bound.targetObject);
    EXPECT_NE(nullptr, bound.customBinding);
    // The new renderer has no sprite assigned, which reads as 0.
    EXPECT_EQ(0, GetBoundPPtrValue(bound));
}
} // namespace
