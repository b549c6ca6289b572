// The asset-bundle fuzz target's seeds (written at build time by MakeAssetBundleSeeds) replayed
// through the target's body: each seed with a bundle object loads; every truncation and a damaged
// byte at every position run through the body without breaking its checks.
#include <gtest/gtest.h>

#include "Player/Fuzz/AssetBundleFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

namespace
{
TEST(AssetBundleFuzzCorpus, SeedsLoadAndTheirDamageIsRefusedCleanly)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(AssetBundleFuzz::RunInput(bytes.data(), bytes.size()), name != "no-bundle-object");
        const auto run = [](const uint8_t* data, size_t size) { AssetBundleFuzz::RunInput(data, size); };
        ForEachCut(bytes, {0, 7, 128}, run);
        ForEachFlippedByte(bytes, {}, run);
    };
    EXPECT_GT(ReplayCorpus(KAVRA_ASSET_BUNDLE_SEED_CORPUS, replay), 0u);
}
} // namespace
