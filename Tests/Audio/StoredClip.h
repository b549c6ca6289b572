/*
 * Computes a 16-bit tone, wraps it as a WAV image and lays out a clip's fields in the order that
 * each stored version uses. One template, Fields, serves both the byte writer and the type tree
 * builder, so the bytes and the tree that describes them take the same branches. Those branches
 * depend on version and inResourceImage, which must therefore hold the same values for both
 * transfers.
 */
#pragma once
// Clips as game files hold them, for the tests that load clips through the data writer: a computed
// tone, its WAV image, and the stored clip of each version.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace audiotest
{
constexpr int kRate = 48000;

// The index runs over interleaved samples, not frames, so the channels of one frame differ. The
// peak stays below 12060, inside int16_t; sample 1 is lround(36 + 10) = 46.
inline std::vector<int16_t> Tone(size_t frames, int channels)
{
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (int16_t)std::lround(12000.0 * std::sin(0.003 * (double)i) + (double)(i % 7) * 10.0);
    return pcm;
}

inline dynamic_array<uint8_t> WavOf(const std::vector<int16_t>& pcm, int channels, int frequency)
{
    dynamic_array<uint8_t> wav(kMemTempAlloc);
    AudioClip::WrapRawPCMAsWAV(frequency, (uint32_t)(pcm.size() * 2), channels, 16,
                               reinterpret_cast<const uint8_t*>(pcm.data()), wav);
    return wav;
}

// A clip as files of each version hold it.
struct StoredClip
{
    int32_t version = 4;
    std::string name = "clip";
    int32_t format = 2;
    int32_t type = 20;
    bool is3D = false;
    bool useHardware = false;
    int32_t stream = 0;
    dynamic_array<uint8_t> data = dynamic_array<uint8_t>(kMemTempAlloc);
    int32_t frequency = 0;
    // Written as it stands for versions 1 and 2, independently of data.size(), so the caller sets
    // both.
    uint32_t size = 0;
    bool decompressOnLoad = true;
    // Version 4 streamed from disc: the data's size and offset in the file's streamed resource image.
    bool inResourceImage = false;
    uint32_t resourceSize = 0;
    uint32_t resourceOffset = 0;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", 1);
        if (version >= 3)
        {
            transfer.Transfer(format, "m_Format", 16);
            transfer.Transfer(type, "m_Type", 16);
            transfer.Transfer(is3D, "m_3D", 16);
            if (version == 4)
            {
                transfer.Transfer(useHardware, "m_UseHardware", 16);
                transfer.Align();
                transfer.Transfer(stream, "m_Stream", 16);
                // The streamed form ends here: size and offset take the place of the data array,
                // and no alignment follows.
                if (inResourceImage)
                {
                    transfer.Transfer(resourceSize, "size");
                    transfer.Transfer(resourceOffset, "offset");
                    return;
                }
            }
            transfer.Transfer(data, "m_AudioData");
            transfer.Align();
            if (version == 3)
                transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad", 16);
            transfer.Align();
            return;
        }
        transfer.Transfer(format, "m_Format", 16);
        transfer.Transfer(frequency, version == 1 ? "m_Freq" : "m_Frequency", 16);
        transfer.Transfer(size, "m_Size", 16);
        // Old versions hold the bytes as an untyped block, count first, instead of a named array.
        uint32_t count = (uint32_t)data.size();
        transfer.TransferUntyped(count, "audio data");
        transfer.TransferUntypedData(count, data.data());
        transfer.Align();
        transfer.Transfer(decompressOnLoad, "m_DecompressOnLoad", 16);
        transfer.Align();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The root node carries the version, which the byte stream itself does not.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "AudioClip", this, 0);
        transfer.SetVersion(version);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

} // namespace audiotest
