// The splat layers of a terrain: alpha textures following the splat count, weights written and read
// four layers a texture, the resolution setters, and the base map against the integer formula
// (texel x weight / 256 per channel, summed over the layers) with its mip choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Support/UnlitColorShader.h"

namespace
{
TerrainData* NewTerrainData()
{
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(100.0f, 10.0f, 100.0f));
    return data;
}

Texture2D* NewTexture(int size, bool mipChain)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->PostLoad(kPostLoadDefault);
    EXPECT_TRUE(texture->CreateImage(size, size, kTexFormatRGBA32, mipChain ? 1 : 0));
    return texture;
}

// Every texel of one mip level set to the colour (no mips rebuilt).
void FillLevel(Texture2D& texture, int mip, ColorRGBA32 color)
{
    ImageView view;
    ASSERT_TRUE(texture.GetWriteImageView(view, 0, mip));
    for (int y = 0; y < view.GetHeight(); ++y)
        for (int x = 0; x < view.GetWidth(); ++x)
        {
            uint8_t* texel = view.GetData() + (size_t)y * view.GetRowBytes() + (size_t)x * 4;
            texel[0] = color.r, texel[1] = color.g, texel[2] = color.b, texel[3] = color.a;
        }
}

dynamic_array<SplatPrototype> Splats(const std::vector<Texture2D*>& textures, Vector2f tileSize = Vector2f(15, 15))
{
    dynamic_array<SplatPrototype> splats;
    for (Texture2D* texture : textures)
    {
        SplatPrototype splat;
        splat.texture = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
        splat.tileSize = tileSize;
        splats.push_back(splat);
    }
    return splats;
}

ColorRGBA32 BasemapPixel(const SplatDatabase& splats, int x, int y)
{
    const Texture2D* basemap = splats.GetBasemap();
    const uint8_t* texel = basemap->GetRawImageData() + ((size_t)y * basemap->GetDataWidth() + x) * 4;
    return ColorRGBA32(texel[0], texel[1], texel[2], texel[3]);
}

class SplatDatabaseTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }
    // Five white layers (two alpha textures) at the alphamap resolution.
    SplatDatabase& FiveWhiteLayers(TerrainData& data, int32_t resolution)
    {
        SplatDatabase& splats = data.GetSplatDatabase();
        splats.SetAlphamapResolution(resolution);
        Texture2D* white = Solid(4, ColorRGBA32(255, 255, 255, 255));
        splats.SetSplatPrototypes(Splats({white, white, white, white, white}));
        return splats;
    }
    Texture2D* Solid(int size, ColorRGBA32 color)
    {
        Texture2D* texture = NewTexture(size, true);
        FillLevel(*texture, 0, color);
        texture->RegenerateMipmaps();
        m_Objects.push_back(texture);
        return texture;
    }
    std::vector<Object*> m_Objects;
};
} // namespace

// 0 -> 1 splat: one texture all on layer 0; 4 -> 5: a second one weighing nothing; 5 -> 1: the
// second texture is destroyed.
TEST_F(SplatDatabaseTest, AlphaTexturesFollowTheSplatCount)
{
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    Texture2D* white = Solid(4, ColorRGBA32(255, 255, 255, 255));
    splats.SetSplatPrototypes(Splats({white}));
    ASSERT_EQ(1u, splats.m_AlphaTextures.size());
    Texture2D* first = splats.GetAlphaTexture(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(16, first->GetDataWidth());
    EXPECT_EQ(kTexFormatARGB32, first->GetTextureFormat());
    EXPECT_STREQ("SplatAlpha 0", first->GetName());
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0), first->GetPixel(0, 5, 9));
    ASSERT_NE(nullptr, splats.GetBasemap());
    EXPECT_FALSE(splats.m_BasemapDirty);

    splats.SetSplatPrototypes(Splats({white, white, white, white}));
    EXPECT_EQ(1u, splats.m_AlphaTextures.size());
    splats.SetSplatPrototypes(Splats({white, white, white, white, white}));
    ASSERT_EQ(2u, splats.m_AlphaTextures.size());
    EXPECT_EQ(first, splats.GetAlphaTexture(0));
    EXPECT_STREQ("SplatAlpha 1", splats.GetAlphaTexture(1)->GetName());
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), splats.GetAlphaTexture(1)->GetPixel(0, 15, 15));
    const int32_t secondID = splats.m_AlphaTextures[1].GetInstanceID();
    splats.SetSplatPrototypes(Splats({white}));
    EXPECT_EQ(1u, splats.m_AlphaTextures.size());
    EXPECT_EQ(nullptr, Object::IDToPointer(secondID));
    DeleteObjectInternal(first);
    DestroyObjectHighLevel(data, true);
}

// Five layers in two textures: a block written and read back (as bytes), layers 5 to 7 written as
// zero; the resolution setter keeps its range and puts every weight back on layer 0.
TEST_F(SplatDatabaseTest, WeightsAreWrittenAndReadFourLayersATexture)
{
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = FiveWhiteLayers(*data, 16);
    const int w = 3, h = 2, n = 5;
    std::vector<float> weights((size_t)w * h * n);
    for (size_t i = 0; i < weights.size(); ++i)
        weights[i] = (float)(i % 7) / 6.0f;
    splats.SetAlphamaps(4, 5, w, h, weights.data());
    EXPECT_TRUE(splats.m_BasemapDirty);
    std::vector<float> read(weights.size(), -1.0f);
    splats.GetAlphamaps(4, 5, w, h, read.data());
    for (size_t i = 0; i < weights.size(); ++i)
        EXPECT_NEAR(weights[i], read[i], 0.51f / 255.0f) << i;
    // Layer 4 in channel 0 of the second texture, channels 1..3 hold zero.
    const ColorRGBAf second = splats.GetAlphaTexture(1)->GetPixel(0, 5, 6);
    EXPECT_NEAR(weights[(1 * w + 1) * n + 4], second.r, 0.51f / 255.0f);
    EXPECT_EQ(0.0f, second.g + second.b + second.a);
    // Outside the block the weights are as made.
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0), splats.GetAlphaTexture(0)->GetPixel(0, 0, 0));

    dynamic_array<uint8_t> bytes;
    splats.GetAlphamapsAsBytes(bytes);
    ASSERT_EQ((size_t)16 * 16 * n, bytes.size());
    EXPECT_EQ(255, bytes[0]);
    EXPECT_EQ((int)(weights[2] * 255.0f + 0.5f), bytes[((size_t)5 * 16 + 4) * n + 2]);

    for (const auto& [asked, stored] : std::vector<std::pair<int, int>>{{8, 16}, {5000, 2048}, {40, 40}})
    {
        splats.SetAlphamapResolution(asked);
        EXPECT_EQ(stored, splats.m_AlphamapResolution);
        EXPECT_EQ(stored, splats.GetAlphaTexture(1)->GetDataWidth());
        EXPECT_EQ(ColorRGBAf(1, 0, 0, 0), splats.GetAlphaTexture(0)->GetPixel(0, 4, 5));
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), splats.GetAlphaTexture(1)->GetPixel(0, 4, 5));
    }
    splats.SetBaseMapResolution(3);
    EXPECT_EQ(16, splats.GetBasemap()->GetDataWidth());
    DeleteObjectInternal(splats.GetAlphaTexture(0));
    DeleteObjectInternal(splats.GetAlphaTexture(1));
    DestroyObjectHighLevel(data, true);
}

// One layer weighing 255 everywhere: each channel x 255 / 256, truncated (255 -> 254). Two layers:
// the truncated terms summed. Without layers the base map is white; a missing splat texture
// samples white with an error.
TEST_F(SplatDatabaseTest, TheBaseMapFollowsTheIntegerFormula)
{
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.m_AlphamapResolution = 16;
    splats.SetBaseMapResolution(16);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), BasemapPixel(splats, 3, 3));

    Texture2D* orange = Solid(8, ColorRGBA32(255, 128, 0, 255));
    Texture2D* teal = Solid(8, ColorRGBA32(10, 200, 90, 255));
    splats.SetSplatPrototypes(Splats({orange}));
    EXPECT_EQ(ColorRGBA32(254, 127, 0, 0), BasemapPixel(splats, 0, 0));
    EXPECT_EQ(ColorRGBA32(254, 127, 0, 0), BasemapPixel(splats, 15, 9));

    splats.SetSplatPrototypes(Splats({orange, teal}));
    std::vector<float> weights;
    for (int texel = 0; texel < 16 * 16; ++texel)
        weights.insert(weights.end(), {64.0f / 255.0f, 191.0f / 255.0f});
    splats.SetAlphamaps(0, 0, 16, 16, weights.data());
    EXPECT_TRUE(splats.RecalculateBasemapIfDirty());
    EXPECT_FALSE(splats.RecalculateBasemapIfDirty());
    auto term = [](int channel, int weight) { return channel * weight / 256; };
    const ColorRGBA32 expected((uint8_t)(term(255, 64) + term(10, 191)), (uint8_t)(term(128, 64) + term(200, 191)),
                               (uint8_t)(term(0, 64) + term(90, 191)), 0);
    EXPECT_EQ(expected, BasemapPixel(splats, 7, 12));
    // The base map has an instance ID, is hidden and clamped once uploaded.
    EXPECT_NE(0, splats.GetBasemap()->GetInstanceID());
    EXPECT_EQ(kHideAndDontSave, splats.GetBasemap()->GetHideFlags());

    LogCapture log(LogCapture::kQuietConsole);
    splats.SetSplatPrototypes(Splats({nullptr}));
    EXPECT_EQ(1, log.Count("Terrain splat 0 is null.")) << log.Text();
    // White times the weight the first layer still has (64).
    EXPECT_EQ(ColorRGBA32(63, 63, 63, 0), BasemapPixel(splats, 2, 2));
    DeleteObjectInternal(splats.GetAlphaTexture(0));
    DestroyObjectHighLevel(data, true);
}

// Tile size equal to the terrain's size and a 512 base map: a 512 texture is read at mip 0, a
// 1024 one at mip 1 (its levels hold different colours here to tell them apart).
TEST_F(SplatDatabaseTest, TheBaseMapReadsTheMipOfAboutOneTexelAPixel)
{
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.m_AlphamapResolution = 16;
    splats.m_BaseMapResolution = 512;
    for (const auto& [size, expectedMip] : std::vector<std::pair<int, int>>{{512, 0}, {1024, 1}})
    {
        SCOPED_TRACE(size);
        Texture2D* texture = NewTexture(size, true);
        m_Objects.push_back(texture);
        for (int mip = 0; mip < 3; ++mip)
            FillLevel(*texture, mip, ColorRGBA32((uint8_t)(40 + 80 * mip), 0, 0, 255));
        splats.SetSplatPrototypes(Splats({texture}, Vector2f(100.0f, 100.0f)));
        EXPECT_EQ((40 + 80 * expectedMip) * 255 / 256, BasemapPixel(splats, 100, 300).r);
    }
    DeleteObjectInternal(splats.GetAlphaTexture(0));
    DestroyObjectHighLevel(data, true);
}

// A first alpha texture whose width differs from the stored resolution sets it (with a warning);
// a later one that differs from it is reported and read as zeros.
TEST_F(SplatDatabaseTest, AlphaTexturesOfAnotherSizeAreReported)
{
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = FiveWhiteLayers(*data, 32);
    splats.m_AlphamapResolution = 16;
    splats.GetAlphaTexture(1)->Resize(8, 8, kTexFormatARGB32, true);
    LogCapture log(LogCapture::kQuietConsole);
    dynamic_array<uint8_t> bytes;
    splats.GetAlphamapsAsBytes(bytes);
    EXPECT_EQ(32, splats.m_AlphamapResolution);
    EXPECT_EQ(1, log.Count("splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting: please "
                           "resave the terrain asset."))
        << log.Text();
    EXPECT_EQ(1, log.Count("splatdatabase alphamap 1 texture size doesn't match to other alphamap textures."));
    EXPECT_EQ(1, log.Count("splatdatabase alphamap 1 is invalid"));
    ASSERT_EQ((size_t)32 * 32 * 5, bytes.size());
    EXPECT_EQ(255, bytes[0]);
    EXPECT_EQ(0, bytes[4]);
    DeleteObjectInternal(splats.GetAlphaTexture(0));
    DeleteObjectInternal(splats.GetAlphaTexture(1));
    DestroyObjectHighLevel(data, true);
}

// The terrain's built-in shaders by name: ten entries in their order, 0 (and one error) for each
// one the name map lacks.
TEST(TerrainPreloadShaders, MissingShadersAreReportedOnce)
{
    Object* saved = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    ScriptMapper* mapper = NewObject<ScriptMapper>();
    mapper->Reset();
    // One shader object per name: the name map keeps one name a shader.
    std::vector<Shader*> made;
    for (const char* name :
         {"Hidden/TerrainEngine/BillboardTree", "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
          "Hidden/TerrainEngine/Details/Vertexlit", "Hidden/TerrainEngine/Details/WavingDoublePass",
          "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex", "Hidden/Nature/Tree Soft Occlusion Bark Rendertex",
          "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"})
    {
        made.push_back(NewUnlitColorShader());
        ASSERT_NE(nullptr, made.back());
        mapper->AddShader(name, made.back()->GetInstanceID());
    }
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::vector<PPtr<Shader>> shaders;
        GetTerrainPreloadShaders(shaders);
        ASSERT_EQ(10u, shaders.size());
        // Vertexlit is named twice, "Diffuse" (position 8) is missing.
        const int expected[10] = {0, 1, 2, 3, 4, 5, 2, -1, 6, 7};
        for (size_t i = 0; i < shaders.size(); ++i)
            EXPECT_EQ(expected[i] < 0 ? 0 : made[expected[i]]->GetInstanceID(), shaders[i].GetInstanceID()) << i;
        EXPECT_EQ(1, log.Count("Terrain preloaded shaders could not be found")) << log.Text();
    }
    SetManagerPtrInContext(ManagerContext::kScriptMapper, saved);
    DeleteObjectInternal(mapper);
    for (Shader* shader : made)
        DeleteObjectInternal(shader);
}

// Stored values the setters would not allow: resolutions outside [16, 2048] are taken at their
// nearest allowed value after load, a first alpha texture of such a width is not taken over (read
// as zeros), and splats beyond the 128 the passes draw are left out of the byte weights.
TEST_F(SplatDatabaseTest, StoredValuesOutsideTheSettersRangesAreContained)
{
    TerrainData* data = NewTerrainData();
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.m_AlphamapResolution = 1 << 30;
    splats.m_BaseMapResolution = -5;
    splats.m_Splats.resize_initialized(1, SplatPrototype());
    splats.Init(0, "Ground");
    EXPECT_EQ(2048, splats.m_AlphamapResolution);
    EXPECT_EQ(16, splats.m_BaseMapResolution);
    DeleteObjectInternal(splats.GetAlphaTexture(0));

    splats.m_AlphaTextures.clear();
    splats.m_AlphamapResolution = 16;
    Texture2D* small = NewTexture(8, true);
    m_Objects.push_back(small);
    splats.m_AlphaTextures.push_back(PPtr<Texture2D>(small->GetInstanceID()));
    splats.m_Splats.resize_initialized(200, SplatPrototype());
    LogCapture log(LogCapture::kQuietConsole);
    dynamic_array<uint8_t> bytes;
    splats.GetAlphamapsAsBytes(bytes);
    EXPECT_EQ(16, splats.m_AlphamapResolution);
    EXPECT_EQ(1, log.Count("splatdatabase alphamap 0 is invalid")) << log.Text();
    EXPECT_EQ((size_t)16 * 16 * 128, bytes.size());
    DestroyObjectHighLevel(data, true);
}

// The background load: the loading thread's step computes the base map without uploading it (no
// instance ID yet), the main thread's step with the loading-thread bit uploads it; a plain load
// computes and uploads at once.
TEST_F(SplatDatabaseTest, TheBaseMapIsComputedOnTheLoadingThreadAndUploadedAfter)
{
    Texture2D* orange = Solid(8, ColorRGBA32(255, 128, 0, 255));
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        TerrainData* data = NewTerrainData();
        SplatDatabase& splats = data->GetSplatDatabase();
        splats.SetAlphamapResolution(16);
        splats.SetSplatPrototypes(Splats({orange}));
        splats.Cleanup();
        splats.m_BasemapDirty = true;
        if (threaded)
        {
            data->PostLoadThreaded();
            ASSERT_NE(nullptr, splats.GetBasemap());
            EXPECT_EQ(0, splats.GetBasemap()->GetInstanceID());
            EXPECT_FALSE(splats.m_BasemapDirty);
        }
        data->PostLoad(threaded ? kPostLoadThreadedIntegration : kPostLoadReadOnMainThread);
        ASSERT_NE(nullptr, splats.GetBasemap());
        EXPECT_NE(0, splats.GetBasemap()->GetInstanceID());
        EXPECT_EQ(ColorRGBA32(254, 127, 0, 0), BasemapPixel(splats, 5, 5));
        DeleteObjectInternal(splats.GetAlphaTexture(0));
        DestroyObjectHighLevel(data, true);
    }
}
