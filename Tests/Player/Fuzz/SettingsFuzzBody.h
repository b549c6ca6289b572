#pragma once
// Arbitrary bytes loaded as "mainData" the way the player loads it: the build, player and quality
// settings and the time manager through the global-manager loader and their load steps, then what
// reads them (level look-ups, class hashes, quality levels, screen ratios and orientations, a few
// frames of the frame and fixed-step clocks on a fake clock). Nothing may crash or hang; every
// input leaves the object model as it found it.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/FuzzSerializedObjects.h"

namespace SettingsFuzz
{
// More fixed steps than this in one frame of the fake clock means the step loop does not end.
constexpr int kMaxFixedStepsPerFrame = 2000000;
constexpr int kFrames = 6;
constexpr double kFrameSeconds = 1.0 / 60.0;

struct State
{
    double now = 0.0;
    std::unordered_set<int32_t> startObjects;
    ProductInfo product;
    bool quiet = true;
};

inline State& GetState()
{
    static State state;
    return state;
}

inline double FakeNow()
{
    return GetState().now;
}

inline void FakeSleep(double seconds)
{
    if (seconds > 0.0)
        GetState().now += seconds;
}

inline bool QuietConsole(int, const char*, va_list)
{
    return !GetState().quiet;
}

// Once per process: the settings classes, the object model and the asset files. The preference
// store lives in memory under a fixed product record, whatever product a loaded file names.
inline void Initialize(bool quiet)
{
    State& state = GetState();
    state.quiet = quiet;
    SetConsoleHook(&QuietConsole);
    RegisterModule_Settings();
    InitializeObjectModel();
    if (GetAssetFileManagerPtr() == nullptr)
        CreateAssetFileManager();
    state.product.companyName = "KavraFuzz";
    state.product.productName = "Settings";
    SetProductInfoPtr(&state.product);
    PlayerPrefs::ResetForTests();
    PlayerPrefs::DeleteAll();
    // Stand-ins for the layers above, so that the paths that push settings to them run.
    QualitySettingsHooks quality;
    quality.setAnisoLimit = [](int32_t) {};
    quality.setMasterTextureLimit = [](int32_t, bool) {};
    quality.setLODBias = [](float) {};
    quality.setMaximumLODLevel = [](int32_t) {};
    quality.reapplyCurrentResolution = [] {};
    SetQualitySettingsHooks(quality);
    PlayerSettingsHooks player;
    player.isGfxDevice = [] { return true; };
    player.hasSRGBFramebuffer = [] { return true; };
    player.setHardwareCursor = [](int32_t, float, float) {};
    SetPlayerSettingsHooks(player);
    TimeManager::SetRealTimeSourceForTests(&FakeNow);
    TimeManager::SetSleepForTests(&FakeSleep);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Object, &ids, false);
    state.startObjects.insert(ids.begin(), ids.end());
}

inline void ExerciseBuildSettings(BuildSettings& build)
{
    const int32_t count = build.GetLevelCount();
    for (int32_t index : {-1, 0, 1, count - 1, count, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()})
    {
        const std::string name = build.GetLevelName(index);
        build.GetLevelFileName(index);
        if (!name.empty())
        {
            // A level is found by its own name (or an earlier one of the same name).
            const int32_t found = build.GetLevelIndex(name);
            if (found < 0 || found > index)
                abort();
            build.GetLevelFileNameByName(name);
        }
    }
    build.GetLevelIndexOrError("no such level in any build");
    build.GetLevelIndex("");
    for (int32_t classID : {-1, 0, 1, 4, 114, 141, std::numeric_limits<int32_t>::max()})
        build.GetRuntimeClassHash(classID);
    // Every class of the table is found, with the hash its first entry holds.
    for (const BuildSettings::ClassHash& entry : build.runtimeClassHashes)
    {
        uint32_t first = entry.second;
        for (const BuildSettings::ClassHash& other : build.runtimeClassHashes)
        {
            if (other.first == entry.first)
            {
                first = other.second;
                break;
            }
        }
        if (build.GetRuntimeClassHash(entry.first) != first)
            abort();
        if (build.runtimeClassHashes.size() > 64)
            break; // the check is quadratic
    }
}

inline void ExerciseQualitySettings(QualitySettings& quality)
{
    const int32_t count = quality.GetQualityLevelCount();
    if (count <= 0 || quality.GetCurrentIndex() < 0 || quality.GetCurrentIndex() >= count)
        abort(); // the load steps promise a current level
    quality.GetCurrent();
    quality.GetCurrentShadowDistance();
    const std::vector<std::string> names = quality.GetQualityLevelNames();
    for (int32_t index : {-1, 0, count - 1, count, std::numeric_limits<int32_t>::max()})
    {
        quality.SetCurrentIndex(index, (index & 1) != 0);
        if (quality.GetCurrentIndex() < 0 || quality.GetCurrentIndex() >= count)
            abort();
    }
    if (!names.empty())
        quality.SetCurrentIndexByName(names.back(), true);
    quality.SetCurrentIndexByName("no such quality level", false);
    quality.SetShadowCascades(3);
    quality.SetAntiAliasing(6);
    quality.SetVSyncCount(5);
    quality.SetMaximumLODLevel(9);
    quality.CheckConsistency();
    quality.ApplySettings(-1, false);
}

inline void ExercisePlayerSettings(PlayerSettings& player)
{
    for (int32_t width : {0, 640, 1024, 1280, 1366, -1})
        for (int32_t height : {0, 480, 768, 800, -1})
            player.IsAspectRatioSupported(width, height);
    player.IsAspectRatioSupported(player.defaultScreenWidth, player.defaultScreenHeight);
    for (int32_t orientation = -1; orientation <= 4; ++orientation)
        player.GetAutoRotationAllowed(orientation);
    for (int32_t orientation = 3; orientation >= 0; --orientation)
        player.SetAutoRotationAllowed(orientation, false);
    player.GetValidatedColorSpace();
    player.CheckConsistency();
    player.ApplyDefaultCursor();
}

inline void ExerciseTimeManager(TimeManager& time)
{
    // The frames run on the values as loaded, as the player's frame loop does.
    time.ResetTime();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        GetState().now += kFrameSeconds;
        time.Update();
        int steps = 0;
        while (time.StepFixedTime())
        {
            if (++steps > kMaxFixedStepsPerFrame)
                abort(); // the fixed-step loop of this frame would not end
        }
        time.Sync(60.0f);
    }
    time.GetCurrentTime();
    time.GetRealtimeSinceStartup();
    time.CheckConsistency();
}

// Deletes every object the input made: the loaded and the made-from-code managers and anything
// they pulled in.
inline void DeleteInputObjects()
{
    State& state = GetState();
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Object, &ids, false);
    for (int32_t id : ids)
    {
        if (state.startObjects.count(id) != 0)
            continue;
        if (Object* object = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(object);
    }
}

// What one input gave, for the replay tests.
struct Outcome
{
    bool loaded = false;
    // Managers in use that came from the file rather than from code.
    int fromFile = 0;
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* outcome = nullptr)
{
    State& state = GetState();
    state.now = 0.0;
    SetProductInfoPtr(&state.product);
    PlayerPrefs::DeleteAll();

    ManagerContext& context = GetManagerContext();
    for (int32_t& id : context.m_ManagerClassIDs)
        id = -1;
    context.m_ManagerClassIDs[ManagerContext::kPlayerSettings] = ClassID_PlayerSettings;
    context.m_ManagerClassIDs[ManagerContext::kBuildSettings] = ClassID_BuildSettings;
    context.m_ManagerClassIDs[ManagerContext::kQualitySettings] = ClassID_QualitySettings;
    context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID_TimeManager;

    // The file is read from memory in the blocks the serialized-file reader takes.
    SerializedFileBlocks blocks(data, size);
    AssetFileManager& files = GetAssetFileManager();
    files.LoadStreamFromMemory("mainData", blocks.blocks.data(), blocks.blocks.size(), 0, (uint32_t)blocks.bytes.size());

    // The player's two steps: the settings first (this build has no input or graphics settings,
    // so the first step stops at them), then every global manager.
    PreloadGlobalManagersForSettings("mainData");
    const std::string errors = PlayerLoadGlobalManagers("mainData");
    if (errors.empty())
    {
        BuildSettings* build = GetBuildSettingsPtr();
        QualitySettings* quality = GetQualitySettingsPtr();
        PlayerSettings* player = GetPlayerSettingsPtr();
        TimeManager* time = GetTimeManagerPtr();
        if (build == nullptr || quality == nullptr || player == nullptr || time == nullptr)
            abort(); // a successful load fills every slot in use
        if (outcome != nullptr)
        {
            outcome->loaded = true;
            for (Object* manager : {(Object*)build, (Object*)quality, (Object*)player, (Object*)time})
                outcome->fromFile += files.IsInstanceIDPersistent(manager->GetInstanceID()) ? 1 : 0;
        }
        ExerciseBuildSettings(*build);
        ExerciseQualitySettings(*quality);
        ExercisePlayerSettings(*player);
        ExerciseTimeManager(*time);
    }

    DeleteInputObjects();
    files.UnloadStream("mainData");
    SetProductInfoPtr(&state.product);
    return 0;
}
} // namespace SettingsFuzz
