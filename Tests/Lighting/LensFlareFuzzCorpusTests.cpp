// The Flare and LensFlare fuzz targets' seeds (written at build time by their seed programs)
// replayed through the targets' body, then cut and damaged copies of them: each seed reads one
// object without an error; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Lighting/Fuzz/LensFlareFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

namespace
{
template<class T>
void ReplayFlareSeeds(const char* folder)
{
    LensFlareFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        int objects = 0;
        LensFlareFuzz::RunInput<T>(bytes.data(), bytes.size(), &objects);
        EXPECT_EQ(1, objects) << name;
        EXPECT_EQ(0, log.Count(LogType::Error)) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(folder, replay), 4u);
}

template<class T>
void ReplayDamagedFlareSeeds(const char* folder)
{
    LensFlareFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { LensFlareFuzz::RunInput<T>(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0},
                           [](const uint8_t* data, size_t size) { LensFlareFuzz::RunInput<T>(data, size); });
    };
    ReplayCorpus(folder, replay);
}
} // namespace

TEST(LensFlareFuzzCorpus, SeedsReadOneObjectEach)
{
    ReplayFlareSeeds<Flare>(KAVRA_FLARE_SEED_CORPUS);
    ReplayFlareSeeds<LensFlare>(KAVRA_LENS_FLARE_SEED_CORPUS);
}

TEST(LensFlareFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    ReplayDamagedFlareSeeds<Flare>(KAVRA_FLARE_SEED_CORPUS);
    ReplayDamagedFlareSeeds<LensFlare>(KAVRA_LENS_FLARE_SEED_CORPUS);
}
