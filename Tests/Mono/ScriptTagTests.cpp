// Tag names handed in by scripts: a real managed string through an internal call, and the engine's
// exception raised back into the calling script for an undefined name.
#include <gtest/gtest.h>

#include <string>

#include "Mono/ScriptTestEnvironment.h"
#include "Mono/ScriptTestHost.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
// KavraTests.Tags::StringToTag(string)
int32_t StringToTagInternalCall(MonoString* name)
{
    return ScriptingStringToTag(reinterpret_cast<ScriptingStringPtr>(name));
}

class ScriptTag : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        AddScriptTestInternalCall("KavraTests.Tags::StringToTag", reinterpret_cast<const void*>(&StringToTagInternalCall));
    }
    void SetUp() override { RegisterDefaultTagsAndLayers(); }
    void TearDown() override { RegisterDefaultTagsAndLayers(); }

    // What the script got: the tag, or "Full.Exception.Type|message".
    static std::string TagFromScript(const std::string& name)
    {
        MonoMethod* method = GetScriptTestMethod("KavraTests", "Tags", "Tag", 1);
        void* arguments[] = {mono_string_new(GetScriptTestDomain(), name.c_str())};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        EXPECT_EQ(nullptr, exception);
        return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
    }

    ScopedScriptingHost m_Host;
};

TEST_F(ScriptTag, DefinedNamesGiveTheirTagAndUndefinedOnesRaise)
{
    RegisterTag(kFirstUserTag, "\xc3\x89tiquette");
    // An undefined name too long for the message: cut after the last whole character that fits.
    std::string longName = "x";
    for (int i = 0; i < 3000; ++i)
        longName += "\xc3\xa9";
    const std::string longMessage = ("Tag: " + longName).substr(0, kScriptingExceptionMessageSize - 2);
    struct Case
    {
        std::string name;
        std::string result;
        int utf8Conversions;
    };
    const Case cases[] = {
        {"MainCamera", "5", 0},
        {"Untagged", "0", 0},
        {"\xc3\x89tiquette", "20000", 1},
        {"NoSuchTag", "KavraEngine.KavraException|Tag: NoSuchTag is not defined!", 0},
        {"Ung\xc3\xbcltig \xe2\x9c\x97", "KavraEngine.KavraException|Tag: Ung\xc3\xbcltig \xe2\x9c\x97 is not defined!", 1},
        {longName, "KavraEngine.KavraException|" + longMessage, 1},
    };
    for (const Case& c : cases)
    {
        const int before = m_Host.utf8Conversions;
        EXPECT_EQ(c.result, TagFromScript(c.name)) << c.name;
        EXPECT_EQ(c.utf8Conversions, m_Host.utf8Conversions - before) << c.name;
        EXPECT_EQ(0, m_Host.liveUTF8Copies) << c.name;
    }
}

// The raise unwinds past the internal call's native frames without running their destructors:
// nothing the conversion allocated may still be alive then.
TEST_F(ScriptTag, RaisingForAnUndefinedNameLeavesNoEngineMemoryBehind)
{
    const std::string name = "An undefined tag name long enough to live on the heap";
    const std::string raised = "KavraEngine.KavraException|Tag: " + name + " is not defined!";
    ASSERT_EQ(raised, TagFromScript(name)); // compiles the methods
    for (int round = 0; round < 3; ++round)
    {
        MonoMethod* method = GetScriptTestMethod("KavraTests", "Tags", "Tag", 1);
        void* arguments[] = {mono_string_new(GetScriptTestDomain(), name.c_str())};
        const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        const size_t after = GetMemoryManager().GetTotalAllocatedMemory();
        EXPECT_EQ(nullptr, exception);
        EXPECT_EQ(before, after) << "round " << round;
    }
}
} // namespace
