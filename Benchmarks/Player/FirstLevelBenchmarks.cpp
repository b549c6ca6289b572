// The first level, read from "mainData" as the player's start does, against the same 30,000 objects
// (15,000 game objects with their transforms, 1,000 roots with 14 children each) loaded as a later
// level. "mainData" is loaded object by object and keeps its global manager mapped when its stream
// is unloaded, so it goes through the remapper's keep-some removal; the later level is loaded with a
// reserved ID range. Time from the load call to the level being live; "ms" per load. Goal: the first
// level within 1.5 times the later level (`BM_FirstLevelLoad` against `BM_LaterLevelLoad`). Each
// iteration unloads the level again outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int32_t kFirstLevelRoots = 1000;
constexpr int32_t kFirstLevelChildrenPerRoot = 14;

template<class T>
T* ProduceForFirstLevel(int32_t classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<T*>(object);
}

bool QuietFirstLevelConsole(int, const char*, va_list)
{
    return false;
}

class FirstLevelData
{
public:
    FirstLevelData()
    {
        InitializeMainThreadID();
        InitializeMemory();
        ExecuteInitializations();
        RegisterModule_Settings();
        InitializeObjectModel();
        FinishObjectModelInitialization();
        char name[] = "/tmp/kavra-first-level-bench-XXXXXX";
        m_Folder = mkdtemp(name);
        SetCurrentDirectory(m_Folder);
        CreateAssetFileManager()->RaisePersistentIDFloor();

        m_Build = ProduceForFirstLevel<BuildSettings>(ClassID_BuildSettings);
        m_Build->levels = {"Assets/Start.scene", "Assets/Later.scene"};
        m_Build->PostLoad(0);
        ManagerContext& context = GetManagerContext();
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        context.m_ManagerClassIDs[ManagerContext::kBuildSettings] = ClassID_BuildSettings;
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        ResetLevelState();
        // "mainData" holds the global managers before the first level's objects: its stored
        // build settings stay mapped (the live ones were made here).
        Write(m_Folder + "/" + m_Build->GetLevelFileName(0), true);
        Write(m_Folder + "/" + m_Build->GetLevelFileName(1), false);
        // The player reads the global managers from "mainData" before its first level: their
        // mapping is in place when the level's objects are read, and survives the level's unload.
        GetAssetFileManager().GetInstanceIDFromPathAndFileID(m_Build->GetLevelFileName(0), 1);
    }

    ~FirstLevelData()
    {
        ShutdownPreloadManager();
        remove((m_Folder + "/" + m_Build->GetLevelFileName(0)).c_str());
        remove((m_Folder + "/" + m_Build->GetLevelFileName(1)).c_str());
        rmdir(m_Folder.c_str());
    }

private:
    void Write(const std::string& path, bool withManagers)
    {
        SerializedFileWriter writer;
        int32_t fileID = 1;
        if (withManagers)
            writer.AddObject(fileID++, ClassID_BuildSettings, *m_Build);
        std::vector<Object*> objects;
        std::vector<GameObject*> roots;
        char name[32];
        for (int32_t r = 0; r < kFirstLevelRoots; ++r)
        {
            GameObject* root = nullptr;
            for (int32_t c = 0; c <= kFirstLevelChildrenPerRoot; ++c)
            {
                GameObject* gameObject = ProduceForFirstLevel<GameObject>(ClassID_GameObject);
                snprintf(name, sizeof(name), c == 0 ? "root %d" : "child %d.%d", (int)r, (int)c);
                gameObject->SetName(name);
                Transform* transform = ProduceForFirstLevel<Transform>(ClassID_Transform);
                gameObject->AttachComponent(*transform);
                transform->SetLocalPosition(Vector3f((float)r, (float)c, 0.5f * (float)c));
                if (c == 0)
                {
                    root = gameObject;
                    roots.push_back(root);
                }
                else
                {
                    transform->SetParent(static_cast<Transform*>(root->QueryComponentExactType(ClassID_Transform)));
                }
                objects.push_back(gameObject);
                objects.push_back(transform);
            }
        }
        for (size_t i = 0; i < objects.size(); ++i)
            writer.MapReference(objects[i]->GetInstanceID(), 0, fileID + (int32_t)i);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            Object* object = objects[i];
            if (object->GetClassID() == ClassID_GameObject)
                writer.AddObject(fileID + (int32_t)i, ClassID_GameObject, *static_cast<GameObject*>(object));
            else
                writer.AddObject(fileID + (int32_t)i, ClassID_Transform, *static_cast<Transform*>(object));
        }
        for (GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        if (!writer.WriteToFile(path))
            fprintf(stderr, "could not write %s\n", path.c_str());
    }

    std::string m_Folder;
    BuildSettings* m_Build = nullptr;
};

FirstLevelData& GetFirstLevelData()
{
    static FirstLevelData data;
    return data;
}

size_t LiveFirstLevelObjects()
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    dynamic_array<Object*> transforms(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameObject, &gameObjects, false);
    Object::FindObjectsOfType(ClassID_Transform, &transforms, false);
    return gameObjects.size() + transforms.size();
}

void UnloadFirstLevel()
{
    SetConsoleHook(&QuietFirstLevelConsole);
    UnloadPreviousLevel();
}

template<class Load>
void RunLevelLoads(benchmark::State& state, Load load)
{
    GetFirstLevelData();
    SetConsoleHook(&QuietFirstLevelConsole);
    size_t live = 0;
    for (auto _ : state)
    {
        LevelLoadOperation* operation = load();
        GetPreloadManager().FinishAllOperations();
        state.PauseTiming();
        if (operation == nullptr || !operation->IsDone() || !operation->Succeeded())
        {
            state.SkipWithError("the level did not load");
            break;
        }
        operation->Release();
        live = LiveFirstLevelObjects();
        UnloadFirstLevel();
        state.ResumeTiming();
    }
    SetConsoleHook(nullptr);
    state.counters["objects"] = (double)live;
}

void BM_FirstLevelLoad(benchmark::State& state)
{
    RunLevelLoads(state, [] {
        ResetLevelState();
        return LoadLevelAsync("mainData", "sharedassets0.assets", 0, kLoadMainData, true);
    });
}

void BM_LaterLevelLoad(benchmark::State& state)
{
    RunLevelLoads(state, [] { return LoadBuiltLevelAsync("Later", -1, false, true); });
}
} // namespace

BENCHMARK(BM_FirstLevelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LaterLevelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
