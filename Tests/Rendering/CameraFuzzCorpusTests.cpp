// The Camera fuzz target's seeds (written at build time by MakeCameraSeeds) replayed through the
// target's body, then cut and damaged copies of them: each seed reads one valid camera without a
// message; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Rendering/Fuzz/CameraFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(CameraFuzzCorpus, SeedsReadOneValidCamera)
{
    CameraFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        CameraFuzz::Outcome outcome;
        CameraFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.cameras, 1) << name;
        EXPECT_EQ(outcome.valid, 1) << name;
        EXPECT_EQ(log.Count(LogType::Error), 0) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(KAVRA_CAMERA_SEED_CORPUS, replay), 4u);
}

TEST(CameraFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    CameraFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { CameraFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { CameraFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_CAMERA_SEED_CORPUS, replay);
}
