// The shader-text fuzz target's seeds (the shader texts in Shaders/) replayed on every compiler:
// whole, cut short and with bytes damaged.
#include <gtest/gtest.h>

#include "ShaderLang/Fuzz/ShaderTextFuzzBody.h"
#include "Support/FuzzCorpus.h"

TEST(ShaderTextFuzzCorpus, SeedsRunThrough)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(ShaderTextFuzz::RunInput(bytes.data(), bytes.size()), 0);
        CorpusPositions positions;
        positions.step = 37;
        positions.everyByteBelow = 64;
        ForEachCut(bytes, positions, [](const uint8_t* data, size_t size) { ShaderTextFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, positions, [](const uint8_t* data, size_t size) { ShaderTextFuzz::RunInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_SHADER_TEXTS, replay), 8u);
    const uint8_t nul = 0;
    EXPECT_EQ(ShaderTextFuzz::RunInput(&nul, 0), 0);
    EXPECT_EQ(ShaderTextFuzz::RunInput(&nul, 1), 0);
}
