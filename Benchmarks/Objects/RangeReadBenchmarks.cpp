// A whole file of game objects and transforms read on a loading thread, serially and in ranges on
// the job workers, for files from a thousand objects to a level's: where the ranges start to pay
// sets the asset file manager's minimum object count for them. Time: the read alone (the call that
// reads the file), the objects' hand-over and destruction left out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "GameObjectBenchmarkStartup.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The files written, removed with their folders when the program ends.
struct WrittenFiles
{
    std::map<int32_t, std::string> paths;
    ~WrittenFiles()
    {
        for (const auto& entry : paths)
        {
            remove(entry.second.c_str());
            rmdir(entry.second.substr(0, entry.second.rfind('/')).c_str());
        }
    }
};

// A level of count objects: game objects with their transforms, in trees of 50.
std::string LevelFile(int32_t count)
{
    static WrittenFiles written;
    std::map<int32_t, std::string>& files = written.paths;
    auto found = files.find(count);
    if (found != files.end())
        return found->second;
    StartGameObjectClasses();
    if (GetJobScheduler() == nullptr)
        CreateJobScheduler();
    char name[] = "/tmp/kavra-range-read-bench-XXXXXX";
    const std::string path = std::string(mkdtemp(name)) + "/level";
    SerializedFileWriter writer;
    std::vector<GameObject*> gameObjects;
    int32_t pathID = 1;
    for (int32_t k = 0; k < count / 2; ++k)
    {
        GameObject* gameObject = New<GameObject>();
        gameObject->Reset();
        gameObject->SetName(("Object " + std::to_string(k)).c_str());
        Transform* transform = New<Transform>();
        transform->Reset();
        gameObject->AttachComponent(*transform);
        if (k % 50 != 0)
            transform->SetParent(static_cast<Transform*>(gameObjects[(size_t)(k - k % 50)]->QueryComponentExactType(ClassID_Transform)), 0);
        transform->SetLocalPosition(Vector3f((float)k, 1.0f, 2.0f));
        writer.MapReference(gameObject->GetInstanceID(), 0, pathID++);
        writer.MapReference(transform->GetInstanceID(), 0, pathID++);
        gameObjects.push_back(gameObject);
    }
    pathID = 1;
    for (GameObject* gameObject : gameObjects)
    {
        writer.AddObject(pathID++, ClassID_GameObject, *gameObject);
        writer.AddObject(pathID++, ClassID_Transform,
                         *static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform)));
    }
    writer.WriteToFile(path);
    for (size_t k = gameObjects.size(); k-- > 0;)
    {
        Object* transform = gameObjects[k]->QueryComponentExactType(ClassID_Transform);
        DeleteObjectInternal(gameObjects[k]);
        DeleteObjectInternal(transform);
    }
    files[count] = path;
    return path;
}

// Arguments: the file's objects, and the objects per range (0: the serial read).
void BM_ReadFileOfGameObjects(benchmark::State& state)
{
    const int32_t count = (int32_t)state.range(0);
    const std::string path = LevelFile(count);
    int32_t inRanges = 0;
    for (auto _ : state)
    {
        AssetFileManager* manager = CreateAssetFileManager();
        AssetFileManager::RangeReadSettings settings;
        settings.enabled = state.range(1) > 0;
        settings.minimumObjects = 1;
        settings.objectsPerRange = state.range(1) > 0 ? (int32_t)state.range(1) : 2048;
        manager->SetRangeReadSettings(settings);
        manager->RaisePersistentIDFloor();
        double seconds = 0.0;
        std::thread loader([&] {
            const auto start = std::chrono::steady_clock::now();
            manager->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        loader.join();
        state.SetIterationTime(seconds);
        inRanges = manager->GetObjectsReadInRanges();
        std::vector<int32_t> pending;
        manager->GetPendingInstanceIDs(pending);
        {
            PostLoadAwakeQueue queue(kMemTempAlloc);
            manager->ExtractThreadLoadedObjects(queue);
            queue.RegisterObjects();
        }
        for (int32_t id : pending)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
        CleanupAssetFileManager();
    }
    state.counters["objects"] = count;
    state.counters["in_ranges"] = inRanges;
    state.counters["workers"] = GetJobScheduler() != nullptr ? GetJobScheduler()->GetWorkerCount() : 0;
}
} // namespace

BENCHMARK(BM_ReadFileOfGameObjects)
    ->ArgsProduct({{1024, 2048, 4096, 8192, 16384, 100000}, {0, 256, 512, 2048}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
