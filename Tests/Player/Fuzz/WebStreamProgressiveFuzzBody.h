#pragma once
// What the progressive web-stream fuzz target runs on one input, shared with the corpus replay
// test: the first three bytes choose a piece size, the rest is fed in pieces of that size into a
// memory web stream as a download would; once decoding has ended the stream's promises are
// checked (a failed stream lists nothing; a good one lists files that lie in decoded blocks) and
// every listed byte is read. Any broken promise traps.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Player/WebStream.h"

namespace WebStreamProgressiveFuzz
{
// LZMA dictionaries are sized from the declared data; inputs declaring more are not decoded here,
// so the fuzzer's memory limit is not what it finds.
const uint32_t kMaxLzmaDecodedSize = 64u << 20;
const size_t kPrefixSize = 3;

inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Outcome
{
    bool decoded = false; // the input was fed (not skipped)
    bool error = false;
    std::string errorText;
    size_t files = 0;
};

// The prefix for a piece size (1 to 2^24).
inline std::vector<uint8_t> PiecePrefix(size_t piece)
{
    const size_t value = piece - 1;
    return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

inline Outcome RunInput(const uint8_t* data, size_t size)
{
    Outcome outcome;
    if (size < kPrefixSize)
        return outcome;
    const size_t piece = ((size_t(data[0]) << 16) | (size_t(data[1]) << 8) | data[2]) + 1;
    data += kPrefixSize;
    size -= kPrefixSize;
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, data, data + size) == kWebStreamParsed && header.compressed &&
        header.GetDeclaredDataSize() > kMaxLzmaDecodedSize)
        return outcome;
    outcome.decoded = true;

    WebStream* stream = WebStream::Create("", 0, 0);
    size_t fed = 0;
    if (size == 0)
        stream->Feed(nullptr, 0, true);
    while (fed < size)
    {
        const size_t chunk = piece < size - fed ? piece : size - fed;
        const size_t copied = stream->Feed(data + fed, chunk, fed + chunk == size);
        Check(copied <= chunk);
        fed += copied;
        if (copied != chunk)
        {
            Check(stream->HasError());
            stream->Feed(nullptr, 0, true);
            break;
        }
    }
    stream->WaitForDecoding();
    Check(stream->IsDone() || !stream->IsReadyToStart());
    outcome.error = stream->HasError();
    WebStreamDecompressor* decompressor = stream->GetDecompressor();
    if (outcome.error)
    {
        outcome.errorText = stream->GetError();
        Check(!outcome.errorText.empty());
        Check(decompressor == nullptr || decompressor->GetDirectory().empty());
        Check(stream->IsDone());
    }
    else
    {
        // A stream that ended without error decoded all it declared and completed every level.
        Check(stream->IsFinished() && decompressor != nullptr);
        Check(decompressor->GetProcessedSize() == decompressor->GetTotalSize());
        Check(size_t(stream->GetLevelsComplete()) == stream->GetHeader().levels.size());
        Check(stream->IsDone());
        uint32_t sum = 0;
        for (const WebStreamDirectoryEntry& entry : decompressor->GetDirectory())
        {
            Check(entry.start <= entry.end && entry.end <= decompressor->GetProcessedSize());
            Check(entry.blocks != nullptr);
            for (uint64_t position = entry.start; position < entry.end; ++position)
            {
                const uint64_t block = position / kWebStreamMemoryBlockSize;
                Check(block < entry.blockCount && entry.blocks[block] != nullptr);
                sum += entry.blocks[block][position % kWebStreamMemoryBlockSize];
            }
        }
        (void)sum;
        outcome.files = decompressor->GetDirectory().size();
    }
    stream->Release();
    return outcome;
}
} // namespace WebStreamProgressiveFuzz
