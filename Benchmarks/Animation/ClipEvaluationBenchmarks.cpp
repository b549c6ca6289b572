// EvaluateClip of 1,000 streamed curves played forward at 60 frames per second, looping over a
// 10-second clip, next to a plain C++ loop of the same Horner arithmetic over pre-decoded keys (per
// curve a run of keys in one flat array and an index that only moves forward). Both sides run in turns within one
// benchmark, so they see the same load. Goal: the engine within 1.3x of the plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace
{
constexpr uint32_t kBenchCurves = 1000;
constexpr float kBenchClipLength = 10.0f;
constexpr float kBenchFrameTime = 1.0f / 60.0f;

struct BenchKey
{
    float time;
    float c[4];
};

uint32_t BenchBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Keys at 30 frames per second, each curve keyed on a random subset of the frames (as a curve
// compressor leaves them), every curve at frame 0.
struct BenchClipData
{
    std::vector<uint32_t> stream;
    std::vector<std::vector<BenchKey>> keys; // per curve, in time order
    // The same keys in one array, curve after curve, and where each curve's keys begin and end.
    std::vector<BenchKey> flatKeys;
    std::vector<uint32_t> curveBegin;
    std::vector<uint32_t> curveEnd;

    BenchClipData()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> coefficient(-1.0f, 1.0f);
        keys.resize(kBenchCurves);
        const int frames = static_cast<int>(kBenchClipLength * 30.0f);
        for (int f = 0; f <= frames; ++f)
        {
            const float time = f / 30.0f;
            const size_t header = stream.size();
            stream.push_back(BenchBits(time));
            stream.push_back(0);
            uint32_t count = 0;
            for (uint32_t curve = 0; curve < kBenchCurves; ++curve)
            {
                if (f != 0 && rng() % 4 != 0)
                    continue;
                const BenchKey key{time, {coefficient(rng), coefficient(rng), coefficient(rng), coefficient(rng)}};
                keys[curve].push_back(key);
                stream.push_back(curve);
                for (float c : key.c)
                    stream.push_back(BenchBits(c));
                ++count;
            }
            stream[header + 1] = count;
        }
        stream.push_back(0x7F800000u);
        stream.push_back(0);
        for (const std::vector<BenchKey>& k : keys)
        {
            curveBegin.push_back(static_cast<uint32_t>(flatKeys.size()));
            flatKeys.insert(flatKeys.end(), k.begin(), k.end());
            curveEnd.push_back(static_cast<uint32_t>(flatKeys.size()));
        }
    }
};

// The yardstick: per curve the index of the key in force, moved forward as time passes and reset
// when the clip loops.
struct BenchPlainPlayer
{
    const BenchClipData& data;
    std::vector<uint32_t> index;
    std::vector<float> out;
    float lastTime = -1.0f;

    explicit BenchPlainPlayer(const BenchClipData& d) : data(d), index(d.curveBegin), out(kBenchCurves) {}

    void Evaluate(float t)
    {
        if (t < lastTime)
            index = data.curveBegin;
        lastTime = t;
        const BenchKey* k = data.flatKeys.data();
        for (uint32_t c = 0; c < kBenchCurves; ++c)
        {
            uint32_t i = index[c];
            const uint32_t end = data.curveEnd[c];
            while (i + 1 < end && k[i + 1].time <= t)
                ++i;
            index[c] = i;
            const BenchKey& key = k[i];
            const float d = t - key.time;
            out[c] = ((key.c[0] * d + key.c[1]) * d + key.c[2]) * d + key.c[3];
        }
    }
};

struct BenchEngineClip
{
    AnimationBlockAllocator blob{4096};
    AnimationHeapAllocator heap{kMemAnimation};
    Clip* clip = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;

    explicit BenchEngineClip(const BenchClipData& data)
    {
        blob.AddBlock(data.stream.size() * 4 + 256);
        clip = CreateClip(blob);
        clip->m_StreamedClip.curveCount = kBenchCurves;
        clip->m_StreamedClip.dataSize = static_cast<uint32_t>(data.stream.size());
        uint32_t* words = AllocateAnimationArray<uint32_t>(blob, clip->m_StreamedClip.dataSize);
        std::memcpy(words, data.stream.data(), data.stream.size() * 4);
        clip->m_StreamedClip.data = words;
        memory = CreateClipMemory(*clip, heap);
        output = CreateClipOutput(*clip, heap);
    }
    ~BenchEngineClip()
    {
        DestroyClipOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
};

float BenchNextTime(float t)
{
    t += kBenchFrameTime;
    return t >= kBenchClipLength ? t - kBenchClipLength : t;
}
} // namespace

static void BM_EvaluateClipStreamedAgainstPlainLoop(benchmark::State& state)
{
    static const BenchClipData data;
    BenchEngineClip engine(data);
    BenchPlainPlayer plain(data);
    if (!ValidateClip(*engine.clip, "benchmark", 0))
    {
        state.SkipWithError("the benchmark clip is not valid");
        return;
    }
    float engineTime = 0.0f;
    float plainTime = 0.0f;
    double engineSeconds = 0.0;
    double plainSeconds = 0.0;
    int64_t frames = 0;
    constexpr int kFramesPerTurn = 60;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerTurn; ++f)
        {
            EvaluateClip(*engine.clip, engineTime, *engine.memory, *engine.output);
            benchmark::DoNotOptimize(engine.output->m_Values[f]);
            engineTime = BenchNextTime(engineTime);
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerTurn; ++f)
        {
            plain.Evaluate(plainTime);
            benchmark::DoNotOptimize(plain.out[f]);
            plainTime = BenchNextTime(plainTime);
        }
        const auto end = std::chrono::steady_clock::now();
        const double e = std::chrono::duration<double>(middle - start).count();
        engineSeconds += e;
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(e);
        frames += kFramesPerTurn;
    }
    // The two sides agree on the values they produce.
    plain.Evaluate(engineTime);
    EvaluateClip(*engine.clip, engineTime, *engine.memory, *engine.output);
    for (uint32_t c = 0; c < kBenchCurves; ++c)
        if (BenchBits(plain.out[c]) != BenchBits(engine.output->m_Values[c]))
        {
            state.SkipWithError("the engine and the plain loop disagree");
            return;
        }
    state.counters["engine_us_per_frame"] = engineSeconds * 1e6 / double(frames);
    state.counters["plain_us_per_frame"] = plainSeconds * 1e6 / double(frames);
    state.counters["ratio"] = engineSeconds / plainSeconds;
}
BENCHMARK(BM_EvaluateClipStreamedAgainstPlainLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
