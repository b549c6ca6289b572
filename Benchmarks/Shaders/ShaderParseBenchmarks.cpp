// The shader language front end over the shader texts of the tests (Tests/ShaderLang/Shaders),
// repeated to about 200 KB: scanning alone (the token loop) against the whole ParseShaderText
// (scanner, grammar actions, tree building and tear-down) over the same texts, and parses per
// second of the "Diffuse" text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/StackTempAllocator.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderScanner.h"

namespace
{
// Binary mode keeps the bytes as stored, line ends included. A file that can't be opened gives an
// empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Takes the .shader files directly in the folder; subfolders are not searched.
std::vector<std::string> LoadTexts()
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_SHADER_TEXTS))
    {
        if (entry.path().extension() == ".shader")
            paths.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting keeps the corpus the same from run to
    // run.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (const auto& path : paths)
        texts.push_back(ReadFile(path));
    return texts;
}

// The shader texts repeated until they hold at least 200 KB.
const std::vector<std::string>& Corpus(size_t& bytes)
{
    static std::vector<std::string> corpus;
    static size_t total = 0;
    // Only the first call reads files; later calls return the same texts and size.
    if (corpus.empty())
    {
        const std::vector<std::string> texts = LoadTexts();
        // Without the test for empty, a folder with no shader texts would loop forever, as the
        // total would never grow. The size is checked between whole rounds only: texts of 30,000
        // bytes together are repeated 7 times, to 210,000 bytes, since 6 rounds stay below
        // 204,800.
        while (!texts.empty() && total < 200 * 1024)
        {
            for (const std::string& text : texts)
            {
                corpus.push_back(text);
                total += text.size();
            }
        }
    }
    bytes = total;
    return corpus;
}

// Runs the scanner with no grammar behind it and counts tokens. Each text gets its own BeginText
// and EndText pair.
size_t ScanAll(const std::vector<std::string>& texts)
{
    size_t tokens = 0;
    ShaderLang::ShaderErrors errors;
    for (const std::string& text : texts)
    {
        // Declared before BeginText and destroyed after EndText, so the pool outlives the scan
        // that uses it.
        StackTempAllocator pool(32768, "ALLOC_TEMP_STRINGS");
        ShaderLang::Scanner::BeginText(text.data(), text.size(), pool, errors);
        // Token 0 marks the end of the text.
        while (ShaderLang::Scanner::NextToken() != 0)
        {
            ShaderLang::Scanner::FreeString(ShaderLang::Scanner::GetTokenValue().string);
            ++tokens;
        }
        ShaderLang::Scanner::EndText();
    }
    return tokens;
}

// Counts the texts that parsed. The tree is destroyed inside the loop, so tear-down is part of the
// measured cost and only one tree exists at a time.
size_t ParseAll(const std::vector<std::string>& texts)
{
    size_t parsed = 0;
    for (const std::string& text : texts)
    {
        ShaderLang::ShaderErrors errors;
        ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), 0, errors);
        parsed += shader != nullptr;
        ShaderLang::DestroyParsedShader(shader);
    }
    return parsed;
}

void BM_ShaderText_Scan_200KB(benchmark::State& state)
{
    size_t bytes = 0;
    // Fetched before the loop, which keeps file reading out of the time.
    const std::vector<std::string>& texts = Corpus(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanAll(texts));
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}
BENCHMARK(BM_ShaderText_Scan_200KB)->Unit(benchmark::kMillisecond);

void BM_ShaderText_Parse_200KB(benchmark::State& state)
{
    size_t bytes = 0;
    const std::vector<std::string>& texts = Corpus(bytes);
    for (auto _ : state)
    {
        // A text that fails may stop early and make parsing look faster than it is, so anything
        // less than a full count is reported as an error.
        if (ParseAll(texts) != texts.size())
            state.SkipWithError("a shader text did not parse");
    }
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}
BENCHMARK(BM_ShaderText_Parse_200KB)->Unit(benchmark::kMillisecond);

// Both over the same texts in turns within one run; parse_over_scan is the goal's figure (at most 4).
void BM_ShaderText_ParseOverScan_200KB(benchmark::State& state)
{
    size_t bytes = 0;
    const std::vector<std::string>& texts = Corpus(bytes);
    double scanSeconds = 0, parseSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ScanAll(texts));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ParseAll(texts));
        const auto t2 = std::chrono::steady_clock::now();
        scanSeconds += std::chrono::duration<double>(t1 - t0).count();
        parseSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The seconds are sums over all iterations, so the size must be too: 210,000 bytes over 10
    // iterations are about 2 MB.
    const double megabytes = (double)bytes * (double)state.iterations() / (1024.0 * 1024.0);
    state.counters["scan_MBps"] = megabytes / scanSeconds;
    state.counters["parse_MBps"] = megabytes / parseSeconds;
    // Parsing includes its own scanning, so a figure of 4 means that grammar, tree building and
    // tear-down take about three times as long as the scan.
    state.counters["parse_over_scan"] = parseSeconds / scanSeconds;
}
BENCHMARK(BM_ShaderText_ParseOverScan_200KB)->Unit(benchmark::kMillisecond);

void BM_ShaderText_Parse_Diffuse(benchmark::State& state)
{
    // Read once, ahead of the loop, so the iterations time parsing and tear-down alone.
    const std::string text = ReadFile(std::filesystem::path(KAVRA_SHADER_TEXTS) / "Diffuse.shader");
    for (auto _ : state)
    {
        ShaderLang::ShaderErrors errors;
        ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), 0, errors);
        if (shader == nullptr)
            state.SkipWithError("Diffuse did not parse");
        ShaderLang::DestroyParsedShader(shader);
    }
    // One item per iteration makes the item rate the number of parses per second.
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed((int64_t)(text.size() * state.iterations()));
}
BENCHMARK(BM_ShaderText_Parse_Diffuse);
} // namespace
