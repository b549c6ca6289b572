// Opening a serialized file of 50,000 objects (game objects, transforms, a mix of components) and
// reading every object, with and without type trees and through the converting reader, next to
// read() of the same file's bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/FileCacheReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/SerializedFile/SerializedFileTestScene.h"

namespace
{
using namespace SerializedFileTest;

// 2 * 23810 + 2381 objects.
constexpr int kGameObjects = 23810;

// Reads through the converting reader: a layout that depends on the instance never compares equal.
template<class T>
struct Converted : T
{
    // Hides the method of the same name in T, so it takes effect only where the object is passed
    // on as Converted<T>, as ReadAllObjects does.
    bool IsTypeTreePerInstance() const { return true; }
};

struct SceneFiles
{
    std::string withTrees;
    std::string withoutTrees;
    size_t objectCount = 0;

    // Both files hold the same scene, so the second Write sets objectCount to the same number
    // again: 2 * 23810 + 2381 = 50,001.
    SceneFiles()
    {
        withTrees = Write(true);
        withoutTrees = Write(false);
    }
    ~SceneFiles()
    {
        remove(withTrees.c_str());
        remove(withoutTrees.c_str());
    }
    std::string Write(bool trees)
    {
        char name[] = "/tmp/kavra-bench-serialized-XXXXXX";
        // mkstemp creates the file and fills in its name. The descriptor is closed at once because
        // WriteToFile works by path and replaces the contents.
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        SerializedFileWriterOptions options;
        options.typeTrees = trees;
        SerializedFileWriter writer(options);
        AddScene(writer, kGameObjects);
        objectCount = writer.GetObjectCount();
        writer.WriteToFile(name);
        return name;
    }
};

// The files are written on first use and removed at program exit. The benchmarks keep references
// to its paths, which stay valid for that whole time.
SceneFiles& Files()
{
    static SceneFiles files;
    return files;
}

// Gives 0 for a file that cannot be opened, which would show up as a rate of zero bytes.
size_t FileSize(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    fseek(file, 0, SEEK_END);
    const size_t size = (size_t)ftell(file);
    fclose(file);
    return size;
}

void BM_RawRead(benchmark::State& state)
{
    // Argument 1 picks the file with type trees, 0 the one without. Both choices are strings of
    // the same static object, so the reference binds to it directly.
    const std::string& path = state.range(0) ? Files().withTrees : Files().withoutTrees;
    std::vector<char> buffer(64 * 1024);
    // Counts the bytes of all iterations together, so no multiplication follows.
    size_t total = 0;
    for (auto _ : state)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0)
            total += (size_t)n;
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)total);
}
BENCHMARK(BM_RawRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The reader kind is a compile-time choice: kConverting swaps the object type for its Converted
// wrapper, and the loop itself has no extra branch to time. Each object is built on the stack,
// filled and dropped, so the figures include its construction and destruction.
template<bool kConverting>
void ReadAllObjects(SerializedFile& file)
{
    for (const ObjectInfo& info : file.GetObjects())
    {
        switch (info.classID)
        {
        case TestGameObject::kClassID:
        {
            std::conditional_t<kConverting, Converted<TestGameObject>, TestGameObject> o;
            file.ReadObjectData(info, o, info.classID, "GameObject", sizeof(o), false);
            benchmark::DoNotOptimize(o.m_Layer);
            break;
        }
        case TestTransform::kClassID:
        {
            std::conditional_t<kConverting, Converted<TestTransform>, TestTransform> o;
            file.ReadObjectData(info, o, info.classID, "Transform", sizeof(o), false);
            benchmark::DoNotOptimize(o.m_LocalPosition);
            break;
        }
        // Takes every class ID other than the two above as a mixed component. A further class
        // added to the scene needs its own case, or its data would be read with the wrong layout.
        default:
        {
            std::conditional_t<kConverting, Converted<TestMixedComponent>, TestMixedComponent> o;
            file.ReadObjectData(info, o, info.classID, "MixedComponent", sizeof(o), false);
            benchmark::DoNotOptimize(o.m_Count);
            break;
        }
        }
    }
}

// range(0): 1 with type trees (equal layouts: direct reader), 0 without.
void BM_OpenAndReadAllDirect(benchmark::State& state)
{
    const std::string& path = state.range(0) ? Files().withTrees : Files().withoutTrees;
    // Not named again, so it matters only through its lifetime: it is created before the first
    // file is opened and outlives the last one.
    SceneResolver resolver;
    for (auto _ : state)
    {
        // Declared inside the loop, so opening the file and tearing it down are timed along with
        // the reads.
        SerializedFile file;
        if (!file.InitializeRead(path, ResourceImageGroup(), FileCacheReader::kSerializedFileBlockSize,
                                 FileCacheReader::kSerializedFileMaxResidentBlocks, 0))
        {
            state.SkipWithError("could not open the file");
            return;
        }
        ReadAllObjects<false>(file);
    }
    // The size is looked up after the loop. It covers the whole file, header and type trees
    // included, which makes the rate comparable with BM_RawRead.
    state.SetBytesProcessed((int64_t)(state.iterations() * FileSize(path)));
    state.counters["objects"] = (double)Files().objectCount;
}
BENCHMARK(BM_OpenAndReadAllDirect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadAllConverting(benchmark::State& state)
{
    // Only the file with type trees will do, since the converting reader matches fields against
    // the layout stored in the file.
    const std::string& path = Files().withTrees;
    // Read without an asset file manager, whose construction fills the tables.
    InitializeConvertingReaderTables();
    SceneResolver resolver;
    for (auto _ : state)
    {
        SerializedFile file;
        if (!file.InitializeRead(path, ResourceImageGroup(), FileCacheReader::kSerializedFileBlockSize,
                                 FileCacheReader::kSerializedFileMaxResidentBlocks, 0))
        {
            state.SkipWithError("could not open the file");
            return;
        }
        ReadAllObjects<true>(file);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * FileSize(path)));
}
// Registered without arguments, as the benchmark has a single file to read and never asks for
// range(0).
BENCHMARK(BM_OpenAndReadAllConverting)->Unit(benchmark::kMillisecond);
} // namespace
