// The PNG/JPEG fuzz target's seeds, cut short and damaged, through its body on every compiler.
#include <gtest/gtest.h>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Textures/Fuzz/ImageFileFuzzBody.h"

TEST(ImageFileFuzzCorpus, SeedsCutAndDamagedRunThrough)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Every byte of the headers, then every seventh.
    const CorpusPositions positions{0, 7, 80};
    const CorpusReplay replay = [&](const std::string&, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(ImageFileFuzz::RunInput(bytes.data(), bytes.size()), 0);
        ForEachCut(bytes, positions, [](const uint8_t* data, size_t size) { ImageFileFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, positions, [](const uint8_t* data, size_t size) { ImageFileFuzz::RunInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_IMAGE_FILE_SEED_CORPUS, replay), 8u);
}
