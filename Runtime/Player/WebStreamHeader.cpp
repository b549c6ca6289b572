#include "Runtime/Player/WebStreamHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"

extern "C" {
#include "LzmaDec.h"
}

const char kWebStreamCompressedSignature[] = "KavraWeb";
const char kWebStreamStoredSignature[] = "KavraRaw";

namespace
{
const size_t kSignatureLength = sizeof(kWebStreamCompressedSignature) - 1;
// The decoder never reaches further back than the bytes decoded so far, so a dictionary larger
// than the payload is cut to it (the SDK's own minimum is 4 KB).
const uint32_t kMinimumLzmaDictionary = 1u << 12;

uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A cursor over [begin, end) whose reads fail instead of passing the end.
struct Reader
{
    const uint8_t* begin;
    const uint8_t* end;
    size_t position;

    size_t Remaining() const { return size_t(end - begin) - position; }

    bool ReadWord(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = ReadBigEndian32(begin + position);
        position += 4;
        return true;
    }

    bool ReadText(std::string& text)
    {
        const uint8_t* start = begin + position;
        const void* nul = std::memchr(start, 0, Remaining());
        if (nul == nullptr)
            return false;
        const size_t length = size_t(static_cast<const uint8_t*>(nul) - start);
        text.assign(reinterpret_cast<const char*>(start), length);
        position += length + 1;
        return true;
    }
};

bool IsSignaturePrefix(const uint8_t* begin, size_t length)
{
    if (length > kSignatureLength)
        return false;
    return std::memcmp(begin, kWebStreamCompressedSignature, length) == 0 ||
           std::memcmp(begin, kWebStreamStoredSignature, length) == 0;
}

// One directory entry: a name up to its NUL, then offset and size. False when the bytes end first.
bool ReadDirectoryEntry(Reader& reader, std::string& name, uint32_t& offset, uint32_t& size)
{
    return reader.ReadText(name) && reader.ReadWord(offset) && reader.ReadWord(size);
}
} // namespace

int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    header.parsed = false;
    if (begin == nullptr || end <= begin)
        return kWebStreamNeedsMoreData;
    const size_t available = size_t(end - begin);

    // A signature still arriving needs more data; any other text is no web stream.
    const void* nul = std::memchr(begin, 0, available);
    if (nul == nullptr)
        return IsSignaturePrefix(begin, available) ? kWebStreamNeedsMoreData : kWebStreamInvalid;
    const size_t signatureLength = size_t(static_cast<const uint8_t*>(nul) - begin);
    if (signatureLength != kSignatureLength)
        return kWebStreamInvalid;
    if (std::memcmp(begin, kWebStreamCompressedSignature, kSignatureLength) == 0)
        header.compressed = true;
    else if (std::memcmp(begin, kWebStreamStoredSignature, kSignatureLength) == 0)
        header.compressed = false;
    else
        return kWebStreamInvalid;

    Reader reader{begin, end, signatureLength + 1};
    if (!reader.ReadWord(header.formatVersion) || !reader.ReadText(header.firstText) ||
        !reader.ReadText(header.secondText) || !reader.ReadWord(header.word) || !reader.ReadWord(header.headerSize))
        return kWebStreamNeedsMoreData;
    if (header.headerSize > available)
        return kWebStreamNeedsMoreData;
    if (reader.position > header.headerSize)
        return kWebStreamInvalid;
    // From here on the whole declared header is there: a field that does not fit in it is damage,
    // not missing data.
    uint32_t levelCount = 0;
    Reader inHeader{begin, begin + header.headerSize, reader.position};
    if (!inHeader.ReadWord(header.levelsBeforeStart) || !inHeader.ReadWord(levelCount))
        return kWebStreamInvalid;
    // No level could ever complete without levels.
    if (levelCount == 0 || header.levelsBeforeStart > levelCount)
        return kWebStreamInvalid;
    // The table and the words after it must fit before the level array is sized from the count.
    const uint64_t trailingWords = header.formatVersion >= 3 ? 2 : (header.formatVersion >= 2 ? 1 : 0);
    if (uint64_t(levelCount) * 8 + trailingWords * 4 > inHeader.Remaining())
        return kWebStreamInvalid;

    header.levels.assign(levelCount, WebStreamLevel{0, 0});
    for (WebStreamLevel& level : header.levels)
    {
        inHeader.ReadWord(level.payloadEnd);
        inHeader.ReadWord(level.dataEnd);
    }
    header.completeFileSize = 0;
    if (header.formatVersion >= 2)
        inHeader.ReadWord(header.completeFileSize);
    // Format version 3 adds the directory size, which the decoder does not use.

    // Levels end where the previous one ended or later.
    for (size_t i = 1; i < header.levels.size(); ++i)
    {
        if (header.levels[i].payloadEnd < header.levels[i - 1].payloadEnd ||
            header.levels[i].dataEnd < header.levels[i - 1].dataEnd)
            return kWebStreamInvalid;
    }
    if (!header.compressed)
    {
        // A stored payload's size is complete file size minus header size: unknown before format
        // version 2, and a complete size below the header size would wrap.
        if (header.formatVersion < 2 || header.completeFileSize < header.headerSize)
            return kWebStreamInvalid;
        // A level reaching past the payload would never complete.
        if (header.GetDeclaredDataSize() > header.GetStoredPayloadSize() ||
            header.levels.back().payloadEnd > header.GetStoredPayloadSize())
            return kWebStreamInvalid;
    }
    header.parsed = true;
    return kWebStreamParsed;
}

bool ParseWebStreamFirstBlock(WebStreamHeader& header, const uint8_t* data, size_t size, std::string& error)
{
    if (ParseWebStreamHeader(header, data, data + size) == kWebStreamParsed)
        return true;
    error = "Invalid Kavra Web File (Can't parse header).";
    return false;
}

bool ReadWebStreamDirectory(std::vector<WebStreamDirectoryEntry>& entries, const uint8_t* data, size_t size,
                            uint64_t payloadSize, std::string& error)
{
    entries.clear();
    Reader reader{data, data + size, 0};
    uint32_t count = 0;
    bool ok = data != nullptr && reader.ReadWord(count);
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        WebStreamDirectoryEntry entry;
        uint32_t offset = 0;
        uint32_t fileSize = 0;
        // offset + size may wrap in 32 bits: checked in 64 against the payload.
        ok = ReadDirectoryEntry(reader, entry.name, offset, fileSize) &&
             uint64_t(offset) + uint64_t(fileSize) <= payloadSize;
        if (ok)
        {
            entry.start = offset;
            entry.end = offset + fileSize;
            entries.push_back(std::move(entry));
        }
    }
    if (!ok)
        error = "Invalid Kavra Web File (Can't read Directory).";
    return ok;
}

bool ParseAssetBundleDirectory(std::vector<AssetBundleFileEntry>& entries, const uint8_t* begin, const uint8_t* end,
                               uint32_t headerSize, uint64_t fileSize)
{
    entries.clear();
    Reader reader{begin, end, 0};
    uint32_t count = 0;
    bool ok = begin != nullptr && end > begin && reader.ReadWord(count);
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        AssetBundleFileEntry entry;
        uint32_t offset = 0;
        ok = ReadDirectoryEntry(reader, entry.name, offset, entry.size);
        // The position in the file is the offset plus the header size: both sums are checked in
        // 64 bits against the file, so neither can wrap into the header.
        const uint64_t position = uint64_t(offset) + headerSize;
        ok = ok && position + entry.size <= fileSize;
        if (ok)
        {
            entry.offset = uint32_t(position);
            entries.push_back(std::move(entry));
        }
    }
    if (!ok)
        ErrorString("Failed to parsed asset bundle header");
    return ok;
}

bool ReadWebStreamLzmaHeader(WebStreamLzmaHeader& lzma, const uint8_t* data, size_t size,
                             const WebStreamHeader& header, std::string& error)
{
    char text[256];
    if (data == nullptr || size < kLzmaHeaderSize)
    {
        std::snprintf(text, sizeof(text), "Invalid Kavra Web File (LZMA header to short, got %d, needed %d).",
                      data == nullptr ? 0 : int(size), int(kLzmaHeaderSize));
        error = text;
        return false;
    }
    std::memcpy(lzma.properties, data, kLzmaPropertiesSize);
    CLzmaProps props;
    const SRes res = LzmaProps_Decode(&props, data, kLzmaPropertiesSize);
    if (res != SZ_OK)
    {
        std::snprintf(text, sizeof(text),
                      "Invalid Kavra Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                      int(res), data[0], data[1], data[2], data[3], data[4]);
        error = text;
        return false;
    }
    uint64_t decodedSize = 0;
    for (int i = 7; i >= 0; --i)
        decodedSize = (decodedSize << 8) | data[kLzmaPropertiesSize + i];
    // Checked before anything is sized from it: the level table declares the decoded payload.
    if (decodedSize != header.GetDeclaredDataSize())
    {
        std::snprintf(text, sizeof(text), "Invalid Kavra Web File (LZMA size %llu does not match the level table's %u).",
                      static_cast<unsigned long long>(decodedSize), header.GetDeclaredDataSize());
        error = text;
        return false;
    }
    lzma.totalSize = uint32_t(decodedSize);
    lzma.dictionarySize = std::max(kMinimumLzmaDictionary, std::min<uint32_t>(props.dicSize, lzma.totalSize));
    std::memcpy(lzma.decoderProperties, lzma.properties, kLzmaPropertiesSize);
    for (int i = 0; i < 4; ++i)
        lzma.decoderProperties[1 + i] = uint8_t(lzma.dictionarySize >> (8 * i));
    return true;
}
