// The GUI elements' fuzz seeds (written at build time) replayed through the target's body, then cut
// and damaged copies of them: seeds read one GUI text and one GUI texture each; damaged ones never
// crash.
#include <gtest/gtest.h>

#include <string>

#include "GUIElements/Fuzz/GUIElementFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(SerializedGUIElementFuzzCorpus, SeedsReadOneTextAndOneTextureEach)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        GUIElementFuzz::Outcome outcome;
        GUIElementFuzz::RunSerializedGUIElement(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.texts) << name;
        EXPECT_EQ(1, outcome.textures) << name;
    };
    EXPECT_EQ(8u, ReplayCorpus(KAVRA_SERIALIZED_GUI_ELEMENT_SEED_CORPUS, replay));
}

TEST(SerializedGUIElementFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 7, 64}, [](const uint8_t* data, size_t size) {
            GUIElementFuzz::RunSerializedGUIElement(data, size);
        });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) {
            GUIElementFuzz::RunSerializedGUIElement(data, size);
        });
    };
    ReplayCorpus(KAVRA_SERIALIZED_GUI_ELEMENT_SEED_CORPUS, replay);
}
