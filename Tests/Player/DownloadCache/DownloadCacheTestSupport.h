#pragma once
// A fresh caches folder per test (XDG_CACHE_HOME in a temporary folder), a fixed bundle identifier,
// and helpers that lay out version folders the way the cache writers leave them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Player/DownloadCache.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WaitUntilReady(DownloadCache& cache)
{
    // The scan walks a handful of folders; waiting for it has no time goal.
    while (!cache.IsReady())
        Thread::Sleep(0.001);
}

class DownloadCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CleanupCachingManager();
        m_Environment.Set("XDG_CACHE_HOME", m_Root.Path().c_str());
        SetMainBundleIdentifier("com.kavra.cachetest");
        ASSERT_TRUE(CreateDirectoryRecursive(Caches("")));
    }
    void TearDown() override
    {
        CleanupCachingManager();
        SetMainBundleIdentifier("");
    }

    // A path inside the caches folder ($XDG_CACHE_HOME/kavra).
    std::string Caches(const std::string& relative) const
    {
        return relative.empty() ? m_Root.Path("kavra") : m_Root.Path("kavra/" + relative);
    }

    // A complete version folder of (url, version) in the cache folder: the files and "__info".
    std::string MakeVersion(const std::string& cacheFolder, const std::string& url, int32_t version,
                            const std::vector<std::pair<std::string, std::string>>& files, int64_t time)
    {
        const std::string folder = cacheFolder + "/" + DownloadCache::GetFolderName(url, version);
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        std::vector<std::string> names;
        for (const auto& file : files)
        {
            WriteText(folder + "/" + file.first, file.second);
            names.push_back(file.first);
        }
        EXPECT_GT(WriteVersionInfo(folder, names, time), 0u);
        return folder;
    }

    TempFolder m_Root;
    EnvironmentOverride m_Environment;
};
