// The Animator's recorder: one Animator (a chain of 20 bones under a generic avatar of its 21
// transforms, the two-state controller of the animator benchmark) records 10,000 frames of 1/60 s
// into a ring of 10,000, then plays the record back frame by frame (SetPlaybackTime at each frame's
// time, then the update evaluating from the snapshot). Against the same updates without recording:
//   build/Benchmarks/BenchAnimation --benchmark_filter='AnimatorRecord'
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Benchmarks/Animation/BenchEngine.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Objects/GameObject.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

namespace
{
// Builds one character with a 20-bone chain and drives its animator through three timed loops in
// each iteration: plain updates, updates while recording, and updates while playing the record
// back. The order matters, because playback reads the record made just before it. Seconds add up
// separately for the three loops and become counters after the last iteration. Setup that fails
// still runs on to the shared cleanup at the end.
constexpr int kRecordedFrames = 10000;
constexpr int kRecorderBones = 20;
constexpr float kRecorderDelta = 1.0f / 60.0f;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_AnimatorRecordAndPlayback10000Frames(benchmark::State& state)
{
    StartBenchEngineOnce();
    // The empty path stands for the root, so paths ends with 21 entries for the avatar and bones
    // with 20 for the clips.
    std::vector<std::string> paths = {""}, bones;
    std::string path;
    for (int b = 0; b < kRecorderBones; ++b)
    {
        // The path grows by one level per bone: "b0", "b0/b1", "b0/b1/b2". The transforms created
        // below must be named and nested the same way for the clips' bindings to match them.
        path += (b == 0 ? "" : "/") + std::string("b") + std::to_string(b);
        paths.push_back(path);
        bones.push_back(path);
    }
    AnimationClip* raise = NewAnimatorAsset<AnimationClip>("Raise");
    AnimationClip* swing = NewAnimatorAsset<AnimationClip>("Swing");
    Avatar* avatar = NewAnimatorAsset<Avatar>("Chain");
    AnimatorController* controller = NewAnimatorAsset<AnimatorController>("Raise and Swing");
    const bool built = BuildBoneTurnClip(*raise, bones, 0.0f, 90.0f, 2.0f) && BuildBoneTurnClip(*swing, bones, 90.0f, -90.0f, 2.0f, true) &&
                       BuildGenericAvatar(*avatar, paths) && BuildStateRowController(*controller, {raise, swing}, {"Raise", "Swing"});
    GameObject* root = NewGameObject("Character");
    Transform* parent = GetTransform(*root);
    for (int b = 0; b < kRecorderBones; ++b)
    {
        GameObject* bone = NewGameObject(("b" + std::to_string(b)).c_str());
        GetTransform(*bone)->SetParent(parent);
        parent = GetTransform(*bone);
    }
    Animator* animator = nullptr;
    if (built)
    {
        controller->PostLoad(kPostLoadDefault);
        animator = NewObject<Animator>();
        animator->Reset();
        root->AttachComponent(*animator);
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
    }
    // There is no return here: after the error the loop below runs zero times, so a null animator
    // is not updated, and the deletes at the end still happen.
    if (animator == nullptr || !animator->IsInitialized())
        state.SkipWithError("the recorded animator could not be built");

    double plain = 0.0, record = 0.0, playback = 0.0;
    int64_t runs = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kRecordedFrames; ++f)
            animator->Update(kRecorderDelta);
        plain += Seconds(start);

        start = std::chrono::steady_clock::now();
        // The ring holds as many frames as the loop records. Starting and stopping are inside the
        // timed span, so their cost counts as recording.
        animator->StartRecording(kRecordedFrames);
        for (int f = 0; f < kRecordedFrames; ++f)
            animator->Update(kRecorderDelta);
        animator->StopRecording();
        record += Seconds(start);

        start = std::chrono::steady_clock::now();
        animator->StartPlayback();
        for (int f = 0; f < kRecordedFrames; ++f)
        {
            // The time is multiplied out from the frame number, not summed, so rounding does not
            // build up; the last frame, 9999, asks for about 166.65 s.
            animator->SetPlaybackTime(float(f) * kRecorderDelta);
            animator->Update(kRecorderDelta);
        }
        animator->StopPlayback();
        const double run = Seconds(start);
        playback += run;
        // The benchmark's own time is playback alone; the other two loops show up in the counters.
        state.SetIterationTime(run);
        ++runs;
    }
    // After a skip this avoids dividing zero by zero, and the time counters come out as 0.
    if (runs == 0)
        runs = 1;
    // Three runs make 30,000 frames, so 0.3 s of plain updates in total would give an update_us of
    // 10.
    const double frames = double(runs) * kRecordedFrames;
    state.counters["update_us"] = plain / frames * 1e6;
    state.counters["record_update_us"] = record / frames * 1e6;
    state.counters["playback_update_us"] = playback / frames * 1e6;
    state.counters["record_ms_10000"] = record / double(runs) * 1e3;
    state.counters["playback_ms_10000"] = playback / double(runs) * 1e3;
    state.counters["frames_kept"] = animator != nullptr ? animator->GetRecorder().GetFrameCount() : 0;
    state.counters["snapshot_bytes"] = animator != nullptr ? double(animator->GetMemoryBlobSize()) : 0.0;
    // The character goes before the controller, avatar and clips that its animator uses.
    DeleteGameObjectTree(root);
    DeleteObjectInternal(controller);
    DeleteObjectInternal(avatar);
    DeleteObjectInternal(raise);
    DeleteObjectInternal(swing);
}
BENCHMARK(BM_AnimatorRecordAndPlayback10000Frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
