#pragma once
// How the game was built: the scenes in build order, build-wide feature switches, the engine
// version text of the build and a serialization hash per engine class. Read once from "mainData"
// (manager slot 10); the post-load step derives each level's data-file name. Read only after that.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GlobalGameManager.h"

class BuildSettings : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(BuildSettings)

public:
    typedef std::pair<int32_t, uint32_t> ClassHash;

    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    // Rebuilds levelFileNames and packedVersion; puts a class-hash table stored out of order back
    // in order (reported).
    void PostLoad(int32_t mode) override;

    // "mainData" for 0, "level<i-1>" after it; empty out of range.
    std::string GetLevelFileName(int32_t index) const;
    // The scene's short name (last path component without extension); empty out of range.
    std::string GetLevelName(int32_t index) const;
    // First level whose short name equals name, ASCII case folded; -1 when none.
    int32_t GetLevelIndex(const std::string& name) const;
    // As GetLevelIndex, logging an error when the level is not in the build.
    int32_t GetLevelIndexOrError(const std::string& name) const;
    std::string GetLevelFileNameByName(const std::string& name) const;
    int32_t GetLevelCount() const { return (int32_t)levels.size(); }
    // 0 when the class is not in the table.
    uint32_t GetRuntimeClassHash(int32_t classID) const;

    // Fields, in stored order; read directly by their users.
    std::vector<std::string> levels;
    bool reservedFlags[7] = {true, true, false, false, false, false, true};
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool reservedFlag = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    std::string m_Version;
    std::string reservedString;
    // Ascending by class ID, as stored.
    std::vector<ClassHash> runtimeClassHashes;

    // Not stored: the data-file name of each level, parallel to levels.
    std::vector<std::string> levelFileNames;
    // Not stored: the numeric form of m_Version.
    uint32_t packedVersion = 0;
};

// Null before "mainData" is loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();
