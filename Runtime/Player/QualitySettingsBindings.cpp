// KavraEngine.QualitySettings: the quality levels and the current level's fields, the device's
// frame queue and the colour space. Before the settings are loaded the level getters answer 0 (no
// names) and the setters do nothing.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"

namespace
{
// The current level, or null without settings or levels.
const QualitySetting* Current()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr || settings->GetQualityLevelCount() == 0)
        return nullptr;
    return &settings->GetCurrent();
}

MonoArray* QualitySettings_get_names()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return CreateScriptingStringArray(settings != nullptr ? settings->GetQualityLevelNames() : std::vector<std::string>());
}

int32_t QualitySettings_GetQualityLevel()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrentIndex() : 0;
}

void QualitySettings_SetQualityLevel(int32_t index, mono_bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(index, applyExpensiveChanges != 0);
}

void QualitySettings_set_currentLevel(int32_t index)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(index, true);
}

void QualitySettings_IncreaseLevel(mono_bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(settings->GetCurrentIndex() + 1, applyExpensiveChanges != 0);
}

void QualitySettings_DecreaseLevel(mono_bool applyExpensiveChanges)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(settings->GetCurrentIndex() - 1, applyExpensiveChanges != 0);
}

// One getter and one setter per field of the current level.
#define KAVRA_QUALITY_PROPERTY(PROPERTY, TYPE, FIELD, SETTER) \
    TYPE QualitySettings_get_##PROPERTY() \
    { \
        const QualitySetting* level = Current(); \
        return level != nullptr ? (TYPE)level->FIELD : (TYPE)0; \
    } \
    void QualitySettings_set_##PROPERTY(TYPE value) \
    { \
        if (QualitySettings* settings = GetQualitySettingsPtr()) \
            settings->SETTER(value); \
    }
KAVRA_QUALITY_PROPERTY(pixelLightCount, int32_t, pixelLightCount, SetPixelLightCount)
KAVRA_QUALITY_PROPERTY(shadowProjection, int32_t, shadowProjection, SetShadowProjection)
KAVRA_QUALITY_PROPERTY(shadowCascades, int32_t, shadowCascades, SetShadowCascades)
KAVRA_QUALITY_PROPERTY(shadowDistance, float, shadowDistance, SetShadowDistance)
KAVRA_QUALITY_PROPERTY(masterTextureLimit, int32_t, textureQuality, SetMasterTextureLimit)
KAVRA_QUALITY_PROPERTY(anisotropicFiltering, int32_t, anisotropicTextures, SetAnisotropicTextures)
KAVRA_QUALITY_PROPERTY(lodBias, float, lodBias, SetLODBias)
KAVRA_QUALITY_PROPERTY(maximumLODLevel, int32_t, maximumLODLevel, SetMaximumLODLevel)
KAVRA_QUALITY_PROPERTY(particleRaycastBudget, int32_t, particleRaycastBudget, SetParticleRaycastBudget)
KAVRA_QUALITY_PROPERTY(vSyncCount, int32_t, vSyncCount, SetVSyncCount)
KAVRA_QUALITY_PROPERTY(antiAliasing, int32_t, antiAliasing, SetAntiAliasing)
KAVRA_QUALITY_PROPERTY(blendWeights, int32_t, blendWeights, SetBlendWeights)
#undef KAVRA_QUALITY_PROPERTY

mono_bool QualitySettings_get_softParticles()
{
    const QualitySetting* level = Current();
    return level != nullptr && level->softParticles ? 1 : 0;
}

void QualitySettings_set_softParticles(mono_bool value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetSoftParticles(value != 0);
}

mono_bool QualitySettings_get_softVegetation()
{
    const QualitySetting* level = Current();
    return level != nullptr && level->softVegetation ? 1 : 0;
}

void QualitySettings_set_softVegetation(mono_bool value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetSoftVegetation(value != 0);
}

int32_t QualitySettings_get_maxQueuedFrames()
{
    const QualitySettingsHooks& hooks = GetQualitySettingsHooks();
    return hooks.getMaxQueuedFrames != nullptr ? hooks.getMaxQueuedFrames() : -1;
}

void QualitySettings_set_maxQueuedFrames(int32_t value)
{
    const QualitySettingsHooks& hooks = GetQualitySettingsHooks();
    if (hooks.setMaxQueuedFrames != nullptr)
        hooks.setMaxQueuedFrames(value < -1 ? -1 : (value > 10 ? 10 : value));
}

int32_t QualitySettings_get_desiredColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetDesiredColorSpace() : 0;
}

int32_t QualitySettings_get_activeColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetValidatedColorSpace() : 0;
}

#define KAVRA_QUALITY_ENTRY(NAME) {"KavraEngine.QualitySettings::" #NAME, (const void*)&QualitySettings_##NAME}
const InternalCallEntry kQualitySettingsBindings[] = {
    KAVRA_QUALITY_ENTRY(get_names),
    KAVRA_QUALITY_ENTRY(GetQualityLevel),
    KAVRA_QUALITY_ENTRY(SetQualityLevel),
    {"KavraEngine.QualitySettings::get_currentLevel", (const void*)&QualitySettings_GetQualityLevel},
    KAVRA_QUALITY_ENTRY(set_currentLevel),
    KAVRA_QUALITY_ENTRY(IncreaseLevel),
    KAVRA_QUALITY_ENTRY(DecreaseLevel),
    KAVRA_QUALITY_ENTRY(get_pixelLightCount),
    KAVRA_QUALITY_ENTRY(set_pixelLightCount),
    KAVRA_QUALITY_ENTRY(get_shadowProjection),
    KAVRA_QUALITY_ENTRY(set_shadowProjection),
    KAVRA_QUALITY_ENTRY(get_shadowCascades),
    KAVRA_QUALITY_ENTRY(set_shadowCascades),
    KAVRA_QUALITY_ENTRY(get_shadowDistance),
    KAVRA_QUALITY_ENTRY(set_shadowDistance),
    KAVRA_QUALITY_ENTRY(get_masterTextureLimit),
    KAVRA_QUALITY_ENTRY(set_masterTextureLimit),
    KAVRA_QUALITY_ENTRY(get_anisotropicFiltering),
    KAVRA_QUALITY_ENTRY(set_anisotropicFiltering),
    KAVRA_QUALITY_ENTRY(get_lodBias),
    KAVRA_QUALITY_ENTRY(set_lodBias),
    KAVRA_QUALITY_ENTRY(get_maximumLODLevel),
    KAVRA_QUALITY_ENTRY(set_maximumLODLevel),
    KAVRA_QUALITY_ENTRY(get_particleRaycastBudget),
    KAVRA_QUALITY_ENTRY(set_particleRaycastBudget),
    KAVRA_QUALITY_ENTRY(get_softVegetation),
    KAVRA_QUALITY_ENTRY(set_softVegetation),
    KAVRA_QUALITY_ENTRY(get_vSyncCount),
    KAVRA_QUALITY_ENTRY(set_vSyncCount),
    KAVRA_QUALITY_ENTRY(get_antiAliasing),
    KAVRA_QUALITY_ENTRY(set_antiAliasing),
    KAVRA_QUALITY_ENTRY(get_maxQueuedFrames),
    KAVRA_QUALITY_ENTRY(set_maxQueuedFrames),
    KAVRA_QUALITY_ENTRY(get_blendWeights),
    KAVRA_QUALITY_ENTRY(set_blendWeights),
    KAVRA_QUALITY_ENTRY(get_desiredColorSpace),
    KAVRA_QUALITY_ENTRY(get_activeColorSpace),
    // Not in the level API above: soft particles of the current level.
    KAVRA_QUALITY_ENTRY(get_softParticles),
    KAVRA_QUALITY_ENTRY(set_softParticles),
};
#undef KAVRA_QUALITY_ENTRY
} // namespace

void RegisterQualitySettingsBindings()
{
    RegisterInternalCallTable(kQualitySettingsBindings,
                              (int)(sizeof(kQualitySettingsBindings) / sizeof(kQualitySettingsBindings[0])));
}
