/*
 * Checks that a managed UTF-16 string gives the same property name as its UTF-8 text, using a fake
 * scripting host that counts runtime conversions and live copies. The rows cover both reasons for
 * taking the runtime's conversion: length and non-ASCII units.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ScriptingPropertyName.h"
#include "Support/FakeScriptingCallHost.h"

TEST(ScriptingPropertyName, ScriptStringToPropertyNameMatchesTheUTF8Text)
{
    FakeScriptingCallHost host;
    // Null gives the invalid index -1, unlike the empty string below, which is a valid name.
    EXPECT_EQ(-1, ScriptingStringToPropertyName(nullptr).index);

    struct Case
    {
        const char* what;
        std::u16string managed;
        std::string utf8;
        bool converted; // went through the runtime's UTF-8 conversion
    };
    // The path changes between these lengths: 255 units need no conversion, 256 do.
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
        std::u16string managed = c.managed;
        // The host's counter runs on over all rows, so each row checks the difference.
        const int conversionsBefore = host.utf8Conversions;
        const FastPropertyName fromScript = ScriptingStringToPropertyName(FakeScriptingCallHost::Wrap(managed));
        EXPECT_EQ(c.converted ? 1 : 0, host.utf8Conversions - conversionsBefore) << c.what;
        EXPECT_TRUE(fromScript.IsValid()) << c.what;
        EXPECT_EQ(FastPropertyName(c.utf8.c_str()), fromScript) << c.what;
        EXPECT_EQ(c.utf8, fromScript.GetName()) << c.what;
    }
    EXPECT_EQ(0, host.liveCopies);
}
