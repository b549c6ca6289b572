// Asset bundles: loading an uncompressed bundle file (its files opened in place, so the cost must
// not grow with the bytes the files hold: a file of 1,000 references against one of 1,000,000,
// about 8 KB against 8 MB, "file_kb"), then unloading it; and the look-up of a name in a container
// of 10,000 keys. Bundles are written by the data writer and packed by the web-stream writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "Player/AssetBundle/AssetBundleTestSupport.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Serialization/AssetFileManager.h"

using namespace AssetBundleTestData;

namespace
{
class BundleData
{
public:
    static BundleData& Get()
    {
        static BundleData data;
        return data;
    }

    // The bundle file whose one asset holds count references.
    const std::string& BundleWith(int64_t count)
    {
        std::string& path = m_Paths[count];
        if (!path.empty())
            return path;
        FixtureFile file;
        file.name = "CAB-bench-" + std::to_string(count);
        file.write = [count](SerializedFileWriter& writer) {
            std::vector<int32_t> references((size_t)count, Ref(writer, 0, 2));
            return AddBundle(writer, 1, [](AssetBundle& bundle, SerializedFileWriter& w) {
                bundle.AddEntry("big", Info(0, 0, Ref(w, 0, 2)));
            }) && AddAsset(writer, 2, "big", references);
        };
        std::vector<uint8_t> bytes;
        if (!Pack({file}, RawBundleOptions(), true, bytes))
            fprintf(stderr, "could not pack the bundle of %lld\n", (long long)count);
        path = m_Folder + "/bench-" + std::to_string(count) + ".bundle";
        WriteBytesToFile(bytes.data(), int64_t(bytes.size()), path);
        return path;
    }

private:
    BundleData()
    {
        ExecuteInitializations();
        RegisterModule_Settings();
        InitializeObjectModel();
        FinishObjectModelInitialization();
        char name[] = "/tmp/kavra-bundle-bench-XXXXXX";
        m_Folder = mkdtemp(name);
        CreateAssetFileManager()->RaisePersistentIDFloor();
    }

    std::string m_Folder;
    std::map<int64_t, std::string> m_Paths;
};

void BM_LoadAndUnloadBundleFile(benchmark::State& state)
{
    const std::string path = BundleData::Get().BundleWith(state.range(0));
    for (auto _ : state)
    {
        AssetBundle* bundle = LoadAssetBundleFromFile(path);
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not load");
            break;
        }
        AssetBundle::Unload(*bundle, true);
    }
    state.counters["file_kb"] = double(GetFileLength(path)) / 1024.0;
}
BENCHMARK(BM_LoadAndUnloadBundleFile)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_FindEntriesByName(benchmark::State& state)
{
    BundleData::Get();
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::AllocateAndAssignInstanceID(AssetBundle::Factory(kMemBaseObject, kCreateObjectDefault)));
    char key[64];
    for (int i = 0; i < 10000; ++i)
    {
        snprintf(key, sizeof(key), "assets/textures/group%02d/texture%05d.png", i % 50, i);
        bundle->AddEntry(key, Info(0, 0, i + 1));
    }
    int i = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        snprintf(key, sizeof(key), "Assets/Textures/Group%02d/Texture%05d.png", i % 50, i);
        const AssetBundle::Range range = bundle->FindEntriesByName(key);
        found += size_t(range.second - range.first);
        i = (i + 7919) % 10000;
    }
    benchmark::DoNotOptimize(found);
    DeleteObjectInternal(bundle);
}
BENCHMARK(BM_FindEntriesByName);
} // namespace
