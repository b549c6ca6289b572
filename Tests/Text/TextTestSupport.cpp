/*
 * Starts the font engine for the whole test program from a global test environment, and gives the
 * text tests fonts to work with and ways to look at the result. A dynamic font is built from the
 * bytes of a font file and owns a separate texture object, so DestroyFont has to take both away.
 * ReadBackFontTexture asks the driver for the texels and therefore needs the OpenGL device to
 * exist already.
 */
#include "Text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

const char kDejaVuSansPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuSansObliquePath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
const char kDejaVuSansBoldPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char kLiberationSansPath[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

namespace
{
// Handed to gtest during static initialisation; gtest owns the object and runs SetUp before the
// first test and TearDown after the last.
class FontClassEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Registration is skipped when the Font class is known already. The bit sets are built
        // after the last registration so that they cover the new classes.
        if (!Object::IsClassRegistered(ClassID_Font))
        {
            Texture::RegisterClass();
            Texture2D::RegisterClass();
            Font::RegisterClass();
            Object::BuildClassBitSets();
        }
        // The installed fonts stay out of these tests unless a test names its folders.
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        InstallTextureDeviceHooks();
        InstallTextHooks();
        FontEngine::Initialize();
    }
    void TearDown() override { FontEngine::Cleanup(); }
};
::testing::Environment* const s_FontClassEnvironment = ::testing::AddGlobalTestEnvironment(new FontClassEnvironment);
} // namespace

std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file fails the test without stopping it; the caller then gets an empty vector.
    EXPECT_TRUE((bool)in) << path;
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Font* NewStaticFont()
{
    Font* font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    font->PostLoad(1);
    return font;
}

Font* NewDynamicFont(const std::string& path, int fontSize, int renderingMode)
{
    Font* font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(fontSize);
    font->SetFontRenderingMode(renderingMode);
    const std::vector<char> bytes = ReadFileBytes(path);
    font->SetFontData(bytes.data(), bytes.size());
    font->PostLoad(1);
    return font;
}

void DestroyFont(Font* font)
{
    if (font == nullptr)
        return;
    // Looked up before the font goes, since the font holds the only reference used here to find
    // its texture.
    Object* texture = Object::IDToPointerNoLoad(font->GetTexture().GetInstanceID());
    DeleteObjectInternal(font);
    if (texture != nullptr)
        DeleteObjectInternal(texture);
}

std::vector<uint8_t> ReadBackFontTexture(Font& font)
{
    Texture* texture = font.GetTexture().Get();
    std::vector<uint8_t> texels;
    if (texture == nullptr)
        return texels;
    const GLuint name = (GLuint)GetGfxDevice().GetNativeTextureID(texture->GetTextureID());
    // The previous binding is saved and put back, so the device's own record of the bound texture
    // stays true.
    GLint previous = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gGL.glBindTexture(GL_TEXTURE_2D, name);
    texels.resize((size_t)font.GetTextureWidth() * font.GetTextureHeight());
    // Rows are packed without padding; with an alignment of 4 a width of 5 would write 8 bytes a
    // row and overrun the vector.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
    return texels;
}

std::vector<uint16_t> ToUTF16(const std::u16string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}
