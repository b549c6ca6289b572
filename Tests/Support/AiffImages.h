#pragma once
// AIFF and AIFC images of integer samples, for the tests and fuzz seeds that play them: a FORM with
// an odd-sized annotation chunk (padded, to be skipped), COMM and SSND. The samples are signed
// values of the given bits, interleaved.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace aiffimage
{
struct Layout
{
    int channels = 1;
    int bits = 16;
    double rate = 48000.0;
    // Empty for AIFF; "NONE" or "sowt" (or anything, for refusals) for AIFC.
    std::string compression;
    // Bytes the SSND chunk leaves before its first frame.
    uint32_t soundOffset = 0;
    // COMM after SSND (the IFF chunk order is free).
    bool commonLast = false;
};

inline void PutBE(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int b = bytes - 1; b >= 0; --b)
        out.push_back((uint8_t)(value >> (8 * b)));
}

inline void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)tag[i]);
}

// The 80-bit extended float of a positive finite rate (sign, 15-bit exponent biased by 16383,
// 64-bit mantissa with its integer bit).
inline void PutExtended(std::vector<uint8_t>& out, double value)
{
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent); // value = fraction x 2^exponent, fraction in [0.5, 1)
    const uint64_t mantissa = (uint64_t)std::ldexp(fraction, 64);
    PutBE(out, (uint64_t)(exponent - 1 + 16383), 2);
    PutBE(out, mantissa, 8);
}

inline void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body)
{
    PutTag(out, tag);
    PutBE(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(0);
}

inline std::vector<uint8_t> Make(const std::vector<int32_t>& samples, const Layout& layout)
{
    const bool aifc = !layout.compression.empty();
    const int sampleBytes = layout.bits / 8;
    std::vector<uint8_t> common;
    PutBE(common, (uint64_t)layout.channels, 2);
    PutBE(common, samples.size() / (size_t)layout.channels, 4);
    PutBE(common, (uint64_t)layout.bits, 2);
    PutExtended(common, layout.rate);
    if (aifc)
    {
        common.insert(common.end(), layout.compression.begin(), layout.compression.end());
        common.resize(18 + 4, ' ');
        common.push_back(0); // an empty name: its count and a pad byte
        common.push_back(0);
    }
    const bool little = layout.compression == "sowt";
    std::vector<uint8_t> sound;
    PutBE(sound, layout.soundOffset, 4);
    PutBE(sound, 0, 4);
    sound.resize(sound.size() + layout.soundOffset, 0xAA);
    for (int32_t value : samples)
        for (int b = 0; b < sampleBytes; ++b)
            sound.push_back((uint8_t)((uint32_t)value >> (8 * (little ? b : sampleBytes - 1 - b))));

    std::vector<uint8_t> chunks;
    if (aifc)
    {
        std::vector<uint8_t> version;
        PutBE(version, 0xA2805140u, 4);
        PutChunk(chunks, "FVER", version);
    }
    const std::string note = "computed";
    PutChunk(chunks, "ANNO", std::vector<uint8_t>(note.begin(), note.end() - 1)); // 7 bytes: padded
    if (!layout.commonLast)
        PutChunk(chunks, "COMM", common);
    PutChunk(chunks, "SSND", sound);
    if (layout.commonLast)
        PutChunk(chunks, "COMM", common);

    std::vector<uint8_t> image;
    PutTag(image, "FORM");
    PutBE(image, 4 + chunks.size(), 4);
    PutTag(image, aifc ? "AIFC" : "AIFF");
    image.insert(image.end(), chunks.begin(), chunks.end());
    return image;
}

// Where a chunk's header starts in an image, or npos.
inline size_t FindChunk(const std::vector<uint8_t>& image, const char* tag)
{
    for (size_t at = 12; at + 8 <= image.size();)
    {
        if (std::memcmp(image.data() + at, tag, 4) == 0)
            return at;
        const uint32_t length = (uint32_t)image[at + 4] << 24 | (uint32_t)image[at + 5] << 16 |
                                (uint32_t)image[at + 6] << 8 | image[at + 7];
        at += 8 + (size_t)length + (length & 1);
    }
    return std::string::npos;
}

inline void SetBE(std::vector<uint8_t>& image, size_t at, uint64_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        image[at + b] = (uint8_t)(value >> (8 * (bytes - 1 - b)));
}
} // namespace aiffimage
