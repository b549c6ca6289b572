// Lights, render settings and skyboxes written by the data writer and read back through the
// asset-file manager in the whole engine, in every byte order, with and without type trees: every
// stored field comes back and the consistency checks hold; lights of the version-2 stored form take
// their cookie size from the cone, render settings that call the ambient colour "m_Ambient" read it,
// and a light with a NaN intensity sorts as the least important.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Lighting/Fuzz/LightingSeeds.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"

// Each seed gets its own data files: the light is written, loaded through ReadBack and compared
// field by field. A null result stops the test through ASSERT_NE, because the lines after it
// dereference the pointer; a wrong field is only an EXPECT, so the remaining checks and
// DeleteLoadedObjects still run.
TEST(LightingFile, WrittenLightsReadBackWithEveryReader)
{
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(LightingSeeds::WriteLightSeed(path, seed));
        // Created between writing and reading, so the error check near the end of the loop is
        // about loading the light.
        LogCapture log(LogCapture::kQuietConsole);
        Light* light = ReadBack<Light>(data, path);
        ASSERT_NE(nullptr, light);
        Light expected(kMemBaseObject, kCreateObjectDefault);
        // The same function that fills a seed's light fills this one, so the type is compared
        // without repeating here how it depends on the variant.
        LightingSeeds::ConfigureLight(expected, seed);
        EXPECT_EQ(expected.GetType(), light->GetType());
        EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), light->GetColor());
        EXPECT_EQ(1.5f + seed.variant, light->GetIntensity());
        EXPECT_EQ(12.5f, light->GetRange());
        EXPECT_EQ(40.0f, light->GetSpotAngle());
        EXPECT_EQ(6.0f, light->GetCookieSize());
        const ShadowSettings& shadows = light->GetShadowSettings();
        EXPECT_EQ(2, shadows.m_Type);
        EXPECT_EQ(seed.variant, shadows.m_Resolution);
        EXPECT_EQ(0.75f, shadows.m_Strength);
        EXPECT_EQ(0.125f, shadows.m_Bias);
        EXPECT_EQ(2.5f, shadows.m_Softness);
        EXPECT_EQ(1.5f, shadows.m_SoftnessFade);
        EXPECT_EQ(seed.bigEndian, light->GetDrawHalo());
        // The two flags follow the seed's byte order and type-tree setting instead of the variant,
        // so both values of each occur across the combinations.
        EXPECT_EQ(!seed.typeTrees, light->GetActuallyLightmapped());
        EXPECT_EQ(seed.variant % 3, light->GetRenderMode());
        EXPECT_EQ(0x00FF00F0u, light->GetCullingMask());
        // Runs opposite to the render mode: variant 0 stores mode 0 and lightmapping 2, variant 2
        // stores mode 2 and lightmapping 0. Reading one field into the other would show on those
        // variants.
        EXPECT_EQ(2 - seed.variant % 3, light->GetLightmapping());
        EXPECT_EQ(0, light->GetCookieID());
        EXPECT_EQ(0, light->GetFlareID());
        // Derived on load: the cone of 40 degrees, the colour times the intensity.
        EXPECT_NEAR(2.7474774f, light->GetConeCotangent(), 1e-5f);
        // For variant 2 the intensity is 3.5, so red is 0.25 * 3.5 = 0.875. The comparison allows
        // for rounding because the value is computed, not stored.
        EXPECT_FLOAT_EQ(0.25f * (1.5f + seed.variant), light->GetFinalColor().r);
        // The level has no halo manager: no halo handle even when the light draws one.
        EXPECT_EQ(0, light->GetHaloHandle());
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        DeleteLoadedObjects(data, path);
    }
}

TEST(LightingFile, VersionTwoLightsSizeTheirCookieFromTheCone)
{
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(std::string("v2-") + seed.name);
        // The third argument selects the version-2 stored form; the seed itself is the same one
        // the current form uses.
        ASSERT_TRUE(LightingSeeds::WriteLightSeed(path, seed, true));
        Light* light = ReadBack<Light>(data, path);
        ASSERT_NE(nullptr, light);
        EXPECT_EQ(40.0f, light->GetSpotAngle());
        // Twice the 40 degree spot angle, where the current form of the same seed reads back its
        // stored 6. The range and masks below show that the fields around the cookie size still
        // land in place.
        EXPECT_EQ(80.0f, light->GetCookieSize());
        EXPECT_EQ(12.5f, light->GetRange());
        EXPECT_EQ(0x00FF00F0u, light->GetCullingMask());
        EXPECT_EQ(2 - seed.variant % 3, light->GetLightmapping());
        DeleteLoadedObjects(data, path);
    }
}

TEST(LightingFile, ALightWithANaNIntensitySortsAsTheLeastImportant)
{
    ScopedDataFiles data;
    // The block ends the lives of the writer and the three source lights before anything is
    // loaded, so the lights sorted later come from the file.
    const std::string path = data.Path("nan");
    {
        SerializedFileWriter writer;
        Light bright(kMemBaseObject, kCreateObjectDefault), broken(kMemBaseObject, kCreateObjectDefault),
            dim(kMemBaseObject, kCreateObjectDefault);
        for (Light* light : {&bright, &broken, &dim})
        {
            // Reset comes before the setters so that it cannot undo them. All three lights end up
            // directional, which leaves intensity as the one setting that differs.
            light->Reset();
            light->SetType(kLightDirectional);
        }
        bright.SetIntensity(3.0f);
        dim.SetIntensity(0.5f);
        broken.SetIntensity(NAN);
        // Without a NaN kept by the setter, the sort below would only be comparing ordinary
        // numbers.
        ASSERT_TRUE(std::isnan(broken.GetIntensity()));
        // The broken light takes path ID 1, ahead of the bright and dim ones, so it starts in
        // front and has to be moved to the end by the sort. The chain stops at the first failed
        // step, so the file is written only once all three are added.
        ASSERT_TRUE(writer.AddObject(1, ClassID_Light, broken) && writer.AddObject(2, ClassID_Light, bright) &&
                    writer.AddObject(3, ClassID_Light, dim) && writer.WriteToFile(path));
    }
    std::vector<Light*> lights;
    for (int32_t pathID = 1; pathID <= 3; ++pathID)
    {
        // Goes from path ID to instance ID to object. The cast gives null for an object of another
        // type, which the assertion below catches as well as a missing one.
        lights.push_back(
            dynamic_cast<Light*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, pathID))));
        ASSERT_NE(nullptr, lights.back());
    }
    Light* broken = lights[0];
    EXPECT_TRUE(std::isnan(broken->GetBaseImportance()));
    // A copy is sorted so that lights keeps path ID order and can name the expected places below.
    std::vector<Light*> order = lights;
    // Comparing with a plain greater-than would be false both ways for NaN, making it equivalent
    // to 3.0 and to 0.5 while those two differ. That breaks the ordering std::sort requires, so
    // the comparison has to give NaN a definite place.
    std::sort(order.begin(), order.end(),
              [](Light* a, Light* b) { return IsMoreImportant(a->GetBaseImportance(), b->GetBaseImportance()); });
    // Intensities 3.0, 0.5 and NaN come out in that order, from path IDs 2, 3 and 1.
    EXPECT_EQ(lights[1], order[0]);
    EXPECT_EQ(lights[2], order[1]);
    EXPECT_EQ(broken, order[2]);
    DeleteLoadedObjects(data, path);
}

TEST(LightingFile, WrittenRenderSettingsReadBackWithEveryReader)
{
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(LightingSeeds::WriteRenderSettingsSeed(path, seed));
        LogCapture log(LogCapture::kQuietConsole);
        RenderSettings* settings = ReadBack<RenderSettings>(data, path);
        ASSERT_NE(nullptr, settings);
        // Fog is off for variant 2 alone, while the fog mode below is the variant number itself,
        // so a mode is stored even when fog is off.
        EXPECT_EQ(seed.variant != 2, settings->GetUseFog());
        EXPECT_EQ(seed.variant, settings->GetFogMode());
        EXPECT_EQ(ColorRGBAf(0.125f, 0.25f, 0.375f, 0.5f), settings->GetFogColor());
        EXPECT_EQ(0.0625f, settings->GetFogDensity());
        EXPECT_EQ(2.5f, settings->GetLinearFogStart());
        EXPECT_EQ(90.0f, settings->GetLinearFogEnd());
        // 0.3 and 0.4 have no exact float form, so these literals must stay the same as the ones
        // the seed writer stores.
        EXPECT_EQ(ColorRGBAf(0.3f, 0.4f, 0.5f, 1.0f), settings->GetAmbientLight());
        EXPECT_EQ(0.25f, settings->GetHaloStrength());
        EXPECT_EQ(0.75f, settings->GetFlareStrength());
        EXPECT_EQ(5.0f, settings->GetFlareFadeSpeed());
        EXPECT_EQ(0, settings->GetSkyboxMaterialID());
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        DeleteLoadedObjects(data, path);
    }
}

TEST(LightingFile, TheOldAmbientNameLandsInTheAmbientLight)
{
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(std::string("ambient-") + seed.name);
        // The last argument makes the writer store the ambient colour under its old name; the
        // other fields keep the seed's values.
        ASSERT_TRUE(LightingSeeds::WriteRenderSettingsSeed(path, seed, true));
        RenderSettings* settings = ReadBack<RenderSettings>(data, path);
        ASSERT_NE(nullptr, settings);
        EXPECT_EQ(ColorRGBAf(0.3f, 0.4f, 0.5f, 1.0f), settings->GetAmbientLight());
        // Fog end and flare fade speed are checked too, to show that accepting the old name does
        // not disturb the other fields.
        EXPECT_EQ(90.0f, settings->GetLinearFogEnd());
        EXPECT_EQ(5.0f, settings->GetFlareFadeSpeed());
        DeleteLoadedObjects(data, path);
    }
}

TEST(LightingFile, WrittenSkyboxesReadBackWithEveryReader)
{
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(LightingSeeds::WriteSkyboxSeed(path, seed));
        Skybox* skybox = ReadBack<Skybox>(data, path);
        ASSERT_NE(nullptr, skybox);
        // Even variants are stored enabled and odd ones disabled, so a reader that left the flag
        // at a fixed default would fail on one of them.
        EXPECT_EQ(seed.variant % 2 == 0, skybox->GetEnabled());
        EXPECT_EQ(nullptr, skybox->GetMaterial());
        DeleteLoadedObjects(data, path);
    }
}
