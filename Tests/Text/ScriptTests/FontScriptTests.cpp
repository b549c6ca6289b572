// The Font script calls on real C#: a font made from script, names, character infos set and read,
// requests and character queries on a dynamic font, and the texture-rebuild callback run once per
// rebuild.
#include <gtest/gtest.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// The variable exists for its initialiser: the call runs during static initialisation, before the
// tests start.
const bool s_NoFontStandIn = SkipComponentStandIn(ClassID_Font);
// Textures are registered along with text because NewFont gives its font a Texture2D.
void RegisterTextTestModules()
{
    RegisterModule_Textures();
    RegisterModule_Text();
}
const bool s_TextModuleAdded = AddBehaviourTestModule(&RegisterTextTestModules);

// Turns a null result into visible text, so that a failed call shows up as a readable mismatch.
// The cast is unchecked: use this only for script methods that return a string.
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

// Makes a dynamic font of size 16 from the font file's bytes, with a texture of its own. The
// caller deletes both, the texture first, since it is reached through the font.
Font* NewFont()
{
    setenv("KAVRA_FONT_FOLDERS", "", 1);
    Font* font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    // The font refers to its texture by instance ID, so the texture must have been given one
    // before this line.
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    std::FILE* file = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb");
    std::vector<char> bytes;
    if (file != nullptr)
    {
        char buffer[65536];
        size_t n = 0;
        // Just the n bytes read are appended, so a short last block adds no leftovers from the
        // block before. A return of 0 ends the loop.
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    font->SetFontData(bytes.data(), bytes.size());
    font->PostLoad(1);
    return font;
}
} // namespace

TEST(FontScripts, AFontMadeFromScriptIsEmptyAndStatic)
{
    EXPECT_EQ("False False 0 0", Text(CallStatic("FontScripts", "CreateFont")));
}

TEST(FontScripts, NamesAndCharacterInfosPassBothWays)
{
    Font* font = NewFont();
    // Argument arrays follow Mono's convention: objects and strings are passed as references,
    // value types such as int and char by the address of a variable.
    void* self[] = {GetOrCreateScriptingWrapper(font)};
    // NewFont sets no names, so this list is what the font has after its own set-up and loading.
    EXPECT_EQ("DejaVu Sans,Arial", Text(CallStatic("FontScripts", "Names", self)));
    void* names[] = {self[0], CreateScriptingString("DejaVu Sans"), CreateScriptingString("Liberation Sans")};
    CallStatic("FontScripts", "SetNames", names);
    // Fatal, as the next line reads the second name.
    ASSERT_EQ(2u, font->GetFontNames().size());
    EXPECT_EQ("Liberation Sans", font->GetFontNames()[1]);
    // The string shows what the script reads back; the two checks below look at what the native
    // font stored, including the negative rectangle height.
    EXPECT_EQ("2 65 7.5 0.5 -4 True 66 False True", Text(CallStatic("FontScripts", "RoundTripCharacterInfo", self)));
    EXPECT_TRUE(font->GetCharacterInfos()[0].flipped);
    EXPECT_EQ(Rectf(1, 2, 3, -4), font->GetCharacterInfos()[0].vert);
    // Must come before the font is deleted, since the font is the only way left to reach the
    // texture.
    DeleteObjectInternal(font->GetTexture().Get());
    DeleteObjectInternal(font);
}

TEST(FontScripts, RequestsFillTheTextureAndARebuildCallsBackOnce)
{
    Font* font = NewFont();
    void* self[] = {GetOrCreateScriptingWrapper(font)};
    // Watch is called before the first request, so that the counter read below covers all requests
    // of this test: 0 after the small one, 1 after the overflow.
    CallStatic("FontScripts", "Watch", self);
    int32_t size = 0;
    void* request[] = {self[0], CreateScriptingString("Hello"), &size};
    CallStatic("FontScripts", "Request", request);
    // A C# char is 16 bits wide, so the variable behind the pointer has to be as well.
    uint16_t h = 'H';
    void* info[] = {self[0], &h, &size};
    // 72 is the code of 'H'. The width is taken from the font and cut to a whole number, so the
    // test does not depend on the metrics of one font release.
    EXPECT_EQ("True 72 0 " + std::to_string((int)font->GetCharacterWidth('H')) + " False True",
              Text(CallStatic("FontScripts", "Info", info)));
    uint16_t z = 'Z';
    void* missing[] = {self[0], &z, &size};
    // "Hello" has no 'Z', so the lookup fails with zeroed fields.
    EXPECT_EQ("False 0 0 0 False False", Text(CallStatic("FontScripts", "Info", missing)));
    EXPECT_EQ(0, GetStaticInt("FontScripts", "rebuilds"));

    // Last frame's text fills most of the 256 x 256 texture; this frame's text overflows it: one
    // rebuild with this frame's characters only, one callback.
    std::u16string many;
    // 64 characters, U+0410 to U+044F, requested at size 32 below.
    for (char16_t c = 0x0410; c < 0x0410 + 64; ++c)
        many.push_back(c);
    int32_t big = 32;
    void* fill[] = {self[0], CreateScriptingStringFromUTF16((const uint16_t*)(many + u"\0").c_str()), &big};
    CallStatic("FontScripts", "Request", fill);
    // Ends the frame in which the Cyrillic letters were used, so the rebuild may drop them.
    // Without this step both sets would belong to the current frame, and 124 characters would have
    // to fit.
    AdvanceFontUsageFrame();
    std::u16string other;
    for (char16_t c = 0x00C0; c < 0x00C0 + 60; ++c)
        other.push_back(c);
    void* overflow[] = {self[0], CreateScriptingStringFromUTF16((const uint16_t*)(other + u"\0").c_str()), &big};
    // Created only now, so the error count below covers the overflowing request and nothing
    // earlier.
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("FontScripts", "Request", overflow);
    EXPECT_EQ(1, GetStaticInt("FontScripts", "rebuilds"));
    EXPECT_EQ(0, log.Count(LogType::Error));
    // One character stands for each set: the first of last frame's is gone, the first of this
    // frame's is there at the requested size.
    EXPECT_FALSE(font->HasCharacterInTexture(0x0410, 32, 0));
    EXPECT_TRUE(font->HasCharacterInTexture(0x00C0, 32, 0));
    DeleteObjectInternal(font->GetTexture().Get());
    DeleteObjectInternal(font);
}
