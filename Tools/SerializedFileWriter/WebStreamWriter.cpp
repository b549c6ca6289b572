/*
 * Builds a complete web stream in memory and can save it to a file. The files are first laid out
 * as one payload, a directory followed by their bytes, which is then compressed if the options ask
 * for it. The level table is derived from the file ends noted during that layout, so the payload
 * has to be finished before the header is written. Sizes are computed in 64 bits and checked
 * against the 32-bit words that store them.
 */
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include "LzmaEnc.h"
}

namespace
{
const char kCompressedSignature[] = "KavraWeb";
const char kStoredSignature[] = "KavraRaw";
const size_t kLzmaPropertiesSize = 5;
const uint64_t kMaxWord = 0xffffffffull;

// The LZMA library passes its allocator object as the first argument, which malloc and free have
// no use for.
void* EncoderAlloc(void*, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
void EncoderFree(void*, void* address) { std::free(address); }
ISzAlloc s_EncoderAllocator = {EncoderAlloc, EncoderFree};

// Returns false so that callers can report and leave in one statement; the text is dropped when no
// error string was passed.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The NUL is the only mark of the text's end, so callers refuse texts that contain one.
void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The payload as decoded: the directory, then every file's bytes in order.
bool WritePayload(const std::vector<WebStreamWriterFile>& files, std::vector<uint8_t>& payload,
                  uint64_t& directorySize, std::vector<uint64_t>& fileEnds, std::string* error)
{
    // Four bytes for the file count, then per file the name, its NUL and two words. A single file
    // "a" of 10 bytes gives 4 + 1 + 1 + 8 = 14, so its data runs from 14 to 24.
    directorySize = 4;
    uint64_t total = 0;
    for (const WebStreamWriterFile& file : files)
    {
        if (file.name.find('\0') != std::string::npos)
            return Fail(error, "file name \"" + file.name + "\" holds a NUL");
        directorySize += file.name.size() + 1 + 8;
        total += file.bytes.size();
    }
    total += directorySize;
    // Every offset and size below is at most this total, so the one check covers their casts to 32
    // bits.
    if (total > kMaxWord || files.size() > kMaxWord)
        return Fail(error, "payload larger than 4 GB");
    payload.clear();
    payload.reserve(size_t(total));
    PutWord(payload, uint32_t(files.size()));
    // Offsets count from the start of the payload, directory included.
    uint64_t offset = directorySize;
    fileEnds.clear();
    for (const WebStreamWriterFile& file : files)
    {
        PutText(payload, file.name);
        PutWord(payload, uint32_t(offset));
        PutWord(payload, uint32_t(file.bytes.size()));
        offset += file.bytes.size();
        // An empty file repeats the end of the one before it.
        fileEnds.push_back(offset);
    }
    for (const WebStreamWriterFile& file : files)
        payload.insert(payload.end(), file.bytes.begin(), file.bytes.end());
    return true;
}

// One LZMA stream with the standard 13-byte header: properties, decoded size (8 bytes little-endian).
bool Compress(const std::vector<uint8_t>& data, const WebStreamWriterOptions& options, std::vector<uint8_t>& out,
              std::string* error)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = options.lzmaLevel;
    props.dictSize = options.lzmaDictionarySize;
    props.numThreads = 1;
    // Fills in the settings still left unset, based on the level.
    LzmaEncProps_Normalize(&props);
    const size_t headerSize = kLzmaPropertiesSize + 8;
    // The encoder cannot grow its output, and data that does not compress comes out larger than it
    // went in, hence the headroom: 3000 bytes get 13 + 3000 + 1000 + 1024 = 5037.
    out.assign(headerSize + data.size() + data.size() / 3 + 1024, 0);
    // Holds the room available on entry and the bytes produced on return.
    SizeT streamSize = out.size() - headerSize;
    SizeT propertiesSize = kLzmaPropertiesSize;
    // The properties go to the front of the buffer and the stream behind the whole header, leaving
    // a gap for the size. No end mark is requested, so a decoder relies on that size to know where
    // to stop.
    const SRes res = LzmaEncode(out.data() + headerSize, &streamSize, data.data(), data.size(), &props, out.data(),
                                &propertiesSize, 0, nullptr, &s_EncoderAllocator, &s_EncoderAllocator);
    if (res != SZ_OK || propertiesSize != kLzmaPropertiesSize)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "LZMA encoder failed (%d)", int(res));
        return Fail(error, text);
    }
    // Little-endian, unlike the words PutWord writes.
    const uint64_t size = data.size();
    for (int i = 0; i < 8; ++i)
        out[kLzmaPropertiesSize + i] = uint8_t(size >> (8 * i));
    out.resize(headerSize + streamSize);
    return true;
}
} // namespace

bool WriteWebStream(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options,
                    std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    std::vector<size_t> levelFileCounts = options.levelFileCounts;
    // With no files either, this is one level of zero files.
    if (levelFileCounts.empty())
        levelFileCounts.push_back(files.size());
    size_t listed = 0;
    for (size_t count : levelFileCounts)
        listed += count;
    if (listed != files.size())
        return Fail(error, "the levels hold " + std::to_string(listed) + " files, not " + std::to_string(files.size()));
    if (options.levelsBeforeStart > levelFileCounts.size())
        return Fail(error, "more levels before start than levels");
    if (options.firstText.find('\0') != std::string::npos || options.secondText.find('\0') != std::string::npos)
        return Fail(error, "a header text holds a NUL");

    std::vector<uint8_t> payload;
    uint64_t directorySize = 0;
    std::vector<uint64_t> fileEnds;
    if (!WritePayload(files, payload, directorySize, fileEnds, error))
        return false;
    std::vector<uint8_t> compressed;
    if (options.compressed && !Compress(payload, options, compressed, error))
        return false;
    // Binds to one of the two buffers without copying. The payload's own size is still needed for
    // the level table.
    const std::vector<uint8_t>& stored = options.compressed ? compressed : payload;

    // Decoded end of each level: through its last file (the directory belongs to the first).
    std::vector<uint64_t> dataEnds;
    // With a 34-byte directory, files of 10, 20 and 5 bytes and levels of 2 and 1 files, the ends
    // are 64 and 69. A leading level without files ends at 34, and a later one repeats the end
    // before it.
    uint64_t end = directorySize;
    size_t file = 0;
    for (size_t count : levelFileCounts)
    {
        file += count;
        if (file > 0)
            end = fileEnds[file - 1];
        dataEnds.push_back(end);
    }

    out.reserve(stored.size() + 256 + levelFileCounts.size() * 8);
    PutText(out, options.compressed ? kCompressedSignature : kStoredSignature);
    PutWord(out, options.formatVersion);
    PutText(out, options.firstText);
    PutText(out, options.secondText);
    PutWord(out, options.word);
    // The header's length is not known yet, so a zero holds the place until it is patched in
    // below.
    const size_t headerSizeOffset = out.size();
    PutWord(out, 0);
    PutWord(out, options.levelsBeforeStart);
    PutWord(out, uint32_t(levelFileCounts.size()));
    for (size_t i = 0; i < dataEnds.size(); ++i)
    {
        // A stored payload ends where its data ends; an LZMA one is apportioned by decoded position.
        uint64_t payloadEnd = dataEnds[i];
        // A 69-byte payload compressed to 50 gives a level ending at 64 the stored end 50 * 64 /
        // 69 = 46, rounded down. The division is sound because the payload holds at least its
        // count word.
        if (options.compressed)
            payloadEnd = i + 1 == dataEnds.size() ? stored.size()
                                                   : (uint64_t(stored.size()) * dataEnds[i]) / payload.size();
        PutWord(out, uint32_t(payloadEnd));
        PutWord(out, uint32_t(dataEnds[i]));
    }
    // Counts the optional words before they are written. The default texts and one level take 57
    // bytes so far, and version 3 adds 8, giving 65.
    const uint64_t headerSize = out.size() + (options.formatVersion >= 2 ? 4 : 0) + (options.formatVersion >= 3 ? 4 : 0);
    const uint64_t completeSize = headerSize + stored.size();
    if (completeSize > kMaxWord)
        return Fail(error, "stream larger than 4 GB");
    if (options.formatVersion >= 2)
        PutWord(out, uint32_t(completeSize));
    if (options.formatVersion >= 3)
        PutWord(out, uint32_t(directorySize));
    // Same byte order as PutWord, but overwriting the placeholder instead of appending.
    for (int i = 0; i < 4; ++i)
        out[headerSizeOffset + i] = uint8_t(headerSize >> (24 - 8 * i));
    out.insert(out.end(), stored.begin(), stored.end());
    return true;
}

bool WriteWebStreamFile(const std::string& path, const std::vector<WebStreamWriterFile>& files,
                        const WebStreamWriterOptions& options, std::string* error)
{
    std::vector<uint8_t> bytes;
    // Built before the file is opened, so a refused stream leaves an existing file at path
    // untouched.
    if (!WriteWebStream(files, options, bytes, error))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return Fail(error, "cannot open " + path + " for writing");
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes and can fail by itself, so it counts as part of the write; it
    // happens even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return Fail(error, "cannot write " + path);
    return true;
}
