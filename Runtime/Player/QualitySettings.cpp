/*
 * Keeps a list of quality levels and the index of the current one, and pushes the current level's
 * values out through a table of hooks, each skipped while null. Transfer reads the list and
 * upgrades older layouts; PostLoad then lets the saved player preference override the stored index
 * and applies the result. Selecting a level clamps the index, saves it and applies it, while the
 * single-value setters edit the current level in place. A change of anti-aliasing or vSync also
 * needs the resolution requested again, which a level switch does only when expensive changes are
 * allowed.
 */
#include "Runtime/Player/QualitySettings.h"

#include <type_traits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace
{
// One table shared by the whole process. It is read and written without a lock.
QualitySettingsHooks s_QualitySettingsHooks;

// Listed in level index order. These strings are also the field names that TransferOldVersions
// looks up in the oldest layouts, so renaming one here would stop that level's stored values from
// being found.
const char* const kDefaultLevelNames[QualitySettings::kDefaultLevelCount] = {"Fastest", "Fast", "Simple",
                                                                             "Good", "Beautiful", "Fantastic"};

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}

// 1, 2 or 4 cascades.
int32_t ValidShadowCascades(int32_t value)
{
    if (value <= 0)
        return 1;
    if (value > 4)
        return 4;
    // Three rounds down to two, so inputs 0, 3 and 7 give 1, 2 and 4.
    return value == 3 ? 2 : value;
}

// 0, 2, 4 or 8 samples.
int32_t ValidAntiAliasing(int32_t value)
{
    if (value <= 1)
        return 0;
    // Values between two valid counts round down: 3 gives 2, 5 gives 4, and 16 ends at 8. A count
    // of 1 has already become 0 above.
    if (value <= 3)
        return 2;
    if (value <= 7)
        return 4;
    return 8;
}

// An index inside a list of count levels; -1 only for an empty list.
int32_t ClampIndex(int32_t index, size_t count)
{
    if (index < 0)
        return 0;
    const int32_t last = (int32_t)count - 1;
    // With six levels the last index is 5, so 9 becomes 5 and 3 stays 3.
    return index > last ? last : index;
}
}

KAVRA_IMPLEMENT_SERIALIZE(QualitySettings)

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Chosen at compile time, so the field transfers in the other branch are not even instantiated
    // for the remapping pass.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // The levels hold no references.
        transfer.PushMetaFlag(0x800);
        transfer.PopMetaFlag();
        return;
    }
    else
    {
        // The upgrade code compares the stored version with 4, 3 and 2; a new change of layout
        // needs a higher number here and its own check there.
        transfer.SetVersion(5);
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
        transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
        if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
            TransferOldVersions(transfer);
    }
}

// The checks are cumulative: a version 4 file takes only the first block, a version 3 file takes
// both, and a version 2 file also gets its shadow projection overridden.
template<class TransferFunction>
void QualitySettings::TransferOldVersions(TransferFunction& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(4))
    {
        // One default level per platform then; the stand-alone one is the player's.
        int32_t standalone = 3, webPlayer = 3, mobile = 2;
        // The web player and mobile values are read into locals and dropped.
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        // The editor's index is read into the member only to be replaced by the stand-alone
        // default on the next statement.
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = standalone;
        // Only a list of exactly six can be matched to the default names by position; a list of
        // another length keeps the names it has.
        if (m_QualitySettings.size() == kDefaultLevelCount)
        {
            for (int32_t i = 0; i < kDefaultLevelCount; ++i)
                m_QualitySettings[(size_t)i].name = kDefaultLevelNames[i];
        }
    }
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        // The six levels were stored as named fields.
        std::vector<QualitySetting> levels = CreateDefaultQualityLevels();
        // Each level starts from its default row, so a value the old data lacks keeps that default
        // instead of becoming zero.
        for (int32_t i = 0; i < kDefaultLevelCount; ++i)
        {
            QualitySetting& level = levels[(size_t)i];
            transfer.Transfer(level, kDefaultLevelNames[i]);
            // The default rows set projection 1, so this must come after the transfer to give
            // these older levels 0.
            if (transfer.IsVersionSmallerOrEqual(2))
                level.shadowProjection = 0;
        }
        // Replaces whatever list the current-layout transfer left in the member.
        m_QualitySettings.swap(levels);
    }
}

QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

std::vector<QualitySetting> QualitySettings::CreateDefaultQualityLevels()
{
    // The rows below are filled by position, so the order of these members must match the columns.
    // Swapping two of the same type would still compile and silently exchange their values.
    struct Row
    {
        int32_t pixelLightCount, shadows, shadowResolution, shadowProjection, shadowCascades;
        float shadowDistance;
        int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
        bool softParticles, softVegetation;
        float lodBias;
        int32_t maximumLODLevel, particleRaycastBudget;
    };
    // Row 3, "Good", reads as 2 pixel lights, shadows 2, shadow resolution 1, projection 1, 2
    // cascades and distance 40; later in the row come vSync 1 and LOD bias 1.0.
    static const Row kRows[kDefaultLevelCount] = {
        {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false, 0.3f, 0, 4},
        {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false, 0.4f, 0, 16},
        {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false, 0.7f, 0, 64},
        {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, 1.0f, 0, 256},
        {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true, 1.5f, 0, 1024},
        {4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true, 2.0f, 0, 4096},
    };
    // Built default-constructed, so a field with no column in Row keeps the initial value of
    // QualitySetting.
    std::vector<QualitySetting> levels((size_t)kDefaultLevelCount);
    for (int32_t i = 0; i < kDefaultLevelCount; ++i)
    {
        const Row& r = kRows[i];
        QualitySetting& q = levels[(size_t)i];
        q.name = kDefaultLevelNames[i];
        q.pixelLightCount = r.pixelLightCount;
        q.shadows = r.shadows;
        q.shadowResolution = r.shadowResolution;
        q.shadowProjection = r.shadowProjection;
        q.shadowCascades = r.shadowCascades;
        q.shadowDistance = r.shadowDistance;
        q.blendWeights = r.blendWeights;
        q.textureQuality = r.textureQuality;
        q.anisotropicTextures = r.anisotropicTextures;
        q.antiAliasing = r.antiAliasing;
        q.vSyncCount = r.vSyncCount;
        q.softParticles = r.softParticles;
        q.softVegetation = r.softVegetation;
        q.lodBias = r.lodBias;
        q.maximumLODLevel = r.maximumLODLevel;
        q.particleRaycastBudget = r.particleRaycastBudget;
    }
    return levels;
}

void QualitySettings::PostLoad(int32_t)
{
    if (m_QualitySettings.empty())
    {
        // An empty list would leave no current level (index -1) for every reader.
        ErrorString("QualitySettings: the stored list of quality levels is empty; using one default level");
        m_QualitySettings.push_back(QualitySetting());
    }
    // The index from the data serves only as the fallback when no preference is saved.
    m_CurrentQuality = PlayerPrefs::GetInt(GetPreferenceKey(), m_CurrentQuality);
    // The preference may have been saved when the list was longer: a saved 5 with three levels now
    // selects index 2.
    m_CurrentQuality = ClampIndex(m_CurrentQuality, m_QualitySettings.size());
    // With -1 there is no previous level to compare, so loading calls the hooks but never requests
    // a resolution.
    ApplySettings(-1, false);
}

// Brings every level, not just the current one, into its valid ranges. The macro-made setters rely
// on it to correct the raw value they have just stored.
void QualitySettings::CheckConsistency()
{
    // An empty list gets the full six defaults here, whereas PostLoad adds a single level.
    if (m_QualitySettings.empty())
        m_QualitySettings = CreateDefaultQualityLevels();
    for (QualitySetting& q : m_QualitySettings)
    {
        if (q.pixelLightCount < 0)
            q.pixelLightCount = 0;
        q.shadows = Clamp(q.shadows, 0, 2);
        q.shadowResolution = Clamp(q.shadowResolution, 0, 3);
        q.shadowProjection = Clamp(q.shadowProjection, 0, 1);
        q.shadowCascades = ValidShadowCascades(q.shadowCascades);
        if (q.shadowDistance < 0.0f)
            q.shadowDistance = 0.0f;
        q.blendWeights = Clamp(q.blendWeights, 1, 4);
        // Three lies inside the clamped range but is not a valid count, so it drops to 2.
        if (q.blendWeights == 3)
            q.blendWeights = 2;
        q.textureQuality = Clamp(q.textureQuality, 0, 10);
        q.anisotropicTextures = Clamp(q.anisotropicTextures, 0, 3);
        q.antiAliasing = ValidAntiAliasing(q.antiAliasing);
        q.vSyncCount = Clamp(q.vSyncCount, 0, 2);
        if (q.lodBias < 0.0f)
            q.lodBias = 0.0f;
        q.maximumLODLevel = Clamp(q.maximumLODLevel, 0, 7);
    }
    // Done last because the list may have been replaced above, and the index has to fit the list
    // as it now stands.
    m_CurrentQuality = ClampIndex(m_CurrentQuality, m_QualitySettings.size());
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings = CreateDefaultQualityLevels();
    // Valid because the list was rebuilt with the six defaults just before.
    m_CurrentQuality = kGoodLevel;
}

// Returns null when the index lies outside the list, which turns the setters below into no-ops.
// The pointer refers into the vector, so it must not be kept across anything that replaces or
// resizes the list.
QualitySetting* QualitySettings::CurrentLevel()
{
    if (m_CurrentQuality < 0 || (size_t)m_CurrentQuality >= m_QualitySettings.size())
        return nullptr;
    return &m_QualitySettings[(size_t)m_CurrentQuality];
}

std::vector<std::string> QualitySettings::GetQualityLevelNames() const
{
    std::vector<std::string> names;
    names.reserve(m_QualitySettings.size());
    for (const QualitySetting& q : m_QualitySettings)
        names.push_back(q.name);
    return names;
}

// Selecting the current level again still saves the preference and calls the hooks, but compares
// the level with itself and so never requests a resolution.
void QualitySettings::SetCurrentIndex(int32_t index, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return; // nothing to select
    // Taken before the index changes, since ApplySettings needs the old level for its comparison.
    const int32_t previous = m_CurrentQuality;
    m_CurrentQuality = ClampIndex(index, m_QualitySettings.size());
    // Saves the clamped index rather than the argument, so an out-of-range request is not carried
    // into the next run.
    PlayerPrefs::SetInt(GetPreferenceKey(), m_CurrentQuality);
    ApplySettings(previous, applyExpensiveChanges);
}

// The match is exact and case-sensitive, and the first of several equal names wins. When nothing
// matches, the selection and the preference stay as they were.
bool QualitySettings::SetCurrentIndexByName(const std::string& name, bool applyExpensiveChanges)
{
    for (size_t i = 0; i < m_QualitySettings.size(); ++i)
    {
        if (m_QualitySettings[i].name == name)
        {
            SetCurrentIndex((int32_t)i, applyExpensiveChanges);
            return true;
        }
    }
    return false;
}

// A negative previousIndex means that there is no level to compare with; the hooks are still
// called, but the resolution is left alone.
void QualitySettings::ApplySettings(int32_t previousIndex, bool applyExpensiveChanges)
{
    if (m_CurrentQuality < 0 || (size_t)m_CurrentQuality >= m_QualitySettings.size())
        return;
    const QualitySetting& level = m_QualitySettings[(size_t)m_CurrentQuality];
    if (s_QualitySettingsHooks.setAnisoLimit != nullptr)
        s_QualitySettingsHooks.setAnisoLimit(level.anisotropicTextures);
    if (s_QualitySettingsHooks.setMasterTextureLimit != nullptr)
        s_QualitySettingsHooks.setMasterTextureLimit(level.textureQuality, true);
    if (s_QualitySettingsHooks.setLODBias != nullptr)
        s_QualitySettingsHooks.setLODBias(level.lodBias);
    // Works on a copy, so the level keeps its own setting. While playing with 2 as the stripped
    // limit, a level asking for 0 passes 2 to the hook and one asking for 3 passes 3.
    int32_t maximumLOD = level.maximumLODLevel;
    // Levels stripped from the build must never be selected while playing.
    if (IsWorldPlaying() && maximumLOD < m_StrippedMaximumLODLevel)
        maximumLOD = m_StrippedMaximumLODLevel;
    if (s_QualitySettingsHooks.setMaximumLODLevel != nullptr)
        s_QualitySettingsHooks.setMaximumLODLevel(maximumLOD);

    if (applyExpensiveChanges && previousIndex >= 0 && (size_t)previousIndex < m_QualitySettings.size())
    {
        const QualitySetting& previous = m_QualitySettings[(size_t)previousIndex];
        // From "Good" to "Beautiful" anti-aliasing goes from 0 to 2, so the resolution is
        // requested again. From "Beautiful" to "Fantastic" both values are equal and nothing is
        // requested.
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ReapplyCurrentResolution();
    }
}

void QualitySettings::ReapplyCurrentResolution()
{
    // An installed hook takes over completely; the service request below is then not made.
    if (s_QualitySettingsHooks.reapplyCurrentResolution != nullptr)
    {
        s_QualitySettingsHooks.reapplyCurrentResolution();
        return;
    }
    // The recorded request when there is one, else the screen as it is.
    ResolutionRequest request = GetLastResolutionRequest();
    // One missing dimension is enough to discard the recorded size and full-screen state together,
    // so the two sources are not mixed. The refresh rate still comes from the record.
    if (request.width <= 0 || request.height <= 0)
    {
        request.width = GetScreenWidthService();
        request.height = GetScreenHeightService();
        request.fullScreen = IsFullScreenService();
    }
    RequestResolutionService(request.width, request.height, request.fullScreen, request.refreshRate);
}

// Like the five setters after it, this edits only the level in memory: no hook is called and no
// preference is saved.
void QualitySettings::SetPixelLightCount(int32_t value)
{
    if (QualitySetting* level = CurrentLevel())
        level->pixelLightCount = value;
}

void QualitySettings::SetSoftParticles(bool value)
{
    if (QualitySetting* level = CurrentLevel())
        level->softParticles = value;
}

void QualitySettings::SetSoftVegetation(bool value)
{
    if (QualitySetting* level = CurrentLevel())
        level->softVegetation = value;
}

void QualitySettings::SetShadowDistance(float value)
{
    if (QualitySetting* level = CurrentLevel())
        level->shadowDistance = value < 0.0f ? 0.0f : value;
}

void QualitySettings::SetShadowCascades(int32_t value)
{
    // Corrected on the way in, since this setter does not run CheckConsistency: a request for 3
    // stores 2.
    if (QualitySetting* level = CurrentLevel())
        level->shadowCascades = ValidShadowCascades(value);
}

void QualitySettings::SetShadowProjection(int32_t value)
{
    if (QualitySetting* level = CurrentLevel())
        level->shadowProjection = Clamp(value, 0, 1);
}

// The setters below compare first: an unchanged value costs nothing.
#define KAVRA_QUALITY_SETTER(NAME, TYPE, FIELD, AFTER) \
    void QualitySettings::NAME(TYPE value) \
    { \
        QualitySetting* level = CurrentLevel(); \
        if (level == nullptr || level->FIELD == value) \
            return; \
        level->FIELD = value; \
        CheckConsistency(); \
        AFTER; \
    }
// The last argument runs after CheckConsistency, so it sees the corrected value:
// SetBlendWeights(3) stores 3, has it reduced to 2, and only then applies. The first two setters
// request the resolution again because ApplySettings with -1 would skip that step.
KAVRA_QUALITY_SETTER(SetAntiAliasing, int32_t, antiAliasing, ReapplyCurrentResolution())
KAVRA_QUALITY_SETTER(SetVSyncCount, int32_t, vSyncCount, ReapplyCurrentResolution())
KAVRA_QUALITY_SETTER(SetMasterTextureLimit, int32_t, textureQuality, ApplySettings(-1, false))
KAVRA_QUALITY_SETTER(SetBlendWeights, int32_t, blendWeights, ApplySettings(-1, false))
KAVRA_QUALITY_SETTER(SetParticleRaycastBudget, int32_t, particleRaycastBudget, ApplySettings(-1, false))
KAVRA_QUALITY_SETTER(SetMaximumLODLevel, int32_t, maximumLODLevel, ApplySettings(-1, false))
KAVRA_QUALITY_SETTER(SetLODBias, float, lodBias, ApplySettings(-1, false))
KAVRA_QUALITY_SETTER(SetAnisotropicTextures, int32_t, anisotropicTextures, ApplySettings(-1, false))
#undef KAVRA_QUALITY_SETTER

void SetQualitySettingsHooks(const QualitySettingsHooks& hooks)
{
    // Replaces the whole table, so a member left null in the argument removes a hook installed
    // earlier, including the two texture hooks.
    s_QualitySettingsHooks = hooks;
}

const QualitySettingsHooks& GetQualitySettingsHooks()
{
    // Refers to the live table, so hooks installed later show through a reference already held.
    return s_QualitySettingsHooks;
}

// Changes just these two entries and leaves the others in place. Call it after
// SetQualitySettingsHooks, which would otherwise overwrite them.
void SetQualitySettingsTextureHooks(void (*setAnisoLimit)(int32_t), void (*setMasterTextureLimit)(int32_t, bool))
{
    s_QualitySettingsHooks.setAnisoLimit = setAnisoLimit;
    s_QualitySettingsHooks.setMasterTextureLimit = setMasterTextureLimit;
}

QualitySettings* GetQualitySettingsPtr()
{
    // The cast is unchecked: this slot of the manager context must hold a QualitySettings object.
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    // The pointer is dereferenced without a test, so call this only once the manager is in the
    // context; use GetQualitySettingsPtr where it may be absent.
    return *GetQualitySettingsPtr();
}
