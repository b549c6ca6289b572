// Animator bindings on real C# behaviours: script fields found through the table of the script's
// class (floats and bools, never an int or a byte without the boolean flag), written into the managed
// instance and read back from it, the enabled flag through its custom binding, one table per class
// released by the script domain's release list.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

float ManagedFloat(MonoBehaviour& behaviour, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(behaviour.GetClass(), name);
    float value = 0.0f;
    mono_field_get_value(behaviour.GetInstance(), field, &value);
    return value;
}

class AnimatorBindingScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ReleaseScriptPropertyTables();
        m_Object = NewGameObject("rig");
        m_Behaviour = AddBehaviour(*m_Object, "AnimatedFields");
        ASSERT_NE(nullptr, m_Behaviour);
    }
    int32_t Bind(const char* attribute, BoundValue& bound)
    {
        GenericBinding b;
        CreateGenericBinding("", ClassID_MonoBehaviour, m_Behaviour->GetScript()->GetInstanceID(), attribute, false, b);
        EXPECT_EQ(m_Behaviour->GetScript()->GetInstanceID(), b.script);
        return BindGenericBinding(b, *GetTransform(*m_Object), bound);
    }
    GameObject* m_Object = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(AnimatorBindingScripts, FloatAndBoolFieldsBindIntsAndPlainBytesNever)
{
    struct Case
    {
        const char* attribute;
        int32_t expected;
    } cases[] = {{"speed", kBoundTypeFloat}, {"flag", kBoundTypeBool}, {"other", kBoundTypeFloat},
                 {"count", -1},              {"raw", -1},             {"missing", -1}};
    for (const Case& c : cases)
    {
        BoundValue bound;
        EXPECT_EQ(c.expected, Bind(c.attribute, bound)) << c.attribute;
        if (c.expected != -1)
        {
            EXPECT_EQ(m_Behaviour, bound.targetObject) << c.attribute;
            EXPECT_TRUE(IsFieldBinding(bound));
        }
    }
    EXPECT_EQ(1u, GetScriptPropertyTableCount()); // one table for the class, built once

    BoundValue speed, flag;
    ASSERT_EQ(kBoundTypeFloat, Bind("speed", speed));
    ASSERT_EQ(kBoundTypeBool, Bind("flag", flag));
    EXPECT_EQ(1.5f, GetBoundFloatValue(speed));
    EXPECT_EQ(1.0f, GetBoundFloatValue(flag));
    SetBoundFloatValue(speed, 2.75f);
    SetBoundFloatValue(flag, 0.0f);
    EXPECT_EQ(2.75f, ManagedFloat(*m_Behaviour, "speed"));
    EXPECT_EQ(4.0f, ManagedFloat(*m_Behaviour, "other"));
    EXPECT_EQ(0.0f, GetBoundFloatValue(flag));

    // The enabled flag goes through the behaviours' custom binding.
    GenericBinding enabled;
    CreateGenericBinding("", ClassID_MonoBehaviour, m_Behaviour->GetScript()->GetInstanceID(), "m_Enabled", false, enabled);
    EXPECT_EQ(24, enabled.customType);
    BoundValue enabledValue;
    EXPECT_EQ(kBoundTypeBool, BindGenericBinding(enabled, *GetTransform(*m_Object), enabledValue));
    SetBoundFloatValue(enabledValue, 0.0f);
    EXPECT_FALSE(m_Behaviour->GetEnabled());

    // The script domain's release list drops the script tables.
    GetGlobalCallbacks().unused1.Invoke();
    EXPECT_EQ(0u, GetScriptPropertyTableCount());
}
} // namespace
