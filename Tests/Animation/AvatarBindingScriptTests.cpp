// Avatar, AvatarBuilder, HumanTrait and AnimatorOverrideController calls from real C#: descriptions
// read at the runtime's field and element offsets (every field round-tripped), avatars built from
// scripts (failures logged, the invalid avatar still returned), the avatar queries against the
// native ones, the humanoid vocabulary and its default limits, and override controllers whose clips
// and base cross as bare instance IDs.
#include <gtest/gtest.h>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Animation/AnimationTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/MuscleSpace.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Support/LogCapture.h"

namespace
{
// A namespace-scope initialiser runs before main, so the module is on the list before the first
// test starts; the bool only gives the call a place to run.
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

// Hand-over point between the internal call and the test body, since the script call itself
// returns nothing native. Each conversion overwrites it, so read the fields before running the
// next probe.
HumanDescription s_Converted;
// Runs on the managed side's call. The reset comes first so that nothing from an earlier
// conversion can satisfy a later check: without it, bones left by the "Full" probe could still be
// there when "Empty" is checked.
void ConvertFromScript(const void* description)
{
    s_Converted = HumanDescription();
    ConvertManagedHumanDescription(description, s_Converted);
}

class AvatarBindingScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // Mono looks an internal call up when the managed method is first used, so this has to be
        // registered before a test calls the probe. The name has no parameter list and matches on
        // namespace, class and method alone.
        mono_add_internal_call("KavraTests.DescriptionProbe::Convert", (const void*)&ConvertFromScript);
    }
    // Copies a managed float array. A null array gives an empty vector, because the loop tests the
    // pointer before asking for the length; callers then fail on their size check instead of
    // crashing. Elements are read as raw floats, so the array must really be a float[].
    static std::vector<float> Floats(MonoObject* array)
    {
        std::vector<float> values;
        MonoArray* a = reinterpret_cast<MonoArray*>(array);
        for (uintptr_t i = 0; a != nullptr && i < mono_array_length(a); ++i)
            values.push_back(mono_array_get(a, float, i));
        return values;
    }
    static MonoObject* Wrapper(Object* o) { return GetOrCreateScriptingWrapper(o); }
};

TEST_F(AvatarBindingScripts, DescriptionsArriveFieldByField)
{
    CallStatic("DescriptionProbe", "Full");
    const HumanDescription& d = s_Converted;
    // Fatal on a wrong count, because the loop below indexes three elements.
    ASSERT_EQ(3u, d.m_Human.size());
    const char* names[3][2] = {{"bHips", "Hips"}, {"bSpine", "Spine"}, {"bHead", "Head"}};
    // The use-default-values word: 1 keeps the defaults, 0 and 2 override them.
    const bool modified[3] = {false, true, true};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const HumanBone& b = d.m_Human[(size_t)i];
        // Every value scales with the bone number, so a wrong element stride or two swapped fields
        // cannot go unnoticed. For i = 1, k is 2: minimum (-2, -4, -6), maximum (2, 4, 6), centre
        // (1, 0.5, 0.25) and axis length 14. All of these are exact in binary, so plain equality
        // is enough.
        const float k = float(i + 1);
        EXPECT_EQ(names[i][0], b.m_BoneName);
        EXPECT_EQ(names[i][1], b.m_HumanName);
        EXPECT_EQ(Vector3f(-k, -2 * k, -3 * k), b.m_Limit.m_Min);
        EXPECT_EQ(Vector3f(k, 2 * k, 3 * k), b.m_Limit.m_Max);
        EXPECT_EQ(Vector3f(0.5f * k, 0.25f * k, 0.125f * k), b.m_Limit.m_Center);
        EXPECT_EQ(7 * k, b.m_Limit.m_AxisLength);
        EXPECT_EQ(modified[i], b.m_Limit.m_Modified);
    }
    ASSERT_EQ(2u, d.m_Skeleton.size());
    EXPECT_EQ("Root", d.m_Skeleton[0].m_Name);
    EXPECT_EQ(Vector3f(1, 2, 3), d.m_Skeleton[0].m_Position);
    EXPECT_EQ(0.5f, d.m_Skeleton[0].m_Rotation.x);
    EXPECT_EQ(-0.5f, d.m_Skeleton[0].m_Rotation.y);
    EXPECT_EQ(0.5f, d.m_Skeleton[0].m_Rotation.w);
    EXPECT_EQ(Vector3f(4, 5, 6), d.m_Skeleton[0].m_Scale);
    EXPECT_TRUE(d.m_Skeleton[0].m_TransformModified);
    // UTF-8 bytes for U+00DC and U+00EF, to prove that names are converted from UTF-16 and not
    // truncated to one byte per character. The literal is split because a hex escape takes every
    // hex digit after it and would swallow the "c" of "code".
    EXPECT_EQ("\xC3\x9Cn\xC3\xAF" "code", d.m_Skeleton[1].m_Name);
    EXPECT_FALSE(d.m_Skeleton[1].m_TransformModified);
    // The order here has to match the numbering in the probe: the entry at index i was set to (i +
    // 1) tenths, so the forearm twist is 0.2 and the feet spacing 0.7. Tenths are not exact in
    // binary, hence the tolerant comparison.
    const float floats[7] = {d.m_ArmTwist, d.m_ForeArmTwist, d.m_UpperLegTwist, d.m_LegTwist,
                             d.m_ArmStretch, d.m_LegStretch, d.m_FeetSpacing};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(0.1f * float(i + 1), floats[i]) << i;
    EXPECT_TRUE(d.m_RootMotionBoneName.empty());

    // Null arrays: empty vectors; the floats as the script set them (0 where it set nothing).
    CallStatic("DescriptionProbe", "Empty");
    // Read from the global by name; the reference d above is bound to the same object and shows
    // the new contents too.
    EXPECT_TRUE(s_Converted.m_Human.empty());
    EXPECT_TRUE(s_Converted.m_Skeleton.empty());
    EXPECT_EQ(2.0f, s_Converted.m_FeetSpacing);
    EXPECT_EQ(0.0f, s_Converted.m_ArmTwist);
}

TEST_F(AvatarBindingScripts, BuildsFromScriptsLogFailuresAndReturnTheAvatarAnyway)
{
    MonoObject* character = CallStatic("BuilderProbes", "Character");
    ASSERT_NE(nullptr, character);
    // Must exist before the probe runs, or the build failures would be logged uncaptured.
    LogCapture log(LogCapture::kQuietConsole);
    void* arguments[] = {character};
    EXPECT_EQ("True,True|False,False|True,False|False|True|NullReferenceException:|NullReferenceException:",
              ManagedText(CallStatic("BuilderProbes", "Results", arguments)));
    // Exactly one line per failed build: a count of 0 would mean a swallowed failure, 2 a message
    // logged twice.
    EXPECT_EQ(1, log.Count("AvatarBuilder 'Hero': Required human bone 'Hips' not found")) << log.Text();
    EXPECT_EQ(1, log.Count("AvatarBuilder 'Hero': Cannot find root motion transform 'missing'")) << log.Text();
}

TEST_F(AvatarBindingScripts, AvatarQueriesAnswerAsTheNativeOnes)
{
    MonoObject* character = CallStatic("BuilderProbes", "Character");
    void* arguments[] = {character};
    MonoObject* wrapper = CallStatic("BuilderProbes", "Human", arguments);
    // The cast gives null both for a wrapper without a native object and for one of another class,
    // so the next assertion covers both.
    Avatar* avatar = dynamic_cast<Avatar*>(GetCachedPtrFromManagedWrapper(wrapper));
    ASSERT_NE(nullptr, avatar);
    ASSERT_TRUE(avatar->IsHuman());
    // Valid human bones run from 0 to 53, so -1 and 54 lie just outside at either end. There the
    // script has to return whatever the native query returns for the same index.
    for (int32_t bone : {0, 1, 7, 9, 10, 17, -1, 54})
    {
        SCOPED_TRACE(bone);
        // Reference arguments are passed as the object itself, value types by address, hence &bone
        // for the integer.
        void* queryArguments[] = {wrapper, &bone};
        const std::vector<float> got = Floats(CallStatic("BuilderProbes", "Queries", queryArguments));
        ASSERT_EQ(21u, got.size());
        const Quaternionf pre = avatar->GetPreRotation(bone), post = avatar->GetPostRotation(bone);
        // The probe must pass these same arguments from C#. The second quaternion is of unit
        // length: 0.36 + 0.64 = 1.
        const Quaternionf zy = avatar->GetZYPostQ(bone, Quaternionf(0, 0, 0, 1), Quaternionf(0.6f, 0, 0, 0.8f));
        const Quaternionf roll = avatar->GetZYRoll(bone, Vector3f(0.5f, -0.25f, 0.125f));
        const Vector3f sign = avatar->GetLimitSign(bone);
        // Layout of the probe's result: 0-3 pre-rotation, 4-7 post-rotation, 8-11 ZY post, 12-15
        // ZY roll, 16-18 limit signs, 19 axis length, 20 collider flag. A new query needs its slot
        // here, in the probe and in the count of 21.
        const float expected[21] = {pre.x, pre.y, pre.z, pre.w, post.x, post.y, post.z, post.w, zy.x, zy.y, zy.z, zy.w,
                                    roll.x, roll.y, roll.z, roll.w, sign.x, sign.y, sign.z, avatar->GetAxisLength(bone),
                                    avatar->HasCollider(bone) ? 1.0f : 0.0f};
        for (int i = 0; i < 21; ++i)
            EXPECT_EQ(expected[i], got[(size_t)i]) << i;
    }
    void* editArguments[] = {wrapper};
    CallStatic("BuilderProbes", "Edit", editArguments);
    // Read from the native constant and not through the script getter, so a setter that only
    // changed managed state would fail.
    EXPECT_EQ(0.25f, avatar->GetAsset()->m_Human->m_FeetSpacing);
    EXPECT_EQ("NullReferenceException:", ManagedText(CallStatic("BuilderProbes", "NullAvatar")));
}

TEST_F(AvatarBindingScripts, TheHumanoidVocabularyAndItsDefaultLimits)
{
    EXPECT_EQ("92|54|92|54|Hips|" + HumanTrait::GetBoneNames()[53] + "|" + HumanTrait::GetMuscleNames()[0] + "|15|True,False|" +
                  std::to_string(HumanTrait::MuscleFromBone(0, 0)) + "," + std::to_string(HumanTrait::BoneFromMuscle(91)),
              ManagedText(CallStatic("TraitProbes", "Counts")));
    const std::vector<float> defaults = Floats(CallStatic("TraitProbes", "Defaults"));
    ASSERT_EQ(192u, defaults.size());
    // The probe writes a minimum and maximum pair for each muscle from -2 to 93, which makes 96
    // pairs or 192 floats. Muscle -2 is at 0 and 1, muscle 0 at 4 and 5, muscle 93 at 190 and 191.
    auto min = [&](int muscle) { return defaults[size_t(2 * (muscle + 2))]; };
    auto max = [&](int muscle) { return defaults[size_t(2 * (muscle + 2) + 1)]; };
    for (int muscle : {-2, -1, 92, 93})
    {
        EXPECT_EQ(0.0f, min(muscle));
        EXPECT_EQ(0.0f, max(muscle));
    }
    // Body muscles from the body table, each degree of freedom its own component.
    for (int muscle = 0; muscle < 52; ++muscle)
    {
        // Goes from muscle to bone and then searches the bone's three axes for the one that maps
        // back. If none does, dof ends at 3 and the assertion stops the test before the limits are
        // indexed out of range.
        const int bone = HumanTrait::BoneFromMuscle(muscle);
        const AxesDescription* axes = HumanAxesDescription(bone);
        ASSERT_NE(nullptr, axes);
        int dof = 0;
        while (dof < 3 && HumanTrait::MuscleFromBone(bone, dof) != muscle)
            ++dof;
        ASSERT_LT(dof, 3);
        EXPECT_EQ(axes->m_MinDegrees[dof], min(muscle)) << muscle;
        EXPECT_EQ(axes->m_MaxDegrees[dof], max(muscle)) << muscle;
    }
    // Both hands share the finger table.
    for (int k = 0; k < 20; ++k)
    {
        // Muscles 52 to 71 belong to one hand and 72 to 91 to the other in the same order, so 55
        // pairs with 75.
        EXPECT_EQ(min(52 + k), min(72 + k)) << k;
        EXPECT_EQ(max(52 + k), max(72 + k)) << k;
    }
    // The comparison above would also hold if every finger limit were zero, so at least one
    // minimum has to differ from it.
    bool anyFinger = false;
    for (int k = 0; k < 20; ++k)
        anyFinger = anyFinger || min(52 + k) != 0.0f;
    EXPECT_TRUE(anyFinger);
}

TEST_F(AvatarBindingScripts, OverrideControllersFromScripts)
{
    AnimationClip* idle = animtest::NewClip("idle");
    AnimationClip* walk = animtest::NewClip("walk");
    AnimationClip* jog = animtest::NewClip("jog");
    AnimatorController* base =
        static_cast<AnimatorController*>(Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    base->GetAnimationClipList() = {PPtr<AnimationClip>(idle), PPtr<AnimationClip>(walk)};
    void* arguments[] = {Wrapper(base), Wrapper(walk), Wrapper(jog)};
    EXPECT_EQ("||True|True|jog,True|jog|idle,walk,|idle,jog,|2,True,jog", ManagedText(CallStatic("OverrideProbes", "Edit", arguments)));
    MonoObject* made = nullptr;
    // The probe keeps its override controller in a static field. Statics belong to a class within
    // a domain, so the read goes through the vtable for the current domain.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), TestClass("OverrideProbes")),
                                mono_class_get_field_from_name(TestClass("OverrideProbes"), "made"), &made);
    AnimatorOverrideController* controller = dynamic_cast<AnimatorOverrideController*>(GetCachedPtrFromManagedWrapper(made));
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(base->GetInstanceID(), controller->GetAnimatorController().GetInstanceID());
    ASSERT_EQ(1u, controller->GetOverrides().size());
    EXPECT_EQ(jog->GetInstanceID(), controller->GetOverrides()[0].m_OverrideClip.GetInstanceID());

    // A destroyed override: null in the array. A destroyed base: its ID stays, and it counts as none.
    const int32_t jogID = jog->GetInstanceID();
    DeleteObjectInternal(jog);
    void* afterArguments[] = {made};
    // The slot of the replaced clip reads null; it does not fall back to "walk".
    EXPECT_EQ("idle,null,|False", ManagedText(CallStatic("OverrideProbes", "After", afterArguments)));
    EXPECT_EQ(jogID, controller->GetOverrides()[0].m_OverrideClip.GetInstanceID());
    AnimatorController* other =
        static_cast<AnimatorController*>(Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    // Wrapper and ID are taken while the object is alive; after the delete, only these two may be
    // used.
    MonoObject* otherWrapper = Wrapper(other);
    const int32_t otherID = other->GetInstanceID();
    DeleteObjectInternal(other);
    void* setArguments[] = {made, otherWrapper};
    CallStatic("OverrideProbes", "SetBase", setArguments);
    EXPECT_EQ(otherID, controller->GetAnimatorController().GetInstanceID());
    EXPECT_EQ("|True", ManagedText(CallStatic("OverrideProbes", "After", afterArguments)));
    DeleteObjectInternal(controller);
    DeleteObjectInternal(base);
    DeleteObjectInternal(idle);
    DeleteObjectInternal(walk);
}
} // namespace
