// GUI texts and GUI textures written by the data writer and read back through the asset-file
// manager in both byte orders, with and without type trees: every field, the texture reference
// resolved to the texture stored beside them, and the same again after the engine's own transfer
// wrote them. Constructor and Reset values.
#include <gtest/gtest.h>

#include <set>

#include "GUIElements/Fuzz/GUIElementSeeds.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"

namespace
{
// Fills one texel with a grey that differs for each position: in the 8 by 4 texture used here the
// largest value is 7 * 16 + 3 = 115, so nothing overflows the byte.
void Grey(Texture2D&, uint8_t* texel, int x, int y, int, int)
{
    texel[0] = texel[1] = texel[2] = (uint8_t)(x * 16 + y);
    texel[3] = 255;
}

// Most of these values differ from what construction or Reset leaves, such as anchor 4 against 0
// or tab size 6 against 4, so a field the reader skipped would be noticed. The bytes C3 B6 put a
// two-byte character in the text, so its byte length differs from its character count.
void ExpectStoredText(const GUIText& text)
{
    EXPECT_EQ("Zw\xC3\xB6lf <b>x</b>", text.m_Text);
    EXPECT_EQ(4, text.m_Anchor);
    EXPECT_EQ(2, text.m_Alignment);
    EXPECT_EQ(3.5f, text.m_PixelOffset.x);
    EXPECT_EQ(-7.25f, text.m_PixelOffset.y);
    EXPECT_EQ(1.5f, text.m_LineSpacing);
    EXPECT_EQ(6.0f, text.m_TabSize);
    EXPECT_EQ(24, text.m_FontSize);
    EXPECT_EQ(3, text.m_FontStyle);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), text.m_Color);
    EXPECT_FALSE(text.m_PixelCorrect);
    EXPECT_FALSE(text.m_RichText);
    EXPECT_TRUE(text.GetFontReference().IsNull());
    EXPECT_TRUE(text.GetMaterialReference().IsNull());
}

void ExpectStoredTexture(const GUITexture& texture)
{
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), texture.GetColor());
    const Rectf inset = texture.GetPixelInset();
    EXPECT_EQ(-16.0f, inset.x);
    EXPECT_EQ(-8.5f, inset.y);
    EXPECT_EQ(32.0f, inset.width);
    EXPECT_EQ(17.0f, inset.height);
    int32_t l = 0, r = 0, t = 0, b = 0;
    // Four different widths reveal sides that were swapped or read in the wrong order.
    texture.GetBorders(l, r, t, b);
    EXPECT_EQ(1, l);
    EXPECT_EQ(2, r);
    EXPECT_EQ(3, t);
    EXPECT_EQ(4, b);
    Texture* stored = texture.GetTexture();
    // A failed assertion leaves this helper but not the calling test, which must check the texture
    // again before using it. The size expected below is that of the generated source texture.
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(8, stored->GetImageWidth());
    EXPECT_EQ(4, stored->GetImageHeight());
}
} // namespace

TEST(GUIElementFile, EveryReaderRestoresEveryField)
{
    // Each seed chooses a byte order and whether type trees are written, and works on its own
    // file, so one pass covers one reader path.
    for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        Texture2D* source = CreateGeneratedTexture2D(8, 4, kTexFormatRGBA32, &Grey, false);
        ASSERT_NE(nullptr, source);
        GUIElementSeeds::StoredGUIText storedText;
        GUIElementSeeds::StoredGUITexture storedTexture;
        // The reference is held as an instance ID while in memory. The same texture is also handed
        // to the writer, so that the file contains the object the reference points to.
        storedTexture.texture.instanceID = source->GetInstanceID();
        const bool written = GUIElementSeeds::WriteGUIElements(path, seed, storedText, storedTexture, source);
        // The source is deleted before anything is read, so the texture found later must have come
        // from the file. The write result is asserted after this, so a failed write does not leak
        // the texture.
        DeleteObjectInternal(source);
        ASSERT_TRUE(written);

        // Capturing starts after the seed file is written, so the error counts below cover loading
        // and the second round trip.
        LogCapture log(LogCapture::kQuietConsole);
        // The text is object 1 in the file and the GUI texture is object 2. The cast yields null
        // both for an object that did not load and for one of another class, so the assertions
        // below cover both cases.
        GUIText* text = dynamic_cast<GUIText*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        GUITexture* texture =
            dynamic_cast<GUITexture*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 2)));
        ASSERT_NE(nullptr, text);
        ASSERT_NE(nullptr, texture);
        ExpectStoredText(*text);
        ExpectStoredTexture(*texture);
        EXPECT_TRUE(text->GetEnabled());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

        // Written again by the engine's own transfer, they read back the same.
        SerializedFileWriterOptions options;
        options.bigEndian = seed.bigEndian;
        options.typeTrees = seed.typeTrees;
        SerializedFileWriter writer(options);
        Texture* loadedTexture = texture->GetTexture();
        ASSERT_NE(nullptr, loadedTexture);
        // Makes references to the loaded texture point to object 9 of the new file. The number
        // must agree with the ID under which the texture is added below, or the reread reference
        // would not resolve to it.
        writer.MapReference(loadedTexture->GetInstanceID(), 0, 9);
        ASSERT_TRUE(writer.AddObject(7, ClassID_GUIText, *text));
        ASSERT_TRUE(writer.AddObject(8, ClassID_GUITexture, *texture));
        ASSERT_TRUE(writer.AddObject(9, ClassID_Texture2D, *loadedTexture));
        const std::string again = data.Path(std::string("again-") + seed.name);
        ASSERT_TRUE(writer.WriteToFile(again));
        GUIText* rereadText =
            dynamic_cast<GUIText*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(again, 7)));
        GUITexture* rereadTexture =
            dynamic_cast<GUITexture*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(again, 8)));
        ASSERT_NE(nullptr, rereadText);
        ASSERT_NE(nullptr, rereadTexture);
        ExpectStoredText(*rereadText);
        ExpectStoredTexture(*rereadTexture);
        // The first file's texture is still alive here, so a different pointer proves that the
        // reference resolved to the copy in the second file.
        EXPECT_NE(loadedTexture, rereadTexture->GetTexture());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        // Objects of both files are deleted before the next seed, while the manager that loaded
        // them still exists.
        DeleteLoadedObjects(data, again);
        DeleteLoadedObjects(data, path);
    }
}

TEST(GUIElementFile, ADisabledElementAndAMissingTextureReadBack)
{
    for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        GUIElementSeeds::StoredGUIText storedText;
        storedText.behaviour.enabled = 0;
        storedText.text.clear();
        GUIElementSeeds::StoredGUITexture storedTexture;
        // No source texture is passed and no instance ID was set, so the reference is stored as
        // null.
        ASSERT_TRUE(GUIElementSeeds::WriteGUIElements(path, seed, storedText, storedTexture));
        LogCapture log(LogCapture::kQuietConsole);
        GUIText* text = dynamic_cast<GUIText*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        GUITexture* texture =
            dynamic_cast<GUITexture*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 2)));
        ASSERT_NE(nullptr, text);
        ASSERT_NE(nullptr, texture);
        EXPECT_FALSE(text->GetEnabled());
        EXPECT_EQ("", text->m_Text);
        // The enabled flag and the text are the two values this test changed, so the anchor must
        // still be the stored 4.
        EXPECT_EQ(4, text->m_Anchor);
        EXPECT_EQ(nullptr, texture->GetTexture());
        // The fields after the null reference are read in place.
        EXPECT_EQ(32.0f, texture->GetPixelInset().width);
        EXPECT_EQ(17.0f, texture->GetPixelInset().height);
        // Nothing to show: an empty rectangle, and no drawing without a texture.
        const Rectf r = text->GetScreenRect(Rectf(0, 0, 640, 480));
        EXPECT_EQ(0.0f, r.width);
        EXPECT_EQ(0.0f, r.height);
        // There is no return value to check: the call passes by coming back without a texture to
        // draw and without logging an error.
        texture->RenderGUIElement(Rectf(0, 0, 640, 480));
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        DeleteLoadedObjects(data, path);
    }
}

TEST(GUIElementFile, ConstructionAndResetValues)
{
    GUIText* text = NewObject<GUIText>();
    // These are read before any Reset, so they are the values construction leaves.
    EXPECT_EQ("", text->m_Text);
    EXPECT_TRUE(text->m_RichText);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), text->m_Color);
    EXPECT_EQ(0, text->m_FontSize);
    EXPECT_EQ(0, text->m_FontStyle);
    // Moves fields away from their defaults first, so that the checks after Reset show it wrote
    // them and did not merely find them unchanged.
    text->m_Anchor = 5;
    text->m_LineSpacing = 3.0f;
    text->m_TabSize = 9.0f;
    text->m_PixelCorrect = false;
    text->m_PixelOffset = Vector2f(1, 2);
    text->Reset();
    EXPECT_EQ(0, text->m_Anchor);
    EXPECT_EQ(0, text->m_Alignment);
    EXPECT_EQ(1.0f, text->m_LineSpacing);
    EXPECT_EQ(4.0f, text->m_TabSize);
    EXPECT_TRUE(text->m_PixelCorrect);
    EXPECT_EQ(0.0f, text->m_PixelOffset.x);
    DeleteObjectInternal(text);

    GUITexture* texture = NewObject<GUITexture>();
    texture->SetBorders(1, 2, 3, 4);
    texture->SetPixelInset(Rectf(1, 2, 3, 4));
    texture->Reset();
    // Nonzero starts make sure the zeros come from GetBorders.
    int32_t l = 9, r = 9, t = 9, b = 9;
    texture->GetBorders(l, r, t, b);
    EXPECT_EQ(0, l + r + t + b);
    // The colour was not changed beforehand, so this holds whether construction or Reset set it;
    // the borders and inset above were changed and must have been cleared by Reset.
    EXPECT_EQ(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), texture->GetColor());
    EXPECT_EQ(0.0f, texture->GetPixelInset().width);
    EXPECT_EQ(nullptr, texture->GetTexture());
    EXPECT_EQ(ClassID_GUITexture, texture->GetClassID());
    DeleteObjectInternal(texture);
}
