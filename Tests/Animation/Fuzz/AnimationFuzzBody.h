#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every AnimationClip and every
// Animation component it lists, through whichever reader the file asks for. Each component then
// plays the file's clips on a small hierarchy ("Panel", "Panel/Handle") in a playing world: its
// states are built, played, cross-faded, blended, queued, sampled and advanced over time, clips are
// added with frame ranges and removed, and the clips' curve attributes are bound by text against
// the hierarchy's objects. Nothing may crash, hang or write outside an object.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TestGameObjects.h"

namespace AnimationFuzz
{
struct Outcome
{
    int clips = 0;       // clips read
    int components = 0;  // Animation components read
    int states = 0;      // states their clips gave
    int bound = 0;       // curve IDs that bound to a target
    bool finite = true;  // every animated position stayed finite
};

// Once per process: the animation module's classes and the object model.
inline void Initialize()
{
    RegisterModule_Animation();
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

// A playing world with a time manager of its own while it lives (what was there before comes back).
class World
{
public:
    World()
        : m_SavedTime(GetManagerPtrFromContext(ManagerContext::kTimeManager)), m_WasPlaying(IsWorldPlaying())
    {
        m_Time = NewObject<TimeManager>();
        m_Time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetIsWorldPlaying(true);
    }
    ~World()
    {
        SetIsWorldPlaying(m_WasPlaying);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

private:
    Object* m_SavedTime;
    bool m_WasPlaying;
    TimeManager* m_Time = nullptr;
};

inline bool PoseFinite(GameObject& gameObject)
{
    const Vector3f& p = GetTransform(gameObject)->GetLocalPosition();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The stored attribute texts against each object of the hierarchy, for the classes that bind by
// text in their own way and through their type trees.
inline void BindAttributes(AnimationClip& clip, GameObject& root, Animation& animation)
{
    Object* targets[] = {&root, GetTransform(root), &animation};
    const int32_t classes[] = {ClassID_GameObject, ClassID_Transform, ClassID_Animation, ClassID_Material,
                               ClassID_SkinnedMeshRenderer, ClassID_MonoBehaviour};
    for (const FloatCurve& curve : clip.GetFloatCurves())
        for (Object* target : targets)
            for (int32_t classID : classes)
            {
                void* address = nullptr;
                int32_t type = 0;
                BindProperty(GetCurveBinder(), classID, *target, curve.attribute, address, type);
            }
}

inline void Play(Animation& animation, GameObject& root, GameObject& handle, Outcome& outcome)
{
    animation.PostLoad(kPostLoadReadOnMainThread);
    const int32_t count = animation.GetStateCount();
    outcome.states += count;
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        if (AnimationState* state = animation.GetStateAtIndex(i))
            names.push_back(state->GetName());
    double now = 0.0;
    auto advance = [&](double seconds) {
        now += seconds;
        animation.UpdateAnimation(now);
        outcome.finite &= PoseFinite(root) && PoseFinite(handle);
    };
    for (size_t i = 0; i < names.size(); ++i)
    {
        animation.Play(names[i], i % 2 == 0 ? Animation::kStopSameLayer : Animation::kStopAll);
        advance(0.25);
        animation.CrossFade(names[i], 0.3f, Animation::kStopSameLayer);
        animation.Blend(names[i], 0.5f, 0.2f);
        if (AnimationState* state = animation.GetState(names[i]))
        {
            state->SetLayer((int32_t)i);
            state->SetBlendMode((int32_t)(i % 2));
            state->SetSpeed(i % 3 == 0 ? -1.0f : 2.0f);
        }
        animation.PlayQueued(names[i], 0.1f, (int32_t)(i % 2), Animation::kStopSameLayer);
        animation.SyncLayer((int32_t)i);
        advance(0.6);
        animation.Sample();
        advance(1.7);
    }
    animation.SetCullingType(Animation::kAlwaysAnimate);
    advance(5.0);
    for (const BoundCurve& curve : animation.GetBoundCurves())
        outcome.bound += curve.targetType != 0 ? 1 : 0;
    animation.Stop();
    advance(0.1);
    for (const std::string& name : names)
    {
        animation.IsPlaying(name);
        animation.Rewind(name);
        animation.Stop(name);
    }
    animation.Rewind();
    animation.Deactivate(0);
    advance(0.1);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    World world;
    FuzzSerializedFile file(data, size);
    std::vector<AnimationClip*> clips;
    std::vector<Animation*> animations;
    file.ForEachObject([&](const ObjectInfo& info) {
        if (info.classID == ClassID_AnimationClip)
        {
            AnimationClip* clip = NewObject<AnimationClip>();
            file.Read(info, *clip, "AnimationClip");
            clip->PostLoad(kPostLoadReadOnMainThread);
            clips.push_back(clip);
            ++outcome.clips;
        }
        else if (info.classID == ClassID_Animation)
        {
            Animation* animation = NewObject<Animation>();
            file.Read(info, *animation, "Animation");
            animations.push_back(animation);
            ++outcome.components;
        }
    });
    for (Animation* animation : animations)
    {
        // Stored references name nothing loaded here: each names a clip of the file by its place.
        animation->SetGameObjectInternal(nullptr);
        std::vector<PPtr<AnimationClip>>& stored = animation->GetClips();
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = clips.empty() ? PPtr<AnimationClip>() : PPtr<AnimationClip>(clips[i % clips.size()]);
        animation->SetClip(clips.empty() ? nullptr : clips[0]);
        GameObject* root = NewGameObject("Fuzz");
        GameObject* panel = NewGameObject("Panel");
        GameObject* handle = NewGameObject("Handle");
        GetTransform(*panel)->SetParent(GetTransform(*root));
        GetTransform(*handle)->SetParent(GetTransform(*panel));
        root->AttachComponent(*animation);
        // Clips made by AddClip belong to nobody else here; a later add may drop one from the list.
        std::vector<AnimationClip*> made;
        auto collect = [&]() {
            for (PPtr<AnimationClip>& entry : animation->GetClips())
            {
                AnimationClip* clip = entry;
                if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end() &&
                    std::find(made.begin(), made.end(), clip) == made.end())
                    made.push_back(clip);
            }
        };
        Play(*animation, *root, *handle, outcome);
        for (AnimationClip* clip : clips)
        {
            // Frame ranges from the stored sample rate (refused when it is no finite positive rate).
            animation->AddClip(*clip, "range", 2, 40, true);
            collect();
            animation->AddClip(*clip, "copy", INT_MIN, INT_MAX, false);
            collect();
            animation->Play("range", Animation::kStopAll);
            animation->UpdateAnimation(10.0);
            BindAttributes(*clip, *panel, *animation);
        }
        for (AnimationClip* clip : clips)
            animation->RemoveClip(*clip);
        DeleteGameObjectTree(root);
        for (AnimationClip* clip : made)
            DeleteObjectInternal(clip);
    }
    for (AnimationClip* clip : clips)
        DeleteObjectInternal(clip);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace AnimationFuzz
