// Procedural materials on llvmpipe: 100 materials of four 256 x 256 RGBA32 outputs generated
// through the service (queue, worker, kit, upload) against the kit's compute plus a direct
// glTexImage2D of the same bytes, and loading them from the output cache against generating them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ProceduralKit/ProceduralKit.h"
#include "ProceduralKit/ProceduralKitPackage.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

namespace
{
// Material m puts its index into one hash byte in GetScene, so hashes stay distinct only up to 256
// materials.
constexpr int kMaterials = 100;
// These must match the output uids in FourOutputs and the list given to alteredTexturesUID in
// GetScene.
constexpr uint32_t kOutputs[4] = {10, 11, 12, 13};

// Both sides package this same graph: GetScene for the service and DirectKit for the kit alone.
// Outputs refer to each other and to the input by uid, so a changed uid has to be changed in its
// users too.
proceduralkit::Graph FourOutputs()
{
    proceduralkit::Graph g;
    g.name = "four";
    // Sizes are powers of two: 8 gives 2^8 = 256 texels a side.
    g.log2Width = 8;
    g.log2Height = 8;
    g.inputs.push_back({1, kSubstanceInputFloat4, "colour", {1, 0, 0, 1}});
    proceduralkit::Output o;
    o.uid = 10;
    o.generator = proceduralkit::kGeneratorChecker;
    // Refers to the input with uid 1 pushed above, so the checker depends on the colour.
    o.inputA = 1;
    o.param = 8;
    g.outputs.push_back(o);
    // Starting from a fresh Output keeps the checker's inputA and param from carrying over into
    // the gradient.
    o = proceduralkit::Output();
    o.uid = 11;
    o.generator = proceduralkit::kGeneratorGradient;
    g.outputs.push_back(o);
    o = proceduralkit::Output();
    o.uid = 12;
    o.generator = proceduralkit::kGeneratorNoise;
    o.param = 3;
    g.outputs.push_back(o);
    o = proceduralkit::Output();
    o.uid = 13;
    o.generator = proceduralkit::kGeneratorBlend;
    o.a[0] = 0.5f;
    // The blend reads the checker (10) and the noise (12), so computing it needs both of them.
    o.sourceA = 10;
    o.sourceB = 12;
    g.outputs.push_back(o);
    return g;
}

template<class T>
T* Make()
{
    // The instance ID has to be assigned here because GetScene links package, materials and
    // textures through PPtrs built from GetInstanceID.
    T* object = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    object->Reset();
    return object;
}

struct Scene
{
    SubstanceArchive* package = nullptr;
    std::vector<ProceduralMaterial*> materials;
};

// Built on the first call and then shared by both benchmarks, so its cost falls outside the timed
// loops. The first call must come after main has set up the object model and the device.
Scene& GetScene()
{
    static Scene s_Scene = [] {
        Scene scene;
        scene.package = Make<SubstanceArchive>();
        const std::vector<uint8_t> bytes = proceduralkit::WritePackage({FourOutputs()});
        scene.package->GetPackageBytes().assign(bytes.data(), bytes.data() + bytes.size());
        for (int m = 0; m < kMaterials; ++m)
        {
            ProceduralMaterial* material = Make<ProceduralMaterial>();
            material->SetName(("m" + std::to_string(m)).c_str());
            material->SetPrototypeName("four");
            material->SetPackagePPtr(PPtr<SubstanceArchive>(scene.package->GetInstanceID()));
            SubstanceInput colour;
            colour.name = "colour";
            colour.internalType = 3;
            // Ties this input to the graph's input with uid 1.
            colour.internalIdentifier = 1;
            colour.value.scalar[0] = colour.value.scalar[3] = 1;
            colour.alteredTexturesUID = {10, 11, 12, 13};
            material->GetInputs().push_back(colour);
            // The index as first byte gives each of the 100 materials a hash of its own; the
            // second byte is the same for all.
            material->GetHash().bytes[0] = (uint8_t)m;
            material->GetHash().bytes[1] = 42;
            for (uint32_t uid : kOutputs)
            {
                ProceduralTexture* texture = Make<ProceduralTexture>();
                // The uid goes into both the high and the low 32 bits: 10 becomes
                // 0x0000000A0000000A.
                texture->SetSubstanceTextureUID((uint64_t)uid << 32 | uid);
                texture->SetFormat(1);
                texture->SetMaterialInstanceID(material->GetInstanceID());
                material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
            }
            // Called once the package, inputs and texture references are all in place, as it works
            // on what was set above.
            material->ResolveReferences(false);
            scene.materials.push_back(material);
        }
        // Takes the whole list at once, so it runs after the last material has been made.
        PackSubstances(scene.materials);
        return scene;
    }();
    return s_Scene;
}

// Every material queued with its inputs to send, then Update until all is uploaded.
void GenerateAll(Scene& scene, int32_t loadingBehavior)
{
    // Dereferenced without a check: main exits before any benchmark runs when there is no system.
    SubstanceSystem& system = *GetSubstanceSystem();
    for (ProceduralMaterial* material : scene.materials)
    {
        material->SetLoadingBehavior(loadingBehavior);
        // Input 0 is the colour, the only input GetScene adds. Its value stays the same between
        // passes, so the flag is set again on each one.
        material->GetInputs()[0].flags |= kSubstanceInputSendAgain;
        system.QueueGeneration(material);
    }
    while (!system.IsIdle())
    {
        // Update has to be called repeatedly from this thread for the queue to drain; the yield
        // after it leaves the processor to the worker between calls.
        system.Update();
        std::this_thread::yield();
    }
    system.Update();
}

// The kit alone: one handle on the package linked with four shuffled copies, each material's
// outputs computed on this thread and put on the device with glTexImage2D (levels 0 to m).
struct DirectKit
{
    SubstanceContext* context = nullptr;
    SubstanceHandle* handle = nullptr;
    // Uids of the linked copies, as returned by the linker, not those in kOutputs; Run requests
    // its outputs by these.
    std::vector<uint32_t> uids;
    // Filled by Completed while Run computes a material, then uploaded, freed and cleared by Run
    // before the next one.
    std::vector<SubstanceTexture> results;
    // Four names serve all the materials: each upload replaces the images left by the material
    // before.
    GLuint textures[4] = {};

    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 16 become 112. The alignment must not be zero.
    static void* Allocate(size_t size, size_t alignment) { return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment); }
    static void Free(void* p) { std::free(p); }
    static void Completed(SubstanceHandle* handle, uint32_t index);

    DirectKit()
    {
        // The context keeps this object as its user data, which Completed reads back, so the
        // object must stay at its address while the context is in use.
        substanceContextInit(&context, this, kSubstanceEngineAPIVersion, 0);
        substanceContextSetCallback(context, 5, (void*)&Allocate);
        substanceContextSetCallback(context, 6, (void*)&Free);
        substanceContextSetCallback(context, 2, (void*)&Completed);
        SubstanceLinkerContext* lc = nullptr;
        SubstanceLinkerHandle* linker = nullptr;
        substanceLinkerContextInit(&lc, kSubstanceLinkerAPIVersion, 19);
        substanceLinkerHandleInit(&linker, lc);
        const std::vector<uint8_t> bytes = proceduralkit::WritePackage({FourOutputs()});
        substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size());
        for (uint32_t uid : kOutputs)
        {
            SubstanceChannelShuffle shuffle{};
            // Channel c of the copy comes from channel c of the source, so for uid 10 the copy
            // holds output 10's channels in their own order.
            for (uint32_t c = 0; c < 4; ++c)
                shuffle.channels[c] = {uid, c, 0, 0};
            uint32_t copy = 0;
            substanceLinkerHandleCreateOutputCopy(linker, &copy, 0, 0, 2, &shuffle);
            uids.push_back(copy);
            substanceLinkerHandleSelectOutputs(linker, 1, uid);
        }
        const uint8_t* linked = nullptr;
        size_t size = 0;
        substanceLinkerHandleLink(linker, &linked, &size);
        // The linked bytes come from the linker, so the handle is initialised before the linker is
        // released.
        substanceHandleInit(&handle, context, linked, size, nullptr);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(lc);
        gGL.glGenTextures(4, textures);
    }
    void Run()
    {
        for (int m = 0; m < kMaterials; ++m)
        {
            const float colour[4] = {1, 0, 0, 1};
            substanceHandlePushSetInput(handle, 0, 0, 3, colour, nullptr);
            substanceHandlePushOutputs(handle, 2, uids.data(), (uint32_t)uids.size(), nullptr);
            // The loop below reads results straight after this call, so it counts on Completed
            // having run for the outputs by then.
            substanceHandleCompute(handle, 0);
            for (size_t i = 0; i < results.size(); ++i)
            {
                const SubstanceTexture& t = results[i];
                gGL.glBindTexture(GL_TEXTURE_2D, textures[i % 4]);
                const uint8_t* p = t.buffer;
                int w = t.level0Width, h = t.level0Height;
                for (int level = 0; level <= 9; ++level)
                {
                    gGL.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
                    // Levels lie one after another without padding: level 0 takes 256 x 256 x 4 =
                    // 262,144 bytes, and level 1 starts right behind it.
                    p += (size_t)w * h * 4;
                    w = std::max(1, w / 2);
                    h = std::max(1, h / 2);
                }
                // glTexImage2D has taken its copy of the pixels when it returns, so the buffer can
                // go now. It is t.buffer that is freed, since p has moved on.
                Free(t.buffer);
            }
            // Left in place, these entries would be uploaded and freed a second time with the next
            // material.
            results.clear();
        }
        // Waits for the uploads, so that the caller's time includes them.
        gGL.glFinish();
        // The calls above changed texture bindings without the device knowing; its record must be
        // dropped before the service draws on it again.
        GetGfxDevice().InvalidateState();
    }
};

// A static callback has no object, so it finds the DirectKit through the context's user data. The
// index is turned into a uid first, and the texture is then fetched by that uid. An output for
// which either call fails is left out of results.
void DirectKit::Completed(SubstanceHandle* handle, uint32_t index)
{
    DirectKit* self = static_cast<DirectKit*>(substanceContextGetUserData(substanceHandleGetContext(handle)));
    SubstanceOutputDesc desc;
    SubstanceTexture t{};
    if (substanceHandleGetOutputDesc(handle, index, &desc) == 0 && substanceHandleGetOutputs(handle, 2, desc.uid, 1, &t) == 0)
        self->results.push_back(t);
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// In turns, so that both see the same machine load: the service's whole path, then the kit and
// glTexImage2D alone; the counter is the median ratio.
void BM_ServiceOverKitAndTexImage_100Materials(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Linking and handle setup happen in the constructor, ahead of the loop, so only Run is timed.
    DirectKit& kit = *new DirectKit();
    std::vector<double> ratios;
    double service = 0, direct = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        GenerateAll(scene, kProceduralLoadGenerate);
        // Counts GL work still pending into the service's time, as Run does with its own glFinish.
        gGL.glFinish();
        const double a = Seconds(start);
        start = std::chrono::steady_clock::now();
        kit.Run();
        const double b = Seconds(start);
        service += a;
        direct += b;
        // Above 1 the service is slower than the direct path.
        ratios.push_back(a / b);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["service_ms"] = 1000 * service / (double)state.iterations();
    state.counters["kit_teximage_ms"] = 1000 * direct / (double)state.iterations();
    // With 7 iterations this is index 3, the fourth smallest ratio, so one disturbed turn hardly
    // moves it. The two times above are means instead.
    state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_ServiceOverKitAndTexImage_100Materials)->Unit(benchmark::kMillisecond)->Iterations(7);

// The same materials with loading behaviour 4: the first pass writes the cache, then each turn reads
// it back (no kit compute) against a generation with behaviour 1.
void BM_CacheLoadAgainstGeneration_100Materials(benchmark::State& state)
{
    Scene& scene = GetScene();
    // Untimed, so that the cached side of the first turn finds its outputs already written.
    GenerateAll(scene, kProceduralLoadCache);
    std::vector<double> ratios;
    double cached = 0, generated = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        GenerateAll(scene, kProceduralLoadCache);
        const double a = Seconds(start);
        start = std::chrono::steady_clock::now();
        GenerateAll(scene, kProceduralLoadGenerate);
        const double b = Seconds(start);
        cached += a;
        generated += b;
        // Generation over cache, so here a value above 1 means that loading from the cache is
        // faster.
        ratios.push_back(b / a);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["cache_ms"] = 1000 * cached / (double)state.iterations();
    state.counters["generate_ms"] = 1000 * generated / (double)state.iterations();
    state.counters["generate_over_cache"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_CacheLoadAgainstGeneration_100Materials)->Unit(benchmark::kMillisecond)->Iterations(7);
} // namespace

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over ends the program before a
    // device is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    InitializeObjectModel();
    FinishObjectModelInitialization();
    GfxDeviceGL* device = CreateOpenGLDevice();
    // The benchmarks use both without checking, so a missing one has to stop the program here.
    if (device == nullptr || GetSubstanceSystem() == nullptr)
    {
        fprintf(stderr, "No OpenGL device or no generation service\n");
        return 1;
    }
    SetGfxDevice(device);
    // 400 textures of 256 x 256 with mips: room for all of them, so that no upload is reduced.
    GetGraphicsCaps().graphicsMemorySize = std::max(GetGraphicsCaps().graphicsMemorySize, 1024.0f);
    // The output cache in a folder of its own.
    char folder[] = "/tmp/kavra-procedural-bench-XXXXXX";
    // mkdtemp writes the final name into the array, which is why folder is not a pointer to a
    // literal. The variable must be set before OpenCache below for the cache to land there.
    if (mkdtemp(folder) != nullptr)
        setenv("XDG_CACHE_HOME", folder, 1);
    GetCachingManager().OpenCache("ProceduralBench", kCacheMaximumBytesDefault);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the last benchmark, since the cache benchmark reads its files back from this
    // folder.
    DeleteFileOrDirectory(folder);
    return 0;
}
