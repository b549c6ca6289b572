#pragma once
// MPEG and tracker test data made from computed signals, and their reference decodes by the
// libraries alone (libmpg123 fed the bytes, libopenmpt rendering the module), for comparing the
// engine's decode sample for sample. Programs that include this link libmpg123 and libopenmpt.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

namespace audiofixture
{
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_Out(out) {}
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
        {
            if (m_Bit == 0)
                m_Out.push_back(0);
            if ((value >> i) & 1)
                m_Out.back() |= (uint8_t)(0x80 >> m_Bit);
            m_Bit = (m_Bit + 1) & 7;
        }
    }

private:
    std::vector<uint8_t>& m_Out;
    int m_Bit = 0;
};

// MPEG-1 Layer I, mono, 48 kHz, 384 kbit/s (frames of 384 bytes, 384 samples): subbands 1 and 3
// carry 8-bit sample codes of two slow sines (the signal is computed in the subband domain; the
// decoder's synthesis makes the PCM).
inline std::vector<uint8_t> MakeLayerOneStream(int frameCount)
{
    std::vector<uint8_t> out;
    for (int frame = 0; frame < frameCount; ++frame)
    {
        const size_t start = out.size();
        BitWriter bits(out);
        bits.Put(0xFFF, 12);
        bits.Put(1, 1);  // MPEG-1
        bits.Put(3, 2);  // Layer I
        bits.Put(1, 1);  // no CRC
        bits.Put(12, 4); // 384 kbit/s
        bits.Put(1, 2);  // 48 kHz
        bits.Put(0, 2);  // no padding, private bit
        bits.Put(3, 2);  // single channel
        bits.Put(0, 2);
        bits.Put(0, 4); // copyright, original, emphasis
        const int allocated[2] = {1, 3};
        for (int sb = 0; sb < 32; ++sb)
            bits.Put(sb == allocated[0] || sb == allocated[1] ? 7 : 0, 4); // 8-bit codes
        for (int sb : allocated)
            bits.Put(sb == 1 ? 8 : 14, 6);
        for (int s = 0; s < 12; ++s)
            for (int sb : allocated)
            {
                const double phase = 2.0 * 3.14159265358979323846 * (frame * 12 + s) / (sb == 1 ? 37.0 : 23.0);
                bits.Put((uint32_t)std::lround(128.0 + 100.0 * (sb == 1 ? std::sin(phase) : std::cos(phase))), 8);
            }
        out.resize(start + 384, 0);
    }
    return out;
}

// libmpg123 alone on the bytes: floats, as the engine asks for them.
inline std::vector<float> DecodeMpegReference(const std::vector<uint8_t>& bytes, long* rate, int* channels)
{
    std::vector<float> pcm;
    mpg123_init();
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    if (decoder == nullptr)
        return pcm;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    mpg123_open_feed(decoder);
    mpg123_feed(decoder, bytes.data(), bytes.size());
    int encoding = 0;
    std::vector<float> block(4608);
    for (;;)
    {
        size_t done = 0;
        const int result = mpg123_read(decoder, block.data(), block.size() * sizeof(float), &done);
        pcm.insert(pcm.end(), block.begin(), block.begin() + (std::ptrdiff_t)(done / sizeof(float)));
        if (result == MPG123_NEW_FORMAT)
            mpg123_getformat(decoder, rate, channels, &encoding);
        else if (result != MPG123_OK)
            break;
    }
    mpg123_delete(decoder);
    return pcm;
}

// A four-channel module ("M.K."): one looping 64-byte sine instrument struck at C-2 on row 0 of its
// one pattern, speed 1, so the song lasts 64 ticks.
inline std::vector<uint8_t> MakeModule()
{
    std::vector<uint8_t> out(1084, 0);
    std::memcpy(out.data(), "kavra tone", 10);
    for (int i = 0; i < 31; ++i)
    {
        uint8_t* record = out.data() + 20 + i * 30;
        if (i == 0)
        {
            std::memcpy(record, "sine", 4);
            record[23] = 32; // 32 words
            record[25] = 64; // volume
            record[29] = 32; // loop of 32 words from 0
        }
        else
            record[29] = 1;
    }
    out[950] = 1;   // song length
    out[951] = 127; // restart
    std::memcpy(out.data() + 1080, "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const int period = 428;
    pattern[0] = (uint8_t)(period >> 8);
    pattern[1] = (uint8_t)(period & 0xFF);
    pattern[2] = 0x10; // instrument 1, no effect
    pattern[4 + 2] = 0x0F; // channel 1: set speed 1
    pattern[4 + 3] = 0x01;
    out.insert(out.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i)
        out.push_back((uint8_t)(int8_t)std::lround(100.0 * std::sin(2.0 * 3.14159265358979323846 * i / 64.0)));
    return out;
}

// libopenmpt alone: the module rendered to interleaved stereo floats at rate until it ends.
inline std::vector<float> RenderModuleReference(const std::vector<uint8_t>& bytes, int rate)
{
    std::vector<float> pcm;
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr,
                                                                &openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr)
        return pcm;
    std::vector<float> block(2 * 700);
    for (;;)
    {
        const size_t got = openmpt_module_read_interleaved_float_stereo(module, rate, 700, block.data());
        if (got == 0)
            break;
        pcm.insert(pcm.end(), block.begin(), block.begin() + (std::ptrdiff_t)(got * 2));
    }
    openmpt_module_destroy(module);
    return pcm;
}
} // namespace audiofixture
