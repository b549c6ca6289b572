// Every internal call the engine assembly declares resolves to the function registered under its
// name, every registered name is declared, and the Time bindings work from script code.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/tokentype.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/LogCapture.h"
#include "Mono/InternalCallTestSupport.h"

namespace
{
struct DeclaredCall
{
    std::string name;
    MonoMethod* method;
};

// "Namespace.Class", nested classes joined with "/" as the runtime names them.
std::string InternalCallClassName(MonoClass* klass)
{
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
        return InternalCallClassName(outer) + "/" + mono_class_get_name(klass);
    const std::string nameSpace = mono_class_get_namespace(klass);
    return nameSpace.empty() ? mono_class_get_name(klass) : nameSpace + "." + mono_class_get_name(klass);
}

// Every method of every type of the image that is declared as an internal call.
std::vector<DeclaredCall> DeclaredInternalCalls(MonoImage* image)
{
    std::vector<DeclaredCall> calls;
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    const int rows = mono_table_info_get_rows(types);
    // Row 0 is the module's own pseudo type.
    for (int row = 1; row < rows; ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1));
        if (klass == nullptr)
        {
            ADD_FAILURE() << "type row " << row << " of the engine assembly does not load";
            continue;
        }
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) != 0)
                calls.push_back({InternalCallClassName(klass) + "::" + mono_method_get_name(method), method});
        }
    }
    return calls;
}

// A value type of at most 16 bytes that is neither a primitive nor an enum: the results a static
// internal call cannot return directly (Mono's reflection calls it with the native convention).
bool IsSmallStructResult(MonoMethod* method)
{
    MonoType* result = mono_signature_get_return_type(mono_method_signature(method));
    if (result == nullptr || mono_type_get_type(result) != MONO_TYPE_VALUETYPE)
        return false;
    MonoClass* klass = mono_class_from_mono_type(result);
    uint32_t alignment = 0;
    return !mono_class_is_enum(klass) && mono_class_value_size(klass, &alignment) <= 16;
}

bool IsStatic(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    return (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_STATIC) != 0;
}

// The static methods with a body that return a small value type: each stands in front of an
// internal call of the out-parameter form and keeps its own name registered as well.
std::set<std::string> StructResultWrappers(MonoImage* image)
{
    std::set<std::string> names;
    const MonoTableInfo* types = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row < mono_table_info_get_rows(types); ++row)
    {
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row + 1));
        if (klass == nullptr)
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0 && IsStatic(method) &&
                IsSmallStructResult(method))
                names.insert(InternalCallClassName(klass) + "::" + mono_method_get_name(method));
        }
    }
    return names;
}

std::map<std::string, const void*> RegisteredCalls()
{
    std::map<std::string, const void*> registered;
    for (int i = 0; i < GetRegisteredInternalCallCount(); ++i)
    {
        const InternalCallEntry& entry = GetRegisteredInternalCall(i);
        EXPECT_NE(entry.name, nullptr) << "entry " << i;
        EXPECT_NE(entry.function, nullptr) << (entry.name != nullptr ? entry.name : "?");
        if (entry.name == nullptr)
            continue;
        EXPECT_TRUE(registered.emplace(entry.name, entry.function).second) << entry.name << " is registered twice";
    }
    return registered;
}
}

TEST(InternalCalls, EveryDeclaredCallResolvesToTheFunctionRegisteredUnderItsName)
{
    const std::vector<DeclaredCall> declared = DeclaredInternalCalls(GetScriptTestEngineImage());
    const std::map<std::string, const void*> registered = RegisteredCalls();
    ASSERT_FALSE(declared.empty());
    for (const DeclaredCall& call : declared)
    {
        auto found = registered.find(call.name);
        EXPECT_TRUE(found != registered.end()) << call.name << " is declared but not registered";
        void* resolved = mono_lookup_internal_call(call.method);
        EXPECT_NE(resolved, nullptr) << call.name;
        if (found != registered.end())
        {
            EXPECT_EQ(resolved, found->second) << call.name;
        }
    }
}

TEST(InternalCalls, EveryRegisteredNameIsDeclaredInTheEngineAssembly)
{
    std::set<std::string> declared;
    for (const DeclaredCall& call : DeclaredInternalCalls(GetScriptTestEngineImage()))
        declared.insert(call.name);
    const std::set<std::string> wrappers = StructResultWrappers(GetScriptTestEngineImage());
    const std::map<std::string, const void*> registered = RegisteredCalls();
    ASSERT_GT(registered.size(), 0u);
    for (const auto& entry : registered)
        EXPECT_EQ(declared.count(entry.first) + wrappers.count(entry.first), 1u)
            << entry.first << " is registered but not declared";
}

// Through MethodInfo.Invoke such a call would fault: each is declared in the out-parameter form.
TEST(InternalCalls, NoStaticCallReturnsASmallValueTypeDirectly)
{
    int checkedCalls = 0;
    for (const DeclaredCall& call : DeclaredInternalCalls(GetScriptTestEngineImage()))
    {
        if (!IsStatic(call.method))
            continue;
        ++checkedCalls;
        EXPECT_FALSE(IsSmallStructResult(call.method)) << call.name;
    }
    EXPECT_GT(checkedCalls, 0);
}

TEST(InternalCalls, TheTextureClassesDeclareTheirCallsAndEachIsRegistered)
{
    const std::map<std::string, const void*> registered = RegisteredCalls();
    int count = 0;
    for (const DeclaredCall& call : DeclaredInternalCalls(GetScriptTestEngineImage()))
    {
        const std::string className = call.name.substr(0, call.name.find("::"));
        if (className != "KavraEngine.Texture" && className != "KavraEngine.Texture2D" &&
            className != "KavraEngine.Cubemap" && className != "KavraEngine.Texture3D" &&
            className != "KavraEngine.RenderTexture")
            continue;
        ++count;
        EXPECT_EQ(registered.count(call.name), 1u) << call.name;
    }
    EXPECT_EQ(count, 96);
}

// Component's searches are bound under their own names, both declared by the engine assembly.
TEST(InternalCalls, ComponentSearchesAreBoundUnderTheirOwnNames)
{
    std::set<std::string> declared;
    for (const DeclaredCall& call : DeclaredInternalCalls(GetScriptTestEngineImage()))
        declared.insert(call.name);
    const std::map<std::string, const void*> registered = RegisteredCalls();
    for (const char* name : {"KavraEngine.Component::GetComponents",
                             "KavraEngine.Component::GetComponentsWithCorrectReturnType",
                             "KavraEngine.GameObject::GetComponentsInternal"})
    {
        EXPECT_EQ(registered.count(name), 1u) << name;
        EXPECT_EQ(declared.count(name), 1u) << name;
    }
    EXPECT_EQ(registered.count("KavraEngine.Component::GetComponentsInternal"), 0u);
}

// The bindings of Transform, Random, Vector3 and Quaternion under the names they are listed with: each
// is registered, and resolves to its function where the engine assembly declares it as an internal call
// (the struct-result ones are methods with a body there, in front of their out-parameter form).
TEST(InternalCalls, TransformRandomVector3AndQuaternionAreBoundUnderTheirListedNames)
{
    // Class, then its methods, separated by spaces.
    const char* const kListed[] = {
        "KavraEngine.Transform INTERNAL_get_position INTERNAL_set_position INTERNAL_get_localPosition "
        "INTERNAL_set_localPosition INTERNAL_get_localEulerAngles INTERNAL_set_localEulerAngles INTERNAL_get_rotation "
        "INTERNAL_set_rotation INTERNAL_get_localRotation INTERNAL_set_localRotation INTERNAL_get_localScale "
        "INTERNAL_set_localScale get_parent set_parent INTERNAL_get_worldToLocalMatrix INTERNAL_get_localToWorldMatrix "
        "INTERNAL_CALL_RotateAroundInternal INTERNAL_CALL_RotateAround INTERNAL_CALL_RotateAroundLocal "
        "INTERNAL_CALL_LookAt INTERNAL_CALL_TransformDirection INTERNAL_CALL_InverseTransformDirection "
        "INTERNAL_CALL_TransformPoint INTERNAL_CALL_InverseTransformPoint get_root get_childCount GetChildCount "
        "GetChild DetachChildren Find INTERNAL_get_lossyScale IsChildOf get_hasChanged set_hasChanged",
        "KavraEngine.Random get_seed set_seed Range RandomRangeInt get_value get_insideUnitSphere GetRandomUnitCircle "
        "get_onUnitSphere get_rotation get_rotationUniform",
        "KavraEngine.Vector3 INTERNAL_CALL_Slerp INTERNAL_CALL_Internal_OrthoNormalize2 "
        "INTERNAL_CALL_Internal_OrthoNormalize3 INTERNAL_CALL_RotateTowards",
        "KavraEngine.Quaternion INTERNAL_CALL_AngleAxis INTERNAL_CALL_AxisAngle INTERNAL_CALL_FromToRotation "
        "INTERNAL_CALL_LookRotation INTERNAL_CALL_Slerp INTERNAL_CALL_UnclampedSlerp INTERNAL_CALL_Lerp "
        "INTERNAL_CALL_Inverse INTERNAL_CALL_Internal_ToEulerRad INTERNAL_CALL_Internal_FromEulerRad "
        "INTERNAL_CALL_Internal_ToAxisAngleRad",
    };
    std::map<std::string, MonoMethod*> declared;
    for (const DeclaredCall& call : DeclaredInternalCalls(GetScriptTestEngineImage()))
        declared.emplace(call.name, call.method);
    const std::set<std::string> wrappers = StructResultWrappers(GetScriptTestEngineImage());
    const std::map<std::string, const void*> registered = RegisteredCalls();
    size_t listed = 0;
    for (const char* bound : kListed)
    {
        std::istringstream words(bound);
        std::string className, method;
        words >> className;
        while (words >> method)
        {
            const std::string name = className + "::" + method;
            ++listed;
            auto found = registered.find(name);
            ASSERT_TRUE(found != registered.end()) << name << " is not registered";
            auto call = declared.find(name);
            if (call != declared.end())
                EXPECT_EQ(mono_lookup_internal_call(call->second), found->second) << name;
            else
                EXPECT_EQ(wrappers.count(name), 1u)
                    << name << " is neither an internal call nor a struct-result wrapper";
        }
    }
    EXPECT_EQ(listed, 59u);
}

// Calls returning a Rect, Matrix4x4, Quaternion, Vector3 or Color answer through MethodInfo.Invoke
// what they answer to a direct call.
// Disabled while open: this runtime marks an internal call's signature as a native call, and its
// reflection invoker calls a static method's managed-to-native wrapper with the native convention
// (a 12- or 16-byte structure comes back in registers, no result buffer is passed), while the
// wrapper uses the managed one (it stores the result through a buffer pointer it was not given):
// the static Rect, Quaternion and Vector3 calls fault or answer garbage. Instance calls and 64-byte
// results agree. Clearing the mark is refused by the runtime's own checks.
TEST(InternalCalls, StructReturningCallsAnswerTheSameThroughReflection)
{
    MonoObject* result = InvokeStatic(GetScriptTestImage(), "KavraTests", "StructReturnProbe", "Run", nullptr);
    ASSERT_NE(result, nullptr);
    const std::string text = ToUTF8(reinterpret_cast<MonoString*>(result));
    int lines = 0;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        const size_t call = line.find(' ');
        const size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        EXPECT_EQ(line.substr(call + 1, bar - call - 1), line.substr(bar + 3)) << line.substr(0, call);
        ++lines;
    }
    EXPECT_EQ(lines, 19) << text;
}

TEST(InternalCalls, RegisteringASecondTimeAddsNothing)
{
    const int count = GetRegisteredInternalCallCount();
    RegisterAllInternalCalls();
    EXPECT_EQ(GetRegisteredInternalCallCount(), count);
}

TEST(InternalCalls, AnIndexOutOfRangeGivesAnEmptyEntry)
{
    for (int index : {-1, GetRegisteredInternalCallCount()})
    {
        const InternalCallEntry& entry = GetRegisteredInternalCall(index);
        EXPECT_EQ(entry.name, nullptr);
        EXPECT_EQ(entry.function, nullptr);
    }
}

namespace
{
// A time manager of its own in the manager table for each test.
class TimeBindingsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(
            Object::AllocateAndAssignInstanceID(TimeManager::Factory(kMemBaseObject, kCreateObjectDefault)));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Saved);
        DeleteObjectInternal(m_Time);
    }

    static MonoObject* Call(const char* method, void** args = nullptr)
    {
        return InvokeStatic(GetScriptTestImage(), "KavraTests", "TimeProbe", method, args);
    }
    static float GetFloat(const char* method)
    {
        MonoObject* result = Call(method);
        return result != nullptr ? *static_cast<float*>(mono_object_unbox(result)) : NAN;
    }
    static int32_t GetInt(const char* method)
    {
        MonoObject* result = Call(method);
        return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : -12345;
    }
    static void SetFloat(const char* method, float value)
    {
        void* args[] = {&value};
        Call(method, args);
    }
    static void SetInt(const char* method, int32_t value)
    {
        void* args[] = {&value};
        Call(method, args);
    }

    Object* m_Saved = nullptr;
    TimeManager* m_Time = nullptr;
};
}

TEST_F(TimeBindingsFixture, GettersReadTheActiveClockAndTheManagersSettings)
{
    // Frames of 1/40 s at a capture rate (independent of real time): a level load at 12.5 s, then
    // on to 14.75 s; the fixed steps catch up to 14.74.
    m_Time->ResetTime();
    m_Time->SetCaptureFrameRate(40);
    for (int frame = 0; frame < 500; ++frame)
        m_Time->Update();
    m_Time->NoteLevelLoaded();
    for (int frame = 0; frame < 90; ++frame)
        m_Time->Update();
    while (m_Time->StepFixedTime())
    {
    }
    m_Time->SetCaptureFrameRate(-3);

    const struct
    {
        const char* getter;
        float expected;
    } floats[] = {
        {"GetTime", 14.75f},
        {"GetTimeSinceLevelLoad", 2.25f},
        {"GetDeltaTime", 0.025f},
        {"GetSmoothDeltaTime", 0.025f},
        {"GetFixedTime", 14.74f},
        {"GetFixedDeltaTime", 0.02f},
        {"GetMaximumDeltaTime", 0.33333334f},
        {"GetTimeScale", 1.0f},
    };
    for (const auto& row : floats)
        EXPECT_FLOAT_EQ(GetFloat(row.getter), row.expected) << row.getter;

    const struct
    {
        const char* getter;
        int32_t expected;
    } ints[] = {
        {"GetFrameCount", 590},
        {"GetRenderedFrameCount", 590},
        {"GetCaptureFramerate", -3},
    };
    for (const auto& row : ints)
        EXPECT_EQ(GetInt(row.getter), row.expected) << row.getter;
    EXPECT_GE(GetFloat("GetRealtimeSinceStartup"), 0.0f);
}

TEST_F(TimeBindingsFixture, InsideAFixedStepScriptsReadWhatTheActiveClockHolds)
{
    // Frame time 3 s; inside the second fixed step the active clock holds the fixed step's values.
    m_Time->ResetTime();
    m_Time->SetCaptureFrameRate(10);
    for (int frame = 0; frame < 30; ++frame)
        m_Time->Update();
    ASSERT_TRUE(m_Time->StepFixedTime());
    ASSERT_TRUE(m_Time->StepFixedTime());
    EXPECT_FLOAT_EQ(GetFloat("GetTime"), 0.02f);
    EXPECT_FLOAT_EQ(GetFloat("GetDeltaTime"), 0.02f);
    while (m_Time->StepFixedTime())
    {
    }
    EXPECT_FLOAT_EQ(GetFloat("GetTime"), 3.0f);
    EXPECT_FLOAT_EQ(GetFloat("GetDeltaTime"), 0.1f);
}

TEST_F(TimeBindingsFixture, TimeScaleOutOfRangeIsRefusedWithAnErrorAndKeepsTheValue)
{
    const float accepted[] = {0.0f, 100.0f, 0.5f};
    for (float scale : accepted)
    {
        LogCapture log;
        SetFloat("SetTimeScale", scale);
        EXPECT_FLOAT_EQ(GetFloat("GetTimeScale"), scale);
        EXPECT_EQ(log.Count(), 0) << log.Text();
    }
    const float refused[] = {100.5f, -0.1f, NAN};
    for (float scale : refused)
    {
        LogCapture log(LogCapture::kQuietConsole);
        SetFloat("SetTimeScale", scale);
        EXPECT_FLOAT_EQ(GetFloat("GetTimeScale"), 0.5f) << scale;
        ASSERT_EQ(log.Count(), 1) << scale;
        EXPECT_EQ(log.Entries()[0].text, "Time.timeScale is out of range. Needs to be between 0 and 100.");
        EXPECT_EQ(log.Entries()[0].Type(), LogType::Error);
    }
}

TEST_F(TimeBindingsFixture, FixedDeltaTimeIsClampedAndRaisesTheMaximumDeltaTime)
{
    const struct
    {
        float set;
        float fixedDelta;
        float maximumDelta;
    } cases[] = {
        {0.01f, 0.01f, 0.33333334f},
        {0.0f, 0.0001f, 0.33333334f},
        {-4.0f, 0.0001f, 0.33333334f},
        {0.5f, 0.5f, 0.5f},
        {20.0f, 10.0f, 10.0f},
    };
    for (const auto& row : cases)
    {
        SetFloat("SetFixedDeltaTime", row.set);
        EXPECT_FLOAT_EQ(GetFloat("GetFixedDeltaTime"), row.fixedDelta) << row.set;
        EXPECT_FLOAT_EQ(GetFloat("GetMaximumDeltaTime"), row.maximumDelta) << row.set;
    }
}

TEST_F(TimeBindingsFixture, MaximumDeltaTimeNeverFallsBelowTheFixedDeltaTime)
{
    SetFloat("SetFixedDeltaTime", 0.05f);
    SetFloat("SetMaximumDeltaTime", 0.01f);
    EXPECT_FLOAT_EQ(GetFloat("GetMaximumDeltaTime"), 0.05f);
    SetFloat("SetMaximumDeltaTime", 0.25f);
    EXPECT_FLOAT_EQ(GetFloat("GetMaximumDeltaTime"), 0.25f);
}

TEST_F(TimeBindingsFixture, NaNStepsAreRefusedAndKeepTheOldValues)
{
    SetFloat("SetFixedDeltaTime", 0.04f);
    SetFloat("SetMaximumDeltaTime", 0.2f);
    const struct
    {
        const char* setter;
        float value;
    } cases[] = {
        {"SetFixedDeltaTime", NAN},
        {"SetFixedDeltaTime", -NAN},
        {"SetMaximumDeltaTime", NAN},
        {"SetMaximumDeltaTime", -NAN},
    };
    for (const auto& row : cases)
    {
        SetFloat(row.setter, row.value);
        EXPECT_FLOAT_EQ(GetFloat("GetFixedDeltaTime"), 0.04f) << row.setter;
        EXPECT_FLOAT_EQ(GetFloat("GetMaximumDeltaTime"), 0.2f) << row.setter;
    }
}

TEST_F(TimeBindingsFixture, CaptureFramerateIsStoredUnchecked)
{
    for (int32_t rate : {25, 0, -3})
    {
        SetInt("SetCaptureFramerate", rate);
        EXPECT_EQ(GetInt("GetCaptureFramerate"), rate);
    }
}

TEST_F(TimeBindingsFixture, RealtimeSinceStartupNeverRunsBackwards)
{
    const float first = GetFloat("GetRealtimeSinceStartup");
    EXPECT_GE(first, 0.0f);
    EXPECT_GE(GetFloat("GetRealtimeSinceStartup"), first);
}
