// The rich-text fuzz seeds replayed through the target's body, then cut and damaged copies of them.
#include <gtest/gtest.h>

#include <string>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Text/Fuzz/RichTextFuzzBody.h"

TEST(RichTextFuzzCorpus, SeedsAndDamagedCopiesLayOutInsideTheirMesh)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        RichTextFuzz::Run(bytes.data(), bytes.size());
        ForEachCut(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) { RichTextFuzz::Run(data, size); });
        ForEachFlippedByte(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) { RichTextFuzz::Run(data, size); });
    };
    EXPECT_EQ(4u, ReplayCorpus(KAVRA_RICH_TEXT_SEED_CORPUS, replay));
    GeneratedTextMeshCache::Flush();
}
