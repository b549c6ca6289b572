// Shader property names handed in by scripts: real managed strings through an internal call.
#include <gtest/gtest.h>

#include <string>

#include "Mono/ScriptTestEnvironment.h"
#include "Mono/ScriptTestHost.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/ScriptingPropertyName.h"

namespace
{
// KavraTests.PropertyNames::ToPropertyName(string)
int32_t ToPropertyNameInternalCall(MonoString* name)
{
    // A MonoString and the engine's ScriptingStringPtr are the same managed object here, so a cast
    // is enough.
    return ScriptingStringToPropertyName(reinterpret_cast<ScriptingStringPtr>(name)).index;
}

// The property ID a script gets for the name.
int32_t PropertyIDFromScript(MonoString* name)
{
    MonoMethod* method = GetScriptTestMethod("KavraTests", "PropertyNames", "PropertyToID", 1);
    // A string is a reference type, so the object pointer itself goes into the array, not its
    // address.
    void* arguments[] = {name};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(nullptr, exception);
    // -2 marks a call without a result and differs from the -1 that a null name gives.
    return result != nullptr ? *static_cast<int32_t*>(mono_object_unbox(result)) : -2;
}

TEST(ScriptingPropertyName, ScriptStringToPropertyNameMatchesTheUTF8Text)
{
    // Registered before the first invoke, because Mono has to resolve the internal call when the
    // managed method first runs it.
    AddScriptTestInternalCall("KavraTests.PropertyNames::ToPropertyName",
                              reinterpret_cast<const void*>(&ToPropertyNameInternalCall));
    ScopedScriptingHost host;
    EXPECT_EQ(-1, PropertyIDFromScript(nullptr));

    struct Case
    {
        const char* what;
        std::u16string managed;
        std::string utf8;
        bool converted; // went through the runtime's UTF-8 conversion
    };
    // These two sit on either side of a limit: 255 ASCII units are read without the runtime's
    // conversion, 256 go through it.
    const std::u16string ascii255(255, u'p');
    const std::u16string ascii256(256, u'q');
    const Case cases[] = {
        {"short ASCII", u"_MainTex", "_MainTex", false},
        {"255 ASCII units", ascii255, std::string(255, 'p'), false},
        {"256 ASCII units", ascii256, std::string(256, 'q'), true},
        {"one non-ASCII unit", u"_Farb\u00e9", "_Farb\xc3\xa9", true},
        {"a surrogate pair", u"_Glyph\U0001F600", "_Glyph\xf0\x9f\x98\x80", true},
        {"empty", u"", "", false},
    };
    for (const Case& c : cases)
    {
        // The length counts UTF-16 units, not characters: "_Glyph" plus one surrogate pair is 8.
        MonoString* managed = mono_string_new_utf16(GetScriptTestDomain(), reinterpret_cast<const mono_unichar2*>(c.managed.data()),
                                                    (int32_t)c.managed.size());
        // The host's counter keeps growing over the cases, so each one compares the difference.
        const int conversionsBefore = host.utf8Conversions;
        FastPropertyName fromScript;
        fromScript.index = PropertyIDFromScript(managed);
        EXPECT_EQ(c.converted ? 1 : 0, host.utf8Conversions - conversionsBefore) << c.what;
        EXPECT_TRUE(fromScript.IsValid()) << c.what;
        // A name built natively from the UTF-8 text must give the same ID as the managed string.
        EXPECT_EQ(FastPropertyName(c.utf8.c_str()), fromScript) << c.what;
        EXPECT_EQ(c.utf8, fromScript.GetName()) << c.what;
    }
    // Each UTF-8 copy the runtime handed out has been released by now.
    EXPECT_EQ(0, host.liveUTF8Copies);
}
} // namespace
