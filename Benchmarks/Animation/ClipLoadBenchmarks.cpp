// Clips from a file: 1,000 clips of 60 float curves of 30 keys each, written by the data writer and
// read through the asset-file manager, against fread of the same file's bytes into new memory (goal:
// at most 2 times). And 1,000 compressed rotation curves of 100 keys decoded, against memcpy of the decoded
// keys (goal: at most 10 times). Each pair runs in turns inside one benchmark (time_ratio):
//   build/Benchmarks/BenchAnimation --benchmark_filter='ClipLoad|RotationDecode'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/Animation/BenchEngine.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Runs two comparisons, each adding up the seconds of its two sides separately and reporting their
// ratio. The first writes a file of clips once per process, then alternates between loading every
// clip through a new asset-file manager and reading the raw bytes. The second stays in memory: it
// compresses rotation curves once, then alternates between decoding them and copying the decoded
// keys. The file's constructor also starts the engine, so it has to run before a manager is
// created.
constexpr int kClipLoadCount = 1000;
constexpr int kClipLoadCurves = 60;
constexpr int kClipLoadKeys = 30;
constexpr int kRotationDecodeCurves = 1000;
constexpr int kRotationDecodeKeys = 100;

double ClipLoadSeconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Owns a temporary folder and the clip file in it: the constructor writes them and the destructor
// removes them.
struct ClipLoadFile
{
    std::string folder;
    std::string path;

    ClipLoadFile()
    {
        StartBenchEngineOnce();
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/kavra-clip-bench-XXXXXX";
        folder = mkdtemp(name);
        path = folder + "/clips.assets";
        SerializedFileWriter writer;
        // One clip object is refilled for all 1,000 entries and deleted before the file is
        // written, so this relies on AddObject having taken in the clip's data by the time it
        // returns.
        AnimationClip* clip =
            static_cast<AnimationClip*>(Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        for (int c = 0; c < kClipLoadCount; ++c)
        {
            // Without this the curves would pile up from clip to clip, and the second would carry
            // 120 instead of 60.
            clip->GetFloatCurves().clear();
            clip->SetName(("clip" + std::to_string(c)).c_str());
            for (int k = 0; k < kClipLoadCurves; ++k)
            {
                clip->GetFloatCurves().emplace_back();
                FloatCurve& curve = clip->GetFloatCurves().back();
                // The curves spread over ten children, six on each. Curves 0 and 10 share
                // "root/child0" but differ in attribute, so no two curves of a clip have the same
                // binding.
                curve.path = "root/child" + std::to_string(k % 10);
                curve.attribute = "m_Value" + std::to_string(k);
                curve.classID = 114;
                for (int key = 0; key < kClipLoadKeys; ++key)
                {
                    // Keys lie at 0, 1/30, up to 29/30 s. The clip number shifts the phase of the
                    // sine, so neighbouring clips hold different values.
                    Keyframe frame((float)key / 30.0f, std::sin(0.1f * (float)(key + k + c)));
                    frame.inSlope = frame.outSlope = 0.5f;
                    curve.curve.GetContainer().push_back(frame);
                }
            }
            // File IDs run from 1 to 1,000, the same range LoadClips asks for.
            writer.AddObject(c + 1, ClassID_AnimationClip, *clip);
        }
        DeleteObjectInternal(clip);
        if (!writer.WriteToFile(path))
            abort();
    }
    ~ClipLoadFile()
    {
        // The file goes first, because rmdir removes only an empty directory.
        remove(path.c_str());
        rmdir(folder.c_str());
    }
    // The file is written on the first call, not at program start, so a run that filters out the
    // load benchmark does not pay for it. It is removed when the program exits.
    static ClipLoadFile& Get()
    {
        static ClipLoadFile file;
        return file;
    }
};

// Returns the seconds spent turning the IDs into clips. Creating the manager, looking up the IDs,
// unloading and cleanup all fall outside the clock.
double LoadClips(const ClipLoadFile& file)
{
    AssetFileManager* manager = CreateAssetFileManager();
    manager->RaisePersistentIDFloor();
    std::vector<int32_t> ids;
    for (int32_t c = 1; c <= kClipLoadCount; ++c)
        ids.push_back(manager->GetInstanceIDFromPathAndFileID(file.path, c));
    std::vector<Object*> clips(kClipLoadCount, nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < kClipLoadCount; ++c)
    {
        clips[c] = Object::IDToPointer(ids[c]);
        // A missing clip ends the program, so a partial load is never reported as a fast one.
        if (clips[c] == nullptr)
            abort();
    }
    const double seconds = ClipLoadSeconds(std::chrono::steady_clock::now() - start);
    // The clips are unloaded so that the next call has to load them again instead of finding them
    // in memory.
    for (Object* clip : clips)
        UnloadObjectInternal(clip);
    CleanupAssetFileManager();
    return seconds;
}

// Into memory of its own each time, as the loaded clips' memory is new each time; freed untimed.
double FreadClipFile(const ClipLoadFile& file, size_t& size)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* f = fopen(file.path.c_str(), "rb");
    if (f == nullptr)
        abort();
    // The length comes from seeking to the end, and the caller also uses it for the file_MB
    // counter. Opening, measuring, allocating and closing are all part of the timed cost.
    fseek(f, 0, SEEK_END);
    size = (size_t)ftell(f);
    fseek(f, 0, SEEK_SET);
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size));
    if (bytes == nullptr || fread(bytes, 1, size, f) != size)
        abort();
    fclose(f);
    benchmark::DoNotOptimize(bytes);
    const double seconds = ClipLoadSeconds(std::chrono::steady_clock::now() - start);
    free(bytes);
    return seconds;
}

std::vector<CompressedAnimationCurve> MakeCompressedRotations()
{
    std::vector<CompressedAnimationCurve> compressed(kRotationDecodeCurves);
    for (int c = 0; c < kRotationDecodeCurves; ++c)
    {
        QuaternionCurve source;
        source.path = "bone" + std::to_string(c);
        for (int k = 0; k < kRotationDecodeKeys; ++k)
        {
            const float angle = 0.05f * (float)(k + c);
            // The axis (0.6, 0.8, 0) has length 1, since 0.36 + 0.64 = 1, so the quaternion is of
            // unit length at every angle. The angle here is half the turn: a step of 0.05 per key
            // rotates by 0.1 radians.
            KeyframeQuat key((float)k / 30.0f, Quaternionf(std::sin(angle) * 0.6f, std::sin(angle) * 0.8f, 0, std::cos(angle)));
            key.inSlope = key.outSlope = Quaternionf(0.1f, -0.2f, 0.0f, 0.05f);
            source.curve.GetContainer().push_back(key);
        }
        compressed[c].CompressQuatCurve(source);
    }
    return compressed;
}
} // namespace

static void BM_ClipLoadOverFread(benchmark::State& state)
{
    ClipLoadFile& file = ClipLoadFile::Get();
    size_t size = 0;
    double loadSeconds = 0, freadSeconds = 0;
    for (auto _ : state)
    {
        const double load = LoadClips(file);
        const double direct = FreadClipFile(file, size);
        loadSeconds += load;
        freadSeconds += direct;
        // The sum of both sides is the iteration's time, so the library chooses the number of
        // iterations from their joint cost.
        state.SetIterationTime(load + direct);
    }
    const double n = (double)state.iterations();
    state.counters["load_ms"] = loadSeconds / n * 1e3;
    state.counters["fread_ms"] = freadSeconds / n * 1e3;
    // For example, 30 ms of loading against 20 ms of reading gives 1.5.
    state.counters["time_ratio"] = freadSeconds > 0 ? loadSeconds / freadSeconds : 0.0;
    state.counters["file_MB"] = (double)size / 1e6;
}
BENCHMARK(BM_ClipLoadOverFread)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_RotationDecodeOverMemcpy(benchmark::State& state)
{
    const std::vector<CompressedAnimationCurve> compressed = MakeCompressedRotations();
    std::vector<QuaternionCurve> decoded(kRotationDecodeCurves);
    // An untimed first decode fills the curves, so the first timed pass starts from the same state
    // as the later ones.
    for (int c = 0; c < kRotationDecodeCurves; ++c)
        compressed[c].DecompressQuatCurve(decoded[c]);
    // Room for all 100,000 keys, allocated and initialized before timing, so the copy side is not
    // charged for new memory.
    std::vector<KeyframeQuat> copies((size_t)kRotationDecodeCurves * kRotationDecodeKeys);
    double decodeSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < kRotationDecodeCurves; ++c)
            compressed[c].DecompressQuatCurve(decoded[c]);
        benchmark::DoNotOptimize(decoded.data());
        const double decode = ClipLoadSeconds(std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        // Curve c lands at key c * 100, so curve 2 starts at key 200. The copy needs 100 keys
        // lying in a row from GetKey(0) in every decoded curve.
        for (int c = 0; c < kRotationDecodeCurves; ++c)
            memcpy(&copies[(size_t)c * kRotationDecodeKeys], &decoded[c].curve.GetKey(0),
                   sizeof(KeyframeQuat) * kRotationDecodeKeys);
        benchmark::DoNotOptimize(copies.data());
        // Makes the compiler treat the copied keys as read, so it cannot drop the memcpy calls.
        benchmark::ClobberMemory();
        const double copy = ClipLoadSeconds(std::chrono::steady_clock::now() - start);
        decodeSeconds += decode;
        copySeconds += copy;
        state.SetIterationTime(decode + copy);
    }
    const double n = (double)state.iterations();
    state.counters["decode_ms"] = decodeSeconds / n * 1e3;
    state.counters["memcpy_ms"] = copySeconds / n * 1e3;
    state.counters["time_ratio"] = copySeconds > 0 ? decodeSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_RotationDecodeOverMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
