#pragma once
// What the web-stream fuzz target runs on one input, shared with the corpus replay test: the
// input as a whole stream (header, then an LZMA or stored payload with its directory) and as the
// directory of an uncompressed bundle file. Any broken promise of the parsers traps.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include "LzmaDec.h"
}

#include "Runtime/Player/WebStreamHeader.h"

namespace WebStreamFuzz
{
// Payloads decoded whole here are bounded, so a fuzz input declaring gigabytes costs nothing.
const uint32_t kMaxDecodedSize = 1u << 20;

inline void* Alloc(void*, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
inline void Free(void*, void* address) { std::free(address); }
inline ISzAlloc s_Allocator = {Alloc, Free};

inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Outcome
{
    int headerResult = -1;
    bool payloadRead = false; // LZMA header (compressed) and directory read
    size_t files = 0;
};

inline void CheckDirectory(const std::vector<WebStreamDirectoryEntry>& entries, uint64_t payloadSize)
{
    for (const WebStreamDirectoryEntry& e : entries)
        Check(e.start <= e.end && e.end <= payloadSize);
}

inline Outcome RunInput(const uint8_t* data, size_t size)
{
    Outcome outcome;
    WebStreamHeader header;
    outcome.headerResult = ParseWebStreamHeader(header, data, data + size);
    Check(header.parsed == (outcome.headerResult == kWebStreamParsed));
    if (header.parsed)
    {
        Check(header.headerSize <= size && !header.levels.empty());
        Check(header.levelsBeforeStart <= header.levels.size());
        const uint8_t* payload = data + header.headerSize;
        const size_t payloadBytes = size - header.headerSize;
        std::string error;
        std::vector<WebStreamDirectoryEntry> entries;
        if (header.compressed)
        {
            WebStreamLzmaHeader lzma;
            if (ReadWebStreamLzmaHeader(lzma, payload, payloadBytes, header, error))
            {
                Check(lzma.totalSize == header.GetDeclaredDataSize());
                Check(lzma.dictionarySize <= std::max<uint32_t>(4096, lzma.totalSize));
                if (lzma.totalSize <= kMaxDecodedSize)
                {
                    std::vector<uint8_t> decoded(lzma.totalSize);
                    SizeT destLen = decoded.size();
                    SizeT srcLen = payloadBytes - kLzmaHeaderSize;
                    ELzmaStatus status;
                    const SRes res = LzmaDecode(decoded.data(), &destLen, payload + kLzmaHeaderSize, &srcLen,
                                                lzma.decoderProperties, kLzmaPropertiesSize, LZMA_FINISH_END, &status,
                                                &s_Allocator);
                    Check(destLen <= decoded.size());
                    if (res == SZ_OK && ReadWebStreamDirectory(entries, decoded.data(), destLen, lzma.totalSize, error))
                        outcome.payloadRead = true;
                    CheckDirectory(entries, lzma.totalSize);
                }
            }
            else
                Check(!error.empty());
        }
        else
        {
            const uint64_t payloadSize = header.GetStoredPayloadSize();
            Check(uint64_t(header.headerSize) + payloadSize == header.completeFileSize);
            outcome.payloadRead = ReadWebStreamDirectory(entries, payload, std::min<uint64_t>(payloadBytes, payloadSize),
                                                         payloadSize, error);
            Check(outcome.payloadRead == error.empty());
            CheckDirectory(entries, payloadSize);
            // The same bytes as the directory of an uncompressed bundle file.
            std::vector<AssetBundleFileEntry> files;
            ParseAssetBundleDirectory(files, payload, data + size, header.headerSize, size);
            for (const AssetBundleFileEntry& f : files)
                Check(f.offset >= header.headerSize && uint64_t(f.offset) + f.size <= size);
        }
        outcome.files = entries.size();
    }
    return outcome;
}
} // namespace WebStreamFuzz
