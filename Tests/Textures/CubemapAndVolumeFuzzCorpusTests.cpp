// The Cubemap and Texture3D fuzz targets' seeds (written at build time by MakeCubemapSeeds and
// MakeTexture3DSeeds) replayed through the targets' bodies, then every cut and damaged copy of them:
// each seed reads with its texels and uploads; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Textures/Fuzz/CubemapFuzzBody.h"
#include "Textures/Fuzz/Texture3DFuzzBody.h"

namespace
{
bool AnyRefused(const std::vector<std::string>& errors)
{
    for (const std::string& error : errors)
        if (error.find("is refused") != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(CubemapFuzzCorpus, SeedsReadWithTheirFaces)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        CubemapFuzz::Outcome outcome;
        CubemapFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.cubemaps, 1);
        EXPECT_EQ(outcome.withPixels, 2); // before and after the upload
        EXPECT_FALSE(AnyRefused(log.Texts(LogType::Error)));
    };
    EXPECT_GE(ReplayCorpus(KAVRA_CUBEMAP_SEED_CORPUS, replay), 8u);
}

TEST(CubemapFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { CubemapFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { CubemapFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_CUBEMAP_SEED_CORPUS, replay);
}

TEST(Texture3DFuzzCorpus, SeedsReadWithTheirTexels)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        Texture3DFuzz::Outcome outcome;
        Texture3DFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.volumes, 1);
        EXPECT_EQ(outcome.withTexels, 2); // before and after the upload
        EXPECT_FALSE(AnyRefused(log.Texts(LogType::Error)));
    };
    EXPECT_GE(ReplayCorpus(KAVRA_TEXTURE3D_SEED_CORPUS, replay), 8u);
}

TEST(Texture3DFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { Texture3DFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { Texture3DFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_TEXTURE3D_SEED_CORPUS, replay);
}
