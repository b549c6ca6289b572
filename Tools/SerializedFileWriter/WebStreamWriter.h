#pragma once
// Writes web streams: the big-endian header with its level table, then the payload (a directory
// of the files followed by their bytes), stored as is ("KavraRaw") or as one LZMA stream
// ("KavraWeb"). Tests, seeds and benchmarks build their streams with it; the player only reads them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WebStreamWriterFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

struct WebStreamWriterOptions
{
    bool compressed = true; // "KavraWeb" LZMA payload, else "KavraRaw" stored
    uint32_t formatVersion = 3;
    std::string firstText = "kavra-web-1";
    std::string secondText = "4.3.4f1";
    uint32_t word = 0;
    uint32_t levelsBeforeStart = 1;
    std::vector<size_t> levelFileCounts; // files per level, in order; empty: one level holding every file
    uint32_t lzmaDictionarySize = 1u << 23;
    int lzmaLevel = 5;
};

// Writes the whole stream into out. The level table gives each level's decoded end (through its
// last file; the first level also holds the directory) and stored end (for an LZMA payload the
// compressed bytes apportioned by decoded position; the last level ends at the whole payload).
// False with a reason when the options or sizes cannot be written (levels not matching the files,
// more levels before start than levels, anything past 32 bits, an encoder failure).
bool WriteWebStream(const std::vector<WebStreamWriterFile>& files, const WebStreamWriterOptions& options,
                    std::vector<uint8_t>& out, std::string* error = nullptr);

// The same, written to a file at path.
bool WriteWebStreamFile(const std::string& path, const std::vector<WebStreamWriterFile>& files,
                        const WebStreamWriterOptions& options, std::string* error = nullptr);
