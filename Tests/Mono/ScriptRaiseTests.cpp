/*
 * Raises engine exceptions from inside an internal call and checks the type and message that C#
 * code catches. A test stores its text in a static payload, then invokes a managed method with a
 * number; that method calls back into native code, where the number picks the raiser. The raise
 * unwinds to the managed catch block, which returns the type and message as one string. Further
 * tests cover long messages, many raises in a row and the string conversion. The payload and the
 * engine image are process-wide, so a test has to set the first and restore the second itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Mono/ScriptTestEnvironment.h"
#include "Mono/ScriptTestHost.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ScriptingCallHost.h"

namespace
{
// The values travel as plain ints through managed code and come back as the argument of
// RaiseInternalCall.
enum RaiseKind
{
    kNull,
    kNullFormatted,
    kIfNullWithNull,
    kIfNullWithObject,
    kArgument,
    kOutOfRange,
    kSecurity,
    kSystem,
    kMono,
    kKavraMessage,
    kKavraThroughHost,
};

// The payload the raisers format: prepared before the managed call, so the internal call's frame
// holds nothing but plain data when it raises.
char s_Payload[8192];

void SetPayload(const std::string& text)
{
    // Strictly less, so the terminator copied below still fits: 8191 bytes is the longest text.
    ASSERT_LT(text.size(), sizeof(s_Payload));
    memcpy(s_Payload, text.c_str(), text.size() + 1);
}

// Builds the va_list that some raisers take instead of variable arguments.
void RaiseWithVaList(void (*raise)(const char*, const char*, va_list), const char* first, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    raise(first, format, args);
}

// Fixes the namespace to System.IO, so that RaiseMonoException fits the three-parameter pointer
// RaiseWithVaList expects.
void RaiseMonoCorlib(const char* className, const char* format, va_list args)
{
    RaiseMonoException("System.IO", className, format, args);
}

// KavraTests.Raisers::Raise(int): what an internal call of the script API does on bad input.
void RaiseInternalCall(int32_t kind)
{
    // Cases without a break end in a raiser that does not return: control goes straight to the
    // managed catch. A raiser that could return would fall into the next case. RaiseIfNull does
    // return for a non-null pointer, so its cases break.
    switch (kind)
    {
    case kNull: RaiseNullException();
    case kNullFormatted: RaiseNullExceptionFormatted("missing %s", s_Payload);
    case kIfNullWithNull: RaiseIfNull(nullptr); break;
    case kIfNullWithObject: RaiseIfNull(s_Payload); break;
    case kArgument: RaiseArgumentException("%s", s_Payload);
    case kOutOfRange: RaiseOutOfRangeException("index %d of %s", 12, s_Payload);
    case kSecurity: RaiseSecurityException("%s", s_Payload);
    case kSystem: RaiseWithVaList(&RaiseSystemException, "InvalidOperationException", "%s", s_Payload); break;
    case kMono: RaiseWithVaList(&RaiseMonoCorlib, "FileNotFoundException", "%s", s_Payload); break;
    case kKavraMessage: RaiseKavraExceptionMessage(s_Payload);
    case kKavraThroughHost: RaiseKavraException("%s", s_Payload);
    }
}

class ScriptRaise : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        AddScriptTestInternalCall("KavraTests.Raisers::Raise", reinterpret_cast<const void*>(&RaiseInternalCall));
    }

    // What managed code caught: "Full.Type.Name|message", or "returned".
    static std::string Catch(int kind)
    {
        // Catch handles the exception in C# and returns it as text, so the invoke itself must
        // report none.
        MonoMethod* method = GetScriptTestMethod("KavraTests", "Raisers", "Catch", 1);
        void* arguments[] = {&kind};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(nullptr, exception);
        return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
    }

    // The objects layer reaches the runtime through the real host.
    ScopedScriptingHost m_Host;
};
} // namespace

TEST_F(ScriptRaise, EachRaiserReachesTheManagedCaller)
{
    SetPayload("bad value");
    // The expected class depends on the engine assembly in use: where it has no KavraException,
    // the message arrives in System.Exception.
    const bool engineHasKavraException =
        mono_class_from_name(GetScriptTestEngineImage(), "KavraEngine", "KavraException") != nullptr;
    const std::string kavraClass = engineHasKavraException ? "KavraEngine.KavraException" : "System.Exception";
    struct Case
    {
        int kind;
        std::string caught;
    };
    const Case cases[] = {
        {kNull, "System.NullReferenceException|"},
        {kNullFormatted, "System.NullReferenceException|missing bad value"},
        {kIfNullWithNull, "System.NullReferenceException|(null)"},
        {kIfNullWithObject, "returned"},
        {kArgument, "System.ArgumentException|bad value"},
        {kOutOfRange, "System.IndexOutOfRangeException|index 12 of bad value"},
        {kSecurity, "System.Security.SecurityException|bad value"},
        {kSystem, "System.InvalidOperationException|bad value"},
        {kMono, "System.IO.FileNotFoundException|bad value"},
        {kKavraMessage, kavraClass + "|bad value"},
        {kKavraThroughHost, kavraClass + "|bad value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.caught, Catch(c.kind)) << c.kind;
}

TEST_F(ScriptRaise, KavraExceptionComesFromTheEngineAssembly)
{
    SetPayload("engine");
    if (mono_class_from_name(GetScriptTestEngineImage(), "KavraEngine", "KavraException") != nullptr)
    {
        EXPECT_EQ("KavraEngine.KavraException|engine", Catch(kKavraMessage));
    }
    // Without an engine assembly the message still arrives, in the runtime's base exception.
    MonoImage* engine = GetEngineAssemblyImage();
    // This setting is global, so the saved image goes back right after the check; later raises
    // would otherwise lose the engine's exception class.
    SetEngineAssemblyImage(nullptr);
    EXPECT_EQ("System.Exception|engine", Catch(kKavraThroughHost));
    SetEngineAssemblyImage(engine);
}

TEST_F(ScriptRaise, LongMessagesAreCutAtACharacterBoundary)
{
    struct Case
    {
        const char* what;
        std::string unit; // repeated to well over the buffer
        size_t keptBytes;
    };
    // 5119 bytes of message fit. Whole characters have to fill them, so two-byte ones keep 2559 ×
    // 2 = 5118, three-byte ones 1706 × 3 = 5118 and four-byte ones 1279 × 4 = 5116.
    const Case cases[] = {
        {"ASCII", "a", 5119},
        {"two-byte characters", "\xc3\xa9", 5118},
        {"three-byte characters", "\xe2\x82\xac", 5118},
        {"four-byte characters", "\xf0\x9f\x98\x80", 5116},
    };
    for (const Case& c : cases)
    {
        std::string text;
        // At least 6000 bytes is past the message limit yet below the 8192 of the payload buffer.
        while (text.size() < 6000)
            text += c.unit;
        SetPayload(text);
        const std::string kept = text.substr(0, c.keptBytes);
        EXPECT_EQ("System.ArgumentException|" + kept, Catch(kArgument)) << c.what;
        // The objects layer's raiser formats into the same buffer.
        MonoImage* engine = GetEngineAssemblyImage();
        SetEngineAssemblyImage(nullptr);
        EXPECT_EQ("System.Exception|" + kept, Catch(kKavraThroughHost)) << c.what;
        SetEngineAssemblyImage(engine);
    }
}

// Each raise skips the rest of the native frames. 200 of them within one managed call would show
// stack space or runtime state that is not given back.
TEST_F(ScriptRaise, RepeatedRaisesLeaveTheStackUsable)
{
    SetPayload("again");
    MonoMethod* method = GetScriptTestMethod("KavraTests", "Raisers", "CatchMany", 2);
    for (int kind : {kArgument, kKavraThroughHost, kNull})
    {
        int times = 200;
        void* arguments[] = {&kind, &times};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(nullptr, exception);
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(200, *static_cast<int32_t*>(mono_object_unbox(result))) << kind;
    }
}

TEST_F(ScriptRaise, ObjectsLayerStringsUseTheSameConversion)
{
    struct Case
    {
        std::string bytes;
        std::string text;
        int conversions;
    };
    // Text ends at the first NUL, even though the managed string holds more. ASCII of up to 256
    // units needs no runtime conversion and 257 does; a non-ASCII unit needs one at any length.
    const Case cases[] = {
        {"plain", "plain", 0},
        {std::string("cut\0here", 8), "cut", 0},
        {std::string(256, 'x'), std::string(256, 'x'), 0},
        {std::string(257, 'x'), std::string(257, 'x'), 1},
        {std::string("\xc3\xa9\0z", 4), "\xc3\xa9", 1},
    };
    for (const Case& c : cases)
    {
        MonoString* string = CreateScriptingStringFromBytes(c.bytes.data(), (int32_t)c.bytes.size());
        const int before = m_Host.utf8Conversions;
        EXPECT_EQ(c.text, ScriptingStringRefToStdString(reinterpret_cast<ScriptingStringPtr>(string)));
        // Compared before the second overload runs, so the count covers the first call alone.
        EXPECT_EQ(c.conversions, m_Host.utf8Conversions - before);
        EXPECT_EQ(c.text, ScriptingStringRefToStdString(string));
    }
    // Half of a surrogate pair has no UTF-8 form; the result is an empty string.
    const uint16_t lone[] = {0xDBFF, 0};
    EXPECT_EQ("", ScriptingStringRefToStdString(reinterpret_cast<ScriptingStringPtr>(CreateScriptingStringFromUTF16(lone))));
}

TEST(ScriptingExceptionMessage, CutAtCharacterBoundary)
{
    struct Case
    {
        const char* what;
        std::string text;
        int cutAt;
        std::string kept;
    };
    const Case cases[] = {
        {"ASCII", "abcdef", 4, "abcd"},
        {"whole two-byte character", "a\xc3\xa9", 3, "a\xc3\xa9"},
        {"half a two-byte character", "a\xc3\xa9", 2, "a"},
        {"two thirds of a three-byte character", "ab\xe2\x82\xac", 4, "ab"},
        {"three quarters of a four-byte character", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 7, "\xf0\x9f\x98\x80"},
        {"lead byte only", "x\xf0", 2, "x"},
        {"empty", "", 0, ""},
    };
    for (const Case& c : cases)
    {
        // The 0xff byte sits where a terminator is needed when nothing is cut off, so the
        // comparison through c_str() fails unless the function writes one itself.
        std::string buffer = c.text + "\xff";
        // A cut inside a character moves back to its start: "ab" plus a three-byte character cut
        // at 4 would keep two of its three bytes, so the length becomes 2.
        const int length = CutUTF8AtCharacterBoundary(buffer.data(), c.cutAt);
        EXPECT_EQ(c.kept, std::string(buffer.c_str())) << c.what;
        EXPECT_EQ((int)c.kept.size(), length) << c.what;
    }
}
