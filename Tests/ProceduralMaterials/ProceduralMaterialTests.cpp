// Procedural materials through the data writer, the asset file manager and the OpenGL device
// (llvmpipe): the stored forms in every reader with their fix-ups, the property operations and
// value clamping, generated outputs read back from the driver against the generators' formulas,
// the readable copy, linking batches, the generation service's queues, the output cache, presets
// and the image inputs handed to the kit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "ProceduralMaterials/ProceduralTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"

using namespace proceduraltest;

namespace
{
// Level 0 of a device texture as RGBA bytes.
std::vector<uint8_t> DeviceTexels(const Texture& texture, int width, int height)
{
    // The 0xEE fill differs from 0 and 255, the bytes the checker tests expect, so a readback that
    // wrote nothing shows up as a mismatch and does not pass as black.
    std::vector<uint8_t> out((size_t)width * height * 4, 0xEE);
    gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)texture.GetNativeTexturePtr());
    // With alignment 1 the rows are packed tightly, as the callers' index (y * width + x) * 4
    // assumes. An alignment of 8 left by earlier code would pad a one-texel row from 4 bytes to 8.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    // The binding and the pack alignment were changed by direct GL calls, which the device does
    // not see. Its record of the current state must be dropped, or it could skip a bind that is
    // needed.
    GetGfxDevice().InvalidateState();
    return out;
}

// A test describes packages and materials in m_Files, loads them as a written file, then drives
// the materials through their own methods or the service. Device results are compared with the
// formula in CheckerTexel.
class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ResetTestDeviceState();
        // A fatal failure in SetUp keeps the test body from running, so the tests use
        // GetSubstanceSystem() without checking it again.
        ASSERT_NE(nullptr, GetSubstanceSystem());
    }
    void TearDown() override
    {
        // The loaded objects go first. The Update after them gives the service a pass without the
        // test's objects, so that the next test does not begin with this one's leftovers.
        m_Files.Unload();
        GetSubstanceSystem()->Update();
    }
    // For tests with one package and one material. The setup must name package 1, the first one
    // added, because packages are numbered from 1 and 0 stands for none.
    ProceduralMaterial* LoadOne(const MaterialSetup& setup, const std::vector<uint8_t>& package)
    {
        m_Files.AddPackage(package);
        m_Files.AddMaterial(setup);
        return m_Files.Load().front();
    }
    void ExpectChecker(const ProceduralTexture& texture, int size, int cells, const float colour[4])
    {
        // The size must be checked before the readback: glGetTexImage writes the whole of level 0
        // into a buffer sized from these arguments, so a larger texture would overrun it. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(size, texture.GetImageWidth());
        const std::vector<uint8_t> device = DeviceTexels(texture, size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint8_t expect[4];
                CheckerTexel(x, y, size, cells, colour, expect);
                // Texel (6, 1) of an 8 x 8 output starts at byte (1 * 8 + 6) * 4 = 56. The first
                // mismatch ends the comparison, which gives one message with its coordinates in
                // place of up to 64.
                ASSERT_EQ(0, std::memcmp(expect, &device[((size_t)y * size + x) * 4], 4)) << x << "," << y;
            }
    }

    // Must stay declared before m_Files, which is constructed from it: members are built in
    // declaration order and destroyed in reverse, so m_Data outlives its user.
    ScopedDataFiles m_Data;
    ProceduralFiles m_Files{m_Data};
};
} // namespace

TEST_F(ProceduralTest, StoredFormsReadBackInEveryReaderWithTheirFixUps)
{
    MaterialSetup setup = CheckerMaterial();
    setup.prototype = ""; // becomes the object's name
    setup.flags = kProceduralReadable;
    setup.loadingBehavior = kProceduralLoadNothing;
    // The Cached bit is written but does not come back. After reading, the input holds SendAgain
    // in its place, while Clamp is kept, as the flags check in the loop shows.
    setup.inputs[0].flags = kSubstanceInputCached | kSubstanceInputClamp;
    setup.inputs[0].minimum = 0;
    setup.inputs[0].maximum = 1;
    setup.inputs[0].enumValues = {{3, "three"}, {5, "five"}};
    setup.hash[0] = 7;
    setup.textures[1].format = 7; // not 0 or 1: compressed
    const std::vector<uint8_t> package = proceduralkit::WritePackage({CheckerGraph("checker", 100)});
    m_Files.AddPackage(package);
    m_Files.AddMaterial(setup);
    dynamic_array<uint8_t> first(kMemTempAlloc);
    // All four combinations of type trees and byte order are read, and each must give the same
    // values. The setup is shared, so a difference can only come from the layout.
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << (typeTrees ? "trees" : "direct") << (bigEndian ? " big" : ""));
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            options.bigEndian = bigEndian;
            ProceduralMaterial* material = m_Files.Load(options).front();
            ASSERT_NE(nullptr, material);
            EXPECT_FALSE(material->IsUnusable());
            EXPECT_EQ("checker", material->GetPrototypeName());
            EXPECT_EQ(kProceduralReadable, material->GetFlags());
            EXPECT_EQ(kProceduralLoadNothing, material->GetLoadingBehavior());
            EXPECT_EQ(7, material->GetHash().bytes[0]);
            ASSERT_EQ(3u, material->GetInputs().size());
            const SubstanceInput& colour = material->GetInputs()[0];
            EXPECT_EQ(kSubstanceInputSendAgain | kSubstanceInputClamp, colour.flags);
            EXPECT_EQ(101u, colour.internalIdentifier);
            EXPECT_EQ(std::set<uint32_t>{110}, colour.alteredTexturesUID);
            ASSERT_EQ(2u, colour.enumValues.size());
            EXPECT_EQ("five", colour.enumValues[1].text);
            ASSERT_EQ(2u, material->GetTextures().size());
            ProceduralTexture* gradient = material->GetTextures()[1];
            ASSERT_NE(nullptr, gradient);
            EXPECT_EQ(0, gradient->GetFormat());
            EXPECT_EQ(kTexFormatDXT5, gradient->GetTextureFormat());
            EXPECT_EQ(material, gradient->GetMaterial());
            // Both 32-bit halves hold the gradient's UID, 100 + 11 = 111. The cast applies before
            // the shift, so the shift is done in 64 bits, and the | comes last.
            EXPECT_EQ((uint64_t)111 << 32 | 111, gradient->GetSubstanceTextureUID());
            // Nothing generated: the placeholder's one texel FF 00 00 FF in ARGB32.
            EXPECT_EQ(ProceduralTexture::kUploadPlaceholder, gradient->GetUploadState());
            EXPECT_EQ(package.size(), material->GetPackage()->GetPackageSize());
            // Unloading inside the loop makes the next pass build new objects from its own file,
            // so that it does not find those of the previous layout.
            m_Files.Unload();
        }
    // Rewriting read-back objects gives the bytes written from the originals.
    SerializedFileWriterOptions options;
    // This second half writes with default options, and m_Files was loaded with the same ones just
    // before. The final comparison needs both files in one layout.
    ProceduralMaterial* material = m_Files.Load(options).front();
    ASSERT_NE(nullptr, material);
    SerializedFileWriter writer(options);
    // References are stored as a file index and an identifier, with index 0 for the file itself.
    // The identifiers 100, 1 and 1000 onwards have to equal those in the file m_Files wrote, since
    // they are part of the bytes compared. They are mapped before AddObject, which needs them for
    // the references between the objects.
    writer.MapReference(material->GetInstanceID(), 0, 100);
    writer.MapReference(material->GetPackage()->GetInstanceID(), 0, 1);
    for (size_t i = 0; i < material->GetTextures().size(); ++i)
        writer.MapReference(material->GetTextures()[i]->GetInstanceID(), 0, 1000 + (int32_t)i);
    for (size_t i = 0; i < material->GetTextures().size(); ++i)
    {
        // The read-back fix-ups: the stored Format 7 came back as 0.
        material->GetTextures()[i]->SetFormat(i == 1 ? 7 : 1);
        ASSERT_TRUE(writer.AddObject(1000 + (int32_t)i, ClassID_ProceduralTexture, *material->GetTextures()[i]));
    }
    ProceduralMaterial& m = *material;
    // Reading filled the empty prototype from the object's name and changed the first input's
    // flags. Both are put back to their stored form here, otherwise the rewritten material would
    // differ from the original bytes.
    m.SetPrototypeName("");
    m.GetInputs()[0].flags = kSubstanceInputCached | kSubstanceInputClamp;
    for (size_t i = 1; i < m.GetInputs().size(); ++i)
        m.GetInputs()[i].flags = kSubstanceInputSendAgain;
    ASSERT_TRUE(writer.AddObject(100, ClassID_ProceduralMaterial, m));
    ASSERT_TRUE(writer.AddObject(1, ClassID_SubstanceArchive, *material->GetPackage()));
    dynamic_array<uint8_t> again(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(again));
    // Equal sizes are required first, because the memcmp below takes its length from the new
    // buffer and would read past the end of a shorter original.
    ASSERT_EQ(m_Files.GetBytes().size(), again.size());
    EXPECT_EQ(0, std::memcmp(m_Files.GetBytes().data(), again.data(), again.size()));
}

namespace
{
// A material of an older form: one maximum size (version 2) and the loading bit in m_Flags.
struct LegacyMaterial
{
    int32_t version = 2;
    std::string name = "legacy";
    int32_t maximumSize = 10;
    std::vector<PPtr<ProceduralTexture>> textures;
    // Two facts share this word in the old form: the readable bit and the loading choice. The
    // reader is expected to move the second into the loading behaviour and leave only the first in
    // the flags.
    uint32_t flags = kProceduralLegacyLoading | kProceduralReadable;
    PPtr<SubstanceArchive> package;
    std::vector<SubstanceInput> inputs;
    std::string prototype;
    int32_t rate = 42;
    Hash128 hash;

    // One field list serves both the direct writer and the type tree builder. The tree describes
    // the data by position, so the two passes must visit the same fields in the same order, and a
    // field added here reaches both.
    template<class T>
    void Fields(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        // The base material's fields come between the name and the procedural ones. Defaults are
        // enough for the test, but leaving them out would shift each later field in the directly
        // written data.
        PPtr<Shader> shader;
        std::vector<std::string> keywords;
        int32_t queue = -1;
        KavraPropertySheet properties;
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(keywords, "m_ShaderKeywords");
        transfer.Transfer(queue, "m_CustomRenderQueue");
        transfer.Transfer(properties, "m_SavedProperties");
        transfer.Transfer(maximumSize, "m_MaximumSize");
        transfer.Transfer(textures, "m_Textures");
        transfer.Transfer(flags, "m_Flags");
        transfer.Transfer(package, "m_SubstancePackage");
        transfer.Transfer(inputs, "m_Inputs");
        transfer.Transfer(prototype, "m_PrototypeName");
        // The string before this can have any length. The padding brings the integer that follows
        // back to the boundary at which the reader looks for it.
        transfer.Align();
        transfer.Transfer(rate, "m_AnimationUpdateRate");
        transfer.Transfer(hash, "m_Hash");
        transfer.Align();
    }
    // The direct pass writes values only. The version number is recorded by the type tree pass
    // below, through SetVersion.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "ProceduralMaterial", this, 0);
        transfer.SetVersion(version);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TEST_F(ProceduralTest, OldDataKeepsOneMaximumSizeAndTheLoadingBitInItsFlags)
{
    // The package and the texture come from a current file; the legacy material names them.
    m_Files.AddPackage(proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadNothing;
    m_Files.AddMaterial(setup);
    ProceduralMaterial* current = m_Files.Load().front();
    ASSERT_NE(nullptr, current);
    LegacyMaterial legacy;
    // The references are taken from the loaded material, so they carry live instance IDs. The
    // writer can turn those into file references only because each is mapped below.
    legacy.textures = current->GetTextureReferences();
    legacy.package = current->GetPackagePPtr();
    legacy.inputs = CheckerInputs(100);
    SerializedFileWriter writer;
    // File index 1 stands for the first external file, added below, where 0 would mean the legacy
    // file itself. The identifiers are those the textures and the package have in the file of
    // m_Files.
    for (size_t i = 0; i < legacy.textures.size(); ++i)
        writer.MapReference(legacy.textures[i].GetInstanceID(), 1, 1000 + (int32_t)i);
    writer.MapReference(legacy.package.GetInstanceID(), 1, 1);
    FileIdentifier external;
    external.pathName = m_Files.GetPath();
    writer.AddExternal(external);
    ASSERT_TRUE(writer.AddObject(5, ClassID_ProceduralMaterial, legacy));
    const std::string path = m_Data.Path("legacy.assets");
    ASSERT_TRUE(writer.WriteToFile(path));
    ProceduralMaterial* material = ReadBack<ProceduralMaterial>(m_Data, path, 5);
    ASSERT_NE(nullptr, material);
    // The single stored value 10 must reach both dimensions, because version 2 has no separate
    // width and height.
    EXPECT_EQ(10, material->GetWidth());
    EXPECT_EQ(10, material->GetHeight());
    // Generate is derived from the legacy bit alone, as the old form has no loading behaviour
    // field. The next check shows that the bit is then gone from the flags.
    EXPECT_EQ(kProceduralLoadGenerate, material->GetLoadingBehavior());
    EXPECT_EQ(kProceduralReadable, material->GetFlags());
    EXPECT_EQ("legacy", material->GetPrototypeName());
    // Generating shows that the references into the other file resolve: both the package and the
    // output textures are reached through them.
    Generate(*material);
    // The legacy file was read outside m_Files, so TearDown does not unload it. Its objects are
    // deleted here, before the package and textures they refer to.
    DeleteLoadedObjects(m_Data, path);
}

TEST_F(ProceduralTest, GeneratedOutputsFollowTheGeneratorsOnTheDevice)
{
    MaterialSetup setup = CheckerMaterial();
    setup.flags = kProceduralReadable;
    ProceduralMaterial* material = LoadOne(setup, proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    ASSERT_NE(nullptr, material);
    Generate(*material);
    ASSERT_FALSE(material->IsUnusable());
    ProceduralTexture* checker = material->GetTextures()[0];
    ProceduralTexture* gradient = material->GetTextures()[1];
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, checker->GetUploadState());
    EXPECT_EQ(4, checker->GetUploadedMipCount()); // 8 x 8: the full chain
    const float red[4] = {1, 0, 0, 1};
    ExpectChecker(*checker, 8, 2, red);
    const std::vector<uint8_t> ramp = DeviceTexels(*gradient, 8, 8);
    // Red rises linearly from 0 at x = 0 to 255 at x = 7. For x = 1 it is 255 / 7 = 36.4, so 36 is
    // expected. Row 3 stands for the others, and its texel x starts at byte (24 + x) * 4.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ((int)std::lround(255.0 * x / 7), ramp[(8 * 3 + x) * 4]) << x;
    // The readable copy: level 0 only, with the generated mip count.
    EXPECT_TRUE(checker->HasReadableCopy());
    EXPECT_EQ(8u * 8 * 4, checker->GetBakedData().size());
    EXPECT_EQ(4, checker->GetBakedParameters().mipLevels);

    // A new colour through the service, then the texture replaced in place.
    const int creates = checker->GetCreateCount();
    const float green[4] = {0, 1, 0, 1};
    material->SetProceduralColor("colour", green);
    material->RebuildTexturesImmediately();
    ExpectChecker(*checker, 8, 2, green);
    EXPECT_EQ(creates, checker->GetCreateCount());
    EXPECT_GE(checker->GetReplaceCount(), 1);

    // GetPixels32 writes at most the array it is given.
    std::vector<ColorRGBA32> colours(8 * 8 + 1, ColorRGBA32(1, 2, 3, 4));
    // The array has 65 entries but the call is told 64. The last one keeps its preset alpha of 4
    // only if the limit is respected.
    ASSERT_TRUE(checker->GetPixels32(0, 0, 8, 8, colours.data(), 64));
    EXPECT_EQ(0, colours[0].r);
    EXPECT_EQ(255, colours[0].g);
    // The cell column is 6 * 2 / 8 = 1 and the row is 1 * 2 / 8 = 0 in integer division. Their sum
    // is odd, so the texel is blue and not the input colour.
    EXPECT_EQ(255, colours[1 * 8 + 6].b); // (6, 1): an odd cell
    EXPECT_EQ(4, colours[64].a);
    std::vector<ColorRGBA32> small(3, ColorRGBA32(1, 2, 3, 4));
    // A block of 1 x 3 texels is requested with room for two. The call still succeeds, fills
    // entries 0 and 1 from the green cell and leaves entry 2 as it was.
    ASSERT_TRUE(checker->GetPixels32(0, 0, 1, 3, small.data(), 2));
    EXPECT_EQ(255, small[1].g);
    EXPECT_EQ(4, small[2].a);
}

TEST_F(ProceduralTest, GetPixels32NeedsARawReadableOutput)
{
    MaterialSetup setup = CheckerMaterial();
    setup.textures[1].format = 0;
    ProceduralMaterial* material = LoadOne(setup, proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    ASSERT_NE(nullptr, material);
    Generate(*material);
    ColorRGBA32 c;
    LogCapture log;
    // The order of the two calls gives the order of the messages. The compressed output is refused
    // for its format, although the material is not readable either, so the format is tested first.
    // The raw output passes that test and is refused for the missing readable copy.
    EXPECT_FALSE(material->GetTextures()[1]->GetPixels32(0, 0, 1, 1, &c, 1));
    EXPECT_FALSE(material->GetTextures()[0]->GetPixels32(0, 0, 1, 1, &c, 1));
    ASSERT_EQ(2u, log.Texts().size());
    EXPECT_EQ("Substance checker should be set to RAW in order to use GetPixels32 on its texture outputs.", log.Texts()[0]);
    EXPECT_EQ("The isReadable property of Substance checker should be set to true in order to use GetPixels32 on its texture outputs.",
              log.Texts()[1]);
    // A compressed output: 8 x 8 DXT5 with 4 + 1 levels.
    EXPECT_EQ(kTexFormatDXT5, material->GetTextures()[1]->GetUploadedFormat());
}

TEST_F(ProceduralTest, PropertyOperationsAndClamping)
{
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadNothing;
    SubstanceInput choice;
    choice.name = "choice";
    choice.type = 7;
    choice.internalType = 4;
    // The item values 3 and 5 differ from their indices 0 and 1, so a mix-up of value and index
    // shows in the checks. The input starts at value 5, which is index 1.
    choice.enumValues = {{3, "three"}, {5, "five"}};
    choice.value.scalar[0] = 5;
    setup.inputs.push_back(choice);
    ProceduralMaterial* material = LoadOne(setup, proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    ASSERT_NE(nullptr, material);
    EXPECT_TRUE(material->HasProceduralProperty("choice"));
    EXPECT_FALSE(material->HasProceduralProperty("Choice"));
    EXPECT_EQ(1, material->GetProceduralEnum("choice"));
    // A missing property is no error for the getters: the enum getter answers -1, which is no
    // index, and the float getter answers 0.
    EXPECT_EQ(-1, material->GetProceduralEnum("missing"));
    EXPECT_EQ(0.0f, material->GetProceduralFloat("missing"));
    material->SetProceduralEnum("choice", 2); // out of range: nothing
    EXPECT_EQ(1, material->GetProceduralEnum("choice"));
    // An unlinked material takes values at once.
    material->SetProceduralEnum("choice", 0);
    // The setter takes an index and stores the item's value, so index 0 is kept as 3. The input is
    // at position 3, after the three that match the checker graph.
    EXPECT_EQ(3.0f, material->GetInputs()[3].value.scalar[0]);
    material->SetProceduralFloat("choice", 4.0f); // no such item: the first
    EXPECT_EQ(3.0f, material->GetInputs()[3].value.scalar[0]);
    // The colour's first component starts at 1, so reading false afterwards shows that the setter
    // changed it.
    material->SetProceduralBoolean("colour", false);
    EXPECT_FALSE(material->GetProceduralBoolean("colour"));
    material->CacheProceduralProperty("colour", true);
    EXPECT_TRUE(material->IsProceduralPropertyCached("colour"));

    struct Case
    {
        int32_t internalType;
        uint32_t flags;
        float minimum, maximum, value, expect;
    };
    // Type 0 is limited only when its Clamp flag is set and is never rounded in these cases. Type
    // 4 also becomes a whole number with the flag off. Its results agree with adding 0.5 and
    // dropping the fraction: 3.6 gives 4, 2.5 gives 3, and -0.7 gives -0.2 and so 0, not -1. Type
    // 6 keeps 5 in spite of the flag and a maximum of 1.
    const Case cases[] = {
        {0, kSubstanceInputClamp, 0, 1, 2, 1},
        {0, kSubstanceInputClamp, 0, 1, -3, 0},
        {0, 0, 0, 1, 2, 2},
        {4, kSubstanceInputClamp, 0, 10, 3.6f, 4},
        {4, kSubstanceInputClamp, 0, 10, 12, 10},
        {4, kSubstanceInputClamp, 2, 10, 1, 2},
        {4, 0, 0, 1, -0.7f, 0},
        {4, 0, 0, 1, 2.5f, 3},
        {6, kSubstanceInputClamp, 0, 1, 5, 5},
    };
    for (const Case& c : cases)
    {
        SubstanceInput input;
        input.internalType = c.internalType;
        input.flags = c.flags;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        SubstanceValue v;
        v.scalar[0] = c.value;
        // The value is changed in place, and the limits and flags are read from the input, so no
        // material is needed for the check.
        ProceduralMaterial::ClampValue(input, v);
        EXPECT_EQ(c.expect, v.scalar[0]) << c.internalType << " " << c.value;
    }
}

TEST_F(ProceduralTest, UnusableMaterialsAndABakedMaterialWithoutItsPackage)
{
    // The three setups differ in one respect each. Without textures, or without a package, a
    // material is unusable; loading baked data lifts the need for a package, which leaves the
    // third one usable.
    MaterialSetup none = CheckerMaterial(100, "none");
    none.textures.clear();
    MaterialSetup orphan = CheckerMaterial(100, "orphan");
    orphan.package = 0;
    MaterialSetup baked = CheckerMaterial(100, "baked");
    baked.package = 0;
    baked.loadingBehavior = kProceduralLoadBaked;
    m_Files.AddPackage(proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    m_Files.AddMaterial(none);
    m_Files.AddMaterial(orphan);
    m_Files.AddMaterial(baked);
    std::vector<ProceduralMaterial*> loaded = m_Files.Load();
    ASSERT_EQ(3u, loaded.size());
    EXPECT_TRUE(loaded[0]->IsUnusable());
    EXPECT_TRUE(loaded[1]->IsUnusable());
    EXPECT_FALSE(loaded[2]->IsUnusable());
    EXPECT_FALSE(GetSubstanceSystem()->IsMaterialPending(loaded[0]));
    std::map<ProceduralTexture*, SubstanceTexture> outputs;
    // An unusable material answers true at once, with nothing to wait for.
    EXPECT_TRUE(loaded[0]->StartGeneration(outputs));
}

TEST_F(ProceduralTest, LinkingBatchesPushOncePerPackageAndPrototypeSet)
{
    // Two prototypes of one package, the same prototype twice, and a package of foreign bytes.
    const std::vector<uint8_t> both = proceduralkit::WritePackage({CheckerGraph("a", 100), CheckerGraph("b", 200)});
    m_Files.AddPackage(both);
    m_Files.AddPackage(std::vector<uint8_t>{'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
    MaterialSetup a = CheckerMaterial(100, "a");
    a.prototype = "a";
    MaterialSetup b = CheckerMaterial(200, "b");
    b.prototype = "b";
    // In the package linked as a whole, the three inputs of graph a take kit indices 0 to 2, so
    // those of graph b become 3 to 5. CheckerInputs numbers them as if b were linked alone.
    for (SubstanceInput& in : b.inputs)
        in.internalIndex += 3;
    MaterialSetup a2 = CheckerMaterial(100, "a2");
    a2.prototype = "a";
    MaterialSetup foreign = CheckerMaterial(100, "foreign");
    foreign.package = 2;
    // With this behaviour, loading does not link the materials. The linking is left to the
    // PackSubstances call below, whose pushes are being counted.
    for (MaterialSetup* s : {&a, &b, &a2, &foreign})
        s->loadingBehavior = kProceduralLoadNothing;
    m_Files.AddMaterial(a);
    m_Files.AddMaterial(b);
    m_Files.AddMaterial(a2);
    m_Files.AddMaterial(foreign);
    std::vector<ProceduralMaterial*> loaded = m_Files.Load();
    for (ProceduralMaterial* m : loaded)
        ASSERT_NE(nullptr, m);
    // Read after the load and just before the call, so that the difference counts the pushes of
    // this batch only.
    const uint32_t pushes = substanceLinkerPushCount();
    LogCapture log;
    PackSubstances(loaded);
    // a and b share one push; a2 pushes the package again (its UIDs collide and are renamed);
    // the foreign bytes fail to push (the kit counts only the pushes it takes).
    EXPECT_EQ(pushes + 2, substanceLinkerPushCount());
    EXPECT_TRUE(loaded[3]->IsUnusable());
    ASSERT_FALSE(log.Texts().empty());
    EXPECT_EQ("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", log.Texts()[0]);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_FALSE(loaded[i]->IsUnusable());
        ASSERT_NE(nullptr, loaded[i]->GetLinkedData());
    }
    // The three usable materials hold one record between them, and its reference count equals the
    // number of holders, although a2 needed a push of its own.
    EXPECT_EQ(loaded[0]->GetLinkedData(), loaded[2]->GetLinkedData());
    EXPECT_EQ(3, loaded[0]->GetLinkedData()->referenceCount);
    // a2's inputs and outputs were renamed by the collision callback; the package UIDs stay.
    EXPECT_NE(loaded[0]->GetInputs()[0].linkedIdentifier, loaded[2]->GetInputs()[0].linkedIdentifier);
    EXPECT_EQ(101u, loaded[2]->GetInputs()[0].internalIdentifier);
    EXPECT_EQ(110u, loaded[2]->GetTextures()[0]->GetPackageUID());
    EXPECT_NE(loaded[0]->GetTextures()[0]->GetSourceUID(), loaded[2]->GetTextures()[0]->GetSourceUID());
    // Each material generates its own outputs from the shared handle.
    const float red[4] = {1, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
    {
        loaded[i]->RebuildTexturesImmediately();
        ExpectChecker(*loaded[i]->GetTextures()[0], 8, 2, red);
    }
    // Linking a material that already holds a record does nothing.
    std::vector<ProceduralMaterial*> again{loaded[0]};
    PackSubstances(again);
    // The count would be 4 if the second call had attached the material to its record again.
    EXPECT_EQ(3, loaded[0]->GetLinkedData()->referenceCount);
}

TEST_F(ProceduralTest, FixedReservedInputsAndDataWithoutInputIdentifiers)
{
    MaterialSetup fixed = CheckerMaterial(100, "fixed");
    fixed.flags = kProceduralFixedSizeAndSeed;
    // The values are base 2 logarithms, so 2 means 4 texels a side. The graph's own default is 3,
    // or 8 texels, which lets the size check tell the fixed value from the default.
    fixed.inputs[1].value.scalar[0] = fixed.inputs[1].value.scalar[1] = 2; // 4 x 4
    MaterialSetup old = CheckerMaterial(100, "old");
    // An identifier of 0 means that the data has none. Linking must fill it in from the package
    // before values can be matched to kit inputs.
    for (SubstanceInput& in : old.inputs)
        in.internalIdentifier = 0;
    std::vector<uint8_t> package = proceduralkit::WritePackage({CheckerGraph("checker", 100)});
    m_Files.AddPackage(package);
    m_Files.AddMaterial(fixed);
    m_Files.AddMaterial(old);
    std::vector<ProceduralMaterial*> loaded = m_Files.Load();
    ASSERT_NE(nullptr, loaded[0]);
    ASSERT_NE(nullptr, loaded[1]);
    Generate(*loaded[0]);
    Generate(*loaded[1]);
    // The fixed size is inside the assembly: no kit input for it, the output 4 x 4.
    ASSERT_FALSE(loaded[0]->IsUnusable());
    // The value 0xFFFFFFFF marks an input without a counterpart in the kit. After the relink
    // below, the same input must have a real index again.
    EXPECT_EQ(0xFFFFFFFFu, loaded[0]->GetInputs()[1].internalIndex);
    EXPECT_EQ(4, loaded[0]->GetTextures()[0]->GetImageWidth());
    // Old data got its identifiers from the package linked alone.
    ASSERT_FALSE(loaded[1]->IsUnusable());
    EXPECT_EQ(101u, loaded[1]->GetInputs()[0].internalIdentifier);
    EXPECT_EQ(102u, loaded[1]->GetInputs()[1].internalIdentifier);
    EXPECT_EQ(8, loaded[1]->GetTextures()[0]->GetImageWidth());
    // Setting the fixed size relinks the material alone with the flag cleared.
    const float size[4] = {1, 1, 0, 0};
    loaded[0]->SetProceduralVector("$outputsize", size);
    loaded[0]->RebuildTexturesImmediately();
    EXPECT_EQ(0u, loaded[0]->GetFlags() & kProceduralFixedSizeAndSeed);
    EXPECT_NE(0xFFFFFFFFu, loaded[0]->GetInputs()[1].internalIndex);
    EXPECT_EQ(2, loaded[0]->GetTextures()[0]->GetImageWidth());
}

TEST_F(ProceduralTest, ShuffleOutputsKeepPackageUIDsAndCarryAlphaSourcesIntoTheInputs)
{
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadNothing;
    ProceduralMaterial* material = LoadOne(setup, proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    ASSERT_NE(nullptr, material);
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    // The test sets up its own linker and calls ShuffleOutputs directly. The material was loaded
    // without linking, so its UIDs are still those of the package.
    ASSERT_EQ(0, substanceLinkerContextInit(&context, kSubstanceLinkerAPIVersion, 19));
    ASSERT_EQ(0, substanceLinkerHandleInit(&linker, context));
    const std::vector<uint8_t> bytes = proceduralkit::WritePackage({CheckerGraph("checker", 100)});
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()));
    ProceduralTexture* t = material->GetTextures()[0];
    ProceduralTexture* g = material->GetTextures()[1];
    // The alpha source 7 is matched by the type 7 given to the checker on the next line, which
    // ties the gradient to the checker's output.
    g->SetAlphaSource(7);
    t->SetType(7);
    t->SetLightmapFormat(4);
    ASSERT_TRUE(ShuffleOutputs(linker, material->GetTextures(), material->GetInputs()));
    // Three UIDs are kept apart: the source and package UIDs stay at 110, while the output UID is
    // a new one for the shuffled result. Code that looks up an output must pick the right one.
    EXPECT_EQ(110u, t->GetSourceUID());
    EXPECT_NE(110u, t->GetOutputUID());
    EXPECT_EQ(110u, t->GetPackageUID());
    // The gradient's alpha comes from the checker's shuffled output; an input that alters the
    // checker now alters the gradient too.
    EXPECT_TRUE(material->GetInputs()[0].alteredTexturesUID.count(111));
    EXPECT_TRUE(g->GetDependsOnInputs());
    // The handle was created from the context, so it is released before it.
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}

TEST_F(ProceduralTest, ServiceQueuesJobsPendingValuesAndIntegrationBudget)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadNothing;
    ProceduralMaterial* material = LoadOne(setup, proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    ASSERT_NE(nullptr, material);
    // Not linked: a generation request links first, then generates.
    material->RebuildTexturesImmediately();
    ASSERT_NE(nullptr, material->GetKitHandle());
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, material->GetTextures()[0]->GetUploadState());
    // A value on a linked, idle material without a generation request is dropped at the next
    // Update; the input keeps its value.
    const float green[4] = {0, 1, 0, 1};
    material->SetProceduralColor("colour", green);
    system.Update();
    EXPECT_EQ(1.0f, material->GetInputs()[0].value.scalar[0]);
    // With a request before the Update, it is applied.
    material->SetProceduralColor("colour", green);
    // The request has to come before the next Update, or the value set above would be dropped as
    // in the first case. The second request while one is pending must do no harm.
    material->RebuildTextures();
    material->RebuildTextures();
    EXPECT_TRUE(system.IsMaterialPending(material));
    // Blocks until the job is through, so that the value and the texels can be checked directly
    // below.
    system.WaitForMaterial(material);
    EXPECT_EQ(0.0f, material->GetInputs()[0].value.scalar[0]);
    const float greenCell[4] = {0, 1, 0, 1};
    ExpectChecker(*material->GetTextures()[0], 8, 2, greenCell);
}

TEST_F(ProceduralTest, FortyOneFinishedJobsTakeTwoUpdates)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    // A log2 size of 1 makes 2 x 2 outputs, and CheckerInputs gets the same size below so that its
    // size input agrees with the graph.
    const std::vector<uint8_t> package = proceduralkit::WritePackage({CheckerGraph("checker", 100, 1)});
    m_Files.AddPackage(package);
    for (int i = 0; i < 41; ++i)
    {
        MaterialSetup setup = CheckerMaterial(100, "m" + std::to_string(i));
        // Only the checker is kept, so each of the 41 jobs has a single output to upload.
        setup.textures.resize(1);
        setup.inputs = CheckerInputs(100, 1);
        setup.loadingBehavior = kProceduralLoadNothing;
        m_Files.AddMaterial(setup);
    }
    std::vector<ProceduralMaterial*> loaded = m_Files.Load();
    // All materials are linked in one batch before any is queued, so each job can start from a kit
    // handle and none has to link first.
    PackSubstances(loaded);
    for (ProceduralMaterial* m : loaded)
        ASSERT_NE(nullptr, m->GetKitHandle());
    for (ProceduralMaterial* m : loaded)
    {
        system.QueueGeneration(m);
        system.QueueGeneration(m); // a second request finds the queued job
    }
    // The worker's steps, run here: the worker itself wakes only at an Update.
    for (int i = 0; i < 41; ++i)
        system.ProcessNextJob();
    ASSERT_EQ(41u, system.GetFinishedCount());
    // One job per material: nothing is left in the queue.
    system.ProcessNextJob();
    ASSERT_EQ(41u, system.GetFinishedCount());
    system.Update();
    // One Update takes in 40 finished jobs at most, and 41 - 40 leaves one. It is the last
    // material queued, loaded[40], which shows that results are taken in the order of the
    // requests.
    EXPECT_EQ(1u, system.GetFinishedCount());
    EXPECT_EQ(ProceduralTexture::kUploadPlaceholder, loaded[40]->GetTextures()[0]->GetUploadState());
    system.Update();
    EXPECT_EQ(0u, system.GetFinishedCount());
    for (ProceduralMaterial* m : loaded)
        EXPECT_EQ(ProceduralTexture::kUploadGenerated, m->GetTextures()[0]->GetUploadState());
}

TEST_F(ProceduralTest, AClonesTexturesAreDuplicatedAtItsFirstRebuild)
{
    MaterialSetup setup = CheckerMaterial();
    setup.flags = kProceduralFixedSizeAndSeed | kProceduralReadable;
    ProceduralMaterial* material = LoadOne(setup, proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    ASSERT_NE(nullptr, material);
    Generate(*material);
    ProceduralTexture* original = material->GetTextures()[0];
    // The material shows its checker through _MainTex; the clone's copy takes that slot over.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = original->GetInstanceID();
    ProceduralMaterial* clone = ProceduralMaterial::Clone(*material);
    ASSERT_NE(nullptr, clone);
    // The fixed size flag is not carried over. The clone keeps the readable flag and gains two:
    // one marks its textures as still shared, the other concerns the linked data.
    EXPECT_EQ(kProceduralClone | kProceduralKeepLinkedData | kProceduralReadable, clone->GetFlags());
    // Until its first rebuild the clone points at the original's textures, so anything done to
    // them through the clone would show in both materials.
    EXPECT_EQ(original, clone->GetTextures()[0]);
    EXPECT_EQ(material->GetInputs().size(), clone->GetInputs().size());
    const float green[4] = {0, 1, 0, 1};
    clone->SetProceduralColor("colour", green);
    clone->RebuildTexturesImmediately();
    EXPECT_EQ(0u, clone->GetFlags() & kProceduralClone);
    ProceduralTexture* copy = clone->GetTextures()[0];
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(original, copy);
    EXPECT_EQ(clone, copy->GetMaterial());
    // Only the upper halves are compared: that part of the UID stays the same in the copy.
    EXPECT_EQ(original->GetSubstanceTextureUID() >> 32, copy->GetSubstanceTextureUID() >> 32);
    EXPECT_STREQ(original->GetName(), copy->GetName());
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, copy->GetUploadState());
    // The slot held the original's instance ID when the clone was made. It must follow the
    // duplicate, or the clone would go on showing the original's red checker.
    EXPECT_EQ(copy->GetInstanceID(), clone->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture);
    const float red[4] = {1, 0, 0, 1};
    // The original is read after the clone has generated in green. Finding it still red shows that
    // the two no longer share a texture.
    ExpectChecker(*original, 8, 2, red);
    ExpectChecker(*copy, 8, 2, green);
    // The list is copied before the clone is deleted, because it cannot be asked for afterwards.
    // The clone and its textures were made outside m_Files, so the test deletes them itself.
    std::vector<ProceduralTexture*> copies = clone->GetTextures();
    DeleteObjectInternal(clone);
    for (ProceduralTexture* t : copies)
        DeleteObjectInternal(t);
}
