// The data writer's web streams read back through the player's parsers: header fields, the level
// table, the LZMA header, the payload directory and every file's bytes, for both payload kinds,
// each format version and several level layouts; options it cannot write are refused.
#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include "LzmaDec.h"
}

#include "Runtime/Player/WebStreamHeader.h"
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

namespace
{
// Both callbacks ignore the allocator argument, so one static pair is enough. Size 0 gives null
// instead of the unique block operator new would return, and operator delete accepts that null.
void* Alloc(void*, size_t size) { return size == 0 ? nullptr : ::operator new(size); }
void Free(void*, void* address) { ::operator delete(address); }
ISzAlloc s_Allocator = {Alloc, Free};

// Joins four bytes with the highest first, as the header stores its words: 00 00 01 2c reads as
// 300. The caller must leave four bytes from the offset on; nothing is checked here.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) | (uint32_t(bytes[offset + 2]) << 8) |
           uint32_t(bytes[offset + 3]);
}

// Four files with different traits: the first needs more than 16 bits for its size, the second is
// one long run, and the empty third must not shift the one behind it.
std::vector<WebStreamWriterFile> Files()
{
    std::vector<WebStreamWriterFile> files;
    files.push_back({"CAB-first", std::vector<uint8_t>(70000)});
    // The product's low byte repeats every 256 bytes; the shifted term breaks that repeat. Byte 0
    // is 0 and byte 256 is 0 ^ 2 = 2, so data read from a wrong offset shows up.
    for (size_t i = 0; i < files[0].bytes.size(); ++i)
        files[0].bytes[i] = uint8_t((i * 31) ^ (i >> 7));
    files.push_back({"CAB-first.resS", std::vector<uint8_t>(250000, 0x5a)});
    files.push_back({"empty", {}});
    files.push_back({"CAB-last", std::vector<uint8_t>(1234, 7)});
    return files;
}

// Decodes the stored payload of a parsed stream: the LZMA stream, or the stored bytes as they are.
bool DecodePayload(const WebStreamHeader& header, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& decoded)
{
    const uint8_t* payload = bytes.data() + header.headerSize;
    const size_t payloadSize = bytes.size() - header.headerSize;
    if (!header.compressed)
    {
        decoded.assign(payload, payload + payloadSize);
        return true;
    }
    WebStreamLzmaHeader lzma;
    std::string error;
    if (!ReadWebStreamLzmaHeader(lzma, payload, payloadSize, header, error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    decoded.assign(lzma.totalSize, 0);
    SizeT destLen = decoded.size();
    SizeT srcLen = payloadSize - kLzmaHeaderSize;
    ELzmaStatus status;
    // LZMA_FINISH_END asks that the stream end exactly where the output is full. The length checks
    // then reject a short result and unread bytes behind the stream; they follow the call because
    // it sets both lengths.
    return LzmaDecode(decoded.data(), &destLen, payload + kLzmaHeaderSize, &srcLen, lzma.decoderProperties,
                      kLzmaPropertiesSize, LZMA_FINISH_END, &status, &s_Allocator) == SZ_OK &&
           destLen == decoded.size() && srcLen == payloadSize - kLzmaHeaderSize;
}
} // namespace

TEST(WebStreamWriter, StreamsReadBackThroughTheParsers)
{
    const std::vector<WebStreamWriterFile> files = Files();
    // Files per level, summing to the four files; an empty list means one level for them all. A
    // zero gives a level without files, in the middle or at the start, where just the directory is
    // left for it.
    struct Layout
    {
        std::vector<size_t> levelFileCounts;
        uint32_t levelsBeforeStart;
    } layouts[] = {
        {{}, 1},
        {{1, 3}, 1},
        {{1, 1, 0, 2}, 2},
        {{0, 4}, 0},
    };
    for (bool compressed : {false, true})
    {
        for (uint32_t version : {2u, 3u})
        {
            for (const Layout& layout : layouts)
            {
                SCOPED_TRACE(testing::Message() << "compressed " << compressed << ", version " << version << ", "
                                                << layout.levelFileCounts.size() << " levels");
                WebStreamWriterOptions options;
                options.compressed = compressed;
                options.formatVersion = version;
                options.word = 0xfeedbeef;
                options.levelsBeforeStart = layout.levelsBeforeStart;
                options.levelFileCounts = layout.levelFileCounts;
                std::vector<uint8_t> bytes;
                std::string error;
                ASSERT_TRUE(WriteWebStream(files, options, bytes, &error)) << error;

                WebStreamHeader header;
                ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
                EXPECT_EQ(compressed, header.compressed);
                EXPECT_EQ(version, header.formatVersion);
                EXPECT_EQ("kavra-web-1", header.firstText);
                EXPECT_EQ("4.3.4f1", header.secondText);
                EXPECT_EQ(0xfeedbeefu, header.word);
                EXPECT_EQ(layout.levelsBeforeStart, header.levelsBeforeStart);
                EXPECT_EQ(bytes.size(), header.completeFileSize);
                const size_t levelCount = layout.levelFileCounts.empty() ? 1 : layout.levelFileCounts.size();
                ASSERT_EQ(levelCount, header.levels.size());
                // Payload ends count from the end of the header, so the last one is the stored
                // payload's length.
                EXPECT_EQ(bytes.size() - header.headerSize, header.levels.back().payloadEnd);

                std::vector<uint8_t> decoded;
                ASSERT_TRUE(DecodePayload(header, bytes, decoded));
                EXPECT_EQ(decoded.size(), header.GetDeclaredDataSize());
                std::vector<WebStreamDirectoryEntry> entries;
                ASSERT_TRUE(ReadWebStreamDirectory(entries, decoded.data(), decoded.size(), decoded.size(), error));
                ASSERT_EQ(files.size(), entries.size());
                for (size_t i = 0; i < files.size(); ++i)
                {
                    EXPECT_EQ(files[i].name, entries[i].name);
                    // A fatal check, since the comparison below takes its length from the expected
                    // file alone.
                    ASSERT_EQ(files[i].bytes.size(), entries[i].end - entries[i].start);
                    EXPECT_TRUE(std::equal(files[i].bytes.begin(), files[i].bytes.end(), decoded.begin() + entries[i].start));
                }
                if (version >= 3)
                {
                    // The directory size is the header's last word from version 3 on, and the
                    // first file starts right behind the directory.
                    EXPECT_EQ(entries[0].start, ReadWord(bytes, header.headerSize - 4)); // the directory size
                }

                // Each level's data ends with its last file (the first level holds the directory);
                // stored ends grow with it.
                size_t file = 0;
                // With {0, 4} the first level ends here, behind the directory and before any file.
                uint32_t dataEnd = entries[0].start;
                for (size_t level = 0; level < levelCount; ++level)
                {
                    // A running count of files: {1, 1, 0, 2} gives 1, 2, 2, 4, so the level
                    // without files repeats the end before it.
                    file += layout.levelFileCounts.empty() ? files.size() : layout.levelFileCounts[level];
                    if (file > 0)
                        dataEnd = entries[file - 1].end;
                    EXPECT_EQ(dataEnd, header.levels[level].dataEnd);
                    // Stored data has the same offsets before and after decoding. Compressed ends
                    // differ, so for them the order and the last end are checked.
                    if (!compressed)
                    {
                        EXPECT_EQ(dataEnd, header.levels[level].payloadEnd);
                    }
                    if (level > 0)
                    {
                        EXPECT_LE(header.levels[level - 1].payloadEnd, header.levels[level].payloadEnd);
                    }
                }
            }
        }
    }
}

TEST(WebStreamWriter, EmptyStreamsAndVersionOne)
{
    for (bool compressed : {false, true})
    {
        WebStreamWriterOptions options;
        options.compressed = compressed;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteWebStream({}, options, bytes));
        WebStreamHeader header;
        ASSERT_EQ(kWebStreamParsed, ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(DecodePayload(header, bytes, decoded));
        // With no files the payload is a directory holding just its count, a zero word, hence the
        // data end of 4.
        EXPECT_EQ(std::vector<uint8_t>(4, 0), decoded);
        ASSERT_EQ(1u, header.levels.size());
        EXPECT_EQ(4u, header.levels[0].dataEnd);

        // Version 1 has no complete file size: an LZMA stream still parses, a stored one cannot.
        options.formatVersion = 1;
        ASSERT_TRUE(WriteWebStream(Files(), options, bytes));
        EXPECT_EQ(compressed ? kWebStreamParsed : kWebStreamInvalid,
                  ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size()));
    }
}

TEST(WebStreamWriter, RefusesWhatItCannotWrite)
{
    const std::vector<WebStreamWriterFile> files = Files();
    // There are four files, so {1, 2} is one short and {4, 1} one too many, while {2, 2} fits but
    // has two levels against a start value of 3.
    struct Case
    {
        const char* what;
        std::vector<size_t> levelFileCounts;
        uint32_t levelsBeforeStart;
        // Given to the first file. The NUL case passes its length of 3, as a plain literal would
        // stop at the NUL and become the name "a".
        std::string name;
    } cases[] = {
        {"levels hold fewer files", {1, 2}, 1, "x"},
        {"levels hold more files", {4, 1}, 1, "x"},
        {"more levels before start than levels", {2, 2}, 3, "x"},
        {"NUL in a file name", {}, 1, std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WebStreamWriterOptions options;
        options.levelFileCounts = c.levelFileCounts;
        options.levelsBeforeStart = c.levelsBeforeStart;
        std::vector<WebStreamWriterFile> named = files;
        named[0].name = c.name;
        // Filled beforehand so that the empty result below proves the writer clears its output on
        // refusal.
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(WriteWebStream(named, options, bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(bytes.empty());
    }
    std::string error;
    // The options are the defaults here; the folder that does not exist makes the call fail, and
    // that too must give a message.
    EXPECT_FALSE(WriteWebStreamFile("/nonexistent-folder/stream", files, WebStreamWriterOptions(), &error));
    EXPECT_FALSE(error.empty());
}
