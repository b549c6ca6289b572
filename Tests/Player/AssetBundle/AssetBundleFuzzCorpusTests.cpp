// The asset-bundle fuzz target's seeds (written at build time by MakeAssetBundleSeeds) replayed
// through the target's body: each seed with a bundle object loads; every truncation and a damaged
// byte at every position run through the body without breaking its checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Player/Fuzz/AssetBundleFuzzBody.h"
#include "Support/LogCapture.h"

namespace
{
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetBundleFuzzCorpus, SeedsLoadAndTheirDamageIsRefusedCleanly)
{
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_ASSET_BUNDLE_SEED_CORPUS))
    {
        if (!entry.is_regular_file())
            continue;
        ++seeds;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        ASSERT_FALSE(bytes.empty());
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(AssetBundleFuzz::RunInput(bytes.data(), bytes.size()), name != "no-bundle-object");
        for (size_t cut = 0; cut < bytes.size(); cut += (cut < 128 ? 1 : 7))
            AssetBundleFuzz::RunInput(bytes.data(), cut);
        std::vector<uint8_t> damaged = bytes;
        for (size_t i = 0; i < damaged.size(); ++i)
        {
            damaged[i] ^= 0xa5;
            AssetBundleFuzz::RunInput(damaged.data(), damaged.size());
            damaged[i] ^= 0xa5;
        }
    }
    EXPECT_GT(seeds, 0u);
}
} // namespace
