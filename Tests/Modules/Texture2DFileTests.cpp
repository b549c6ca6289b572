// Texture2D through the path game data takes: the writer tool, a file (either byte order, with or
// without type trees), the asset-file manager, the texture and its post-load upload. Stored fields
// are untrusted: a block too small for them, an invalid format or an out-of-range size is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The stored fields of a texture with any values, under the texture's class: how a file the player
// did not write may hold them. The texel bytes are stored as given (a big-endian file's producer
// stored its 16-bit and float texels in its own order).
struct RawTexture2D
{
    std::string name = "raw";
    int32_t width = 4;
    int32_t height = 4;
    int32_t completeImageSize = 64;
    int32_t format = kTexFormatRGBA32;
    bool mipMap = false;
    bool isReadable = true;
    bool readAllowed = true;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    GLTextureSettings settings;
    int32_t lightmapFormat = 0;
    int32_t colorSpace = 1;
    bool omitColorSpace = false; // a stored layout that differs from the class's: the converting reader
    std::vector<uint8_t> texels = std::vector<uint8_t>(64, 7);

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(completeImageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(isReadable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        if (!omitColorSpace)
            transfer.Transfer(colorSpace, "m_ColorSpace");
        uint32_t count = (uint32_t)texels.size();
        transfer.TransferUntyped(count, "image data", 1);
        transfer.TransferUntypedData(count, texels.data());
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Texture2D", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

std::vector<uint8_t> TexelPattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 37 + 11);
    return bytes;
}

Texture2D* LoadTexture(ScopedDataFiles& data, const std::string& path)
{
    return dynamic_cast<Texture2D*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

// Texels stored natively or by a producer of the other byte order read back the same: 16-bit
// formats (2, 7, 13) swapped by words, ARGBFloat by 32-bit words, every other format as stored.
TEST(Texture2DFile, TexelsReadBackFromFilesOfEitherByteOrder)
{
    const int formats[] = {kTexFormatARGB4444, kTexFormatRGB565, kTexFormatRGBA4444, kTexFormatARGBFloat,
                           kTexFormatRGBA32,   kTexFormatAlpha16, kTexFormatDXT1};
    int file = 0;
    for (const int format : formats)
        for (const bool bigEndian : {false, true})
            for (const bool typeTrees : {false, true})
                for (const bool omitColorSpace : {false, true})
                {
                    if (omitColorSpace && !typeTrees)
                        continue; // a changed layout needs its tree
                    SCOPED_TRACE(std::string(GetTextureFormatString(format)) + (bigEndian ? " big" : " little") +
                                 (typeTrees ? " trees" : " no trees") + (omitColorSpace ? " converted" : ""));
                    ScopedDataFiles data;
                    RawTexture2D raw;
                    raw.width = 8;
                    raw.height = 4;
                    raw.format = format;
                    raw.mipMap = true;
                    raw.completeImageSize = GetMipChainSize(8, 4, format);
                    raw.omitColorSpace = omitColorSpace;
                    const std::vector<uint8_t> native = TexelPattern((size_t)raw.completeImageSize);
                    raw.texels = native;
                    if (bigEndian)
                        SwapTextureDataByteOrder(format, raw.texels.data(), raw.texels.size());
                    SerializedFileWriterOptions options;
                    options.bigEndian = bigEndian;
                    options.typeTrees = typeTrees;
                    SerializedFileWriter writer(options);
                    ASSERT_TRUE(writer.AddObject(1, ClassID_Texture2D, raw));
                    const std::string path = data.Path("texture" + std::to_string(file++));
                    ASSERT_TRUE(writer.WriteToFile(path));

                    Texture2D* texture = LoadTexture(data, path);
                    ASSERT_NE(texture, nullptr);
                    EXPECT_EQ(texture->GetDataWidth(), 8);
                    EXPECT_EQ(texture->GetDataHeight(), 4);
                    EXPECT_EQ(texture->GetTextureFormat(), format);
                    EXPECT_EQ(texture->GetColorSpace(), omitColorSpace ? 0 : 1);
                    ASSERT_NE(texture->GetRawImageData(), nullptr);
                    ASSERT_EQ(texture->GetRawImageDataSize(), native.size());
                    EXPECT_EQ(memcmp(texture->GetRawImageData(), native.data(), native.size()), 0);
                    // Post-load put it on the device.
                    EXPECT_TRUE(texture->IsTextureUploaded());
                    EXPECT_EQ(texture->GetUploadCount(), 1);
                    DeleteLoadedObjects(data, path);
                }
}

// The texture class's own writer and reader agree: fields, settings and texels survive.
TEST(Texture2DFile, AWrittenTextureReadsBackWithItsFields)
{
    ScopedDataFiles data;
    Texture2D* original =
        static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    original->Reset();
    original->SetName("written");
    ASSERT_TRUE(original->CreateImage(6, 3, kTexFormatRGB565, Texture2D::kMipmapMask, 2));
    const std::vector<uint8_t> texels = TexelPattern(original->GetRawImageDataSize());
    memcpy(original->GetRawImageData(), texels.data(), texels.size());
    original->GetSettings().m_FilterMode = 2;
    original->GetSettings().m_Aniso = 3;
    original->GetSettings().m_WrapMode = 1;
    original->SetLightmapFormat(2);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_Texture2D, *original));
    DeleteObjectInternal(original);
    const std::string path = data.Path("written");
    ASSERT_TRUE(writer.WriteToFile(path));

    Texture2D* texture = LoadTexture(data, path);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "written");
    EXPECT_EQ(texture->GetDataWidth(), 6);
    EXPECT_EQ(texture->GetImageCount(), 2);
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(texture->GetTextureDimension(), 2);
    EXPECT_EQ(texture->GetCompleteImageSize(), GetMipChainSize(6, 3, kTexFormatRGB565));
    EXPECT_EQ(texture->GetFilterMode(), 2);
    EXPECT_EQ(texture->GetAnisoLevel(), 3);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_EQ(texture->GetLightmapFormat(), 2);
    ASSERT_EQ(texture->GetRawImageDataSize(), texels.size());
    EXPECT_EQ(memcmp(texture->GetRawImageData(), texels.data(), texels.size()), 0);
    DeleteLoadedObjects(data, path);
}

// The stored count governs: a block at least as large as the fields need is read whole; one too
// small for image count x chain, an invalid format or a size out of range is refused with a
// message, and the texture is left empty (no pixels, nothing uploaded).
TEST(Texture2DFile, StoredFieldsTheBlockCannotHoldAreRefused)
{
    struct Case
    {
        const char* what;
        int32_t width, height, format, imageCount;
        bool mipMap;
        size_t stored;
        int32_t completeImageSize;
        bool accepted;
    };
    const Case cases[] = {
        {"exact", 4, 4, kTexFormatRGBA32, 1, false, 64, 64, true},
        {"larger block", 4, 4, kTexFormatRGBA32, 1, false, 128, 64, true},
        {"complete size field ignored", 4, 4, kTexFormatRGBA32, 1, false, 64, 1000000, true},
        {"no images", 4, 4, kTexFormatRGBA32, 0, false, 0, 64, true},
        {"one byte short", 4, 4, kTexFormatRGBA32, 1, false, 63, 64, false},
        {"chain missing", 4, 4, kTexFormatRGBA32, 1, true, 64, 84, false},
        {"six images in one", 4, 4, kTexFormatRGBA32, 6, false, 64, 64, false},
        {"image count overflows", 4, 4, kTexFormatRGBA32, 0x7FFFFFFF, false, 64, 64, false},
        {"negative image count", 4, 4, kTexFormatRGBA32, -1, false, 64, 64, false},
        {"format 0", 4, 4, 0, 1, false, 64, 64, false},
        {"format 99", 4, 4, 99, 1, false, 64, 64, false},
        {"width 10001", 10001, 1, kTexFormatAlpha8, 1, false, 10004, 10001, false},
        {"negative width", -4, 4, kTexFormatRGBA32, 1, false, 64, 64, false},
        {"negative height", 4, -4, kTexFormatRGBA32, 1, false, 64, 64, false},
        // Images without bytes fit any block: a large count of them would mean as many upload passes.
        {"one empty image", 0, 0, kTexFormatRGBA32, 1, false, 0, 0, true},
        {"many empty images", 0, 0, kTexFormatRGBA32, 0x7FFFFFFF, false, 0, 0, false},
        {"many JPG images", 4, 4, 39, 100000, false, 0, 0, false},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedDataFiles data;
        RawTexture2D raw;
        raw.width = c.width;
        raw.height = c.height;
        raw.format = c.format;
        raw.imageCount = c.imageCount;
        raw.mipMap = c.mipMap;
        raw.completeImageSize = c.completeImageSize;
        raw.texels = TexelPattern(c.stored);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_Texture2D, raw));
        const std::string path = data.Path("refusal" + std::to_string(file++));
        ASSERT_TRUE(writer.WriteToFile(path));

        LogCapture log(LogCapture::kQuietConsole);
        Texture2D* texture = LoadTexture(data, path);
        ASSERT_NE(texture, nullptr);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.accepted)
        {
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(texture->GetDataWidth(), c.width);
            ASSERT_NE(texture->GetRawImageData(0) != nullptr, c.imageCount == 0);
            EXPECT_EQ(texture->GetCompleteImageSize(), CalculateImageSize(c.width, c.height, c.format));
            if (c.imageCount > 0 && c.stored > 0)
            {
                EXPECT_EQ(memcmp(texture->GetRawImageData(), raw.texels.data(), std::min<size_t>(64, c.stored)), 0);
            }
        }
        else
        {
            EXPECT_TRUE(AnyContains(errors, "is refused")) << (errors.empty() ? "(no error)" : errors[0]);
            EXPECT_EQ(texture->GetRawImageData(0), nullptr);
            EXPECT_EQ(texture->GetDataWidth(), 0);
            EXPECT_EQ(texture->GetImageCount(), 0);
            EXPECT_FALSE(texture->IsTextureUploaded());
        }
        DeleteLoadedObjects(data, path);
    }
}

// A texture that drops its pixels after upload reads them again from its file when the device
// textures are rebuilt; sampler settings changed at run time survive the reload.
TEST(Texture2DFile, DroppedPixelsAreReadAgainFromTheFileOnReload)
{
    ScopedDataFiles data;
    RawTexture2D raw;
    raw.isReadable = false;
    raw.settings.m_FilterMode = 1;
    raw.texels = TexelPattern(64);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_Texture2D, raw));
    const std::string path = data.Path("unreadable");
    ASSERT_TRUE(writer.WriteToFile(path));

    Texture2D* texture = LoadTexture(data, path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUploadCount(), 1);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_TRUE(texture->IsTextureUploaded());

    texture->SetFilterMode(0);
    {
        LogCapture log(LogCapture::kQuietConsole);
        Texture::ReloadAll(true, true, false);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
    EXPECT_EQ(texture->GetUploadCount(), 2);
    EXPECT_TRUE(texture->IsTextureUploaded());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetFilterMode(), 0);
    DeleteLoadedObjects(data, path);
}

// The built-in resources file holds real texels: the soft particle's radial fade and the skin images.
TEST(Texture2DFile, BuiltinTexturesCarryTheirTexels)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder.Path("Contents"), folder.Path("Contents/Data")));
    ScopedDataFiles data;
    data.manager->SetPathRemap("library/kavra default resources",
                               folder.Path("Contents/Resources/kavra default resources"));
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    builtins.ClearResources();
    RegisterBuiltinResourceTable();

    Texture2D* soft = dynamic_cast<Texture2D*>(builtins.GetResource(ClassID_Texture2D, "Soft.psd"));
    ASSERT_NE(soft, nullptr);
    ASSERT_EQ(soft->GetTextureFormat(), kTexFormatRGBA32);
    const int size = soft->GetDataWidth();
    ASSERT_GE(size, 16);
    EXPECT_TRUE(soft->HasMipMap());
    EXPECT_TRUE(soft->IsTextureUploaded());
    const uint8_t* texels = soft->GetRawImageData();
    ASSERT_NE(texels, nullptr);
    // alpha = 255 x max(0, 1 - 2r) at each texel centre, white everywhere.
    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = ((float)x + 0.5f) / size - 0.5f, dy = ((float)y + 0.5f) / size - 0.5f;
            const float fade = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f);
            const uint8_t* p = texels + (y * size + x) * 4;
            if (p[0] != 255 || p[1] != 255 || p[2] != 255 || std::abs((int)p[3] - (int)std::lround(255.0f * fade)) > 1)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(texels[3], 0); // a corner is clear
    EXPECT_GE(texels[((size / 2) * size + size / 2) * 4 + 3], 240);

    Texture2D* button = dynamic_cast<Texture2D*>(builtins.GetResource(ClassID_Texture2D, "GameSkin/button.png"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetRawImageData(), nullptr);
    const int w = button->GetDataWidth();
    EXPECT_EQ(button->GetRawImageData()[0], 96); // the border
    EXPECT_EQ(button->GetRawImageData()[((w / 2) * w + w / 2) * 4], 192);
    EXPECT_TRUE(button->IsTextureUploaded());

    Texture2D* font = dynamic_cast<Texture2D*>(builtins.GetResource(ClassID_Texture2D, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetRawImageData(), nullptr);
    EXPECT_EQ(font->GetTextureFormat(), kTexFormatAlpha8);
    const std::vector<uint8_t> zeros(font->GetRawImageDataSize(), 0);
    EXPECT_EQ(memcmp(font->GetRawImageData(), zeros.data(), zeros.size()), 0);

    builtins.ClearResources();
    DeleteLoadedObjects(data, kBuiltinResourceFile);
}
