#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Mono/ScriptTestEnvironment.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptClassLookup.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Support/LogCapture.h"

// Stand-in for the script runtime manager's lookup (the manager's definition wins when it is
// linked): the class in the engine namespaces of the engine assembly.
__attribute__((weak)) MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    for (const char* nameSpace : {"KavraEngine", "KavraEditor", "KavraEditorInternal"})
        if (MonoClass* klass = mono_class_from_name(GetScriptTestEngineImage(), nameSpace, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    return nullptr;
}

namespace
{
class ManagedInvocationTest : public testing::Test
{
protected:
    ManagedInvocationTest() : m_Log(LogCapture::kQuietConsole)
    {
        m_Handlers = GetScriptTestClass("KavraTests", "Handlers");
        SetStaticInt(m_Handlers, "calls", 0);
    }

    ScriptMethod* Handler(const char* name) { return GetScriptTestMethodCache().FindMethod(m_Handlers, name, 0); }
    int Calls() { return GetStaticInt(m_Handlers, "calls"); }
    std::string Last() { return GetStaticString(m_Handlers, "last"); }

    LogCapture m_Log;
    MonoClass* m_Handlers;
};
} // namespace

TEST_F(ManagedInvocationTest, ArgumentsOfEveryKind)
{
    ManagedArguments arguments;
    arguments.AddBool(static_cast<bool>(7));
    arguments.AddInt(-5);
    arguments.AddFloat(2.5f);
    arguments.AddString("t\xc3\xa9xt");
    arguments.AddObject(CreateScriptingObjectOfClass(GetScriptTestClass("KavraTests", "Unrelated")));
    ASSERT_EQ(5, arguments.GetCount());
    const ManagedArgumentKind kinds[] = {kManagedArgumentBool, kManagedArgumentInt, kManagedArgumentFloat,
                                         kManagedArgumentString, kManagedArgumentObject};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(kinds[i], arguments.GetKind(i)) << i;
    EXPECT_EQ(1u, arguments.GetValue(0)); // any true flag stores exactly 1
    EXPECT_EQ((uint32_t)-5, arguments.GetValue(1));
    float real = 0;
    const uint32_t bits = arguments.GetValue(2);
    memcpy(&real, &bits, sizeof(real));
    EXPECT_EQ(2.5f, real);
    EXPECT_EQ(0u, arguments.GetValue(3)); // reference kinds keep no value

    ManagedInvocation call(Handler("Mixed"));
    call.arguments.AddBool(true);
    call.arguments.AddInt(-5);
    call.arguments.AddFloat(2.5f);
    call.arguments.AddString("t\xc3\xa9xt");
    call.arguments.AddObject(CreateScriptingObjectOfClass(GetScriptTestClass("KavraTests", "Unrelated")));
    MonoObject* result = call.CheckAndInvoke();
    EXPECT_EQ("True -5 2.5 t\xc3\xa9xt Unrelated", ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)));

    call.arguments.Clear();
    EXPECT_EQ(0, call.arguments.GetCount());
    call.arguments.AddString(nullptr); // an empty managed string, never null
    EXPECT_NE(nullptr, call.arguments.GetPointerArray()[0]);
    EXPECT_EQ(0, GetScriptingStringLength(static_cast<MonoString*>(call.arguments.GetPointerArray()[0])));
    EXPECT_EQ(0, m_Log.Count()) << m_Log.Text();
}

TEST_F(ManagedInvocationTest, TrimmingAndMatching)
{
    // A handler without parameters, called with one argument after trimming.
    ManagedInvocation trimmed(Handler("NoParameters"));
    trimmed.arguments.AddInt(3);
    EXPECT_FALSE(trimmed.Check());
    trimmed.TrimArguments();
    EXPECT_EQ(0, trimmed.arguments.GetCount());
    EXPECT_TRUE(trimmed.Check());
    trimmed.CheckAndInvoke();
    EXPECT_EQ(1, Calls());

    // A handler with one parameter, called without: no call, no log line.
    ManagedInvocation missing(Handler("OneParameter"));
    missing.TrimArguments();
    EXPECT_EQ(nullptr, missing.CheckAndInvoke());
    EXPECT_EQ(1, Calls());

    // Kind 4 compares classes; kind 6 does not; a null reference is never compared.
    MonoObject* unrelated = CreateScriptingObjectOfClass(GetScriptTestClass("KavraTests", "Unrelated"));
    MonoObject* derived = CreateScriptingObjectOfClass(GetScriptTestClass("KavraTests", "CacheDerived"));
    struct Case
    {
        const char* what;
        MonoObject* argument;
        bool checked;
        bool passes;
    };
    const Case cases[] = {
        {"unrelated, checked", unrelated, true, false},
        {"unrelated, unchecked", unrelated, false, true},
        {"derived, checked", derived, true, true},
        {"null, checked", nullptr, true, true},
    };
    for (const Case& c : cases)
    {
        ManagedInvocation call(Handler("TakesBase"));
        if (c.checked)
            call.arguments.AddPointer(c.argument);
        else
            call.arguments.AddObject(c.argument);
        EXPECT_EQ(c.passes, call.Check()) << c.what;
    }
    ManagedInvocation call(Handler("TakesBase"));
    call.arguments.AddPointer(derived);
    call.CheckAndInvoke();
    EXPECT_EQ("TakesBase CacheDerived", Last());
    EXPECT_EQ(0, m_Log.Count()) << m_Log.Text();
}

TEST_F(ManagedInvocationTest, CheckFailuresAndTheirMessages)
{
    ManagedInvocation none;
    EXPECT_FALSE(none.Check());
    EXPECT_EQ(nullptr, none.CheckAndInvoke());

    ManagedInvocation instanceWithoutTarget(Handler("Instance"));
    instanceWithoutTarget.context = 31;
    EXPECT_EQ(nullptr, instanceWithoutTarget.CheckAndInvoke());

    ManagedInvocation staticWithTarget(Handler("NoParameters"));
    staticWithTarget.target = CreateScriptingObjectOfClass(m_Handlers);
    staticWithTarget.context = 32;
    EXPECT_EQ(nullptr, staticWithTarget.CheckAndInvoke());
    EXPECT_EQ(0, Calls());

    const std::vector<LogEntry> entries = m_Log.Entries();
    ASSERT_EQ(4u, entries.size()) << m_Log.Text();
    EXPECT_EQ("Failed to call function because it was null", entries[0].text);
    EXPECT_EQ("Failed to call function because it was null", entries[1].text);
    EXPECT_EQ("Failed to call instance function Instance because the no object was provided", entries[2].text);
    EXPECT_EQ(31, entries[2].instanceID);
    EXPECT_EQ("Failed to call static function NoParameters because an object was provided", entries[3].text);
    EXPECT_EQ(32, entries[3].instanceID);
    for (const LogEntry& e : entries)
        EXPECT_EQ(LogType::Error, e.Type());

    // With a target the instance method runs.
    ManagedInvocationBase instance(Handler("Instance"));
    instance.target = CreateScriptingObjectOfClass(m_Handlers);
    ASSERT_TRUE(instance.Check());
    MonoObject* exception = reinterpret_cast<MonoObject*>(1);
    instance.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(1, Calls());
}

TEST_F(ManagedInvocationTest, ThrownExceptionsAreKeptAndLogged)
{
    ManagedInvocation call(Handler("Throw"));
    call.context = 77;
    call.arguments.AddInt(5);
    MonoObject* exception = nullptr;
    EXPECT_EQ(nullptr, call.Invoke(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(exception, call.exception);
    ASSERT_EQ(1, m_Log.Count());
    const LogEntry entry = m_Log.Entries()[0];
    EXPECT_EQ(LogType::Exception, entry.Type());
    EXPECT_EQ(77, entry.instanceID);
    EXPECT_EQ(0u, entry.text.find("InvalidOperationException: handler failed 5"));
    EXPECT_NE(std::string::npos, entry.text.find("KavraTests.Handlers:Throw ()"));

    // Not logged when told so; the exception is still kept. A later call that does not throw
    // clears it.
    m_Log.Clear();
    call.logException = false;
    EXPECT_EQ(nullptr, call.InvokeNoException());
    EXPECT_NE(nullptr, call.exception);
    EXPECT_EQ(0, m_Log.Count()) << m_Log.Text();
    ManagedInvocation fine(Handler("Add"));
    fine.arguments.AddInt(2);
    fine.arguments.AddInt(40);
    MonoObject* sum = fine.InvokeNoException();
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(42, *static_cast<int32_t*>(mono_object_unbox(sum)));
    EXPECT_EQ(nullptr, fine.exception);
}

TEST_F(ManagedInvocationTest, BooleanResults)
{
    struct Case
    {
        const char* method;
        int argument;
        bool result;
        bool threw;
    };
    const Case cases[] = {{"IsPositive", 4, true, false},
                          {"IsPositive", -4, false, false},
                          {"Nothing", 0, false, false},
                          {"Throw", 1, false, true}};
    for (const Case& c : cases)
    {
        ManagedInvocation call(Handler(c.method));
        call.logException = false;
        call.arguments.AddInt(c.argument);
        call.TrimArguments();
        MonoObject* exception = nullptr;
        EXPECT_EQ(c.result, call.InvokeBool(&exception)) << c.method << " " << c.argument;
        EXPECT_EQ(c.threw, exception != nullptr) << c.method;
    }
}

TEST_F(ManagedInvocationTest, MoreThanTenArgumentsAreRefused)
{
    ManagedInvocation ten(Handler("Ten"));
    for (int i = 1; i <= 10; ++i)
        ten.arguments.AddInt(i);
    MonoObject* sum = ten.CheckAndInvoke();
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(55, *static_cast<int32_t*>(mono_object_unbox(sum)));
    EXPECT_EQ(0, m_Log.Count()) << m_Log.Text();

    ManagedInvocation eleven(Handler("Ten"));
    for (int i = 1; i <= 10; ++i)
        eleven.arguments.AddInt(i);
    eleven.arguments.AddInt(11);
    eleven.arguments.AddString("twelve");
    EXPECT_TRUE(eleven.arguments.HasOverflowed());
    EXPECT_EQ(10, eleven.arguments.GetCount());
    EXPECT_EQ(1, m_Log.Count("A managed call takes at most 10 arguments"));
    EXPECT_FALSE(eleven.Check());
    EXPECT_EQ(nullptr, eleven.Invoke(nullptr));
    EXPECT_EQ(1, m_Log.Count("Failed to call function Ten because it was given more than 10 arguments"));
    EXPECT_EQ(1, Calls()); // only the call with ten arguments ran

    eleven.arguments.Clear();
    EXPECT_FALSE(eleven.arguments.HasOverflowed());
}

TEST_F(ManagedInvocationTest, ConstructionByName)
{
    ManagedInvocation byClass(m_Handlers, "NoParameters");
    ASSERT_NE(nullptr, byClass.method);
    ManagedInvocation byNames("KavraTests", "Handlers", "NoParameters");
    EXPECT_EQ(byClass.method, byNames.method);
    ManagedInvocation missingClass("KavraTests", "NoSuchClass", "NoParameters");
    EXPECT_EQ(nullptr, missingClass.method);
    ManagedInvocation missingMethod(m_Handlers, "NoSuchMethod");
    EXPECT_EQ(nullptr, missingMethod.method);
    EXPECT_EQ(nullptr, byNames.target);
    EXPECT_EQ(0, byNames.context);
    EXPECT_TRUE(byNames.logException);
    EXPECT_EQ(nullptr, byNames.exception);
    byNames.CheckAndInvoke();
    EXPECT_EQ(1, Calls());
}

TEST_F(ManagedInvocationTest, StaticCallsByName)
{
    int32_t a = 20, b = 22;
    void* arguments[] = {&a, &b};
    MonoObject* sum = ManagedInvocation::CallMethodByName(m_Handlers, "Add", arguments);
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(42, *static_cast<int32_t*>(mono_object_unbox(sum)));

    EXPECT_EQ(nullptr, ManagedInvocation::CallMethodByName(m_Handlers, "Subtract", arguments));
    EXPECT_EQ(1, m_Log.Count("Couldn't call method Subtract in class Handlers because it wasn't found."));

    int32_t value = 9;
    void* throwArguments[] = {&value};
    MonoObject* exception = nullptr;
    EXPECT_EQ(nullptr, ManagedInvocation::CallMethodByName(m_Handlers, "Throw", throwArguments, &exception));
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(1, m_Log.Count("InvalidOperationException: handler failed 9"));
    EXPECT_EQ(nullptr, ManagedInvocation::CallMethodByName(m_Handlers, "Throw", throwArguments));
    EXPECT_EQ(2, m_Log.Count("InvalidOperationException: handler failed 9"));

    EXPECT_EQ(nullptr, CallStaticMethodInEngineNamespaces("NoSuchEngineClass", "Run", nullptr));
    EXPECT_EQ(1, m_Log.Count("Couldn't call method Run because the class NoSuchEngineClass couldn't be found."));
}
