// The LZMA SDK as built from lzma-dev's sources: what its encoder writes its decoder gives back,
// and damaged input is an error code, never a crash.
#include <gtest/gtest.h>

#include <random>

#include "Player/WebStream/WebStreamTestData.h"

using namespace WebStreamTestData;

namespace
{
std::vector<uint8_t> MakeData(size_t size, bool compressible)
{
    std::vector<uint8_t> data(size);
    std::mt19937 random{uint32_t(size)};
    for (size_t i = 0; i < size; ++i)
        data[i] = compressible ? uint8_t("kavra web stream "[i % 17] + (i / 4096 % 3)) : uint8_t(random());
    return data;
}

// Decodes a payload of LzmaCompress; returns the SDK's result code.
SRes Decode(const std::vector<uint8_t>& encoded, std::vector<uint8_t>& out, size_t outSize)
{
    if (encoded.size() < LZMA_PROPS_SIZE + 8)
        return SZ_ERROR_INPUT_EOF;
    out.assign(outSize, 0);
    SizeT destLen = outSize;
    SizeT srcLen = encoded.size() - (LZMA_PROPS_SIZE + 8);
    ELzmaStatus status;
    return LzmaDecode(out.data(), &destLen, encoded.data() + LZMA_PROPS_SIZE + 8, &srcLen, encoded.data(),
                      LZMA_PROPS_SIZE, LZMA_FINISH_END, &status, &s_SdkAllocator);
}
} // namespace

TEST(LzmaSdk, EncoderOutputDecodesToTheSameBytes)
{
    const struct
    {
        size_t size;
        bool compressible;
    } cases[] = {{0, true}, {1, true}, {1000, false}, {300000, true}, {1 << 20, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.compressible ? " compressible" : " random"));
        const std::vector<uint8_t> data = MakeData(c.size, c.compressible);
        std::vector<uint8_t> encoded;
        ASSERT_TRUE(LzmaCompress(data, encoded));
        if (c.compressible && c.size > 1000)
        {
            EXPECT_LT(encoded.size(), data.size() / 4);
        }
        std::vector<uint8_t> decoded;
        ASSERT_EQ(SZ_OK, Decode(encoded, decoded, data.size()));
        EXPECT_EQ(data, decoded);
    }
}

TEST(LzmaSdk, DecodesInSmallStepsThroughItsState)
{
    // The way a stream decodes as bytes arrive: a few input bytes at a time into a small window.
    const std::vector<uint8_t> data = MakeData(200000, true);
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(LzmaCompress(data, encoded));
    CLzmaDec state;
    LzmaDec_Construct(&state);
    ASSERT_EQ(SZ_OK, LzmaDec_Allocate(&state, encoded.data(), LZMA_PROPS_SIZE, &s_SdkAllocator));
    LzmaDec_Init(&state);
    std::vector<uint8_t> decoded;
    size_t in = LZMA_PROPS_SIZE + 8;
    uint8_t window[4096];
    while (decoded.size() < data.size())
    {
        SizeT srcLen = std::min<size_t>(37, encoded.size() - in);
        SizeT destLen = std::min<size_t>(sizeof(window), data.size() - decoded.size());
        ELzmaStatus status;
        ASSERT_EQ(SZ_OK, LzmaDec_DecodeToBuf(&state, window, &destLen, encoded.data() + in, &srcLen, LZMA_FINISH_ANY, &status));
        ASSERT_TRUE(srcLen != 0 || destLen != 0);
        in += srcLen;
        decoded.insert(decoded.end(), window, window + destLen);
    }
    LzmaDec_Free(&state, &s_SdkAllocator);
    EXPECT_EQ(data, decoded);
}

TEST(LzmaSdk, DamagedInputIsAnErrorCode)
{
    const std::vector<uint8_t> data = MakeData(50000, false);
    std::vector<uint8_t> good;
    ASSERT_TRUE(LzmaCompress(data, good));
    std::vector<uint8_t> out;

    std::vector<uint8_t> badProperties = good;
    badProperties[0] = 9 * 5 * 5; // lc/lp/pb byte out of range
    EXPECT_EQ(SZ_ERROR_UNSUPPORTED, Decode(badProperties, out, data.size()));

    for (size_t cut : {size_t(0), size_t(1), size_t(5), good.size() / 2, good.size() - 1})
    {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> truncated(good.begin(), good.begin() + std::min(good.size(), LZMA_PROPS_SIZE + 8 + cut));
        if (truncated.size() == good.size())
            continue;
        EXPECT_NE(SZ_OK, Decode(truncated, out, data.size()));
    }

    // Flipped bits decode to something or fail, inside the output bounds either way.
    std::vector<uint8_t> flipped = good;
    for (size_t i = LZMA_PROPS_SIZE + 8; i < flipped.size(); i += 97)
        flipped[i] ^= 0x55;
    out.clear();
    Decode(flipped, out, data.size());
    EXPECT_EQ(data.size(), out.size());
}
