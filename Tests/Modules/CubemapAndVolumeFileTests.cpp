// Cube maps and volume textures through the path game data takes: the writer tool, a file (either
// byte order, with or without type trees), the asset-file manager, the object and its post-load
// upload. Stored fields are untrusted: six faces whose chains the stored bytes cannot hold, a volume
// whose levels do not fit them, an invalid format or an out-of-range size is refused (logged, no
// texels, nothing uploaded).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The stored fields of a cube map with any values, under the cube map's class.
struct RawCubemap
{
    std::string name = "raw cube";
    int32_t width = 2;
    int32_t height = 2;
    // The size of one 2x2 RGBA32 face: 2 * 2 * 4 = 16 bytes. The tests below leave it at 16 even
    // for chains of 20 bytes and DXT1 faces of 8, and those cube maps are still accepted.
    int32_t completeImageSize = 16;
    int32_t format = kTexFormatRGBA32;
    bool mipMap = false;
    int32_t imageCount = 6;
    GLTextureSettings settings;
    // Six faces of 16 bytes, so the default fields and the default bytes agree.
    std::vector<uint8_t> texels = std::vector<uint8_t>(96, 7);
    std::vector<PPtr<Texture2D>> sources = std::vector<PPtr<Texture2D>>(6);
    bool omitColorSpace = false; // a stored layout that differs from the class's: the converting reader

    // The writer and the type tree builder both run this one list, so the stored bytes and the
    // tree that describes them have the same fields in the same order. For a file read without
    // conversion, the order also has to match the class's own.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        bool isReadable = true, readAllowed = true;
        int32_t dimension = 2, lightmapFormat = 0, colorSpace = 0;
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(completeImageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(isReadable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        // Three single-byte flags come before this, so padding is needed before the next integers.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        if (!omitColorSpace)
            transfer.Transfer(colorSpace, "m_ColorSpace");
        // The count comes from the bytes really held and not from width, height or format. This is
        // what lets a test store fields that ask for more than the file has.
        uint32_t count = (uint32_t)texels.size();
        transfer.TransferUntyped(count, "image data", 1);
        transfer.TransferUntypedData(count, texels.data());
        transfer.Transfer(sources, "m_SourceTextures");
        transfer.Align();
    }
    // The two overloads differ in the root: the data itself is written without one, while the tree
    // needs a root node that carries the class's name.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Cubemap", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The stored fields of a volume with any values.
struct RawTexture3D
{
    std::string name = "raw volume";
    int32_t width = 2;
    int32_t height = 2;
    int32_t depth = 2;
    // Unsigned, unlike the cube map's format, so that a case can store 0xFFFFFFFF.
    uint32_t format = kTexFormatRGBA32;
    bool mipMap = false;
    // 2 * 2 * 2 texels of 4 bytes make 32, the same as the default texels. A test can set this
    // field apart from the real count.
    uint32_t dataSize = 32;
    GLTextureSettings settings;
    std::vector<uint8_t> texels = std::vector<uint8_t>(32, 7);
    bool omitDataSize = false; // a stored layout that differs from the class's: the converting reader

    // As with the cube map, one list serves both the data and its type tree. Here the flag stands
    // alone before the padding, and the byte count again comes from the vector and not from
    // dataSize.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(depth, "m_Depth");
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Align();
        if (!omitDataSize)
            transfer.Transfer(dataSize, "m_DataSize");
        transfer.Transfer(settings, "m_TextureSettings");
        uint32_t count = (uint32_t)texels.size();
        transfer.TransferUntyped(count, "image data", 1);
        transfer.TransferUntypedData(count, texels.data());
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Texture3D", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Starts 11, 48, 85 and wraps at 256. As 37 is odd, any 256 bytes in a row are all different, so
// swapped, shifted or missing bytes show up in a memcmp.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 37 + 11);
    return bytes;
}

// Looks for a part of each message, as the tests fix only the telling words of an error and not
// its full text.
bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

// Lets volumes upload whatever the device reports. The capabilities are global, so the whole set
// is saved before the change and put back after each test, even a failed one.
class CubemapAndVolumeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().supports3DTextures = true;
    }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }
    GraphicsCaps m_SavedCaps;
};
} // namespace

// The cube map class's own writer and reader agree in every file layout: faces, chains, settings
// and the six source references, which point at the file's textures after loading. Post-load
// uploads the cube clamped even though repeat was stored.
TEST_F(CubemapAndVolumeFile, AWrittenCubemapReadsBackWithFacesAndSourceReferences)
{
    // Numbers the files across all four layouts, so each round loads from a path of its own.
    int file = 0;
    for (const bool bigEndian : {false, true})
        for (const bool typeTrees : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (typeTrees ? " trees" : " no trees"));
            ScopedDataFiles data;
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);

            Cubemap* original =
                static_cast<Cubemap*>(Object::Produce(ClassID_Cubemap, 0, kMemBaseObject, kCreateObjectDefault));
            original->Reset();
            original->SetName("sky");
            // Each face holds levels of 4x4, 2x2 and 1x1 texels: 64 + 16 + 4 = 84 bytes, or 504
            // for six faces.
            ASSERT_TRUE(original->CreateCubeImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
            const std::vector<uint8_t> texels = Pattern(original->GetRawImageDataSize());
            memcpy(original->GetRawImageData(), texels.data(), texels.size());
            original->GetSettings().m_FilterMode = 2;
            original->GetSettings().m_WrapMode = 0;
            for (int f = 0; f < 6; ++f)
            {
                Texture2D* face =
                    static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
                face->Reset();
                face->SetName(("face" + std::to_string(f)).c_str());
                ASSERT_TRUE(face->CreateImage(1, 1, kTexFormatAlpha8));
                // Ties the face's instance ID to the file ID 10 + f. It is done before the cube
                // map is added, because the writer needs the mapping to store the cube map's
                // references.
                writer.MapReference(face->GetInstanceID(), 0, 10 + f);
                original->GetSourceTextures()[f] = face;
                ASSERT_TRUE(writer.AddObject(10 + f, ClassID_Texture2D, *face));
                // The face can go now, as AddObject has already taken its data. The cube map's
                // reference still holds the ID, and the mapping is enough to write it.
                DeleteObjectInternal(face);
            }
            ASSERT_TRUE(writer.AddObject(1, ClassID_Cubemap, *original));
            // With the original gone, whatever the checks below see must have come from the file.
            DeleteObjectInternal(original);
            const std::string path = data.Path("cube" + std::to_string(file++));
            ASSERT_TRUE(writer.WriteToFile(path));

            // Started after the writing, so only messages from loading are counted.
            LogCapture log(LogCapture::kQuietConsole);
            Cubemap* cube = ReadBack<Cubemap>(data, path);
            ASSERT_NE(cube, nullptr);
            EXPECT_TRUE(log.Texts(LogType::Error).empty());
            EXPECT_STREQ(cube->GetName(), "sky");
            EXPECT_EQ(cube->GetTextureDimension(), 4);
            EXPECT_EQ(cube->GetImageCount(), 6);
            EXPECT_TRUE(cube->HasMipMap());
            EXPECT_EQ(cube->GetFilterMode(), 2);
            ASSERT_EQ(cube->GetRawImageDataSize(), texels.size());
            EXPECT_EQ(memcmp(cube->GetRawImageData(), texels.data(), texels.size()), 0);
            EXPECT_TRUE(cube->IsTextureUploaded());
            EXPECT_EQ(cube->GetWrapMode(), 1);
            // Asserted before the loop, which indexes six entries.
            ASSERT_EQ(cube->GetSourceTextures().size(), 6u);
            for (int f = 0; f < 6; ++f)
            {
                Texture2D* face = cube->GetSourceTextures()[f].Get();
                ASSERT_NE(face, nullptr) << f;
                // The loaded face has an ID given out by the manager, not the one it was written
                // with, so the expected ID is looked up by path and file ID.
                EXPECT_EQ(face->GetInstanceID(), data.manager->GetInstanceIDFromPathAndFileID(path, 10 + f));
                EXPECT_EQ(std::string(face->GetName()), "face" + std::to_string(f));
            }
            // Each round leaves nothing loaded behind for the next one.
            DeleteLoadedObjects(data, path);
        }
}

// Six square faces whose chains fit the stored count are read whole; anything else is refused and
// leaves an empty cube map that uploads nothing. Other than six square faces, the refusal also logs
// the error the upload gives such a cube map.
TEST_F(CubemapAndVolumeFile, CubemapFieldsTheStoredBytesCannotHoldAreRefused)
{
    struct Case
    {
        const char* what;
        int32_t width, height, format, imageCount;
        bool mipMap;
        size_t stored;
        bool accepted;
        // Tells which refusals must also log the upload's error. In the other refused cases that
        // message must be absent.
        bool notSixSquareFaces;
    };
    // A 2x2 RGBA32 face takes 16 bytes, or 20 with its 1x1 level, so six take 96 or 120. Several
    // refused cases do have enough bytes, so only the named field can be the reason: five faces
    // need 80 of 96, seven need 112 of 200, and the 4x2 faces need exactly 192. In "negative size"
    // the product of -2 and -2 is positive, so the sign itself has to be checked. 0x7FFFFFFF faces
    // of 16 bytes do not fit in 32 bits.
    const Case cases[] = {
        {"exact", 2, 2, kTexFormatRGBA32, 6, false, 96, true, false},
        {"with chains", 2, 2, kTexFormatRGBA32, 6, true, 120, true, false},
        {"larger block", 2, 2, kTexFormatRGBA32, 6, false, 200, true, false},
        {"DXT1 faces", 4, 4, kTexFormatDXT1, 6, false, 48, true, false},
        {"one byte short", 2, 2, kTexFormatRGBA32, 6, false, 95, false, false},
        {"chains missing", 2, 2, kTexFormatRGBA32, 6, true, 96, false, false},
        {"five faces", 2, 2, kTexFormatRGBA32, 5, false, 96, false, true},
        {"seven faces", 2, 2, kTexFormatRGBA32, 7, false, 200, false, true},
        {"no faces", 2, 2, kTexFormatRGBA32, 0, false, 0, false, true},
        {"faces not square", 4, 2, kTexFormatRGBA32, 6, false, 192, false, true},
        {"negative image count", 2, 2, kTexFormatRGBA32, -6, false, 96, false, true},
        {"image count overflows", 2, 2, kTexFormatRGBA32, 0x7FFFFFFF, false, 96, false, true},
        {"format 0", 2, 2, 0, 6, false, 96, false, false},
        {"format 99", 2, 2, 99, 6, false, 96, false, false},
        {"width 16384", 16384, 16384, kTexFormatAlpha8, 6, false, 96, false, false},
        {"negative size", -2, -2, kTexFormatRGBA32, 6, false, 96, false, false},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedDataFiles data;
        // Fields not set here keep defaults that are valid, so a refusal comes from the case's own
        // values.
        RawCubemap raw;
        raw.width = c.width;
        raw.height = c.height;
        raw.format = c.format;
        raw.imageCount = c.imageCount;
        raw.mipMap = c.mipMap;
        raw.texels = Pattern(c.stored);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_Cubemap, raw));
        const std::string path = data.Path("cube" + std::to_string(file++));
        ASSERT_TRUE(writer.WriteToFile(path));

        LogCapture log(LogCapture::kQuietConsole);
        Cubemap* cube = ReadBack<Cubemap>(data, path);
        ASSERT_NE(cube, nullptr);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.accepted)
        {
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(cube->GetDataWidth(), c.width);
            // The last face must be reachable too, which shows that all six are there.
            ASSERT_NE(cube->GetRawImageData(5), nullptr);
            // Compared over the size the cube map reports, so the check says nothing about the
            // surplus bytes of "larger block".
            EXPECT_EQ(memcmp(cube->GetRawImageData(), raw.texels.data(), cube->GetRawImageDataSize()), 0);
            EXPECT_TRUE(cube->IsTextureUploaded());
        }
        else
        {
            EXPECT_TRUE(Contains(errors, "is refused")) << (errors.empty() ? "(no error)" : errors[0]);
            // Checked in both directions: the message must appear for a wrong shape or face count
            // and must not appear for the other refusals.
            EXPECT_EQ(c.notSixSquareFaces, Contains(errors, "GetGLWidth() != GetGLHeight() || m_ImageCount != 6"))
                << (errors.empty() ? "(no error)" : errors[0]);
            // Refused means emptied: no texels, and width and image count back to 0, so no stored
            // size remains without data behind it.
            EXPECT_EQ(cube->GetRawImageData(0), nullptr);
            EXPECT_EQ(cube->GetDataWidth(), 0);
            EXPECT_EQ(cube->GetImageCount(), 0);
            EXPECT_FALSE(cube->IsTextureUploaded());
        }
        DeleteLoadedObjects(data, path);
    }
}

// Volume texels are read as stored in every file layout, never swapped, even where a 2D texture's
// would be (16-bit and float formats).
TEST_F(CubemapAndVolumeFile, AWrittenVolumeReadsBackUnswappedFromEveryLayout)
{
    int file = 0;
    // A 16-bit and a float format, where swapping would change the bytes, and RGB24, whose
    // channels are single bytes.
    for (const int format : {kTexFormatRGB565, kTexFormatARGBFloat, kTexFormatRGB24})
        for (const bool bigEndian : {false, true})
            for (const bool typeTrees : {false, true})
            {
                SCOPED_TRACE(std::string(GetTextureFormatString(format)) + (bigEndian ? " big" : " little") +
                             (typeTrees ? " trees" : " no trees"));
                ScopedDataFiles data;
                Texture3D* original =
                    static_cast<Texture3D*>(Object::Produce(ClassID_Texture3D, 0, kMemBaseObject, kCreateObjectDefault));
                original->Reset();
                original->SetName("volume");
                // All three sides differ, so exchanged axes would show in the checks after
                // loading.
                ASSERT_TRUE(original->InitVolume(4, 2, 8, format, true));
                const std::vector<uint8_t> texels = Pattern(original->GetDataSize());
                memcpy(original->GetVolumeData(), texels.data(), texels.size());
                original->GetSettings().m_WrapMode = 1;
                SerializedFileWriterOptions options;
                options.bigEndian = bigEndian;
                options.typeTrees = typeTrees;
                SerializedFileWriter writer(options);
                ASSERT_TRUE(writer.AddObject(1, ClassID_Texture3D, *original));
                DeleteObjectInternal(original);
                const std::string path = data.Path("volume" + std::to_string(file++));
                ASSERT_TRUE(writer.WriteToFile(path));

                LogCapture log(LogCapture::kQuietConsole);
                Texture3D* volume = ReadBack<Texture3D>(data, path);
                ASSERT_NE(volume, nullptr);
                EXPECT_TRUE(log.Texts(LogType::Error).empty());
                EXPECT_STREQ(volume->GetName(), "volume");
                EXPECT_EQ(volume->GetImageWidth(), 4);
                EXPECT_EQ(volume->GetImageHeight(), 2);
                EXPECT_EQ(volume->GetDepth(), 8);
                EXPECT_EQ(volume->GetFormat(), format);
                EXPECT_TRUE(volume->IsMipmapped());
                EXPECT_EQ(volume->GetWrapMode(), 1);
                // One over the height: 1 / 2 = 0.5. The width would give 0.25 and the depth 0.125.
                EXPECT_FLOAT_EQ(volume->GetTexelSizeY(), 0.5f);
                ASSERT_EQ(volume->GetDataSize(), texels.size());
                // The same pattern is expected for both byte orders, although the fields around it
                // are stored in the file's order.
                EXPECT_EQ(memcmp(volume->GetVolumeData(), texels.data(), texels.size()), 0);
                EXPECT_TRUE(volume->IsTextureUploaded());
                DeleteLoadedObjects(data, path);
            }
}

// The stored count becomes "m_DataSize" whatever the field says; sizes, depth and format must fit
// it. A refused volume is empty and uploads nothing.
TEST_F(CubemapAndVolumeFile, VolumeFieldsTheStoredBytesCannotHoldAreRefused)
{
    struct Case
    {
        const char* what;
        int32_t width, height, depth;
        uint32_t format;
        bool mipMap;
        size_t stored;
        // Written to "m_DataSize" independently of the stored count, so the two can disagree.
        uint32_t dataSizeField;
        bool accepted;
    };
    // Level 0 of 2x2x2 RGBA32 takes 32 bytes and the 1x1x1 level 4 more, hence 36; 3 * 5 * 7
    // texels of RGB24 take 315. "DXT1" and "width 2048" store enough bytes, so they are refused
    // for the format and the width alone. A depth of 1000 would need 16000 bytes where 32 are
    // stored. For depth 0x7FFFFFFF the first two levels, 2147483647 + 1073741823 bytes, already
    // pass the signed 32-bit maximum.
    const Case cases[] = {
        {"exact", 2, 2, 2, kTexFormatRGBA32, false, 32, 32, true},
        {"with chain", 2, 2, 2, kTexFormatRGBA32, true, 36, 36, true},
        {"larger block", 2, 2, 2, kTexFormatRGBA32, false, 40, 32, true},
        {"data size field ignored", 2, 2, 2, kTexFormatRGBA32, false, 32, 0xFFFFFFF0u, true},
        {"not a power of two", 3, 5, 7, kTexFormatRGB24, false, 315, 315, true},
        {"one byte short", 2, 2, 2, kTexFormatRGBA32, false, 31, 32, false},
        {"chain missing", 2, 2, 2, kTexFormatRGBA32, true, 32, 36, false},
        {"depth beyond the bytes", 2, 2, 1000, kTexFormatRGBA32, false, 32, 32, false},
        {"format 0", 2, 2, 2, 0, false, 32, 32, false},
        {"DXT1", 4, 4, 4, kTexFormatDXT1, false, 128, 128, false},
        {"format 0xFFFFFFFF", 2, 2, 2, 0xFFFFFFFFu, false, 32, 32, false},
        {"width 2048", 2048, 1, 1, kTexFormatAlpha8, false, 2048, 2048, false},
        {"negative depth", 2, 2, -2, kTexFormatRGBA32, false, 32, 32, false},
        {"depth 0x7FFFFFFF", 1, 1, 0x7FFFFFFF, kTexFormatAlpha8, true, 64, 64, false},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedDataFiles data;
        RawTexture3D raw;
        raw.width = c.width;
        raw.height = c.height;
        raw.depth = c.depth;
        raw.format = c.format;
        raw.mipMap = c.mipMap;
        raw.dataSize = c.dataSizeField;
        raw.texels = Pattern(c.stored);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_Texture3D, raw));
        const std::string path = data.Path("volume" + std::to_string(file++));
        ASSERT_TRUE(writer.WriteToFile(path));

        LogCapture log(LogCapture::kQuietConsole);
        Texture3D* volume = ReadBack<Texture3D>(data, path);
        ASSERT_NE(volume, nullptr);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.accepted)
        {
            EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(volume->GetDepth(), c.depth);
            // In "larger block" the field says 32 and 40 bytes are stored: the size must be 40,
            // and the comparison below covers the surplus as well.
            EXPECT_EQ(volume->GetDataSize(), (uint32_t)c.stored);
            ASSERT_NE(volume->GetVolumeData(), nullptr);
            EXPECT_EQ(memcmp(volume->GetVolumeData(), raw.texels.data(), c.stored), 0);
            EXPECT_TRUE(volume->IsTextureUploaded());
        }
        else
        {
            // The text after the check allows for an empty list, as the check also fails when
            // nothing was logged.
            EXPECT_TRUE(Contains(errors, "is refused")) << (errors.empty() ? "(no error)" : errors[0]);
            EXPECT_EQ(volume->GetVolumeData(), nullptr);
            EXPECT_EQ(volume->GetDataSize(), 0u);
            EXPECT_EQ(volume->GetImageWidth(), 0);
            EXPECT_EQ(volume->GetDepth(), 0);
            EXPECT_FALSE(volume->IsTextureUploaded());
            // Room for level 0 of a 2x2x2 volume. A refused volume has no level to read, so the
            // call must return false.
            std::vector<ColorRGBAf> colors(8);
            EXPECT_FALSE(volume->GetPixels(colors.data(), 0));
        }
        DeleteLoadedObjects(data, path);
    }
}

// Layouts that differ from the classes' go through the converting reader, which finds the faces, the
// source references and the volume's fields by name (either byte order).
TEST_F(CubemapAndVolumeFile, ConvertedLayoutsReadByName)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big" : "little");
        ScopedDataFiles data;
        SerializedFileWriterOptions options;
        // The type tree option keeps its default. Finding fields by name needs the tree in the
        // file, so this test depends on that default being on.
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        RawCubemap cube;
        // Without this field, everything after "m_LightmapFormat" sits earlier than the class
        // expects. Reading in the class's order would take the byte count from the wrong place.
        cube.omitColorSpace = true;
        cube.texels = Pattern(96);
        for (int f = 0; f < 6; ++f)
        {
            // A local object is enough here, since only its written data is needed. The cube map
            // does not refer to its instance ID.
            Texture2D face;
            ASSERT_TRUE(face.CreateImage(1, 1, kTexFormatAlpha8));
            ASSERT_TRUE(writer.AddObject(10 + f, ClassID_Texture2D, face));
            // The IDs from 5000 up are made up for the mapping. The references set on the next
            // line use them, and the writer turns them into file IDs 10 to 15.
            writer.MapReference(5000 + f, 0, 10 + f);
            cube.sources[f] = PPtr<Texture2D>(5000 + f);
        }
        ASSERT_TRUE(writer.AddObject(1, ClassID_Cubemap, cube));
        RawTexture3D volume;
        volume.omitDataSize = true;
        // Twice the default depth, so 2 * 2 * 4 texels of 4 bytes make 64, and a depth that was
        // not found by its name would not pass as 4.
        volume.depth = 4;
        volume.texels = Pattern(64);
        ASSERT_TRUE(writer.AddObject(2, ClassID_Texture3D, volume));
        const std::string path = data.Path("converted");
        ASSERT_TRUE(writer.WriteToFile(path));

        LogCapture log(LogCapture::kQuietConsole);
        // Both objects are in one file, so the file ID picks the one to read: 1 for the cube map,
        // 2 for the volume.
        Cubemap* loadedCube = ReadBack<Cubemap>(data, path, 1);
        ASSERT_NE(loadedCube, nullptr);
        ASSERT_EQ(loadedCube->GetRawImageDataSize(), 96u);
        EXPECT_EQ(memcmp(loadedCube->GetRawImageData(), cube.texels.data(), 96), 0);
        ASSERT_EQ(loadedCube->GetSourceTextures().size(), 6u);
        // Compares IDs without fetching the textures: the references must lead to this file's
        // objects and no longer to the made-up IDs.
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(loadedCube->GetSourceTextures()[f].GetInstanceID(),
                      data.manager->GetInstanceIDFromPathAndFileID(path, 10 + f));
        Texture3D* loadedVolume = ReadBack<Texture3D>(data, path, 2);
        ASSERT_NE(loadedVolume, nullptr);
        EXPECT_EQ(loadedVolume->GetDepth(), 4);
        // The file has no "m_DataSize" at all, so the size can only come from the count stored
        // with the texels.
        ASSERT_EQ(loadedVolume->GetDataSize(), 64u);
        EXPECT_EQ(memcmp(loadedVolume->GetVolumeData(), volume.texels.data(), 64), 0);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        DeleteLoadedObjects(data, path);
    }
}
