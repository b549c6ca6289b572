#pragma once
// The player's path table: lower-cased path -> stream index, and each path as first spelled.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialization/AssetFileManager.h"

class PlayerAssetFileManager : public AssetFileManager
{
public:
    explicit PlayerAssetFileManager(uint32_t cacheBlockCount) : AssetFileManager(cacheBlockCount) {}
    ~PlayerAssetFileManager() override;

    int32_t InsertPathName(const std::string& path, bool create) override;
    std::string GetPathName(int32_t stream) const override;

private:
    std::map<std::string, int32_t> m_PathIndex;
    std::vector<std::string> m_PathNames;
};
