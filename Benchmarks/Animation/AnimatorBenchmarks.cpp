// Animators per frame: 1,000 Animator components, each playing a two-state controller ("Raise", a
// rotation of each of 20 chained bones over 1 s, then at its exit time "Swing", looping) on a generic
// avatar of its 21 transforms, through the animator manager's two frame passes as the player loop
// calls them (jobs on the workers), 300 frames, against Godot 3.2's AnimationTree state machine of
// the same two animations on 1,000 chains of 20 nodes (GodotPeer/AnimatorPeer.tscn; the peer runs
// first and alone; goal: at least 1.5x faster per frame). And the load of a controller of 100 states
// from a serialized file held in memory (read and post-loaded):
//   build/Benchmarks/BenchAnimation --benchmark_filter='Animator'
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Benchmarks/Animation/BenchEngine.h"
#include "Benchmarks/Animation/GodotAnimationPeer.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kAnimatorCharacters = 1000;
constexpr int kAnimatorBones = 20;
constexpr int kAnimatorGodotFrames = 300;

template<class T>
T* ProduceAsset(int32_t classID, const char* name)
{
    T* asset = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    return asset;
}

std::vector<std::string> ChainPaths()
{
    std::vector<std::string> paths = {""};
    std::string path;
    for (int b = 0; b < kAnimatorBones; ++b)
    {
        path += (b == 0 ? "" : "/") + std::string("b") + std::to_string(b);
        paths.push_back(path);
    }
    return paths;
}

struct AnimatorScene
{
    TimeManager* time = nullptr;
    Object* savedTime = nullptr;
    TimeManagerDriver::ExactFrames* frames = nullptr;
    double now = 0.0;
    AnimationClip* clips[2] = {};
    Avatar* avatar = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Transform*> probes;
    bool built = false;

    AnimatorScene()
    {
        StartBenchEngineOnce();
        SetIsWorldPlaying(true);
        savedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = NewObject<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        frames = new TimeManagerDriver::ExactFrames(*time);
        TimeManagerDriver::FakeNow() = 0.0;
        time->ResetTime();
        frames->FrameAt(0.0);
        frames->FrameAt(1.0 / 60.0);
        now = 1.0 / 60.0;
        const std::vector<std::string> paths = ChainPaths();
        const std::vector<std::string> bones(paths.begin() + 1, paths.end());
        clips[0] = ProduceAsset<AnimationClip>(ClassID_AnimationClip, "Raise");
        clips[1] = ProduceAsset<AnimationClip>(ClassID_AnimationClip, "Swing");
        avatar = ProduceAsset<Avatar>(ClassID_Avatar, "Chain");
        controller = ProduceAsset<AnimatorController>(ClassID_AnimatorController, "Raise and Swing");
        built = BuildBoneTurnClip(*clips[0], bones, 0.0f, 90.0f, 2.0f) &&
                BuildBoneTurnClip(*clips[1], bones, 90.0f, -90.0f, 2.0f, true) && BuildGenericAvatar(*avatar, paths) &&
                BuildStateRowController(*controller, {clips[0], clips[1]}, {"Raise", "Swing"});
        if (!built)
            return;
        controller->PostLoad(kPostLoadDefault);
        for (int i = 0; i < kAnimatorCharacters; ++i)
        {
            GameObject* root = NewGameObject("Character");
            Transform* parent = GetTransform(*root);
            for (int b = 0; b < kAnimatorBones; ++b)
            {
                GameObject* bone = NewGameObject(("b" + std::to_string(b)).c_str());
                GetTransform(*bone)->SetParent(parent);
                parent = GetTransform(*bone);
                if (b == 5)
                    probes.push_back(parent);
            }
            Animator* animator = NewObject<Animator>();
            animator->Reset();
            root->AttachComponent(*animator);
            animator->SetAvatar(avatar);
            animator->SetRuntimeAnimatorController(controller);
            built = built && animator->IsInitialized() && animator->IsInManagerList();
            roots.push_back(root);
        }
    }
    ~AnimatorScene()
    {
        for (GameObject* root : roots)
            DeleteGameObjectTree(root);
        delete frames;
        SetManagerPtrInContext(ManagerContext::kTimeManager, savedTime);
        DeleteObjectInternal(time);
        DeleteObjectInternal(controller);
        DeleteObjectInternal(avatar);
        for (AnimationClip* clip : clips)
            DeleteObjectInternal(clip);
        SetIsWorldPlaying(false);
    }
    // The frame passes around where the legacy pass would run.
    void Frame()
    {
        now += 1.0 / 60.0;
        frames->FrameAt(now);
        PlayerLoopHooks& hooks = GetPlayerLoopHooks();
        hooks.animatorFrameBegin();
        hooks.animatorFrameEnd();
    }
};

void BM_Animator1000Characters(benchmark::State& state)
{
    const GodotAnimationPeerResult godot = RunGodotAnimationPeer(kAnimatorCharacters, kAnimatorGodotFrames, "AnimatorPeer.tscn");
    AnimatorScene scene;
    if (!scene.built)
    {
        state.SkipWithError("the animator scene could not be built");
        return;
    }
    double seconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kAnimatorGodotFrames; ++f)
            scene.Frame();
        const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(run);
        seconds += run;
        frames += kAnimatorGodotFrames;
    }
    const double ms = seconds / (double)frames * 1e3;
    state.counters["frame_ms"] = ms;
    state.counters["probe_z"] = scene.probes.back()->GetLocalRotation().z;
    if (godot.ran)
    {
        state.counters["godot_frame_ms"] = godot.msPerFrame;
        state.counters["speedup"] = godot.msPerFrame / ms;
    }
}
BENCHMARK(BM_Animator1000Characters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A controller of 100 states written once; each iteration opens the bytes as a serialized file and
// reads and post-loads the controller.
void BM_AnimatorControllerLoad100States(benchmark::State& state)
{
    StartBenchEngineOnce();
    AnimationClip* clip = ProduceAsset<AnimationClip>(ClassID_AnimationClip, "Turn");
    AnimatorController* source = ProduceAsset<AnimatorController>(ClassID_AnimatorController, "Hundred");
    std::vector<std::string> names;
    for (int s = 0; s < 100; ++s)
        names.push_back("State " + std::to_string(s));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    SerializedFileWriter writer;
    const bool written = BuildBoneTurnClip(*clip, {"b0"}, 0.0f, 90.0f) && BuildStateRowController(*source, {clip}, names) &&
                         writer.AddObject(1, ClassID_AnimatorController, *source) && writer.Write(bytes);
    DeleteObjectInternal(source);
    DeleteObjectInternal(clip);
    if (!written)
    {
        state.SkipWithError("the controller could not be written");
        return;
    }
    size_t constantBytes = 0;
    for (auto _ : state)
    {
        FuzzSerializedFile file(bytes.data(), bytes.size());
        file.ReadEach<AnimatorController>(ClassID_AnimatorController, "AnimatorController", [&](AnimatorController& loaded) {
            loaded.PostLoad(kPostLoadDefault);
            constantBytes = loaded.GetAllocator().GetFirstBlock() != nullptr ? loaded.GetAllocator().GetFirstBlock()->capacity : 0;
            benchmark::DoNotOptimize(loaded.GetClipBindings());
        });
    }
    state.counters["file_bytes"] = (double)bytes.size();
    state.counters["first_block_bytes"] = (double)constantBytes;
}
BENCHMARK(BM_AnimatorControllerLoad100States)->Unit(benchmark::kMicrosecond);
} // namespace
