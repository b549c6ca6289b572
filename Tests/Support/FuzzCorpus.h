#pragma once
// A fuzz target's seed corpus replayed in a test: every seed file through the target's body, then
// cut and damaged copies of it, so the seeds and the body's checks hold on every compiler, not only
// in the fuzzing build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReadCorpusFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

typedef std::function<void(const std::string& name, const std::vector<uint8_t>& bytes)> CorpusReplay;

// Calls replay(name, bytes) for every file of the folder, in name order, under a trace of its name;
// an empty seed fails the test. Returns the number of seeds.
inline size_t ReplayCorpus(const std::string& folder, const CorpusReplay& replay)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files)
    {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadCorpusFile(path);
        EXPECT_FALSE(bytes.empty());
        if (!bytes.empty())
            replay(name, bytes);
    }
    return files.size();
}

// Which positions of a seed are cut at or damaged: from, then every step bytes, but every byte
// below everyByteBelow.
struct CorpusPositions
{
    size_t from = 0;
    size_t step = 1;
    size_t everyByteBelow = 0;
};

// Calls run(data, size) with the seed cut short at each position.
template<class Run>
void ForEachCut(const std::vector<uint8_t>& bytes, const CorpusPositions& positions, Run run)
{
    for (size_t cut = positions.from; cut < bytes.size(); cut += cut < positions.everyByteBelow ? 1 : positions.step)
        run(bytes.data(), cut);
}

// Calls run(data, size) with the whole seed, one byte at each position flipped.
template<class Run>
void ForEachFlippedByte(const std::vector<uint8_t>& bytes, const CorpusPositions& positions, Run run)
{
    std::vector<uint8_t> damaged = bytes;
    for (size_t i = positions.from; i < damaged.size(); i += i < positions.everyByteBelow ? 1 : positions.step)
    {
        damaged[i] ^= 0xa5;
        run(damaged.data(), damaged.size());
        damaged[i] ^= 0xa5;
    }
}
