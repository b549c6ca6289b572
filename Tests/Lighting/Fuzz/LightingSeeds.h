/*
 * Builds one object per file from a small table of seeds and stores it through
 * SerializedFileWriter, returning false if adding or writing fails. A seed fixes the byte order,
 * whether a type tree is stored, and a variant number from which the configure functions derive
 * field values. Each write function sets the writer options, resets and fills a stack object, adds
 * it at path ID 1 and writes the file. For the two older layouts, a wrapper around the configured
 * object takes its place in AddObject and transfers the fields itself under the older names.
 */
#pragma once
// Lights, render settings and skyboxes written through the data writer with distinct stored values,
// in both byte orders, with and without type trees: the seeds of their fuzz targets and the file
// tests' inputs. A light of the version-2 stored form (no "m_CookieSize") and render settings that
// call the ambient colour "m_Ambient" come as older files wrote them.
#include <string>
#include <vector>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace LightingSeeds
{
// One row of the table. The flags also feed stored values: ConfigureLight takes the halo flag from
// bigEndian and the lightmapped flag from the inverse of typeTrees.
struct Seed
{
    // Ends the output file's name, as in "light-little-trees", so two seeds sharing a name would
    // overwrite each other's file.
    const char* name;
    bool bigEndian;
    bool typeTrees;
    int32_t variant; // selects the stored values
};

// The order matters: MakeLightingSeeds takes index 1, the big-endian seed with type trees, for
// both older layouts.
inline const std::vector<Seed>& AllSeeds()
{
    // Built on the first call and kept for the rest of the program, so callers may hold references
    // to its elements.
    static const std::vector<Seed> seeds = {
        {"little-trees", false, true, 0},
        {"big-trees", true, true, 1},
        {"little", false, false, 2},
        {"big", true, false, 3},
    };
    return seeds;
}

// ---- lights
inline void ConfigureLight(Light& light, const Seed& seed)
{
    // Reset comes first because it would otherwise undo the values set below.
    light.Reset();
    light.SetType(seed.variant % 3); // spot, directional, point
    light.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // Variants 0 to 3 give 1.5, 2.5, 3.5 and 4.5, all exact in a float, so they can be compared
    // without a tolerance.
    light.SetIntensity(1.5f + seed.variant);
    light.SetRange(12.5f);
    light.SetSpotAngle(40.0f);
    light.SetCookieSize(6.0f);
    light.SetShadowType(2);
    light.SetShadowResolution(seed.variant);
    light.SetShadowStrength(0.75f);
    light.SetShadowBias(0.125f);
    light.SetShadowSoftness(2.5f);
    light.SetShadowSoftnessFade(1.5f);
    light.SetDrawHalo(seed.bigEndian);
    light.SetActuallyLightmapped(!seed.typeTrees);
    light.SetRenderMode(seed.variant % 3);
    // With its bytes reversed this mask would be 0xF000FF00, so a missed byte swap changes the
    // value.
    light.SetCullingMask(0x00FF00F0u);
    // Runs opposite to the render mode: variants 0 to 3 store 2, 1, 0 and 2.
    light.SetLightmapping(2 - seed.variant % 3);
}

// The stored form of version 2: no cookie size.
struct LightVersion2
{
    // Held by reference, so the light must outlive this wrapper.
    Light& source;
    static const char* GetClassStringStatic() { return "Light"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The qualified call writes the base class's fields without entering Light's own Transfer,
        // which would add the current layout.
        source.Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        // Values are copied into locals and then transferred in stored order; reordering the
        // transfers below changes the layout.
        int32_t type = source.GetType();
        ColorRGBAf color = source.GetColor();
        float intensity = source.GetIntensity(), range = source.GetRange(), spotAngle = source.GetSpotAngle();
        ShadowSettings shadows = source.GetShadowSettings();
        // Default-constructed, like the flare below, rather than read from the source light.
        PPtr<Texture> cookie;
        bool drawHalo = source.GetDrawHalo(), lightmapped = source.GetActuallyLightmapped();
        PPtr<FlareReferenceType> flare;
        int32_t renderMode = source.GetRenderMode(), lightmapping = source.GetLightmapping();
        BitField mask(source.GetCullingMask());
        transfer.Transfer(type, "m_Type", 0x800);
        transfer.Transfer(color, "m_Color", 0x800);
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range", 0x800);
        transfer.Transfer(spotAngle, "m_SpotAngle", 0x800);
        transfer.Transfer(shadows, "m_Shadows");
        transfer.Transfer(cookie, "m_Cookie");
        transfer.Transfer(drawHalo, "m_DrawHalo", 0x800);
        transfer.Transfer(lightmapped, "m_ActuallyLightmapped", 0x800000);
        // Pads after the two bools so that the flare reference starts on an aligned offset.
        transfer.Align();
        transfer.Transfer(flare, "m_Flare");
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(mask, "m_CullingMask");
        transfer.Transfer(lightmapping, "m_Lightmapping");
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    // A type tree needs a root node around the fields, so this overload opens and closes one; the
    // DirectWriter overload writes the fields alone.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Light", this, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};

// Light at path ID 1; references to a cookie and a flare that the file does not hold.
inline bool WriteLightSeed(const std::string& path, const Seed& seed, bool version2 = false)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    // The older layout gets a type tree whatever the seed says. ConfigureLight still reads the
    // seed's own flag, so the stored lightmapped value does not follow this override.
    options.typeTrees = seed.typeTrees || version2;
    SerializedFileWriter writer(options);
    Light light(kMemBaseObject, kCreateObjectDefault);
    ConfigureLight(light, seed);
    if (version2)
    {
        LightVersion2 old{light};
        // A failed AddObject skips the write, so no file is produced. The light and its wrapper
        // both live until WriteToFile returns.
        return writer.AddObject(1, ClassID_Light, old) && writer.WriteToFile(path);
    }
    return writer.AddObject(1, ClassID_Light, light) && writer.WriteToFile(path);
}

// ---- render settings
inline void ConfigureRenderSettings(RenderSettings& settings, const Seed& seed)
{
    settings.Reset();
    // Fog is off for variant 2 alone, the "little" seed; its colour, density and distances are
    // stored regardless.
    settings.SetUseFog(seed.variant != 2);
    settings.SetFogMode(seed.variant);
    // All four channels differ, so exchanging any two changes the stored colour.
    settings.SetFogColor(ColorRGBAf(0.125f, 0.25f, 0.375f, 0.5f));
    settings.SetFogDensity(0.0625f);
    settings.SetLinearFogStart(2.5f);
    settings.SetLinearFogEnd(90.0f);
    settings.SetAmbientLight(ColorRGBAf(0.3f, 0.4f, 0.5f, 1.0f));
    settings.SetHaloStrength(0.25f);
    settings.SetFlareStrength(0.75f);
    settings.SetFlareFadeSpeed(5.0f);
}

// The stored form of files that call the ambient colour "m_Ambient".
struct RenderSettingsWithOldAmbient
{
    // Must stay alive while the wrapper is in use, since the values are read from it during
    // Transfer.
    RenderSettings& source;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Base fields go first, bypassing RenderSettings' own Transfer and therefore its current
        // ambient name.
        source.LevelGameManager::Transfer(transfer);
        bool fog = source.GetUseFog();
        ColorRGBAf fogColor = source.GetFogColor(), ambient = source.GetAmbientLight();
        int32_t fogMode = source.GetFogMode();
        float density = source.GetFogDensity(), start = source.GetLinearFogStart(), end = source.GetLinearFogEnd();
        float halo = source.GetHaloStrength(), flare = source.GetFlareStrength(), fade = source.GetFlareFadeSpeed();
        PPtr<Material> skybox;
        PPtr<Texture2D> haloTexture, spotCookie;
        transfer.Transfer(fog, "m_Fog", 0x800);
        // A lone bool precedes the colour, so padding is needed before the floats.
        transfer.Align();
        transfer.Transfer(fogColor, "m_FogColor", 0x800);
        transfer.Transfer(fogMode, "m_FogMode", 0x800);
        transfer.Transfer(density, "m_FogDensity", 0x800);
        transfer.Transfer(start, "m_LinearFogStart", 0x800);
        transfer.Transfer(end, "m_LinearFogEnd", 0x800);
        // The value comes from GetAmbientLight, so it matches what the current layout is given;
        // the stored name is what differs.
        transfer.Transfer(ambient, "m_Ambient", 0x800);
        transfer.Transfer(skybox, "m_SkyboxMaterial", 0x800);
        transfer.Transfer(halo, "m_HaloStrength");
        transfer.Transfer(flare, "m_FlareStrength");
        transfer.Transfer(fade, "m_FlareFadeSpeed");
        transfer.Transfer(haloTexture, "m_HaloTexture");
        transfer.Transfer(spotCookie, "m_SpotCookie");
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "RenderSettings", this, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};

inline bool WriteRenderSettingsSeed(const std::string& path, const Seed& seed, bool oldAmbient = false)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    // Forces a type tree for the old name, so the file itself records that the field is called
    // "m_Ambient".
    options.typeTrees = seed.typeTrees || oldAmbient;
    SerializedFileWriter writer(options);
    RenderSettings settings(kMemBaseObject, kCreateObjectDefault);
    ConfigureRenderSettings(settings, seed);
    if (oldAmbient)
    {
        RenderSettingsWithOldAmbient old{settings};
        return writer.AddObject(1, ClassID_RenderSettings, old) && writer.WriteToFile(path);
    }
    return writer.AddObject(1, ClassID_RenderSettings, settings) && writer.WriteToFile(path);
}

// ---- skyboxes
inline bool WriteSkyboxSeed(const std::string& path, const Seed& seed)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    SerializedFileWriter writer(options);
    Skybox skybox(kMemBaseObject, kCreateObjectDefault);
    skybox.Reset();
    // Even variants are enabled, so in the present table both little-endian seeds store true and
    // both big-endian ones false.
    skybox.SetEnabled(seed.variant % 2 == 0);
    return writer.AddObject(1, ClassID_Skybox, skybox) && writer.WriteToFile(path);
}
} // namespace LightingSeeds
