// Keyword sets: bit i of two 32-bit words for keyword index i, and the global set.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

TEST(ShaderKeywordSet, EachIndexIsOneBitOfItsWord)
{
    struct Case
    {
        int32_t index;
        uint32_t word0, word1;
    };
    // Indices 31 and 32 sit on either side of the word boundary. Index 45 is bit 45 - 32 = 13 of
    // word 1, which is 0x2000.
    const Case cases[] = {
        {0, 0x1u, 0}, {5, 0x20u, 0}, {31, 0x80000000u, 0}, {32, 0, 0x1u}, {45, 0, 0x2000u}, {63, 0, 0x80000000u}};
    for (const Case& c : cases)
    {
        ShaderKeywordSet set;
        EXPECT_TRUE(set.IsEmpty());
        set.Enable(c.index);
        EXPECT_EQ(set.GetWord(0), c.word0) << c.index;
        EXPECT_EQ(set.GetWord(1), c.word1) << c.index;
        for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
            EXPECT_EQ(set.IsEnabled(i), i == c.index) << c.index << " " << i;
        // Enabling twice has to leave the bit on; a toggle would clear it.
        set.Enable(c.index);
        EXPECT_EQ(set.GetWord(0) | set.GetWord(1), c.word0 | c.word1);
        set.Disable(c.index);
        EXPECT_TRUE(set.IsEmpty()) << c.index;
    }
}

TEST(ShaderKeywordSet, IndicesOutsideTheSetChangeNothing)
{
    ShaderKeywordSet set;
    set.Enable(kKeywordShadowsOff);
    set.Enable(40);
    const ShaderKeywordSet before = set;
    // An index reduced modulo 64 would hit real bits: 64 would become 0, and 1000 would become 40,
    // which is enabled here, so Disable(1000) would wrongly clear it.
    for (int32_t index : {-1, (int32_t)kMaxShaderKeywords, 65, 1000})
    {
        set.Enable(index);
        EXPECT_EQ(set, before) << index;
        set.Disable(index);
        EXPECT_EQ(set, before) << index;
        EXPECT_FALSE(set.IsEnabled(index)) << index;
    }
    set.Disable(kKeywordShadowsOff);
    EXPECT_FALSE(set.IsEnabled(kKeywordShadowsOff));
    EXPECT_TRUE(set.IsEnabled(40));
    EXPECT_NE(set, before);
}

TEST(ShaderKeywordSet, UnionAndTheGlobalSet)
{
    ShaderKeywordSet material;
    material.Enable(20);
    material.Enable(50);
    // The global set is shared with other tests, so it is saved by value and restored in the last
    // step.
    const ShaderKeywordSet saved = GlobalShaderKeywords;
    GlobalShaderKeywords.Reset();
    EXPECT_TRUE(GlobalShaderKeywords.IsEmpty());
    GlobalShaderKeywords.Enable(kKeywordShadowsOff);
    // The union adds bits 20 and 50 and keeps the shadow keyword already there; an assignment
    // would lose it.
    GlobalShaderKeywords |= material;
    EXPECT_EQ(GlobalShaderKeywords.GetWord(0), (1u << kKeywordShadowsOff) | (1u << 20));
    // Keyword 50 lands in word 1 at bit 18.
    EXPECT_EQ(GlobalShaderKeywords.GetWord(1), 1u << (50 - 32));
    GlobalShaderKeywords = saved;
}
