// The web-stream header, its level table, the payload directory, the LZMA header and the
// directory of an uncompressed bundle file: good data parses to its fields; damaged data gives
// its result or error text and nothing else (no record marked parsed, no log entry).
#include <gtest/gtest.h>

#include "Player/WebStream/WebStreamTestData.h"
#include "Runtime/Player/WebStreamHeader.h"
#include "Support/LogCapture.h"

using namespace WebStreamTestData;

namespace
{
// The half-open range [data, data + size) is handed over, so an empty vector gives two equal
// pointers; the signature test relies on that giving kWebStreamNeedsMoreData.
int Parse(WebStreamHeader& header, const std::vector<uint8_t>& bytes)
{
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
}

// Parses into a fresh header and ties the result to the parsed flag, so each refusal tested
// through this overload also proves that the header was not marked as parsed. Tests that look at
// the fields call the overload above with their own header.
int Parse(const std::vector<uint8_t>& bytes)
{
    WebStreamHeader header;
    const int result = Parse(header, bytes);
    EXPECT_EQ(result == kWebStreamParsed, header.parsed);
    return result;
}

// Each pair is the payload end and the data end of a level. Both are running totals, so the second
// level covers payload bytes 1000 to 2500 and data bytes 4000 to 9000. Tests that use the stored
// kind replace the pairs with equal ones.
HeaderFields TwoLevels(const char* signature)
{
    HeaderFields f;
    f.signature = signature;
    f.levelsBeforeStart = 1;
    f.levels = {{1000, 4000}, {2500, 9000}};
    return f;
}
} // namespace

TEST(WebStreamHeader, ParsesEveryFieldOfEachVersionAndKind)
{
    for (const char* signature : {"KavraWeb", "KavraRaw"})
    {
        for (uint32_t version : {1u, 2u, 3u, 7u})
        {
            if (std::string(signature) == "KavraRaw" && version < 2)
                continue; // no payload size: refused, below
            SCOPED_TRACE(testing::Message() << signature << " version " << version);
            HeaderFields f = TwoLevels(signature);
            f.formatVersion = version;
            // Stored payload bytes are the data bytes themselves, so both ends of a level must
            // agree.
            if (std::string(signature) == "KavraRaw")
                f.levels = {{4000, 4000}, {9000, 9000}};
            const std::vector<uint8_t> bytes = WriteHeader(f);
            std::vector<uint8_t> withPayload = bytes;
            withPayload.resize(bytes.size() + 64, 0xee); // payload bytes after the header are not read
            WebStreamHeader header;
            LogCapture log(LogCapture::kQuietConsole);
            ASSERT_EQ(kWebStreamParsed, Parse(header, withPayload));
            EXPECT_TRUE(header.parsed);
            EXPECT_EQ(std::string(signature) == "KavraWeb", header.compressed);
            EXPECT_EQ(version, header.formatVersion);
            EXPECT_EQ("3.x.x", header.firstText);
            EXPECT_EQ("kavra-test", header.secondText);
            EXPECT_EQ(0x01020304u, header.word);
            // The size comes from the header's own field: the 64 extra bytes behind it must not be
            // counted.
            EXPECT_EQ(bytes.size(), header.headerSize);
            EXPECT_EQ(1u, header.levelsBeforeStart);
            ASSERT_EQ(2u, header.levels.size());
            EXPECT_EQ(f.levels[1].first, header.levels[1].payloadEnd);
            EXPECT_EQ(f.levels[1].second, header.levels[1].dataEnd);
            // The declared data size is the data end of the last level, 9000 for both kinds,
            // whatever the payload takes up.
            EXPECT_EQ(f.levels[1].second, header.GetDeclaredDataSize());
            // From version 2 on the complete size is the header plus the last payload end: header
            // + 2500 for KavraWeb, header + 9000 for KavraRaw. Version 1 does not carry the field,
            // and it reads as 0.
            EXPECT_EQ(version >= 2 ? bytes.size() + f.levels[1].first : 0u, header.completeFileSize);
            EXPECT_EQ(0, log.Count());
        }
    }
}

TEST(WebStreamHeader, EveryTruncationOfAGoodHeaderNeedsMoreData)
{
    for (const char* signature : {"KavraWeb", "KavraRaw"})
    {
        HeaderFields f = TwoLevels(signature);
        f.levels = {{4000, 4000}, {9000, 9000}};
        const std::vector<uint8_t> bytes = WriteHeader(f);
        LogCapture log(LogCapture::kQuietConsole);
        // Starts at 0, the empty input, and stops one byte short of the whole header; the full
        // header is parsed after the loop to show that the last missing byte made the difference.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
        {
            SCOPED_TRACE(testing::Message() << signature << " cut at " << cut);
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
            EXPECT_EQ(kWebStreamNeedsMoreData, Parse(part));
            std::string error;
            WebStreamHeader header;
            // The same short bytes are no reason to wait here: for the first-block call the header
            // must be complete, so what the parser reports as needing more data becomes an error
            // with a text.
            EXPECT_FALSE(ParseWebStreamFirstBlock(header, part.data(), part.size(), error));
            EXPECT_EQ("Invalid Kavra Web File (Can't parse header).", error);
        }
        EXPECT_EQ(kWebStreamParsed, Parse(bytes));
        EXPECT_EQ(0, log.Count());
    }
}

TEST(WebStreamHeader, DamagedFieldsAreRefused)
{
    // WriteHeader fills in where each field landed, so the cases can overwrite one word without
    // knowing the text lengths.
    HeaderLayout layout;
    const HeaderFields good = TwoLevels("KavraWeb");
    const std::vector<uint8_t> goodBytes = WriteHeader(good, &layout);
    const uint32_t headerSize = uint32_t(goodBytes.size());
    // A header size beyond the bytes at hand asks for more data, since later bytes could satisfy
    // it; a contradiction inside the header is final. A level takes 8 bytes, payload end first, so
    // table offset + 8 and + 12 are the second level's ends: 999 falls below 1000 and 3999 below
    // 4000. The count 0x20000001 times 8 is 0x100000008, which in 32 bits would be only 8 and
    // would seem to fit.
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        int result;
    } cases[] = {
        {"header size beyond the bytes there", layout.headerSizeOffset, headerSize + 1, kWebStreamNeedsMoreData},
        {"header size at its maximum", layout.headerSizeOffset, 0xffffffffu, kWebStreamNeedsMoreData},
        {"header size inside the texts", layout.headerSizeOffset, uint32_t(layout.wordOffset), kWebStreamInvalid},
        {"header size ending before the level count", layout.headerSizeOffset, uint32_t(layout.levelCountOffset + 2),
         kWebStreamInvalid},
        {"header size cutting the level table", layout.headerSizeOffset, uint32_t(layout.levelTableOffset + 8),
         kWebStreamInvalid},
        {"header size without the directory size", layout.headerSizeOffset, headerSize - 4, kWebStreamInvalid},
        {"more levels before start than levels", layout.levelsBeforeStartOffset, 3, kWebStreamInvalid},
        {"levels before start at its maximum", layout.levelsBeforeStartOffset, 0xffffffffu, kWebStreamInvalid},
        {"no levels", layout.levelCountOffset, 0, kWebStreamInvalid},
        {"more levels than the header holds", layout.levelCountOffset, 3, kWebStreamInvalid},
        {"level count at its maximum", layout.levelCountOffset, 0xffffffffu, kWebStreamInvalid},
        {"level count whose table size wraps in 32 bits", layout.levelCountOffset, 0x20000001u, kWebStreamInvalid},
        {"payload end going back", layout.levelTableOffset + 8, 999, kWebStreamInvalid},
        {"data end going back", layout.levelTableOffset + 12, 3999, kWebStreamInvalid},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one damaged field from hiding the effect of the next.
        std::vector<uint8_t> bytes = goodBytes;
        SetWord(bytes, c.offset, c.value);
        EXPECT_EQ(c.result, Parse(bytes));
    }
    EXPECT_EQ(0, log.Count());
}

TEST(WebStreamHeader, StoredStreamsNeedAKnownPayloadSizeThatHoldsTheLevels)
{
    HeaderLayout layout;
    HeaderFields f = TwoLevels("KavraRaw");
    f.levels = {{4000, 4000}, {9000, 9000}};
    const std::vector<uint8_t> good = WriteHeader(f, &layout);
    const uint32_t headerSize = uint32_t(good.size());
    WebStreamHeader header;
    ASSERT_EQ(kWebStreamParsed, Parse(header, good));
    // The stored payload size is the complete file size less the header size, here header + 9000 -
    // header.
    EXPECT_EQ(9000u, header.GetStoredPayloadSize());

    // The payload size left after taking off the header must reach the last level's end of 9000.
    // 8999 and 0 are too small, 9001 is accepted, and a complete size one below the header size
    // would give 0xffffffff in 32 bits, which would pass a plain comparison with 9000.
    struct Case
    {
        const char* what;
        uint32_t completeFileSize;
        int result;
    } cases[] = {
        {"complete size below the header size (would wrap)", headerSize - 1, kWebStreamInvalid},
        {"complete size 0", 0, kWebStreamInvalid},
        {"payload smaller than the last level", headerSize + 8999, kWebStreamInvalid},
        {"payload exactly the header", headerSize, kWebStreamInvalid},
        {"payload larger than the levels", headerSize + 9001, kWebStreamParsed},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        SetWord(bytes, layout.completeFileSizeOffset, c.completeFileSize);
        EXPECT_EQ(c.result, Parse(bytes));
    }
    // Version 1 has no complete file size at all.
    f.formatVersion = 1;
    // The stored kind is refused for that reason, while a version 1 KavraWeb header parses.
    EXPECT_EQ(kWebStreamInvalid, Parse(WriteHeader(f)));
    EXPECT_EQ(0, log.Count());
}

TEST(WebStreamHeader, SignatureDecidesAtOnceWhatCannotBeAStream)
{
    // Going through std::string lets a case give an explicit length, which keeps NUL bytes inside
    // the text; a bare literal would end at the first one.
    const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    // More data is asked for only while the bytes are still a prefix of a possible signature and
    // its NUL. "KavraR" can still grow into KavraRaw, but "Kavrx" is refused at its fifth byte and
    // "KavraWebX" at the ninth, where the NUL has to be. An early NUL, as after "KavraWe", is
    // refused too.
    struct Case
    {
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {bytes("KavraWeb"), kWebStreamNeedsMoreData},
        {bytes("KavraR"), kWebStreamNeedsMoreData},
        {bytes(std::string("KavraWeb\0", 9)), kWebStreamNeedsMoreData},
        {bytes("KavraWebX"), kWebStreamInvalid},
        {bytes("Kavrx"), kWebStreamInvalid},
        {bytes(std::string("KavraWe\0\0\0\0\3", 13)), kWebStreamInvalid},
        {bytes(std::string("\0KavraWeb", 9)), kWebStreamInvalid},
        {bytes("PK\3\4 not a stream"), kWebStreamInvalid},
        {{}, kWebStreamNeedsMoreData},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(c.result, Parse(c.bytes));
    }
}

TEST(WebStreamDirectory, ReadsEntriesAndRefusesWhatLeavesThePayload)
{
    const std::vector<File> files = SampleFiles();
    const std::vector<uint8_t> payload = WriterPayload(files, false);
    std::vector<WebStreamDirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadWebStreamDirectory(entries, payload.data(), payload.size(), payload.size(), error));
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(files.size(), entries.size());
    // File contents follow the directory back to back in entry order, and starts count from the
    // beginning of the payload, so the first file starts at the directory's size and each end is
    // the next start.
    uint32_t expectedStart = DirectorySize(files);
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(files[i].name, entries[i].name);
        EXPECT_EQ(expectedStart, entries[i].start);
        expectedStart += uint32_t(files[i].bytes.size());
        EXPECT_EQ(expectedStart, entries[i].end);
    }

    // Skips the 4-byte count, the first name with its NUL, and that entry's two words, offset and
    // size.
    const size_t secondEntry = 4 + files[0].name.size() + 1 + 8;
    const size_t secondOffset = secondEntry + files[1].name.size() + 1;
    // Entries read before the bad one stay in the vector. With the count raised to 1000 the three
    // real entries are read and the fourth runs out of bytes, so 3 remain; damage in the second
    // entry leaves 1. The vector is reused across cases, so an expected 0 also shows that old
    // entries are dropped.
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t keep; // bytes of the directory handed over
        size_t entriesLeft;
    } cases[] = {
        {"fewer than 4 bytes", 0, 0, 3, 0},
        {"cut inside the first name", 0, 0, 6, 0},
        {"cut inside the second entry's size", 0, 0, secondOffset + 6, 1},
        {"count larger than the entries", 0, 1000, DirectorySize(files), 3},
        {"offset past the payload", secondOffset, uint32_t(payload.size()), payload.size(), 1},
        {"offset + size wrapping in 32 bits", secondOffset, 0xfffffff0u, payload.size(), 1},
        {"size past the payload", secondOffset + 4, 0xffffffffu, payload.size(), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = payload;
        // A value of 0 means the bytes stay as they are and only the length handed over shrinks;
        // writing it would wipe the count at offset 0.
        if (c.value != 0)
            SetWord(bytes, c.offset, c.value);
        error.clear();
        // The bytes at hand and the payload size are separate arguments: reading must stop at the
        // first, while file ranges are checked against the second.
        EXPECT_FALSE(ReadWebStreamDirectory(entries, bytes.data(), c.keep, payload.size(), error));
        EXPECT_EQ("Invalid Kavra Web File (Can't read Directory).", error);
        EXPECT_EQ(c.entriesLeft, entries.size());
    }
    // A name without its NUL before the end.
    const std::vector<uint8_t> noNul = {0, 0, 0, 1, 'a', 'b'};
    // The payload size of 100 promises more, but only 6 bytes are there, so the search for the NUL
    // has to end with them.
    EXPECT_FALSE(ReadWebStreamDirectory(entries, noNul.data(), noNul.size(), 100, error));
}

TEST(AssetBundleDirectory, OffsetsGainTheHeaderSizeAndStayInTheFile)
{
    const std::vector<File> files = SampleFiles();
    const std::vector<uint8_t> payload = WriterPayload(files, false);
    // Stored offsets count from the payload, the parsed ones from the start of the file, so each
    // gains these 60 bytes.
    const uint32_t headerSize = 60;
    const uint64_t fileSize = headerSize + payload.size();
    std::vector<AssetBundleFileEntry> entries;
    {
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_TRUE(ParseAssetBundleDirectory(entries, payload.data(), payload.data() + payload.size(), headerSize, fileSize));
        EXPECT_EQ(0, log.Count());
    }
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(headerSize + DirectorySize(files), entries[0].offset);
    EXPECT_EQ(files[0].bytes.size(), entries[0].size);

    const size_t firstOffset = 4 + files[0].name.size() + 1;
    // 0xffffffff - 10 plus the header size of 60 is 49 in 32 bits, which would look like a place
    // inside the file; the sum has to be checked before it can wrap. In the last case the bytes
    // are undamaged and only the file size given is one too small.
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t keep;
        uint64_t fileSize;
    } cases[] = {
        {"fewer than 4 bytes", 0, 0, 2, fileSize},
        {"cut inside an entry", 0, 0, firstOffset + 5, fileSize},
        {"offset + header size wrapping in 32 bits", firstOffset, 0xffffffffu - 10, payload.size(), fileSize},
        {"offset + size wrapping in 32 bits", firstOffset + 4, 0xffffff00u, payload.size(), fileSize},
        {"file shorter than its last entry", 0, 0, payload.size(), fileSize - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = payload;
        if (c.value != 0)
            SetWord(bytes, c.offset, c.value);
        // A new capture for each case, so the counts below belong to one call. Unlike the
        // web-stream directory, this parser reports through the log: exactly one entry, with that
        // text.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ParseAssetBundleDirectory(entries, bytes.data(), bytes.data() + c.keep, headerSize, c.fileSize));
        EXPECT_EQ(1, log.Count());
        EXPECT_EQ(1, log.Count("Failed to parsed asset bundle header"));
    }
}

TEST(WebStreamLzmaHeader, ReadsTheSizeTheLevelsDeclareAndCutsTheDictionary)
{
    const std::vector<uint8_t> payload = WriterPayload(SampleFiles(), false);
    const std::vector<uint8_t> stream = WriterStream(SampleFiles(), true); // 8 MB dictionary
    WebStreamHeader header;
    ASSERT_EQ(kWebStreamParsed, Parse(header, stream));
    // The LZMA header starts right behind the web-stream header.
    const std::vector<uint8_t> encoded(stream.begin() + header.headerSize, stream.end());

    WebStreamLzmaHeader lzma;
    std::string error;
    ASSERT_TRUE(ReadWebStreamLzmaHeader(lzma, encoded.data(), encoded.size(), header, error)) << error;
    EXPECT_EQ(payload.size(), lzma.totalSize);
    // The properties are kept as the stream has them; the decoder gets the separate
    // decoderProperties below.
    EXPECT_EQ(0, std::memcmp(lzma.properties, encoded.data(), kLzmaPropertiesSize));
    EXPECT_EQ(4096u, lzma.dictionarySize); // 8 MB asked, the payload is smaller than the minimum
    // The cut dictionary decodes the payload all the same.
    std::vector<uint8_t> decoded(payload.size());
    // LzmaDecode takes both lengths as in and out values: the room or bytes available going in,
    // the amount written or used coming out.
    SizeT destLen = decoded.size();
    SizeT srcLen = encoded.size() - kLzmaHeaderSize;
    ELzmaStatus status;
    ASSERT_EQ(SZ_OK, LzmaDecode(decoded.data(), &destLen, encoded.data() + kLzmaHeaderSize, &srcLen,
                                lzma.decoderProperties, kLzmaPropertiesSize, LZMA_FINISH_END, &status, &s_SdkAllocator));
    EXPECT_EQ(payload, decoded);
}

TEST(WebStreamLzmaHeader, DamagedHeadersGiveTheirErrorText)
{
    const std::vector<uint8_t> payload = WriterPayload(SampleFiles(), false);
    const std::vector<uint8_t> stream = WriterStream(SampleFiles(), true);
    WebStreamHeader header;
    ASSERT_EQ(kWebStreamParsed, Parse(header, stream));
    const std::vector<uint8_t> encoded(stream.begin() + header.headerSize, stream.end());

    WebStreamLzmaHeader lzma;
    std::string error;
    // Each length from 0 to 12 is refused: 5 property bytes and an 8-byte size make the 13 in the
    // text.
    for (size_t size = 0; size < kLzmaHeaderSize; ++size)
    {
        EXPECT_FALSE(ReadWebStreamLzmaHeader(lzma, encoded.data(), size, header, error));
        EXPECT_EQ("Invalid Kavra Web File (LZMA header to short, got " + std::to_string(size) + ", needed 13).", error);
    }

    std::vector<uint8_t> bad = encoded;
    // The first property byte packs three settings as (pb * 5 + lp) * 9 + lc, which reaches at
    // most 224, so 225 is the lowest value that cannot be valid. It shows up as e1 in the text,
    // and error 4 is the SDK's SZ_ERROR_UNSUPPORTED.
    bad[0] = 225;
    EXPECT_FALSE(ReadWebStreamLzmaHeader(lzma, bad.data(), bad.size(), header, error));
    char expected[128];
    std::snprintf(expected, sizeof(expected),
                  "Invalid Kavra Web File (Couldn't Decode LZMA Header, Error 4, props: e1%02x%02x%02x%02x)", bad[1],
                  bad[2], bad[3], bad[4]);
    EXPECT_EQ(expected, error);

    // The size is little-endian in bytes 5 to 12. Changing byte 5 alters only its low part: a
    // payload of 300 bytes, 0x012c, would become 0x012d, or 301. Byte 9 set to 1 adds 2^32, which
    // a size cut to 32 bits would miss, and byte 12 is the topmost.
    struct Case
    {
        const char* what;
        size_t byte;
        uint8_t value;
    } cases[] = {
        {"size one more than the levels declare", 5, uint8_t(payload.size() + 1)},
        {"size above 4 GB", 9, 1},
        {"unknown size", 12, 0xff},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = encoded;
        bytes[c.byte] = c.value;
        error.clear();
        EXPECT_FALSE(ReadWebStreamLzmaHeader(lzma, bytes.data(), bytes.size(), header, error));
        // A find result of 0 means the text begins with this prefix; the rest depends on the sizes
        // and is left open.
        EXPECT_EQ(0u, error.find("Invalid Kavra Web File (LZMA size ")) << error;
    }
}
