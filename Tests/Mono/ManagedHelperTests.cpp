// The managed helpers of the engine assembly that the engine calls: exception and stack-trace
// text, calls by name, attribute queries, wrapper equality and the call-backs it looks up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/object.h>

#include "Mono/InternalCallTestSupport.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Read from a constant and not from the runtime, so these can be initialised before the
// environment's SetUp runs. With no project folder set, stack frames are expected to carry this
// full path.
const std::string kScriptsFolder = GetScriptTestSourceFolder();
const std::string kProbeFile = kScriptsFolder + "/HelperProbes.cs";

// The line of the probe source that carries the marker.
int MarkerLine(const char* marker)
{
    // Expected line numbers come from markers, so edits to the probe source do not break the
    // tests. The search is for a substring: a marker that begins another one matches whichever
    // comes first in the file.
    const int line = FindScriptTestSourceLine("HelperProbes.cs", (std::string("// MARK:") + marker).c_str());
    EXPECT_GT(line, 0) << "no marker " << marker;
    return line;
}

// Splits at newlines. A final newline adds no empty entry, but an empty line in the middle is
// kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines, so callers check for that or
// use at(0) before reading the first.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Index of the first line at or after from that equals text; -1 when none.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (int i = from; i < int(lines.size()); ++i)
    {
        if (lines[i] == text)
            return i;
    }
    return -1;
}

// Leaving exception null makes any throw a test failure; tests that expect one must pass a
// pointer.
MonoObject* CallEngine(const char* className, const char* method, void** args, MonoObject** exception = nullptr)
{
    return InvokeStatic(GetScriptTestEngineImage(), "KavraEngine", className, method, args, exception);
}

// The folder is kept on the managed side and outlives the test that sets it, so each caller puts
// back the empty folder when done. Otherwise later tests that expect full paths would see relative
// ones.
void SetProjectFolder(const std::string& folder)
{
    void* args[] = {mono_string_new(GetScriptTestDomain(), folder.c_str())};
    CallEngine("StackTraceUtility", "SetProjectFolder", args);
}

struct ExceptionText
{
    std::string message;
    std::string stackTrace;
};

ExceptionText ExtractExceptionText(MonoObject* exception)
{
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    // Mono takes a reference argument as the object pointer itself, but an out parameter as the
    // address of the variable to fill, hence the & on the two strings only.
    void* args[] = {exception, &message, &stackTrace};
    CallEngine("StackTraceUtility", "ExtractStringFromExceptionInternal", args);
    // A string the helper leaves null shows up as "<null>", so it cannot be mistaken for empty
    // text.
    return {ToUTF8(message), ToUTF8(stackTrace)};
}

MonoObject* TypeObject(MonoImage* image, const char* nameSpace, const char* name)
{
    MonoClass* klass = FindTestClass(image, nameSpace, name);
    EXPECT_NE(klass, nullptr) << name;
    // Managed parameters of type Type need the reflection object, not the MonoClass. It is made in
    // the test domain, where the calls run.
    return klass != nullptr ? (MonoObject*)mono_type_get_object(GetScriptTestDomain(), mono_class_get_type(klass)) : nullptr;
}

// Builds the expected text of one frame of a parameterless ThrowProbe method: "Here",
// "HelperProbes.cs" and 12 give "KavraTests.ThrowProbe:Here () (at HelperProbes.cs:12)".
std::string Frame(const char* method, const std::string& file, int line)
{
    return std::string("KavraTests.ThrowProbe:") + method + " () (at " + file + ":" + std::to_string(line) + ")";
}
}

TEST(StackTraceUtility, ExceptionTextNamesTheFirstThrowAndListsEachRethrowWithItsFrames)
{
    // CatchNested hands back the outer exception as its return value, so nothing is thrown out of
    // the call. The outer ArgumentException wraps the InvalidOperationException.
    MonoObject* exception = InvokeStatic(GetScriptTestImage(), "KavraTests", "ThrowProbe", "CatchNested", nullptr);
    ASSERT_EQ(ClassNameOf(exception), "ArgumentException");

    const ExceptionText text = ExtractExceptionText(exception);
    // The message comes from the innermost exception, although the outer one was passed in.
    EXPECT_EQ(text.message, "InvalidOperationException: inner");
    const std::vector<std::string> lines = Lines(text.stackTrace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Frame("Inner", kProbeFile, MarkerLine("inner-throw")));
    const int rethrow = FindLine(lines, "Rethrow as ArgumentException: outer", 1);
    ASSERT_GT(rethrow, 0) << text.stackTrace;
    // The frame of the outer throw must directly follow its rethrow heading; a frame further down
    // would give a larger index and fail.
    EXPECT_EQ(FindLine(lines, Frame("Outer", kProbeFile, MarkerLine("outer-throw")), rethrow), rethrow + 1)
        << text.stackTrace;
}

TEST(StackTraceUtility, PathsInsideTheProjectFolderBecomeRelative)
{
    MonoObject* exception = InvokeStatic(GetScriptTestImage(), "KavraTests", "ThrowProbe", "CatchNested", nullptr);
    // Set after the exception was thrown: its paths are shortened when the text is extracted, not
    // at the throw. The trace from Here, in contrast, is taken while the folder is set.
    SetProjectFolder(kScriptsFolder + "/");
    const ExceptionText text = ExtractExceptionText(exception);
    MonoString* here = (MonoString*)InvokeStatic(GetScriptTestImage(), "KavraTests", "ThrowProbe", "Here", nullptr);
    // Reset before the checks, so that a failing one, or at(0) throwing on an empty trace, cannot
    // leave the folder set for later tests.
    SetProjectFolder("");

    EXPECT_EQ(Lines(text.stackTrace).at(0), Frame("Inner", "HelperProbes.cs", MarkerLine("inner-throw")));
    EXPECT_EQ(Lines(ToUTF8(here)).at(0), Frame("Here", "HelperProbes.cs", MarkerLine("here")));
}

TEST(StackTraceUtility, TheEnginesExceptionInfoPointsAtTheFirstThrow)
{
    CommonScriptingClasses& common = GetScriptTestCommonClasses();
    ScriptMethodCache& methods = GetScriptTestMethodCache();
    // ExtractManagedExceptionInfo receives only the exception and the result to fill, so the
    // managed helpers are put in place in the common classes before it is called.
    common.extractStringFromExceptionInternal =
        methods.FindMethod("KavraEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", 0);
    common.postprocessStacktrace = methods.FindMethod("KavraEngine", "StackTraceUtility", "PostprocessStacktrace", 0);
    ASSERT_NE(common.extractStringFromExceptionInternal, nullptr);
    ASSERT_NE(common.postprocessStacktrace, nullptr);

    MonoObject* exception = InvokeStatic(GetScriptTestImage(), "KavraTests", "ThrowProbe", "CatchNested", nullptr);
    SetProjectFolder(kScriptsFolder + "/");
    ManagedExceptionInfo info;
    ExtractManagedExceptionInfo(exception, info);
    // Both resets come before the checks, for the same reason as the folder reset in the test
    // above.
    SetProjectFolder("");
    ResetScriptTestStackTraceUtility();

    EXPECT_EQ(info.message, "InvalidOperationException: inner");
    // File and line must be those of the first frame, the inner throw, and not those of the place
    // that rethrew. The file is relative because the project folder was set during extraction.
    EXPECT_EQ(info.file, "HelperProbes.cs");
    EXPECT_EQ(info.line, MarkerLine("inner-throw"));
    EXPECT_EQ(Lines(info.processedStackTrace).at(0), Frame("Inner", "HelperProbes.cs", MarkerLine("inner-throw")));
}

TEST(StackTraceUtility, ExtractStackTraceStartsAtTheCaller)
{
    MonoString* here = (MonoString*)InvokeStatic(GetScriptTestImage(), "KavraTests", "ThrowProbe", "Here", nullptr);
    const std::vector<std::string> lines = Lines(ToUTF8(here));
    ASSERT_FALSE(lines.empty());
    // The first line is the method that asked for the trace, so the helper's own frames must not
    // appear above it.
    EXPECT_EQ(lines[0], Frame("Here", kProbeFile, MarkerLine("here")));
}

TEST(StackTraceUtility, SomethingOtherThanAnExceptionIsRefusedWithAnException)
{
    MonoObject* text = (MonoObject*)mono_string_new(GetScriptTestDomain(), "not an exception");
    // Null and an object of the wrong class must both end in the same exception.
    for (MonoObject* argument : {(MonoObject*)nullptr, text})
    {
        MonoString* message = nullptr;
        MonoString* stackTrace = nullptr;
        void* args[] = {argument, &message, &stackTrace};
        // Passing a pointer keeps the expected exception from failing the test. If nothing is
        // thrown it stays null, and the comparison fails with "<null>".
        MonoObject* thrown = nullptr;
        CallEngine("StackTraceUtility", "ExtractStringFromExceptionInternal", args, &thrown);
        EXPECT_EQ(ClassNameOf(thrown), "ArgumentException");
    }
}

TEST(StackTraceUtility, PostprocessingTidiesLinesAndPaths)
{
    // One trace with everything that needs tidying: a carriage return, an empty line, leading
    // spaces, a frame of the utility itself, backslashes in a path inside the project folder, a
    // path outside it, and a rethrow heading. The last line has no newline, yet the expected text
    // ends with one.
    const char* trace = "A.B:C () (at C:\\proj\\Game\\X.cs:3)\r\n\n  KavraEngine.StackTraceUtility:F ()\nD.E:F (Int32) (at /elsewhere/Y.cs:7)\nRethrow as Exception: x";
    const struct
    {
        const char* input;
        // True drops the frames of StackTraceUtility; false keeps them but still trims their
        // indentation.
        bool strip;
        const char* expected;
    } cases[] = {
        {trace, true, "A.B:C () (at Game/X.cs:3)\nD.E:F (Int32) (at /elsewhere/Y.cs:7)\nRethrow as Exception: x\n"},
        {trace, false,
         "A.B:C () (at Game/X.cs:3)\nKavraEngine.StackTraceUtility:F ()\nD.E:F (Int32) (at /elsewhere/Y.cs:7)\nRethrow as Exception: x\n"},
        {"", true, ""},
        {nullptr, true, ""},
    };
    // With this folder, "C:\proj\Game\X.cs" loses its front and has its slashes turned, giving
    // "Game/X.cs". "/elsewhere/Y.cs" does not start with it and stays whole.
    SetProjectFolder("C:\\proj\\");
    for (const auto& row : cases)
    {
        // A value argument is passed by address, so it needs a variable of the managed boolean's
        // own size, not a C++ bool.
        MonoBoolean strip = row.strip;
        void* args[] = {row.input != nullptr ? mono_string_new(GetScriptTestDomain(), row.input) : nullptr, &strip};
        MonoString* result = (MonoString*)CallEngine("StackTraceUtility", "PostprocessStacktrace", args);
        // Null input must give an empty string and not null, which ToUTF8 would show as "<null>".
        EXPECT_EQ(ToUTF8(result), row.expected) << (row.input != nullptr ? row.input : "null") << " strip " << row.strip;
    }
    SetProjectFolder("");
}

TEST(KavraException, IsMadeFromTheEngineAssemblyWithTheGivenMessage)
{
    // This exception is created but never thrown, so the text extraction below also has to cope
    // with one that has no stack trace.
    MonoException* exception = mono_exception_from_name_msg(GetScriptTestEngineImage(), "KavraEngine", "KavraException", "boom");
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ClassNameOf((MonoObject*)exception), "KavraException");
    EXPECT_EQ(ExtractExceptionText((MonoObject*)exception).message, "KavraException: boom");
}

namespace
{
MonoObject* NewInvokeTarget()
{
    return InvokeStatic(GetScriptTestImage(), "KavraTests", "InvokeTarget", "Make", nullptr);
}

std::string ReceivedOf(MonoObject* target)
{
    // InvokeTarget's methods leave what they were given in this field, which shows that the call
    // reached this very object and not just that something was returned.
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(target), "received");
    return ToUTF8((MonoString*)mono_field_get_value_object(GetScriptTestDomain(), field, target));
}
}

TEST(SetupCoroutine, InvokeMemberCallsAnInstanceMethodByNameWithOrWithoutItsArgument)
{
    MonoObject* target = NewInvokeTarget();
    // The three arguments are the target, the method name and the value to hand over.
    void* greet[] = {target, mono_string_new(GetScriptTestDomain(), "Greet"), mono_string_new(GetScriptTestDomain(), "Ann")};
    MonoObject* result = CallEngine("SetupCoroutine", "InvokeMember", greet);
    EXPECT_EQ(ToUTF8((MonoString*)result), "hello Ann");
    EXPECT_EQ(ReceivedOf(target), "Ann");

    // A null third argument means a call without arguments, so a parameterless method has to be
    // found. The call gives null back, and only the field shows that it ran.
    void* noArgument[] = {target, mono_string_new(GetScriptTestDomain(), "Ping"), nullptr};
    EXPECT_EQ(CallEngine("SetupCoroutine", "InvokeMember", noArgument), nullptr);
    EXPECT_EQ(ReceivedOf(target), "ping");
}

TEST(SetupCoroutine, InvokeStaticCallsAStaticMethodOfTheGivenType)
{
    int32_t value = 21;
    // The value has to be boxed, because an argument given as a plain object is a reference.
    // Passing &value, as for an int parameter, would make Mono treat the stack address as an
    // object.
    void* args[] = {TypeObject(GetScriptTestImage(), "KavraTests", "InvokeTarget"), mono_string_new(GetScriptTestDomain(), "Twice"),
                    mono_value_box(GetScriptTestDomain(), mono_get_int32_class(), &value)};
    MonoObject* result = CallEngine("SetupCoroutine", "InvokeStatic", args);
    ASSERT_NE(result, nullptr);
    // Unboxing yields a pointer to the value inside the result object: 21 went in, so 42 is
    // expected.
    EXPECT_EQ(*(int32_t*)mono_object_unbox(result), 42);
}

TEST(SetupCoroutine, AnExceptionOfTheCalledMethodReachesTheEngineWithItsOwnText)
{
    MonoObject* target = NewInvokeTarget();
    const struct
    {
        const char* method;
        const char* thrownClass;
        // Null where only the class of the exception is checked.
        const char* message;
    } cases[] = {
        {"Fail", "TargetInvocationException", "InvalidOperationException: failed x"},
        {"NoSuchMethod", "MissingMethodException", nullptr},
        {"greet", "MissingMethodException", nullptr}, // names match exactly
    };
    for (const auto& row : cases)
    {
        void* args[] = {target, mono_string_new(GetScriptTestDomain(), row.method), mono_string_new(GetScriptTestDomain(), "x")};
        MonoObject* thrown = nullptr;
        CallEngine("SetupCoroutine", "InvokeMember", args, &thrown);
        // A method that throws arrives wrapped in a TargetInvocationException, while a name that
        // is not found fails before any call is made.
        ASSERT_EQ(ClassNameOf(thrown), row.thrownClass) << row.method;
        if (row.message != nullptr)
        {
            // Extraction reports the innermost exception, so the wrapper disappears from the
            // message. The "x" at its end is the argument passed above.
            EXPECT_EQ(ExtractExceptionText(thrown).message, row.message);
        }
    }
}

TEST(AttributeHelperEngine, RequiredComponentsComeFromTheClassAndItsBases)
{
    const struct
    {
        const char* className;
        // The comparison below is by order as well as content, so the sequence in which the helper
        // lists the requirements matters.
        std::vector<std::string> required; // empty: null
    } cases[] = {
        {"RequiresMore", {"Behaviour", "Component", "Camera"}},
        {"RequiresCamera", {"Camera"}},
        {"RequiresNothing", {}},
    };
    for (const auto& row : cases)
    {
        void* args[] = {TypeObject(GetScriptTestImage(), "KavraTests", row.className)};
        MonoArray* result = (MonoArray*)CallEngine("AttributeHelperEngine", "GetRequiredComponents", args);
        // A class without requirements must give null, not an empty array.
        if (row.required.empty())
        {
            EXPECT_EQ(result, nullptr) << row.className;
            continue;
        }
        ASSERT_NE(result, nullptr) << row.className;
        std::vector<std::string> names;
        for (uintptr_t i = 0; i < mono_array_length(result); ++i)
        {
            MonoReflectionType* type = mono_array_get(result, MonoReflectionType*, i);
            // The array holds reflection objects; each leads through its MonoType to the class
            // whose name is compared.
            names.push_back(mono_class_get_name(mono_class_from_mono_type(mono_reflection_type_get_type(type))));
        }
        EXPECT_EQ(names, row.required) << row.className;
    }
}

TEST(AttributeHelperEngine, ScriptsOfThePlayerAreNoEditorScripts)
{
    for (const char* name : {"RequiresMore", "InvokeTarget"})
    {
        void* args[] = {TypeObject(GetScriptTestImage(), "KavraTests", name)};
        MonoObject* result = CallEngine("AttributeHelperEngine", "CheckIsEditorScript", args);
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(*(MonoBoolean*)mono_object_unbox(result)) << name;
    }
}

namespace
{
// A wrapper made as the engine makes them (no constructor), with the two fields set.
MonoObject* NewWrapper(int32_t instanceID, bool linked)
{
    // This script class inherits the two fields from the engine's Object, which is why they are
    // looked up there.
    MonoClass* klass = FindTestClass(GetScriptTestImage(), "KavraTests", "RequiresNothing");
    // Only allocates zeroed memory; the fields hold nothing useful until they are set below.
    MonoObject* wrapper = mono_object_new(GetScriptTestDomain(), klass);
    MonoClass* object = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", "Object");
    // A null pointer marks the wrapper as gone. For a live one, its own address serves as a
    // non-null value that differs from wrapper to wrapper.
    void* pointer = linked ? (void*)wrapper : nullptr;
    // The setter copies a value field from the address it is given, so the pointer field below is
    // passed as &pointer too.
    mono_field_set_value(wrapper, mono_class_get_field_from_name(object, "m_InstanceID"), &instanceID);
    mono_field_set_value(wrapper, mono_class_get_field_from_name(object, "m_CachedPtr"), &pointer);
    return wrapper;
}

bool Compare(const char* method, MonoObject* a, MonoObject* b)
{
    void* args[] = {a, b};
    MonoObject* result = InvokeStatic(GetScriptTestImage(), "KavraTests", "EqualityProbe", method, args);
    // A null result counts as false. If the probe is missing or throws, InvokeStatic has already
    // recorded a failure, so cases that expect false do not pass unnoticed.
    return result != nullptr && *(MonoBoolean*)mono_object_unbox(result) != 0;
}
}

TEST(ObjectEquality, GoneWrappersEqualNullAndLiveOnesCompareByInstanceID)
{
    MonoObject* live = NewWrapper(-2, true);
    // Same ID as live but a different pointer, so the two are equal only if the comparison goes by
    // instance ID.
    MonoObject* sameObject = NewWrapper(-2, true);
    MonoObject* other = NewWrapper(-4, true);
    MonoObject* gone = NewWrapper(-6, false);
    // The two gone wrappers have different IDs. They still compare equal, since each counts as
    // null.
    MonoObject* otherGone = NewWrapper(-8, false);
    const struct
    {
        const char* what;
        MonoObject* a;
        MonoObject* b;
        bool equal;
    } cases[] = {
        {"live, itself", live, live, true},
        {"two wrappers of one object", live, sameObject, true},
        {"two live objects", live, other, false},
        {"live, null", live, nullptr, false},
        {"null, live", nullptr, live, false},
        {"gone, null", gone, nullptr, true},
        {"two gone objects", gone, otherGone, true},
        {"gone, live", gone, live, false},
        {"null, null", nullptr, nullptr, true},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(Compare("Equal", row.a, row.b), row.equal) << row.what;
        EXPECT_EQ(Compare("NotEqual", row.a, row.b), !row.equal) << row.what;
        // EqualsMethod needs an object to be called on, so the rows with null on the left skip it.
        if (row.a != nullptr)
        {
            EXPECT_EQ(Compare("EqualsMethod", row.a, row.b), row.equal) << row.what;
        }
    }
    MonoObject* text = InvokeStatic(GetScriptTestImage(), "KavraTests", "EqualityProbe", "NotAnEngineObject", nullptr);
    // Gone equals null, but an object that is no engine object must not be taken for null.
    EXPECT_FALSE(Compare("EqualsMethod", gone, text));
}

TEST(EngineCallbacks, CallbacksWithNothingToDoReturnQuietly)
{
    int32_t zero = 0, one = 1, three = 3;
    float size = 0.0f;
    const struct
    {
        const char* className;
        const char* method;
        // Value arguments are addresses of the locals above; a nullptr entry passes a null
        // reference. The calls run in the listed order, so BeginGUI comes before its EndGUI.
        std::vector<void*> args;
    } calls[] = {
        {"ClassLibraryInitializer", "Init", {}},
        {"GUIUtility", "BeginGUI", {&zero, &one, &one}},
        {"GUIUtility", "EndGUI", {&one}},
        {"GUI", "CallWindowDelegate", {nullptr, &zero, nullptr, &zero, &size, &size, nullptr}},
        {"Event", "Internal_MakeMasterEventCurrent", {}},
        {"SendMouseEvents", "DoSendMouseEvents", {&zero, &one}},
        {"Application", "CallLogCallback",
         {mono_string_new(GetScriptTestDomain(), "text"), mono_string_new(GetScriptTestDomain(), ""), &three}},
        {"Font", "InvokeFontTextureRebuildCallback_Internal", {nullptr}},
        {"Display", "FireDisplaysUpdated", {}},
    };
    for (const auto& call : calls)
    {
        // The table is const, while the invoke takes a plain void**, hence the copy.
        std::vector<void*> args = call.args;
        MonoObject* thrown = nullptr;
        // Parameterless methods get a null argument array.
        CallEngine(call.className, call.method, args.empty() ? nullptr : args.data(), &thrown);
        EXPECT_EQ(thrown, nullptr) << call.className << "::" << call.method << " threw " << ClassNameOf(thrown);
    }
}

TEST(EngineCallbacks, RecreatingTheDisplayListMakesOneDisplayPerHandle)
{
    MonoClass* display = FindTestClass(GetScriptTestEngineImage(), "KavraEngine", "Display");
    ASSERT_NE(display, nullptr);
    MonoClassField* displays = mono_class_get_field_from_name(display, "displays");
    MonoVTable* vtable = mono_class_vtable(GetScriptTestDomain(), display);
    MonoArray* before = nullptr;
    // For a static field holding a reference, this stores the array reference itself, so it must
    // be read again after the list is recreated.
    mono_field_static_get_value(vtable, displays, &before);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(mono_array_length(before), 1u);

    MonoArray* handles = mono_array_new(GetScriptTestDomain(), mono_get_intptr_class(), 2);
    // The handles are just two different numbers; only the length of the new list is checked, 2
    // handles giving 2 displays.
    mono_array_set(handles, void*, 0, (void*)0x10);
    mono_array_set(handles, void*, 1, (void*)0x20);
    void* args[] = {handles};
    CallEngine("Display", "RecreateDisplayList", args);
    MonoArray* after = nullptr;
    mono_field_static_get_value(vtable, displays, &after);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(mono_array_length(after), 2u);

    // Puts back a list of one display with a zero handle. The list is static and outlives the
    // test, and the check at the top expects length 1 when the tests are repeated in one process.
    MonoArray* one = mono_array_new(GetScriptTestDomain(), mono_get_intptr_class(), 1);
    void* restore[] = {one};
    CallEngine("Display", "RecreateDisplayList", restore);
}
