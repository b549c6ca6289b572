#pragma once
// The web-stream container as stored: the big-endian header with its level table, the directory
// of files at the start of the payload, the 13-byte LZMA header of a compressed payload and the
// directory of an uncompressed bundle file. Everything here reads untrusted bytes: sizes, counts
// and offsets are checked in 64-bit arithmetic against the bytes really there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum WebStreamParseResult
{
    kWebStreamParsed = 0,
    kWebStreamNeedsMoreData = 1,
    kWebStreamInvalid = 2,
};

struct WebStreamLevel
{
    uint32_t payloadEnd; // stored payload bytes up to the end of this level
    uint32_t dataEnd;    // decoded bytes up to the end of this level
};

struct WebStreamHeader
{
    uint32_t formatVersion = 0;
    std::string firstText;
    std::string secondText;
    uint32_t word = 0; // kept, not interpreted
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0; // 0 before format version 2
    uint32_t levelsBeforeStart = 0;
    std::vector<WebStreamLevel> levels;
    bool parsed = false;
    bool compressed = false; // "KavraWeb": LZMA payload; "KavraRaw": stored payload

    // Decoded payload bytes the level table declares (the last level's data end); 0 when unparsed.
    uint32_t GetDeclaredDataSize() const { return levels.empty() ? 0 : levels.back().dataEnd; }
    // Stored payload bytes of a parsed "KavraRaw" stream: complete file size minus header size.
    uint32_t GetStoredPayloadSize() const { return completeFileSize - headerSize; }
};

extern const char kWebStreamCompressedSignature[]; // "KavraWeb"
extern const char kWebStreamStoredSignature[];     // "KavraRaw"

// Parses the header in [begin, end). kWebStreamNeedsMoreData when the header (up to its declared
// header size) is not all there yet, kWebStreamInvalid when the bytes cannot be a web stream or
// its fields contradict each other, kWebStreamParsed with the record filled and its parsed flag
// set. Only a parsed result sets the flag; fields read before a failure stay in the record. Logs
// nothing: the caller reports in its own words.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

// The stream's first block: the whole header must lie in it. On failure the error text is
// "Invalid Kavra Web File (Can't parse header)." and false is returned.
bool ParseWebStreamFirstBlock(WebStreamHeader& header, const uint8_t* data, size_t size, std::string& error);

// One file of the payload directory: the bytes [start, end) of the decoded payload. A memory
// decompressor's entries also name its table of 100 KB blocks, which holds the decoded payload
// contiguously (byte i in block i / 102400); the cache kinds leave it null.
struct WebStreamDirectoryEntry
{
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
    uint8_t* const* blocks = nullptr;
    size_t blockCount = 0;
};

// Reads the payload directory from the first decoded bytes [data, data + size). Every file must
// lie within payloadSize decoded bytes. On failure the error text is
// "Invalid Kavra Web File (Can't read Directory)." and the entries read so far stay.
bool ReadWebStreamDirectory(std::vector<WebStreamDirectoryEntry>& entries, const uint8_t* data, size_t size,
                            uint64_t payloadSize, std::string& error);

// One file of an uncompressed bundle file: its bytes [offset, offset + size) of the bundle file.
struct AssetBundleFileEntry
{
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// Reads the directory of an uncompressed bundle file from [begin, end): offsets in the directory
// count from the end of the header, so headerSize is added; every file must end within fileSize
// bytes. On failure logs "Failed to parsed asset bundle header" as an error and returns false.
bool ParseAssetBundleDirectory(std::vector<AssetBundleFileEntry>& entries, const uint8_t* begin, const uint8_t* end,
                               uint32_t headerSize, uint64_t fileSize);

enum
{
    kLzmaPropertiesSize = 5,
    kLzmaHeaderSize = 13, // properties, then the decoded size as 8 bytes little-endian
};

struct WebStreamLzmaHeader
{
    uint8_t properties[kLzmaPropertiesSize];        // as stored
    uint8_t decoderProperties[kLzmaPropertiesSize]; // the dictionary cut to what the payload can use
    uint32_t totalSize;                             // decoded payload bytes
    uint32_t dictionarySize;                        // of decoderProperties
};

// Reads the LZMA header at the start of a compressed payload [data, data + size). The properties
// must be valid and the decoded size must be the one the stream's level table declares, so that
// nothing is allocated for a size the stream does not describe. On failure the error text is set:
// "Invalid Kavra Web File (LZMA header to short, got %d, needed %d).",
// "Invalid Kavra Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)" or
// "Invalid Kavra Web File (LZMA size %llu does not match the level table's %u).".
bool ReadWebStreamLzmaHeader(WebStreamLzmaHeader& lzma, const uint8_t* data, size_t size,
                             const WebStreamHeader& header, std::string& error);
