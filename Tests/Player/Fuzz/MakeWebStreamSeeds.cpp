// Writes the web-stream fuzz targets' seed corpora through the data writer: LZMA and stored
// streams of each format version, with several files, several levels and an empty directory,
// into the first folder as they are, and into the second (when given) behind the progressive
// target's piece-size prefix, each stream cut into pieces of several sizes.
#include <cstdio>
#include <string>
#include <vector>

#include "Player/Fuzz/WebStreamProgressiveFuzzBody.h"
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

namespace
{
// Three files of 3000, 500 and 0 bytes, so the streams hold varied data, one repeated byte and a
// zero-length entry.
std::vector<WebStreamWriterFile> SampleFiles()
{
    std::vector<WebStreamWriterFile> files;
    files.push_back({"CAB-0123456789abcdef", std::vector<uint8_t>(3000)});
    // Fixed arithmetic makes the same bytes on every run. The shifted term changes every 32 bytes,
    // so the 256-byte cycle of i * 7 does not simply repeat: i = 100 gives 700 ^ 3 = 703, stored
    // as 191.
    for (size_t i = 0; i < files[0].bytes.size(); ++i)
        files[0].bytes[i] = uint8_t((i * 7) ^ (i >> 5));
    files.push_back({"CAB-0123456789abcdef.resS", std::vector<uint8_t>(500, 0x5a)});
    files.push_back({"empty", {}});
    return files;
}

// The counts in levels split the file list in order, so they should add up to its length: {1, 1,
// 1} and {1, 2} both cover the three sample files. An empty list leaves the split to the writer.
WebStreamWriterOptions Options(bool compressed, uint32_t formatVersion, std::vector<size_t> levels = {},
                               uint32_t levelsBeforeStart = 1)
{
    WebStreamWriterOptions options;
    options.compressed = compressed;
    options.formatVersion = formatVersion;
    options.levelFileCounts = std::move(levels);
    options.levelsBeforeStart = levelsBeforeStart;
    // Small dictionaries keep the fuzzer's decoder allocations small.
    options.lzmaDictionarySize = 1u << 16;
    return options;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: %s <seed folder> [<progressive seed folder>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<WebStreamWriterFile> files = SampleFiles();
    const std::vector<WebStreamWriterFile> small = {{"CAB-small", {1, 2, 3, 4, 5, 6, 7, 8}}};
    const struct
    {
        const char* name;
        // A reference, so the named lists are shared between seeds. Where an entry gives {}, it
        // binds to a temporary that lives as long as the array, because this is brace
        // initialization of an aggregate; adding a constructor would end that.
        const std::vector<WebStreamWriterFile>& files;
        WebStreamWriterOptions options;
    } seeds[] = {
        {"lzma-v3", files, Options(true, 3)},
        {"lzma-v2", small, Options(true, 2)},
        {"lzma-v1", small, Options(true, 1)},
        {"lzma-empty-directory", {}, Options(true, 3)},
        {"lzma-three-levels", files, Options(true, 3, {1, 1, 1}, 2)},
        {"raw-v3", files, Options(false, 3)},
        {"raw-v2", small, Options(false, 2)},
        {"raw-empty-directory", {}, Options(false, 3)},
        {"raw-two-levels", files, Options(false, 3, {1, 2}, 1)},
    };
    // The first failure ends the program with 1, and seeds written before it stay in the folders.
    for (const auto& seed : seeds)
    {
        std::string error;
        if (!WriteWebStreamFile(folder + "/" + seed.name, seed.files, seed.options, &error))
        {
            std::fprintf(stderr, "could not write seed %s: %s\n", seed.name, error.c_str());
            return 1;
        }
        if (argc < 3)
            continue;
        // The stream is built again in memory because the progressive seeds need the prefix in
        // front of it.
        std::vector<uint8_t> stream;
        WriteWebStream(seed.files, seed.options, stream);
        // Each seed gives one file per size, named like "lzma-v3-pieces-4096". The sizes run from
        // single bytes to 16777216, far above the 3500 payload bytes of the largest sample.
        const size_t pieces[] = {1, 7, 4096, 131071, 1u << 24};
        for (size_t piece : pieces)
        {
            const std::vector<uint8_t> prefix = WebStreamProgressiveFuzz::PiecePrefix(piece);
            const std::string path = std::string(argv[2]) + "/" + seed.name + "-pieces-" + std::to_string(piece);
            FILE* file = std::fopen(path.c_str(), "wb");
            // The order matters: a failed open skips both writes, and the prefix must come before
            // the stream.
            const bool ok = file != nullptr && std::fwrite(prefix.data(), 1, prefix.size(), file) == prefix.size() &&
                            std::fwrite(stream.data(), 1, stream.size(), file) == stream.size();
            // The null test comes first because fclose needs an open file. Testing ok last means
            // the file is closed even after a short write, and the fclose result catches buffered
            // bytes that could not be flushed.
            if (file == nullptr || std::fclose(file) != 0 || !ok)
            {
                std::fprintf(stderr, "could not write seed %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
