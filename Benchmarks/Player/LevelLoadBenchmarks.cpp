// Loading a level of 25,000 game objects with 25,000 transforms (1,000 roots with 24 children each,
// a name and a position each), written by the data writer, through the player's level path: from
// LoadLevel to the level being live (objects created, transforms built, awake done). Synchronous:
// the whole time ("ms"); asynchronous: the time the main thread spends in its per-frame preload
// steps ("main_ms") against the load's wall time ("wall_ms"), the share in "main_share_pct" (goal:
// under 20 %). Each iteration unloads the level again outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int32_t kRoots = 1000;
constexpr int32_t kChildrenPerRoot = 24;
constexpr int32_t kGameObjects = kRoots * (kChildrenPerRoot + 1);

// The cast is unchecked, so classID must be the class ID of T. Reset runs before the object is
// handed out, so the callers start from a reset object and set only what they need.
template<class T>
T* Produce(int32_t classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<T*>(object);
}

// The console stays quiet: every load prints its unload time.
bool QuietConsole(int, const char*, va_list)
{
    return false;
}

// Starts the engine once for both benchmarks and owns the temporary folder that holds the level
// file; the constructor needs its order, since Produce works only after the object model is up.
class LevelData
{
public:
    LevelData()
    {
        InitializeMainThreadID();
        InitializeMemory();
        ExecuteInitializations();
        RegisterModule_Settings();
        InitializeObjectModel();
        FinishObjectModelInitialization();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/kavra-levels-bench-XXXXXX";
        m_Folder = mkdtemp(name);
        SetCurrentDirectory(m_Folder);
        CreateAssetFileManager()->RaisePersistentIDFloor();

        m_Build = Produce<BuildSettings>(ClassID_BuildSettings);
        // The benchmarks ask for "Big", which matches the second path here, index 1. Only that
        // level gets a file; the first entry just takes index 0.
        m_Build->levels = {"Assets/Start.scene", "Assets/Big.scene"};
        m_Build->PostLoad(0);
        ManagerContext& context = GetManagerContext();
        // Every slot is set to -1 first, then build settings alone gets its class ID, as the one
        // manager made here.
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        context.m_ManagerClassIDs[ManagerContext::kBuildSettings] = ClassID_BuildSettings;
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        ResetLevelState();
        // The player's current folder is its own: the writer gets the full path.
        Write(m_Folder + "/" + m_Build->GetLevelFileName(1));
    }

    ~LevelData()
    {
        // Loading is shut down before its file goes, and the file is removed before the folder
        // because rmdir takes only an empty one.
        ShutdownPreloadManager();
        remove((m_Folder + "/level0").c_str());
        rmdir(m_Folder.c_str());
    }

private:
    // Builds the whole level as live objects, hands them to the writer, destroys them, then writes
    // the file.
    static void Write(const std::string& path)
    {
        SerializedFileWriter writer;
        std::vector<Object*> objects;
        std::vector<GameObject*> roots;
        char name[32];
        for (int32_t r = 0; r < kRoots; ++r)
        {
            GameObject* root = nullptr;
            for (int32_t c = 0; c <= kChildrenPerRoot; ++c)
            {
                GameObject* gameObject = Produce<GameObject>(ClassID_GameObject);
                // Gives "root 3" for c = 0, where the surplus argument is ignored, and "child 3.2"
                // for the second child of root 3.
                snprintf(name, sizeof(name), c == 0 ? "root %d" : "child %d.%d", (int)r, (int)c);
                gameObject->SetName(name);
                Transform* transform = Produce<Transform>(ClassID_Transform);
                gameObject->AttachComponent(*transform);
                transform->SetLocalPosition(Vector3f((float)r, (float)c, 0.5f * (float)c));
                if (c == 0)
                {
                    root = gameObject;
                    roots.push_back(root);
                }
                else
                {
                    // The root is made in the pass with c = 0, so it already exists for each child
                    // of the same r.
                    transform->SetParent(static_cast<Transform*>(root->QueryComponentExactType(ClassID_Transform)));
                }
                objects.push_back(gameObject);
                objects.push_back(transform);
            }
        }
        // File IDs follow the list order from 1: a game object at index i gets i + 1 and its
        // transform i + 2. Each root brings 25 pairs, so root 1 is at index 50 with file ID 51,
        // and the last transform gets 50,000. All references are mapped before the first object is
        // added, because objects refer to others that come later in the list, as a game object
        // does to its transform.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.MapReference(objects[i]->GetInstanceID(), 0, (int32_t)i + 1);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            Object* object = objects[i];
            if (object->GetClassID() == ClassID_GameObject)
                writer.AddObject((int32_t)i + 1, ClassID_GameObject, *static_cast<GameObject*>(object));
            else
                writer.AddObject((int32_t)i + 1, ClassID_Transform, *static_cast<Transform*>(object));
        }
        // Only the roots are listed; their children go with them. The source objects must be gone
        // before a benchmark counts live game objects, or they would add to the loaded ones.
        for (GameObject* root : roots)
            DestroyObjectHighLevel(root, true);
        if (!writer.WriteToFile(path))
            fprintf(stderr, "could not write %s\n", path.c_str());
    }

    std::string m_Folder;
    BuildSettings* m_Build = nullptr;
};

LevelData& GetLevelData()
{
    // Built on the first call and kept until exit, so the second benchmark reuses the running
    // engine and the file. The benchmarks call this ahead of their loops to keep the setup out of
    // the timing.
    static LevelData data;
    return data;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

size_t LiveGameObjects()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameObject, &found, false);
    return found.size();
}

// The next load starts from an empty scene.
void UnloadLevel()
{
    SetConsoleHook(&QuietConsole);
    UnloadPreviousLevel();
    // This clears the hook instead of restoring the caller's, so a loop that wants quiet loads has
    // to set it again afterwards.
    SetConsoleHook(nullptr);
}

void BM_LoadLevelSynchronous(benchmark::State& state)
{
    GetLevelData();
    size_t live = 0;
    for (auto _ : state)
    {
        LevelLoadOperation* operation = LoadBuiltLevelAsync("Big", -1, false, true);
        // A single frame step has to finish the synchronous load; if it does not, the IsDone check
        // below ends the benchmark with an error.
        GetPreloadManager().RunFrameStep();
        state.PauseTiming();
        if (operation == nullptr || !operation->IsDone() || !operation->Succeeded())
        {
            state.SkipWithError("the level did not load");
            break;
        }
        // The operation is released only after its last state check. The count comes next, while
        // the level is still live.
        operation->Release();
        live = LiveGameObjects();
        UnloadLevel();
        SetConsoleHook(&QuietConsole);
        state.ResumeTiming();
    }
    SetConsoleHook(nullptr);
    state.counters["game_objects"] = (double)live;
}

// Main time is the load call plus every frame step; wall time also includes the sleeps between
// them. With a 1 ms call and 40 frames of a 0.5 ms step and a 1 ms sleep, main is 21 ms, wall 61
// ms and the share about 34 %.
void BM_LoadLevelAsynchronous(benchmark::State& state)
{
    GetLevelData();
    SetConsoleHook(&QuietConsole);
    size_t live = 0;
    double mainTotal = 0.0;
    double wallTotal = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        double mainMs = 0.0;
        LevelLoadOperation* operation = LoadBuiltLevelAsync("Big", -1, false, false);
        mainMs += Milliseconds(std::chrono::steady_clock::now() - start);
        // A null operation skips the loop and is caught by the check after it. The sleep after the
        // final step still counts as wall time.
        while (operation != nullptr && !operation->IsDone())
        {
            const auto frame = std::chrono::steady_clock::now();
            GetPreloadManager().RunFrameStep();
            mainMs += Milliseconds(std::chrono::steady_clock::now() - frame);
            // The rest of the frame.
            usleep(1000);
        }
        const double wallMs = Milliseconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        if (operation == nullptr || !operation->Succeeded())
        {
            state.SkipWithError("the level did not load");
            break;
        }
        operation->Release();
        // Totals grow only after a successful load, so a failed one adds nothing to them.
        mainTotal += mainMs;
        wallTotal += wallMs;
        live = LiveGameObjects();
        UnloadLevel();
        SetConsoleHook(&QuietConsole);
        state.ResumeTiming();
    }
    SetConsoleHook(nullptr);
    state.counters["game_objects"] = (double)live;
    // Means over the iterations.
    const double iterations = (double)std::max<int64_t>(state.iterations(), 1);
    state.counters["main_ms"] = mainTotal / iterations;
    state.counters["wall_ms"] = wallTotal / iterations;
    // A ratio of the sums, so longer loads weigh more than in a mean of each iteration's share.
    state.counters["main_share_pct"] = wallTotal > 0.0 ? 100.0 * mainTotal / wallTotal : 0.0;
}
} // namespace

// The fixed count stops the library from choosing its own number of repeats, each of which would
// also pay for an untimed unload.
BENCHMARK(BM_LoadLevelSynchronous)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadLevelAsynchronous)->Unit(benchmark::kMillisecond)->Iterations(5);
