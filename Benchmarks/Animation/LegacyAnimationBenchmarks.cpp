// Legacy animation per frame: 1,000 Animation components, each cross-fading two looping clips of 20
// curves (8 child positions, 8 child rotations, 4 child x scales, 5 keys over 1 s) on 8 children,
// advanced and sampled by the animation manager, against Godot 3.2's AnimationPlayer blending two
// animations of 20 tracks on 1,000 nodes (the peer runs first and alone; goal: at least as fast per
// frame). And the sampling pass alone against a plain C++ loop of the same Hermite evaluations,
// blend and writes (goal: at most 1.5 times), in turns inside one benchmark (time_ratio):
//   build/Benchmarks/BenchAnimation --benchmark_filter='Legacy'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/Animation/BenchFrameClock.h"
#include "Benchmarks/Animation/GodotAnimationPeer.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

namespace
{
constexpr int kComponents = 1000;
constexpr int kChildren = 8;
constexpr int kScaleCurves = 4;
constexpr int kGodotFrames = 300;

AnimationClip* MakeLegacyClip(const char* name, float phase)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->SetWrapMode(kWrapLoop);
    for (int c = 0; c < kChildren; ++c)
    {
        const std::string path = "C" + std::to_string(c);
        AnimationCurveVec3 position;
        AnimationCurveQuat rotation;
        for (int k = 0; k < 5; ++k)
        {
            const float t = 0.25f * (float)k;
            KeyframeVec3 p(t, Vector3f(std::sin(t * 6.0f + phase + (float)c), 0.1f * (float)k, phase));
            p.inSlope = p.outSlope = Vector3f(0.5f, 0.0f, 0.0f);
            position.AddKey(p);
            const float half = 0.25f * std::sin(t * 3.0f + phase);
            KeyframeQuat q(t, Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
            q.inSlope = q.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
            rotation.AddKey(q);
        }
        clip->AddPositionCurve(position, path);
        clip->AddRotationCurve(rotation, path);
        if (c < kScaleCurves)
        {
            AnimationCurve scale;
            for (int k = 0; k < 5; ++k)
                scale.AddKey(Keyframe(0.25f * (float)k, 1.0f + 0.1f * (float)k + phase));
            clip->AddFloatCurve(scale, path, ClassID_Transform, "m_LocalScale.x");
        }
    }
    clip->PostLoad(0);
    return clip;
}

// 1,000 cross-fading components on a controllable clock.
struct LegacyScene
{
    BenchFrameClock clock{0.02};
    AnimationClip* clips[2] = {};
    std::vector<GameObject*> roots;
    std::vector<Animation*> animations;

    LegacyScene()
    {
        clips[0] = MakeLegacyClip("a", 0.0f);
        clips[1] = MakeLegacyClip("b", 1.0f);
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject* root = NewGameObject("Root");
            for (int c = 0; c < kChildren; ++c)
            {
                GameObject* child = NewGameObject(("C" + std::to_string(c)).c_str());
                GetTransform(*child)->SetParent(GetTransform(*root));
            }
            Animation* animation = NewObject<Animation>();
            animation->Reset();
            root->AttachComponent(*animation);
            animation->AddClip(*clips[0]);
            animation->AddClip(*clips[1]);
            animation->Play("a", Animation::kStopSameLayer);
            roots.push_back(root);
            animations.push_back(animation);
        }
        Frame();
        // A fade longer than any run, from half way: both states blend in every frame.
        for (Animation* animation : animations)
        {
            animation->CrossFade("b", 1.0e6f, Animation::kStopSameLayer);
            animation->GetState("a")->SetWeight(0.5f);
            animation->GetState("b")->SetWeight(0.5f);
        }
        Frame();
    }
    ~LegacyScene()
    {
        for (GameObject* root : roots)
            DeleteGameObjectTree(root);
        for (AnimationClip* clip : clips)
            DeleteObjectInternal(clip);
    }
    void Frame()
    {
        clock.Advance(1.0 / 60.0);
        GetAnimationManagerPtr()->Update();
    }
};

// The same work without the component: both clips' curves evaluated at the states' times, blended
// by the states' weights and written into the same fields, the post-load notice after each written
// stored float field and one change notice per root.
double PlainSample(LegacyScene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    for (Animation* animation : scene.animations)
    {
        AnimationState* a = animation->GetState("a");
        AnimationState* b = animation->GetState("b");
        const float ta = a->GetWrappedTime(), tb = b->GetWrappedTime();
        float wa = a->GetWeight(), wb = b->GetWeight();
        const float total = wa + wb;
        wa /= total;
        wb /= total;
        Transform& root = *GetTransform(animation->GetGameObject());
        AnimationClip& ca = *a->GetClip();
        AnimationClip& cb = *b->GetClip();
        for (int c = 0; c < kChildren; ++c)
        {
            Transform& child = root.GetChild(c);
            Vector3f& position = const_cast<Vector3f&>(child.GetLocalPosition());
            position = ca.GetPositionCurves()[c].curve.EvaluateClamp(ta) * wa +
                       cb.GetPositionCurves()[c].curve.EvaluateClamp(tb) * wb;
            const Quaternionf qa = ca.GetRotationCurves()[c].curve.EvaluateClamp(ta);
            Quaternionf qb = cb.GetRotationCurves()[c].curve.EvaluateClamp(tb);
            const float sign = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0f ? -1.0f : 1.0f;
            Quaternionf q(qa.x * wa + qb.x * wb * sign, qa.y * wa + qb.y * wb * sign, qa.z * wa + qb.z * wb * sign,
                          qa.w * wa + qb.w * wb * sign);
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            const_cast<Quaternionf&>(child.GetLocalRotation()) =
                Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
            if (c < kScaleCurves)
            {
                const_cast<Vector3f&>(child.GetLocalScale()).x =
                    ca.GetFloatCurves()[c].curve.EvaluateClamp(ta) * wa + cb.GetFloatCurves()[c].curve.EvaluateClamp(tb) * wb;
                // A stored field written behind the object's back: it is told, as the component tells it.
                child.PostLoad(0);
            }
        }
        root.SendTransformChanged(3);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double EngineSample(LegacyScene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    for (Animation* animation : scene.animations)
        animation->Sample();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LegacyCrossFade1000Components(benchmark::State& state)
{
    const GodotAnimationPeerResult godot = RunGodotAnimationPeer(kComponents, kGodotFrames, "");
    LegacyScene scene;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        scene.Frame();
        const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(frame);
        seconds += frame;
    }
    const double ms = seconds / (double)state.iterations() * 1e3;
    state.counters["frame_ms"] = ms;
    if (godot.ran)
    {
        state.counters["godot_frame_ms"] = godot.msPerFrame;
        state.counters["time_ratio"] = ms / godot.msPerFrame;
    }
}
BENCHMARK(BM_LegacyCrossFade1000Components)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LegacySampleOverPlainLoop(benchmark::State& state)
{
    LegacyScene scene;
    double engine = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        const double e = EngineSample(scene);
        const double p = PlainSample(scene);
        state.SetIterationTime(e + p);
        engine += e;
        plain += p;
    }
    const double n = (double)state.iterations();
    state.counters["sample_ms"] = engine / n * 1e3;
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["time_ratio"] = plain > 0.0 ? engine / plain : 0.0;
}
BENCHMARK(BM_LegacySampleOverPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
