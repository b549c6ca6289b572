#pragma once
// The game's graphics quality levels and the one in force (manager slot 11). The level survives
// between runs in the preference "KavraGraphicsQuality". Texture, LOD and screen settings are owned
// by higher layers: they install QualitySettingsHooks, which each level change pushes through.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/GlobalGameManager.h"

// One quality level; a record made without values is the "Fastest" level.
struct QualitySetting
{
    std::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// What a level change pushes to the layers that own the values; unset entries are skipped.
struct QualitySettingsHooks
{
    void (*setAnisoLimit)(int32_t anisotropicTextures) = nullptr;
    void (*setMasterTextureLimit)(int32_t limit, bool reloadTextures) = nullptr;
    // The LOD group manager, when it exists.
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int32_t level) = nullptr;
    // Rebuilds the screen at its current (or requested) size; none: the resolution request
    // recorded through the application services is made again.
    void (*reapplyCurrentResolution)() = nullptr;
    // The graphics device's limit of frames queued ahead (-1 the driver's choice); without them
    // the limit reads -1 and is not set.
    int32_t (*getMaxQueuedFrames)() = nullptr;
    void (*setMaxQueuedFrames)(int32_t frames) = nullptr;
};

class QualitySettings : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(QualitySettings)

public:
    enum { kDefaultLevelCount = 6, kGoodLevel = 3 };

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    // Picks the stored preference and applies the level. An empty list is refused (logged) and
    // one default level kept.
    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    // The six default levels, current "Good".
    void Reset() override;

    // The six levels "Fastest" .. "Fantastic".
    static std::vector<QualitySetting> CreateDefaultQualityLevels();

    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    int32_t GetQualityLevelCount() const { return (int32_t)m_QualitySettings.size(); }
    // The current level; there is one once the settings are loaded or reset.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    QualitySetting& GetCurrentMutable() { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    const std::vector<QualitySetting>& GetQualityLevels() const { return m_QualitySettings; }
    std::vector<QualitySetting>& GetQualityLevelsMutable() { return m_QualitySettings; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int32_t level) { m_StrippedMaximumLODLevel = level; }
    float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }
    std::vector<std::string> GetQualityLevelNames() const;

    // Clamped into the list; stored in the preference; then applied.
    void SetCurrentIndex(int32_t index, bool applyExpensiveChanges);
    // False when no level has exactly that name.
    bool SetCurrentIndexByName(const std::string& name, bool applyExpensiveChanges);
    // Pushes the current level to textures and LOD; previous -1 only with false.
    void ApplySettings(int32_t previousIndex, bool applyExpensiveChanges);
    void ReapplyCurrentResolution();

    // Setters of the current level (the script API); nothing without levels. The first six always
    // store.
    void SetPixelLightCount(int32_t value);
    void SetSoftParticles(bool value);
    void SetSoftVegetation(bool value);
    void SetShadowDistance(float value);
    void SetShadowCascades(int32_t value);
    void SetShadowProjection(int32_t value);
    // These compare first and do nothing when the value is unchanged.
    void SetAntiAliasing(int32_t value);
    void SetVSyncCount(int32_t value);
    void SetMasterTextureLimit(int32_t value);
    void SetBlendWeights(int32_t value);
    void SetParticleRaycastBudget(int32_t value);
    void SetMaximumLODLevel(int32_t value);
    void SetLODBias(float value);
    void SetAnisotropicTextures(int32_t value);

    // The preference that keeps the chosen level.
    static const char* GetPreferenceKey() { return "KavraGraphicsQuality"; }

private:
    // Null only while the list is empty.
    QualitySetting* CurrentLevel();
    // Older stored layouts (converting reader only).
    template<class TransferFunction>
    void TransferOldVersions(TransferFunction& transfer);

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// Installed by the layers that own textures, LOD and the screen; copied.
void SetQualitySettingsHooks(const QualitySettingsHooks& hooks);
const QualitySettingsHooks& GetQualitySettingsHooks();
// The texture layer's part only (its module registration installs it).
void SetQualitySettingsTextureHooks(void (*setAnisoLimit)(int32_t), void (*setMasterTextureLimit)(int32_t, bool));

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 0x800);
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Vertical sync was an on/off switch; without it the count stays as it is.
        bool syncToVBL = vSyncCount != 0;
        transfer.Transfer(syncToVBL, "syncToVBL", 0x800);
        if (transfer.DidReadLastProperty())
            vSyncCount = syncToVBL ? 1 : 0;
    }
    transfer.Transfer(lodBias, "lodBias", 0x800);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
}

// Null before "mainData" is loaded.
QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();
