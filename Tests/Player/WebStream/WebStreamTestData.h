#pragma once
// Test data for web streams: whole streams come from the data writer; headers are also written
// byte by byte here so that single fields can be damaged, and the SDK's encoder is called
// directly for the tests of the SDK itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Player/WebStreamHeader.h"
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

extern "C" {
#include "LzmaDec.h"
#include "LzmaEnc.h"
}

namespace WebStreamTestData
{
inline void* SdkAlloc(void*, size_t size) { return size == 0 ? nullptr : ::operator new(size); }
inline void SdkFree(void*, void* address) { ::operator delete(address); }
inline ISzAlloc s_SdkAllocator = {SdkAlloc, SdkFree};

inline void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

inline void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

struct HeaderFields
{
    std::string signature = "KavraWeb";
    uint32_t formatVersion = 3;
    std::string firstText = "3.x.x";
    std::string secondText = "kavra-test";
    uint32_t word = 0x01020304;
    uint32_t headerSize = 0; // 0: the real size of the written header
    uint32_t levelsBeforeStart = 1;
    std::vector<std::pair<uint32_t, uint32_t>> levels = {{100, 200}};
    uint32_t levelCountOverride = 0; // non-zero: written instead of the table's size
    uint32_t completeFileSize = 0;   // 0: header size plus the last payload end
    uint32_t directorySize = 0;
};

// Offsets of the fields after the texts, for the damage tables.
struct HeaderLayout
{
    size_t versionOffset;
    size_t wordOffset;
    size_t headerSizeOffset;
    size_t levelsBeforeStartOffset;
    size_t levelCountOffset;
    size_t levelTableOffset;
    size_t completeFileSizeOffset;
};

inline std::vector<uint8_t> WriteHeader(const HeaderFields& f, HeaderLayout* layout = nullptr)
{
    std::vector<uint8_t> out;
    HeaderLayout l{};
    PutText(out, f.signature);
    l.versionOffset = out.size();
    PutWord(out, f.formatVersion);
    PutText(out, f.firstText);
    PutText(out, f.secondText);
    l.wordOffset = out.size();
    PutWord(out, f.word);
    l.headerSizeOffset = out.size();
    PutWord(out, 0);
    l.levelsBeforeStartOffset = out.size();
    PutWord(out, f.levelsBeforeStart);
    l.levelCountOffset = out.size();
    PutWord(out, f.levelCountOverride != 0 ? f.levelCountOverride : uint32_t(f.levels.size()));
    l.levelTableOffset = out.size();
    for (const auto& level : f.levels)
    {
        PutWord(out, level.first);
        PutWord(out, level.second);
    }
    l.completeFileSizeOffset = out.size();
    const uint32_t headerSize = f.headerSize != 0 ? f.headerSize
                                                  : uint32_t(out.size() + (f.formatVersion >= 2 ? 4 : 0) +
                                                             (f.formatVersion >= 3 ? 4 : 0));
    if (f.formatVersion >= 2)
    {
        const uint32_t payload = f.levels.empty() ? 0 : f.levels.back().first;
        PutWord(out, f.completeFileSize != 0 ? f.completeFileSize : headerSize + payload);
    }
    if (f.formatVersion >= 3)
        PutWord(out, f.directorySize);
    for (int i = 0; i < 4; ++i)
        out[l.headerSizeOffset + i] = uint8_t(headerSize >> (24 - 8 * i));
    if (layout != nullptr)
        *layout = l;
    return out;
}

inline void SetWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (24 - 8 * i));
}

using File = WebStreamWriterFile;

inline uint32_t DirectorySize(const std::vector<File>& files)
{
    size_t size = 4;
    for (const File& file : files)
        size += file.name.size() + 1 + 8;
    return uint32_t(size);
}

// The SDK's encoder alone: 5 property bytes, the decoded size as 8 bytes little-endian, the stream.
inline bool LzmaCompress(const std::vector<uint8_t>& data, std::vector<uint8_t>& out, uint32_t dictionarySize = 1u << 16)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize;
    LzmaEncProps_Normalize(&props);
    std::vector<uint8_t> stream(data.size() + data.size() / 3 + 1024);
    SizeT streamSize = stream.size();
    uint8_t properties[LZMA_PROPS_SIZE];
    SizeT propertiesSize = LZMA_PROPS_SIZE;
    const SRes res = LzmaEncode(stream.data(), &streamSize, data.data(), data.size(), &props, properties,
                                &propertiesSize, 0, nullptr, &s_SdkAllocator, &s_SdkAllocator);
    if (res != SZ_OK || propertiesSize != LZMA_PROPS_SIZE)
        return false;
    out.assign(properties, properties + LZMA_PROPS_SIZE);
    const uint64_t size = data.size();
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), stream.begin(), stream.begin() + streamSize);
    return true;
}

// A whole stream from the data writer (one level holding every file).
inline std::vector<uint8_t> WriterStream(const std::vector<File>& files, bool compressed, uint32_t formatVersion = 3)
{
    WebStreamWriterOptions options;
    options.compressed = compressed;
    options.formatVersion = formatVersion;
    std::vector<uint8_t> bytes;
    WriteWebStream(files, options, bytes);
    return bytes;
}

// The stored payload of a writer stream: the bytes after its header (the decoded payload itself
// for "KavraRaw", the 13-byte LZMA header and stream for "KavraWeb").
inline std::vector<uint8_t> WriterPayload(const std::vector<File>& files, bool compressed)
{
    const std::vector<uint8_t> bytes = WriterStream(files, compressed);
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()) != kWebStreamParsed)
        return {};
    return std::vector<uint8_t>(bytes.begin() + header.headerSize, bytes.end());
}

inline std::vector<File> SampleFiles()
{
    std::vector<File> files;
    files.push_back({"CAB-0123456789abcdef", std::vector<uint8_t>(3000)});
    for (size_t i = 0; i < files[0].bytes.size(); ++i)
        files[0].bytes[i] = uint8_t((i * 7) ^ (i >> 5));
    files.push_back({"CAB-0123456789abcdef.resS", std::vector<uint8_t>(500, 0x5a)});
    files.push_back({"empty", {}});
    return files;
}
} // namespace WebStreamTestData
