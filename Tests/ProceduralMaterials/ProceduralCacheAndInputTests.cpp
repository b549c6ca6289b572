// The output cache on disk (files written after a generation, read back instead of computing, and
// damaged files deleted and regenerated), preset text, the image inputs handed to the kit in every
// pixel format, stored baked pixels checked against their description, animation through "$time",
// the global texture reload, and materials and packages destroyed while the worker generates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "ProceduralMaterials/Fuzz/ProceduralDataFuzzBody.h"
#include "ProceduralMaterials/ProceduralTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"

using namespace proceduraltest;

namespace
{
// Opening at the end makes tellg the file's length. A missing file gives 0, the same as an empty
// one, so compare with a size above 0.
uint64_t FileLength(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? (uint64_t)file.tellg() : 0;
}

// A failed ASSERT leaves just this helper and the calling test goes on. Mode wb empties an
// existing file first, so shorter bytes leave no old tail.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Gives the tests a data folder with a cache root below it. Member order matters: m_Files is built
// with m_Data and so must be declared after it, and is then destroyed first.
class ProceduralDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ASSERT_NE(nullptr, GetSubstanceSystem());
        CreateDirectory(m_Data.Path("caches"));
        // Set before OpenCache, so that the cache opened next goes to the folder made above and
        // not to the user's own.
        m_Environment.Set("XDG_CACHE_HOME", m_Data.Path("caches").c_str());
        GetCachingManager().OpenCache("ProceduralTests", kCacheMaximumBytesDefault);
    }
    void TearDown() override
    {
        m_Files.Unload();
        GetSubstanceSystem()->Update();
    }
    std::vector<ProceduralMaterial*> LoadAgain()
    {
        m_Files.Unload();
        return m_Files.Load();
    }

    ScopedDataFiles m_Data;
    EnvironmentOverride m_Environment;
    ProceduralFiles m_Files{m_Data};
};
} // namespace

// Runs the same material three ways: with no cache files, with both files, and with one of them
// damaged. The kit's computed count tells which outputs came from disk: 2, then 0, then 1.
TEST_F(ProceduralDiskTest, CacheFilesAreWrittenOnceAndReadBackInsteadOfComputing)
{
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadCache;
    const uint8_t hash[16] = {1, 0, 255};
    std::memcpy(setup.hash, hash, 16);
    setup.textures[1].format = 0; // DXT5
    m_Files.AddPackage(proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    m_Files.AddMaterial(setup);
    ProceduralMaterial* material = m_Files.Load().front();
    ASSERT_NE(nullptr, material);
    Generate(*material);
    // The behaviour was loaded as cache and has changed to generate once the generation is done.
    EXPECT_EQ(kProceduralLoadGenerate, material->GetLoadingBehavior());
    const std::string folder = material->GetCacheFolder();
    // The folder's name is the 16 hash bytes in decimal without padding: 1, 0 and 255 give 10255,
    // and the other thirteen bytes add a 0 each.
    EXPECT_EQ("102550000000000000", folder.substr(folder.rfind('/') + 1));
    // 8 x 8 with levels 0 to 4: RGBA32 64 + 16 + 4 + 1 + 1 texels; DXT5 five 16-byte blocks.
    const uint64_t raw = 16 + (64 + 16 + 4 + 1 + 1) * 4, dxt = 16 + (4 + 1 + 1 + 1 + 1) * 16;
    // The totals are 16 + 86 x 4 = 360 and 16 + 8 x 16 = 144 bytes: in DXT5 the 8 x 8 level takes
    // four blocks and each smaller level a whole one.
    EXPECT_EQ(raw, FileLength(folder + "/110.cache"));
    EXPECT_EQ(dxt, FileLength(folder + "/111.cache"));
    const std::vector<uint8_t> good110 = ReadBytes(folder + "/110.cache");
    const std::vector<uint8_t> good111 = ReadBytes(folder + "/111.cache");
    SubstanceHandleStats stats{};
    substanceHandleGetStats(material->GetKitHandle(), &stats);
    EXPECT_EQ(2u, stats.outputsComputed);

    // A second run reads both files; the kit computes nothing.
    material = LoadAgain().front();
    ASSERT_NE(nullptr, material);
    Generate(*material);
    // A reload brings a kit handle whose count starts at zero, so the number belongs to this run
    // alone.
    substanceHandleGetStats(material->GetKitHandle(), &stats);
    EXPECT_EQ(0u, stats.outputsComputed);
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, material->GetTextures()[0]->GetUploadState());
    EXPECT_EQ(8, material->GetTextures()[0]->GetImageWidth());
    EXPECT_EQ(kProceduralLoadGenerate, material->GetLoadingBehavior());

    // Damaged files are deleted and their outputs generated (and cached) again.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated(good110.begin(), good110.end() - 1);
    std::vector<uint8_t> oversized = good110;
    oversized.push_back(0);
    std::vector<uint8_t> header(good110.begin(), good110.begin() + 10);
    std::vector<uint8_t> wrongN = good110;
    // The file's length stays right here, so the header's own number has to be checked against the
    // size and format.
    wrongN[12] ^= 4; // N no longer what 8 x 8 RGBA32 needs
    std::vector<uint8_t> zeroWidth = good110;
    zeroWidth[4] = zeroWidth[5] = 0;
    std::vector<uint8_t> foreign(raw, 0xAB);
    const Case cases[] = {{"truncated", truncated}, {"oversized", oversized}, {"short header", header},
                          {"wrong size", wrongN}, {"zero width", zeroWidth}, {"foreign", foreign}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(folder + "/110.cache", c.bytes);
        material = LoadAgain().front();
        ASSERT_NE(nullptr, material);
        Generate(*material);
        substanceHandleGetStats(material->GetKitHandle(), &stats);
        EXPECT_EQ(1u, stats.outputsComputed);
        // The new file equals the first one byte for byte, so the damage is gone and the
        // generation is repeatable.
        EXPECT_EQ(good110, ReadBytes(folder + "/110.cache"));
        EXPECT_EQ(good111, ReadBytes(folder + "/111.cache"));
        ASSERT_EQ(8, material->GetTextures()[0]->GetImageWidth());
    }
}

// Checks the text written for several input types, then feeds in a preset in which two lines apply
// and the rest must be passed over.
TEST_F(ProceduralDiskTest, PresetTextListsInputsAndSetPresetTakesOnlyMatchingLines)
{
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadNothing;
    SubstanceInput pair;
    pair.name = "pair";
    pair.internalType = 1;
    pair.internalIdentifier = 900;
    pair.value.scalar[0] = 0.5f;
    pair.value.scalar[1] = 2;
    SubstanceInput count;
    count.name = "count";
    count.internalType = 4;
    count.internalIdentifier = 901;
    // Written as 3: the text of this integer type drops the fraction, while the stored value keeps
    // it until a matching line replaces it.
    count.value.scalar[0] = 3.9f;
    SubstanceInput image;
    image.name = "image";
    image.internalType = 5;
    image.internalIdentifier = 902;
    SubstanceInput triple;
    triple.name = "triple";
    triple.internalType = 2;
    setup.inputs = {pair, count, image, triple};
    setup.inputs.push_back(CheckerInputs(100)[1]);
    m_Files.AddPackage(proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    m_Files.AddMaterial(setup);
    ProceduralMaterial* material = m_Files.Load().front();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ("<sbspresets formatversion=\"1.0\" count=\"1\">\n"
              " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n"
              " <presetinput identifier=\"pair\" uid=\"900\" type=\"1\" value=\"0.500000,2.000000\"/>\n"
              " <presetinput identifier=\"count\" uid=\"901\" type=\"4\" value=\"3\"/>\n"
              " <presetinput identifier=\"image\" uid=\"902\" type=\"5\" value=\"\"/>\n"
              " <presetinput identifier=\"triple\" uid=\"0\" type=\"2\" value=\"0.000000,0.000000,0.000000\"/>\n"
              " <presetinput identifier=\"$outputsize\" uid=\"102\" type=\"8\" value=\"3,3\"/>\n"
              " </sbspreset>\n"
              "</sbspresets>\n",
              material->GetPreset());
    EXPECT_FALSE(material->SetPreset("<sbspresets formatversion=\"2.0\">\n"));
    const std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n"
                             " <presetinput identifier=\"pair\" type=\"1\" value=\"0.25,4\"/>\n"
                             " <presetinput identifier=\"count\" type=\"1\" value=\"7,7\"/>\n"       // type differs
                             " <presetinput identifier=\"triple\" type=\"2\" value=\"1,,2\"/>\n"
                             " <presetinput identifier=\"$outputsize\" type=\"8\" value=\"1,1\"/>\n" // never set
                             " <presetinput identifier=\"missing\" type=\"0\" value=\"1\"/>\n"
                             " <presetinput identifier=\"pair\" type=\"1\" value=\"1\"/>\n"          // too few
                             " <presetinput identifier=pair type=\"1\" value=\"9,9\"/>\n"            // malformed
                             " </sbspreset>\n"
                             " <presetinput identifier=\"count\" type=\"4\" value=\"5\"/>\n";         // after the end
    EXPECT_TRUE(material->SetPreset(text));
    // This material is linked to its package, so the new values are not relied on until a rebuild
    // has taken them up.
    material->RebuildTexturesImmediately();
    std::vector<SubstanceInput>& inputs = material->GetInputs();
    EXPECT_EQ(0.25f, inputs[0].value.scalar[0]);
    // The two later pair lines must not disturb the 0.25 and 4 from the first: one has a value too
    // few, the other lacks quotes round its identifier.
    EXPECT_EQ(4.0f, inputs[0].value.scalar[1]);
    // Still the original: one count line names type 1 instead of 4, and the line offering 5 stands
    // after the closing tag.
    EXPECT_EQ(3.9f, inputs[1].value.scalar[0]);
    EXPECT_EQ(1.0f, inputs[3].value.scalar[0]);
    EXPECT_EQ(0.0f, inputs[3].value.scalar[1]);
    EXPECT_EQ(2.0f, inputs[3].value.scalar[2]);
    EXPECT_EQ(3.0f, inputs[4].value.scalar[0]);
    // The text written reads back to the same values.
    const std::string written = material->GetPreset();
    EXPECT_TRUE(material->SetPreset(written));
    material->RebuildTexturesImmediately();
    // Texts are compared, not floats: count held 3.9, was written as 3 and took that 3 back, so
    // the second text matches although the fraction is lost.
    EXPECT_EQ(written, material->GetPreset());
}

namespace
{
// A graph whose output is its image input's texels, at 2 x 2.
proceduralkit::Graph ImageGraph(uint32_t format)
{
    proceduralkit::Graph g;
    g.name = "image";
    // Sizes are powers of two: 1 means 2 texels, the size of MakeSource's texture, so texels can
    // be compared one to one.
    g.log2Width = 1;
    g.log2Height = 1;
    g.inputs.push_back({500, kSubstanceInputImage, "source", {}});
    proceduralkit::Output o;
    o.uid = 510;
    o.generator = proceduralkit::kGeneratorImage;
    // Ties the output to the input with identifier 500 above; ImageMaterial repeats both 500 and
    // 510, and a change here needs the same change there.
    o.sourceA = 500;
    o.imageFormat = format;
    g.outputs.push_back(o);
    return g;
}

MaterialSetup ImageMaterial()
{
    MaterialSetup setup;
    setup.name = "image";
    setup.prototype = "image";
    setup.inputs.resize(1);
    setup.inputs[0].name = "source";
    setup.inputs[0].type = 8;
    setup.inputs[0].internalType = 5;
    setup.inputs[0].internalIdentifier = 500;
    setup.inputs[0].alteredTexturesUID = {510};
    setup.textures = {{"image_out", 510}};
    return setup;
}

// A 2 x 2 RGBA32 texture: row 0 (10, 20, 30, 40), (50, 60, 70, 80); row 1 (90, 100, 110, 120), (130, 140, 150, 160).
Texture2D* MakeSource()
{
    // The caller has to delete the texture when done. EXPECT is used below because ASSERT cannot
    // stand in a function that returns a value.
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    EXPECT_TRUE(texture->CreateImage(2, 2, kTexFormatRGBA32, 0));
    uint8_t* p = texture->GetRawImageData();
    for (int i = 0; i < 16; ++i)
        p[i] = (uint8_t)(10 * (i + 1));
    return texture;
}
} // namespace

// Goes from whole generations to direct ApplyTextureInput calls: first without and with a source,
// then eight request formats, then refused requests and a source whose pixels are gone.
TEST_F(ProceduralDiskTest, ImageInputsAreWhiteFlippedRedOrSixteenBitAsTheKitAsks)
{
    ProceduralMaterial* material = nullptr;
    m_Files.AddPackage(proceduralkit::WritePackage({ImageGraph(kSubstancePixelRGBA8)}));
    m_Files.AddMaterial(ImageMaterial());
    material = m_Files.Load().front();
    ASSERT_NE(nullptr, material);
    Generate(*material);
    ASSERT_EQ(1u, material->GetTextureInputSlots().size());
    const TextureInputSlot& slot = material->GetTextureInputSlots()[0];
    // No source: white.
    const std::vector<uint8_t> white(16, 0xFF);
    EXPECT_EQ(0, std::memcmp(white.data(), slot.image->GetData(), 16));
    Texture2D* source = MakeSource();
    material->SetProceduralTexture("source", source);
    material->RebuildTexturesImmediately();
    // The kit got the rows reversed: its row 0 is the texture's row 1.
    const uint8_t* out = material->GetTextureInputSlots()[0].image->GetData();
    EXPECT_EQ(90, out[0]);
    EXPECT_EQ(10, out[8]);
    ProceduralTexture* result = material->GetTextures()[0];
    std::vector<ColorRGBA32> none(1);
    EXPECT_EQ(2, result->GetImageWidth());

    struct Case
    {
        uint8_t kitFormat;
        int32_t imageFormat;
        int channels; // 16-bit channels; 0 for 8-bit
    };
    // The slot's image stays 8-bit for the 16-bit requests as well: 16 gives an RGBA32 image and
    // 24 an RGB24 one, with the wide values in a separate buffer. The 16 is no plain flag, as 17
    // asks for DXT5.
    const Case cases[] = {{0, kTexFormatRGBA32, 0}, {8, kTexFormatRGB24, 0}, {16, kTexFormatRGBA32, 4},
                          {24, kTexFormatRGB24, 3}, {12, kTexFormatAlpha8, 0}, {1, kTexFormatDXT1, 0},
                          {9, kTexFormatDXT3, 0}, {17, kTexFormatDXT5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int)c.kitFormat);
        SubstanceTextureInputRequest request{};
        request.level0Width = 2;
        request.level0Height = 2;
        request.pixelFormat = c.kitFormat;
        request.mipmapCount = 1;
        LogCapture log;
        material->ApplyTextureInput(material->GetInputs()[0].internalIndex, request);
        const TextureInputSlot& s = material->GetTextureInputSlots()[0];
        EXPECT_EQ(c.imageFormat, s.image->GetFormat());
        EXPECT_EQ(2, s.descriptor->level0Width);
        EXPECT_EQ(c.kitFormat, s.descriptor->pixelFormat);
        if (c.channels != 0)
        {
            ASSERT_NE(nullptr, s.buffer);
            EXPECT_EQ((const void*)s.buffer, s.descriptor->buffer);
            // Texel 0 of the flipped image is (90, 100, 110, 120): v x 257.
            EXPECT_EQ(90 * 257, s.buffer[0]);
            // Multiplying by 257 repeats the byte, 110 = 0x6e becoming 0x6e6e, so 0 and 255 reach
            // both ends of the 16-bit range.
            EXPECT_EQ(110 * 257, s.buffer[2]);
            EXPECT_EQ(130 * 257, s.buffer[c.channels]); // texel 1
        }
        else
        {
            // No copy is made for 8-bit requests: the descriptor points into the slot's image,
            // which must live as long as the descriptor is used.
            EXPECT_EQ((const void*)s.image->GetData(), s.descriptor->buffer);
        }
        if (c.imageFormat == kTexFormatRGB24)
        {
            EXPECT_EQ(130, s.image->GetData()[3]);
        }
    }
    SubstanceTextureInputRequest bad{};
    bad.level0Width = bad.level0Height = 2;
    bad.pixelFormat = 3;
    LogCapture log;
    material->ApplyTextureInput(material->GetInputs()[0].internalIndex, bad);
    // The request is still the bad one, yet the message is the one for an unknown input, as no
    // input has index 77.
    material->ApplyTextureInput(77, bad);
    ASSERT_EQ(2u, log.Texts().size());
    EXPECT_EQ("Failed to push Substance texture input : unsupported format", log.Texts()[0]);
    EXPECT_EQ("Failed to push Substance texture input", log.Texts()[1]);

    // A source without pixels in memory: red, with both messages.
    source->ReleasePixels();
    SubstanceTextureInputRequest rgba{};
    rgba.level0Width = rgba.level0Height = 2;
    LogCapture red;
    material->ApplyTextureInput(material->GetInputs()[0].internalIndex, rgba);
    // Other messages may come first, so the last two are looked at; without at least two the n - 2
    // below would wrap.
    ASSERT_GE(red.Texts().size(), 2u);
    const size_t n = red.Texts().size();
    EXPECT_EQ("Incorrect ProceduralMaterial input", red.Texts()[n - 2]);
    EXPECT_EQ("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport", red.Texts()[n - 1]);
    const uint8_t expect[4] = {255, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(expect, material->GetTextureInputSlots()[0].image->GetData(), 4));
    // Unset before the source is deleted, so the material does not keep a pointer to it.
    material->SetProceduralTexture("source", nullptr);
    DeleteObjectInternal(source);
}

// One material has pixels that can be used in full or in part, the other pixels that cannot. No
// package is added, so the stored bytes are the only source of an image.
TEST_F(ProceduralDiskTest, BakedPixelsGoUpOnlyWhenTheyCoverTheirDescription)
{
    MaterialSetup setup = CheckerMaterial();
    setup.loadingBehavior = kProceduralLoadBaked;
    setup.package = 0;
    TextureParameters two;
    two.width = 2;
    two.height = 2;
    two.mipLevels = 2;
    two.textureFormat = kTexFormatRGBA32;
    setup.textures[0].bakedData.assign(20, 0x40); // levels 0 and 1: 16 + 4 bytes
    setup.textures[0].bakedParameters = two;
    setup.textures[1].bakedData.assign(16, 0x40); // level 0 only: uploaded as one level
    setup.textures[1].bakedParameters = two;
    MaterialSetup bad = CheckerMaterial(100, "bad");
    bad.loadingBehavior = kProceduralLoadBaked;
    bad.package = 0;
    bad.textures[0].bakedData.assign(8, 0x40); // not even level 0
    bad.textures[0].bakedParameters = two;
    bad.textures[1].bakedData.assign(64, 0x40);
    bad.textures[1].bakedParameters = two;
    bad.textures[1].bakedParameters.textureFormat = 999;
    m_Files.AddMaterial(setup);
    m_Files.AddMaterial(bad);
    // Made before Load, as the messages counted below come while loading.
    LogCapture log;
    std::vector<ProceduralMaterial*> loaded = m_Files.Load();
    ASSERT_NE(nullptr, loaded[0]);
    ASSERT_NE(nullptr, loaded[1]);
    ProceduralTexture* full = loaded[0]->GetTextures()[0];
    ProceduralTexture* copy = loaded[0]->GetTextures()[1];
    EXPECT_EQ(ProceduralTexture::kUploadBaked, full->GetUploadState());
    EXPECT_EQ(2, full->GetUploadedMipCount());
    // The bytes are dropped once uploaded, so from here on the texels have to be read from the
    // device.
    EXPECT_TRUE(full->GetBakedData().empty());
    EXPECT_EQ(ProceduralTexture::kUploadBaked, copy->GetUploadState());
    EXPECT_EQ(1, copy->GetUploadedMipCount());
    // Reads level 0 back through GL directly. That changes the texture binding without the
    // device's knowledge, so InvalidateState has to follow before the device relies on its
    // remembered state again.
    const std::vector<uint8_t> texels = [&] {
        std::vector<uint8_t> out(16);
        gGL.glBindTexture(GL_TEXTURE_2D, (GLuint)full->GetNativeTexturePtr());
        gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        GetGfxDevice().InvalidateState();
        return out;
    }();
    EXPECT_EQ(std::vector<uint8_t>(16, 0x40), texels);
    for (ProceduralTexture* t : loaded[1]->GetTextures())
        EXPECT_EQ(ProceduralTexture::kUploadPlaceholder, t->GetUploadState());
    // Matches the exact text, so other log lines do not count; 2 is one message for each texture
    // of the bad material.
    int messages = 0;
    for (const std::string& text : log.Texts())
        messages += text == "Procedural texture: the stored pixels do not match their description; the placeholder is shown";
    EXPECT_EQ(2, messages);
}

TEST_F(ProceduralDiskTest, AnimationSendsTimeAtItsRateAndTheTextureReloadRegenerates)
{
    MaterialSetup setup = CheckerMaterial();
    setup.flags = kProceduralAnimated;
    SubstanceInput time;
    time.name = "$time";
    time.internalType = 0;
    time.internalIdentifier = 104;
    // Fourth in the list, matching the graph input appended below; the checks read it as
    // GetInputs()[3].
    time.internalIndex = 3;
    setup.inputs.push_back(time);
    ProceduralMaterial* material = nullptr;
    proceduralkit::Graph graph = CheckerGraph("checker", 100);
    graph.inputs.push_back({104, kSubstanceInputFloat, "$time", {0, 0, 0, 0}});
    m_Files.AddPackage(proceduralkit::WritePackage({graph}));
    m_Files.AddMaterial(setup);
    material = m_Files.Load().front();
    ASSERT_NE(nullptr, material);
    Generate(*material);
    material->UpdateAnimation(1.0f);
    Generate(*material);
    EXPECT_EQ(1.0f, material->GetInputs()[3].value.scalar[0]);
    material->UpdateAnimation(1.01f); // within 42 ms: nothing
    Generate(*material);
    EXPECT_EQ(1.0f, material->GetInputs()[3].value.scalar[0]);
    material->UpdateAnimation(0.5f); // earlier: sent again
    Generate(*material);
    EXPECT_EQ(0.5f, material->GetInputs()[3].value.scalar[0]);
    // The global reload (the texture layer's hook) releases and regenerates every output.
    Texture::ReloadAll(true, true, true);
    // No Generate call stands between, so ReloadAll has to finish the regeneration itself.
    EXPECT_EQ(ProceduralTexture::kUploadGenerated, material->GetTextures()[0]->GetUploadState());
    EXPECT_EQ(8, material->GetTextures()[0]->GetImageWidth());
}

// Deletes a material or its package after the worker has been given it and more requests were
// queued, then checks that the system keeps no trace of the job.
TEST_F(ProceduralDiskTest, DestroyingAMaterialOrPackageMidGenerationLeavesNoJob)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    for (bool package : {false, true})
    {
        SCOPED_TRACE(package ? "package" : "material");
        ProceduralFiles files(m_Data);
        // The 10 makes the output 2^10 = 1024 texels a side, so that the job takes long enough to
        // be caught running. The material's inputs below must name the same size.
        files.AddPackage(proceduralkit::WritePackage({CheckerGraph("checker", 100, 10)}));
        MaterialSetup setup = CheckerMaterial();
        setup.inputs = CheckerInputs(100, 10);
        setup.loadingBehavior = kProceduralLoadNothing;
        files.AddMaterial(setup);
        ProceduralMaterial* material = files.Load().front();
        ASSERT_NE(nullptr, material);
        std::vector<ProceduralMaterial*> batch{material};
        PackSubstances(batch);
        for (int i = 0; i < 3; ++i)
        {
            system.QueueGeneration(material);
            system.Update(); // the worker starts a 1024 x 1024 generation
            // The first round waits until the worker holds the material, so that the next two can
            // queue it again during a running job. The wait also ends when the material is no
            // longer pending, or a job finished early would leave the loop endless.
            if (i == 0)
                while (system.GetCurrentJobMaterial() == nullptr && system.IsMaterialPending(material))
                    Thread::Sleep(0.0001);
        }
        if (package)
            DeleteObjectInternal(material->GetPackage());
        else
            DeleteObjectInternal(material);
        // After the material case the pointer is dead and must not be read. A deleted package
        // leaves the material alive but unlinked and out of the queue, so it is deleted here.
        if (package)
        {
            EXPECT_EQ(nullptr, material->GetPackage());
            EXPECT_FALSE(system.IsMaterialPending(material));
            DeleteObjectInternal(material);
        }
        EXPECT_EQ(0u, system.GetFinishedCount());
        EXPECT_EQ(nullptr, system.GetCurrentJobMaterial());
        system.Update();
        EXPECT_TRUE(system.IsIdle());
        files.Unload();
    }
}

// Feeds the fuzz body in an ordinary test run. RunInput returns 0 on each path, so what the test
// really checks is that no input crashes or hangs.
TEST_F(ProceduralDiskTest, TheFuzzBodyTakesDamagedFilesCacheBytesAndPresets)
{
    MaterialSetup setup = CheckerMaterial();
    setup.textures[0].bakedData.assign(20, 0x40);
    setup.textures[0].bakedParameters.width = 2;
    setup.textures[0].bakedParameters.height = 2;
    setup.textures[0].bakedParameters.mipLevels = 2;
    setup.textures[0].bakedParameters.textureFormat = kTexFormatRGBA32;
    m_Files.AddPackage(proceduralkit::WritePackage({CheckerGraph("checker", 100)}));
    m_Files.AddMaterial(setup);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    m_Files.Write(SerializedFileWriterOptions(), file);
    const std::string scratch = m_Data.Path("scratch");
    // The cache form writes its file in this folder and removes it again, so the folder has to
    // exist.
    CreateDirectory(scratch);
    std::vector<uint8_t> input(1, 0);
    input.insert(input.end(), file.begin(), file.end());
    LogCapture log;
    // The last cut leaves the form byte alone, which makes an empty serialized file.
    for (size_t cut : {input.size(), input.size() - 1, input.size() / 2, (size_t)40, (size_t)1})
        EXPECT_EQ(0, ProceduralDataFuzz::RunInput(input.data(), cut, scratch));
    // Inverts one byte at a time in a fresh copy; the odd step of 37 samples the file at changing
    // alignments.
    for (size_t i = 60; i < input.size(); i += 37)
    {
        std::vector<uint8_t> flipped = input;
        flipped[i] ^= 0xFF;
        EXPECT_EQ(0, ProceduralDataFuzz::RunInput(flipped.data(), flipped.size(), scratch));
    }
    // A cache file of a 2 x 2 RGBA32 output, whole and damaged.
    std::vector<uint8_t> cache = {1, 1, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0};
    cache.resize(cache.size() + 20, 0x7F);
    // The first two bytes are the form and the format, so a cut to 12 leaves a 10-byte file,
    // shorter than a header, and a cut to 2 an empty one.
    for (size_t cut : {cache.size(), cache.size() - 1, (size_t)12, (size_t)2})
        EXPECT_EQ(0, ProceduralDataFuzz::RunInput(cache.data(), cut, scratch));
    // A header whose sizes agree with each other and ask for 4 GiB of pixels that its file of 19
    // bytes does not hold (found by the fuzzer: the pixels were allocated before the file was measured).
    const std::vector<uint8_t> hugeCache = {0x6a, 0xff, 0xba, 0xff, 0x6a, 0xff, 0xba, 0xff, 0x01, 0x87,
                                            0xfe, 0xff, 0x01, 0x87, 0xfe, 0xff, 0xff, 0xff, 0xff};
    // 0x6a is 106 and 106 % 3 = 1, so this takes the cache form as well.
    EXPECT_EQ(0, ProceduralDataFuzz::RunInput(hugeCache.data(), hugeCache.size(), scratch));
    // The form byte 2 picks preset text. 1e39 is above the largest float, -1e30 is far below a
    // 32-bit integer's range, one value is empty, and the text breaks off inside an identifier.
    const std::string preset = std::string(1, '\2') +
                               "<sbspresets formatversion=\"1.0\">\n <presetinput identifier=\"f2\" type=\"1\" value=\"1e39,nan\"/>\n"
                               " <presetinput identifier=\"i4\" type=\"10\" value=\"-1e30,3,,9\"/>\n <presetinput identifier=\"";
    EXPECT_EQ(0, ProceduralDataFuzz::RunInput((const uint8_t*)preset.data(), preset.size(), scratch));
}
