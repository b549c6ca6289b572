// Loading a level of 50,000 objects over two files (every object referring to one in the other
// file): on the main thread object by object, through the preload thread with per-frame
// integration, and read() of the same bytes, in the same run. The threaded load reports the time
// the main thread spent in its frame steps ("main_ms"); the goal is under 20 % of the main-thread
// load's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Every step that needs the class uses this ID: registration, Produce, AddObject and the search in
// UnloadLevel. They have to agree, or UnloadLevel would miss the objects that the load created.
constexpr int32_t kLevelThingClassID = 35;
// Count for one file. The level is written as two such files, so the "objects" counters report 2 *
// 25000 = 50,000.
constexpr int32_t kObjectsPerFile = 25000;

class LevelThing : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(LevelThing, EditorExtension, kLevelThingClassID, false)
public:
    LevelThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // The one field list behind every TransferEntry overload. The direct reader gets no field
    // names from the stream, so the order here is the file layout, and the writer, the readers and
    // the type tree stay in step only while they all go through this method.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Other, "m_Other");
    }
    void TransferEntry(DirectWriter& t) override { Transfer(t); }
    void TransferEntry(DirectReader& t) override { Transfer(t); }
    void TransferEntry(ReferenceRemapTransfer& t) override { Transfer(t); }
    // The type tree needs a root node around the fields, which the direct readers and the writer
    // do without. The names "Base" and "LevelThing" are the ones the ConvertingReader overload
    // asks for.
    void TransferEntry(TypeTreeBuilder& t) override
    {
        t.BeginTransfer("Base", "LevelThing", this, 0);
        Transfer(t);
        t.EndTransfer();
    }
    void TransferEntry(DirectReaderSwapped& t) override { Transfer(t); }
    // Opens the same root that the TypeTreeBuilder overload describes. When it is not found,
    // nothing has been opened, so the method returns without EndTransfer and the fields keep their
    // present values.
    void TransferEntry(ConvertingReader& t) override
    {
        if (t.BeginTransfer("Base", "LevelThing", this, 0) == kNotFound)
            return;
        Transfer(t);
        t.EndTransfer();
    }
    void PostLoad(int32_t mode) override { ++m_PostLoads; }

    int32_t m_Value = 0;
    std::vector<float> m_Position = {0, 0, 0};
    std::string m_Name = "level thing";
    PPtr<LevelThing> m_Other;
    int32_t m_PostLoads = 0;
};

// Base classes come first, down to LevelThing. Object::InitializeAllClasses runs after this
// callback has been handed over in the LevelFiles constructor.
void RegisterLevelClasses()
{
    Object::RegisterClass();
    EditorExtension::RegisterClass();
    LevelThing::RegisterClass();
}

struct LevelFiles
{
    std::string folder;
    std::string level;
    std::string shared;

    // The class callback has to be in place before InitializeAllClasses, and both before Write,
    // which produces a LevelThing by class ID.
    LevelFiles()
    {
        // The object model starts the way the player starts it.
        InitializeMainThreadID();
        ExecuteInitializations();
        Object::RegisterClassCallbacks(kLevelThingClassID, RegisterLevelClasses, nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
        // mkdtemp replaces the X characters in place, so the name is a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/kavra-level-bench-XXXXXX";
        folder = mkdtemp(name);
        level = folder + "/level0";
        shared = folder + "/sharedassets0.assets";
        // The two files name each other as externals. The first is written while the second does
        // not exist yet, which works because only its path is recorded.
        Write(level, shared);
        Write(shared, level);
    }
    // rmdir removes only an empty directory, so both files go first.
    ~LevelFiles()
    {
        remove(level.c_str());
        remove(shared.c_str());
        rmdir(folder.c_str());
    }
    static void Write(const std::string& path, const std::string& other)
    {
        SerializedFileWriter writer;
        FileIdentifier external;
        external.pathName = other;
        writer.AddExternal(external);
        // One object serves all 25,000 records: its fields are overwritten in each round and it is
        // deleted before WriteToFile, so AddObject has to take the contents during the call.
        LevelThing* thing =
            static_cast<LevelThing*>(Object::Produce(kLevelThingClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (int32_t i = 1; i <= kObjectsPerFile; ++i)
        {
            thing->m_Value = i;
            thing->m_Position = {(float)i, 1.0f, 2.0f};
            // Reference IDs are made up for the writer and mapped to external 1, counting
            // backwards. Object 1 gets 2000002, mapped to object 25000 of the other file; object
            // 25000 gets 2050000, mapped to object 1. Since 25001 - (25001 - i) = i, the objects
            // form pairs that point at each other across the files. The mapping is set before
            // AddObject writes the reference.
            writer.MapReference(2000000 + 2 * i, 1, kObjectsPerFile + 1 - i);
            thing->m_Other = PPtr<LevelThing>(2000000 + 2 * i);
            writer.AddObject(i, kLevelThingClassID, *thing);
        }
        DeleteObjectInternal(thing);
        writer.WriteToFile(path);
    }
};

// Built by the first benchmark that asks and kept until the program exits, so the class setup and
// the file writing happen once. Callers fetch it before their timed loop.
LevelFiles& GetLevelFiles()
{
    static LevelFiles files;
    return files;
}

// Gathers the objects into an array first and unloads from that, so the search is finished before
// anything goes away. Both load benchmarks call it before CleanupAssetFileManager, so the next
// iteration starts without the level in memory.
void UnloadLevel()
{
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(kLevelThingClassID, &objects, false);
    for (Object* object : objects)
        UnloadObjectInternal(object);
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_LoadLevelOnMainThread(benchmark::State& state)
{
    LevelFiles& files = GetLevelFiles();
    for (auto _ : state)
    {
        state.PauseTiming();
        AssetFileManager* manager = CreateAssetFileManager();
        manager->RaisePersistentIDFloor();
        // Instance IDs are looked up while the timer is paused; the timed loop then holds nothing
        // but IDToPointer calls.
        std::vector<int32_t> ids;
        for (const std::string& path : {files.level, files.shared})
            for (int32_t i = 1; i <= kObjectsPerFile; ++i)
                ids.push_back(manager->GetInstanceIDFromPathAndFileID(path, i));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int32_t id : ids)
            benchmark::DoNotOptimize(Object::IDToPointer(id));
        // The whole load runs on this thread, so its wall time is also its main-thread time. The
        // counter is assigned anew in each iteration and ends up with the last one's value.
        state.counters["main_ms"] = Seconds(std::chrono::steady_clock::now() - start) * 1000.0;
        state.PauseTiming();
        UnloadLevel();
        CleanupAssetFileManager();
        // The timer has to be running again when the iteration ends, as the library stops it
        // itself after the last one.
        state.ResumeTiming();
    }
    state.counters["objects"] = 2.0 * kObjectsPerFile;
}

void BM_LoadLevelThreaded(benchmark::State& state)
{
    LevelFiles& files = GetLevelFiles();
    for (auto _ : state)
    {
        state.PauseTiming();
        AssetFileManager* manager = CreateAssetFileManager();
        manager->RaisePersistentIDFloor();
        PreloadManager& preload = GetPreloadManager();
        preload.SetBackgroundLoadingPriority(4);
        state.ResumeTiming();
        // The benchmark polls both operations after queueing them and gives them up with Release
        // once they are done, so neither may be released inside the loop.
        LoadFileOperation* level = new LoadFileOperation(files.level, true);
        LoadFileOperation* shared = new LoadFileOperation(files.shared, false);
        preload.QueueOperation(level);
        preload.QueueOperation(shared);
        double mainSeconds = 0.0;
        while (!shared->IsDone() || !level->IsDone())
        {
            // Only RunFrameStep is added to mainSeconds; the sleep that stands for the rest of the
            // frame is not. Twenty steps of 2 ms give main_ms = 40, while the benchmark's wall
            // time also holds at least 20 ms of sleep.
            const auto frame = std::chrono::steady_clock::now();
            preload.RunFrameStep();
            mainSeconds += Seconds(std::chrono::steady_clock::now() - frame);
            // The rest of the frame.
            usleep(1000);
        }
        state.counters["main_ms"] = mainSeconds * 1000.0;
        level->Release();
        shared->Release();
        state.PauseTiming();
        // The preload manager is shut down before the objects and the asset file manager go, so no
        // loading is under way when they are removed.
        ShutdownPreloadManager();
        UnloadLevel();
        CleanupAssetFileManager();
        state.ResumeTiming();
    }
    state.counters["objects"] = 2.0 * kObjectsPerFile;
}

void BM_ReadLevelBytes(benchmark::State& state)
{
    LevelFiles& files = GetLevelFiles();
    std::vector<char> buffer(1 << 20);
    // Adds up over all iterations, so it goes to SetBytesProcessed without being multiplied by the
    // iteration count.
    int64_t total = 0;
    for (auto _ : state)
    {
        for (const std::string& path : {files.level, files.shared})
        {
            const int fd = open(path.c_str(), O_RDONLY);
            ssize_t n;
            while ((n = read(fd, buffer.data(), buffer.size())) > 0)
                total += n;
            close(fd);
        }
    }
    state.SetBytesProcessed(total);
}
} // namespace

// The iteration count is fixed because much of each round (new manager, ID lookup, unloading) is
// untimed, and a count picked from the timed part alone would not take that cost into account.
BENCHMARK(BM_LoadLevelOnMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadLevelThreaded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLevelBytes)->Unit(benchmark::kMillisecond);
