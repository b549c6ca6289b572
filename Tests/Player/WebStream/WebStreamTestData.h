#pragma once
// Web streams written byte by byte for the tests, the seed maker and the fuzz corpus replay: the
// header with its level table, a payload directory, and LZMA payloads from the SDK's encoder.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

struct File
{
    std::string name;
    std::vector<uint8_t> bytes;
};

inline uint32_t DirectorySize(const std::vector<File>& files)
{
    size_t size = 4;
    for (const File& file : files)
        size += file.name.size() + 1 + 8;
    return uint32_t(size);
}

// The decoded payload: the directory, then every file's bytes in order.
inline std::vector<uint8_t> WritePayload(const std::vector<File>& files)
{
    const uint32_t directorySize = DirectorySize(files);
    std::vector<uint8_t> out;
    PutWord(out, uint32_t(files.size()));
    uint32_t offset = directorySize;
    for (const File& file : files)
    {
        PutText(out, file.name);
        PutWord(out, offset);
        PutWord(out, uint32_t(file.bytes.size()));
        offset += uint32_t(file.bytes.size());
    }
    for (const File& file : files)
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    return out;
}

// The SDK's encoder: 5 property bytes, the decoded size as 8 bytes little-endian, the stream.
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

// A whole stream: header with one level covering the payload, then the payload (LZMA or stored).
inline std::vector<uint8_t> WriteStream(bool compressed, const std::vector<File>& files, uint32_t formatVersion = 3)
{
    const std::vector<uint8_t> payload = WritePayload(files);
    std::vector<uint8_t> stored = payload;
    if (compressed && !LzmaCompress(payload, stored))
        return {};
    HeaderFields fields;
    fields.signature = compressed ? "KavraWeb" : "KavraRaw";
    fields.formatVersion = formatVersion;
    fields.levels = {{uint32_t(stored.size()), uint32_t(payload.size())}};
    fields.directorySize = DirectorySize(files);
    std::vector<uint8_t> out = WriteHeader(fields);
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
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
