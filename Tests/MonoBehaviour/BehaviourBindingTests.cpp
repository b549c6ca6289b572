// The Behaviour and MonoBehaviour bindings from a real script component: their results, and the
// errors they raise for bad arguments and for a destroyed behaviour.
#include "BehaviourTestSupport.h"

#include <cstring>

#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Gives these tests a suite name of their own on the unchanged fixture.
typedef BehaviourTest BehaviourBindings;

// Runs one named case in the script, which reports either "ok" with a value or the exception's
// type and message. A null result becomes "<null>", so it shows up as a failed comparison.
std::string RunCase(const char* what)
{
    void* arguments[] = {CreateScriptingString(what)};
    MonoObject* result = CallStatic("BindingErrors", "Run", arguments);
    return result != nullptr ? ScriptingStringRefToStdString(reinterpret_cast<MonoString*>(result)) : "<null>";
}

// The rows share one behaviour and depend on their order: "cancel" expects False because it has to
// clear the call that the row before it scheduled.
TEST_F(BehaviourBindings, CallsOnALiveBehaviour)
{
    GameObject* holder = NewGameObject("holder");
    MonoBehaviour* behaviour = AddBehaviour(*holder, "BindingErrors");
    ASSERT_NE(behaviour, nullptr);
    const struct
    {
        const char* what;
        const char* outcome;
    } cases[] = {
        {"get enabled", "ok True"},
        {"disable", "ok False"},
        {"enable", "ok True"},
        {"useGUILayout off", "ok False"},
        {"useGUILayout on", "ok True"},
        {"repeat rate -1", "KavraException: Invoke repeat rate has to be larger than 0.00001F)"},
        {"repeat rate 1e-6", "KavraException: Invoke repeat rate has to be larger than 0.00001F)"},
        // Rate 0 schedules one call.
        {"repeat rate 0", "ok True"},
        {"cancel", "ok False"},
        {"invoke", "ok True"},
        {"cancel", "ok False"},
        {"start null enumerator", "NullReferenceException: (null)"},
        {"start null name", "NullReferenceException: (null)"},
        {"start by name", "ok True"},
        {"start enumerator", "ok True"},
        {"stop by name", "ok "},
        {"stop all", "ok "},
    };
    for (const auto& row : cases)
        EXPECT_EQ(RunCase(row.what), row.outcome) << row.what;
    // The native side must agree with the scripts: the last rows to touch these two settings
    // switched them back on.
    EXPECT_TRUE(behaviour->GetUseGUILayout());
    EXPECT_TRUE(behaviour->GetEnabled());
    DestroyGameObject(holder);
}

TEST_F(BehaviourBindings, ADestroyedBehaviourRaisesNullReference)
{
    GameObject* holder = NewGameObject("holder");
    ASSERT_NE(AddBehaviour(*holder, "BindingErrors"), nullptr);
    // The script instance was set up by the live behaviour, so the calls below reach an object
    // whose native part is gone.
    DestroyGameObject(holder);
    // Each outcome is only the start of the expected text, unlike the table for a live behaviour.
    const struct
    {
        const char* what;
        const char* outcome;
    } cases[] = {
        {"get enabled", "NullReferenceException: "},
        {"disable", "NullReferenceException: "},
        {"useGUILayout off", "NullReferenceException: "},
        {"invoke", "NullReferenceException: "},
        {"cancel", "NullReferenceException: "},
        {"start by name", "NullReferenceException: "},
        {"stop all", "NullReferenceException: "},
        // The argument checks come first.
        {"start null name", "NullReferenceException: (null)"},
        {"start null enumerator", "NullReferenceException: (null)"},
    };
    for (const auto& row : cases)
    {
        // Cut to the length of the expected text before comparing: 24 characters for
        // "NullReferenceException: ", 30 with "(null)". A shorter outcome is taken whole and
        // simply differs.
        const std::string outcome = RunCase(row.what);
        // The runtime's own message for an empty one is its default text.
        EXPECT_EQ(outcome.substr(0, strlen(row.outcome)), row.outcome) << row.what << ": " << outcome;
    }
}
} // namespace
