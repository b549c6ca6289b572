// The fonts' fuzz seeds (written at build time) replayed through the targets' bodies, then cut and
// damaged copies of them: seeds load their faces or fonts and render; damaged ones never crash.
#include <gtest/gtest.h>

#include <string>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Text/Fuzz/FontFuzzBodies.h"

// Replays each seed of a corpus through the same body function the fuzz target runs, and checks
// the outcome it fills in. ReplayCorpus hands a callback the seed's name and bytes, and the name
// tells the callback what to expect. The replay tests also compare the number of seeds replayed.
// The damage tests pass no outcome, so a run passes simply by returning.
TEST(FontDataFuzzCorpus, SeedsLoadTheirFacesAndRender)
{
    size_t withFaces = 0;
    const CorpusReplay replay = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        FontFuzz::Outcome outcome;
        FontFuzz::RunFontData(bytes.data(), bytes.size(), &outcome);
        // A seed with "cut" in its name holds truncated data, so it need not yield a face or a
        // bitmap. It still has to run to the end.
        if (name.find("cut") == std::string::npos)
        {
            EXPECT_GE(outcome.faces, 1) << name;
            EXPECT_GT(outcome.bitmaps, 0) << name;
            ++withFaces;
        }
    };
    // Both totals guard against an empty pass: with no seeds the callback's expectations would
    // never run. Three seeds with two checked leaves exactly one cut seed.
    EXPECT_EQ(3u, ReplayCorpus(KAVRA_FONT_DATA_SEED_CORPUS, replay));
    EXPECT_EQ(2u, withFaces);
}

TEST(FontDataFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 16384, 0}, [](const uint8_t* data, size_t size) { FontFuzz::RunFontData(data, size); });
        ForEachFlippedByte(bytes, {0, 8191, 64}, [](const uint8_t* data, size_t size) { FontFuzz::RunFontData(data, size); });
    };
    ReplayCorpus(KAVRA_FONT_DATA_SEED_CORPUS, replay);
}

TEST(SerializedFontFuzzCorpus, SeedsReadOneFontOrTextMeshEach)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        FontFuzz::Outcome outcome;
        FontFuzz::RunSerializedFont(bytes.data(), bytes.size(), &outcome);
        // The name decides which kind of object is due: "textmesh" in it means no fonts and one
        // text mesh, otherwise one font and no text mesh.
        const bool textMesh = name.find("textmesh") != std::string::npos;
        EXPECT_EQ(textMesh ? 0 : 1, outcome.fonts) << name;
        EXPECT_EQ(textMesh ? 1 : 0, outcome.textMeshes) << name;
    };
    EXPECT_EQ(24u, ReplayCorpus(KAVRA_SERIALIZED_FONT_SEED_CORPUS, replay));
}

TEST(SerializedFontFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { FontFuzz::RunSerializedFont(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { FontFuzz::RunSerializedFont(data, size); });
    };
    ReplayCorpus(KAVRA_SERIALIZED_FONT_SEED_CORPUS, replay);
}
