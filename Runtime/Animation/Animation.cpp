/*
 * Plays and blends the legacy clips attached to one component and writes the result to the
 * properties they animate. An update advances the enabled states, starts queued clones whose turn
 * has come and then samples. Sampling repairs what has gone stale (bindings, state order, cached
 * masks), blends the normal states, adds the additive ones on top and announces the transform
 * changes. A property is known by one index throughout: the same index selects its entry in
 * m_BoundCurves and its curve in a state's table. Calls that alter clips or states therefore just
 * set flags or reset m_ActiveStateCount, and the next sample rebuilds from there.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <xmmintrin.h>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Serialization/SerializedCopy.h"

KAVRA_IMPLEMENT_SERIALIZE(Animation)

namespace
{
// Time left for a wrap mode that has no end. A queued entry with a finite fade length is not
// started by ProcessQueue while such a state is enabled in its scope.
const float kNoEnd = std::numeric_limits<float>::infinity();

// Higher layers come first because LayerWeightsInto hands out the available weight in state order.
// Names, compared in descending order, fix the order inside a layer, so it does not depend on when
// a state was added.
bool PlaysBefore(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName() > b->GetName();
}

// With kStopAll the layer is ignored; otherwise just the states in the given layer are affected.
// The target of a cross-fade passes in both cases, since the layer handed in is its own.
bool PlayModeAffects(const AnimationState& state, int32_t layer, int32_t playMode)
{
    return (playMode & Animation::kStopAll) != 0 || state.GetLayer() == layer;
}

// Blend mode 0 takes part in the weighted average. Mode 1 is left to BlendAdditive, which runs
// afterwards on top of that average.
bool BlendsNormally(const AnimationState& state)
{
    return state.Counts() && state.GetBlendMode() == 0;
}

double GlobalAnimationTime()
{
    return GetTimeManager().GetCurrentTime();
}

// Zeroed scratch of count elements: on the stack below 2000 bytes, else from the temporary label.
template<class T>
class ScratchArray
{
public:
    explicit ScratchArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        // The 15 spare bytes lower the limit a little: 496 floats need 1984 + 15 = 1999 bytes and
        // stay inline, while 497 need 2003 and go to the heap.
        if (count * sizeof(T) + 15 < sizeof(m_Inline))
            m_Data = reinterpret_cast<T*>(m_Inline);
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
        // Neither the inline buffer nor the uninitialized resize clears its memory, so both paths
        // are cleared here.
        std::fill(m_Data, m_Data + count, T());
    }
    // m_Data may point into this object's own m_Inline, so a member-wise copy would point into the
    // source's buffer.
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    T& operator[](size_t i) { return m_Data[i]; }
    T* data() { return m_Data; }

private:
    alignas(16) unsigned char m_Inline[2000];
    dynamic_array<T> m_Heap;
    T* m_Data = nullptr;
};

// Layer weights over states in state order; eligible says which count for the property. groupOf
// holds count entries, groupSums and factors count + 1.
template<class Eligible>
void LayerWeightsInto(AnimationState* const* states, int32_t count, Eligible&& eligible, float* weights,
                      int32_t* groupOf, float* groupSums, float* factors)
{
    // The first state is read below to start the layer comparison, so an empty list has to leave
    // here.
    if (count == 0)
        return;
    int32_t group = 0;
    groupSums[0] = 0.0f;
    int32_t previousLayer = states[0]->GetLayer();
    for (int32_t i = 0; i < count; ++i)
    {
        if (eligible(i))
        {
            if (states[i]->GetLayer() != previousLayer)
                groupSums[++group] = 0.0f;
            weights[i] = states[i]->GetWeight();
            groupOf[i] = group;
            groupSums[group] += weights[i];
        }
        else
        {
            weights[i] = 0.0f;
            groupOf[i] = 0;
        }
        previousLayer = states[i]->GetLayer();
    }
    // Weight is handed out group by group from a budget of 1. Take two eligible states, layer 1
    // with weight 0.6 and layer 0 with weight 1: the first factor is 1 and leaves 0.4, the second
    // is 0.4, and the weights become 0.6 and 0.4.
    float remaining = 1.0f;
    for (int32_t g = 0; g <= group; ++g)
    {
        // A group whose sum exceeds 1 is scaled down to fit the budget, while one below 1 keeps
        // its weights. With a sum of 1.5 the factor is remaining / 1.5, and the budget then turns
        // negative and is set to 0, so later groups get nothing.
        factors[g] = remaining / std::max(groupSums[g], 1.0f);
        remaining = remaining - groupSums[g] * remaining;
        if (remaining <= 0.0f)
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        weights[i] *= factors[groupOf[i]];
        total += weights[i];
    }
    // Scaling to a sum of 1 means a lone state of weight 0.3 still gives its full value rather
    // than 30 percent of it. At a total of 0.0001 or less the division would blow up noise, so all
    // weights become 0.
    if (total > 0.0001f)
        for (int32_t i = 0; i < count; ++i)
            weights[i] /= total;
    else
        for (int32_t i = 0; i < count; ++i)
            weights[i] = 0.0f;
}

// The allocating front end of LayerWeightsInto, for a number of states not bounded at compile
// time. BlendCached calls the inner function itself with fixed arrays.
template<class Eligible>
void LayerWeights(AnimationState* const* states, int32_t count, Eligible&& eligible, float* weights)
{
    if (count == 0)
        return;
    ScratchArray<int32_t> groupOf(count);
    ScratchArray<float> groupSums(count + 1);
    ScratchArray<float> factors(count + 1);
    LayerWeightsInto(states, count, eligible, weights, groupOf.data(), groupSums.data(), factors.data());
}

// A curve's clamped value: a time inside the segment its clamp cache holds is answered here, in
// line, as EvaluateClamp first does; any other goes to EvaluateClamp.
template<class Curve>
inline auto EvaluateClampInline(Curve& curve, float t)
{
    // The range is half open, so a time exactly at timeEnd goes to EvaluateClamp. A NaN time fails
    // both comparisons and goes there too.
    const auto& cache = curve.GetClampCache();
    if (cache.time <= t && t < cache.timeEnd)
        return cache.Evaluate(t);
    return curve.EvaluateClamp(t);
}

// Returns the identity for a length under 0.00001, where dividing would give huge or undefined
// components. The loads and the store take x, y, z and w as four consecutive floats, so the member
// order of Quaternionf matters here.
inline __attribute__((always_inline)) Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // The four quotients in one division: lane by lane the same bits as four scalar ones.
    Quaternionf result;
    _mm_storeu_ps(&result.x, _mm_div_ps(_mm_loadu_ps(&q.x), _mm_set1_ps(length)));
    return result;
}

// The Hamilton product a * b, which as a rotation applies b first and then a. Swapping the
// arguments changes the result.
Quaternionf QuatProduct(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
} // namespace

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Node.owner = this;
}

// The component owns its states and deletes them here. The renderer events go first because they
// were registered with this object as their user data and would otherwise call into a destroyed
// component.
Animation::~Animation()
{
    ClearRendererList();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Queue.clear();
    m_Node.Unlink();
}

void Animation::InitializeClass()
{
    AnimationClip::SetClipChangedCallback(&NotifyAnimationStatesOfClip);
    CreateAnimationManager();
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationClip::SetClipChangedCallback(nullptr);
    DestroyAnimationManager();
}

// Logs a warning and returns false for a clip of another type. Callers then leave the clip out:
// BuildAnimationStates creates no state for it and AddClip returns before changing anything.
bool Animation::IsLegacyClip(AnimationClip& clip)
{
    if (clip.GetAnimationType() == AnimationClip::kLegacy)
        return true;
    KAVRA_LOG_FORMAT_AT(LogMode::Warning | LogMode::ScriptOrigin, clip.GetInstanceID(),
                        "The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                        clip.GetName(), GetName());
    return false;
}

void Animation::ReportStateNotFound(const std::string& name)
{
    KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(),
                        "The animation state %s could not be played because it couldn't be found!\nPlease attach an "
                        "animation clip with the name '%s' or call this function only for existing animations.",
                        name.c_str(), name.c_str());
}

void Animation::ReportStateNotAttached(AnimationState& state)
{
    KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(),
                        "The animation state %s could not be played because it is not attached to the animation "
                        "component!\nYou have to provide an animation state that is attached to the same animation "
                        "component.",
                        state.GetName().c_str());
}

// Creates the states on first use, so the lookup methods call this before they search. It does
// nothing once a state exists. If all the clips are null or not legacy, the list stays empty and
// the next call tries again, warnings included.
void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = GlobalAnimationTime();
    for (PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr || !IsLegacyClip(*clip))
            continue;
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, now, InitialWrapMode(*clip), false);
        m_States.push_back(state);
    }
    if (m_CullingType == kBasedOnRenderers)
        RebuildRendererList();
    // The new states have no curve tables until RebuildBindings has run. AddToManager has to come
    // after the states are in the list, because in a playing world it refuses a component without
    // states.
    m_Flags |= kRebind;
    AddToManager();
}

// Returns the first state with this exact name, building the states if needed. Queued clones carry
// a suffixed name, so the name of their source does not find them.
AnimationState* Animation::FindState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

// Compares addresses and does not read through the pointer, so it can be asked about a state that
// belongs to another component.
bool Animation::HasState(AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

AnimationState* Animation::GetState(const std::string& name)
{
    return FindState(name);
}

// Queued clones are counted too. Sorting, queuing and deletion move states about, so an index
// should not be kept across an update.
int32_t Animation::GetStateCount()
{
    BuildAnimationStates();
    return (int32_t)m_States.size();
}

AnimationState* Animation::GetStateAtIndex(int32_t index)
{
    BuildAnimationStates();
    return index >= 0 && index < (int32_t)m_States.size() ? m_States[index] : nullptr;
}

// A queue request becomes a queued start with no fade that waits for the layer of the state. Other
// modes are a cross-fade of length 0, which CrossFadeState carries out as an immediate cut.
bool Animation::Play(const std::string& name, int32_t playMode)
{
    if (playMode == kQueueRequest)
        PlayQueued(name, 0.0f, 0, 0);
    else
        CrossFade(name, 0.0f, playMode);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int32_t playMode)
{
    AnimationState* state = FindState(name);
    if (state == nullptr)
    {
        ReportStateNotFound(name);
        return;
    }
    CrossFadeState(*state, fadeLength, playMode, true);
}

// Unlike CrossFade, this leaves the other states and the queue alone, so several states can be
// brought to chosen weights side by side.
void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = FindState(name);
    if (state == nullptr)
    {
        ReportStateNotFound(name);
        return;
    }
    state->SetEnabled(true);
    state->FadeTo(targetWeight, fadeLength, false);
    state->SetFadeOutLength(fadeLength);
}

AnimationState* Animation::PlayQueued(const std::string& name, float fadeLength, int32_t queueMode, int32_t playMode)
{
    AnimationState* state = FindState(name);
    if (state == nullptr)
    {
        ReportStateNotFound(name);
        return nullptr;
    }
    return QueueState(*state, fadeLength, queueMode, playMode);
}

// Finds the state by its clip, not by name. A missing default clip returns false silently, while a
// default clip without a state is also logged.
bool Animation::PlayDefaultAnimation(int32_t playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
        {
            if (playMode == kQueueRequest)
                QueueState(*state, 0.0f, 0, 0);
            else
                CrossFadeState(*state, 0.0f, playMode, true);
            return true;
        }
    KAVRA_LOG_FORMAT_AT(LogMode::Log, GetInstanceID(), "Default clip could not be found in attached animations list.");
    return false;
}

// Brings the target in and the other affected states out, over fadeLength or at once when it is
// 0.001 or less. Callers that start queued clones pass clearQueue as false: the entries behind
// them must survive, and ProcessQueue is walking m_Queue by index during the call.
void Animation::CrossFadeState(AnimationState& target, float fadeLength, int32_t playMode, bool clearQueue)
{
    const int32_t layer = target.GetLayer();
    for (AnimationState* state : m_States)
    {
        if (!PlayModeAffects(*state, layer, playMode))
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->FadeTo(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            state->FadeTo(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    if (clearQueue)
    {
        // The entry leaves the queue here, but its clone stays in m_States, which owns it. The
        // clone may never have run, so kRemoveRequested is set directly, and the next
        // UpdateAnimation deletes it whether or not it is enabled.
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            if (PlayModeAffects(*clone, layer, playMode))
            {
                clone->Stop();
                clone->SetFlags(AnimationState::kRemoveWhenStopped | AnimationState::kRemoveRequested);
                m_Queue.erase(m_Queue.begin() + i);
            }
            else
                ++i;
        }
    }
    // A target that is not in m_States was not started by the loop above, which visits attached
    // states alone, so the caller gets an error in the log.
    if (!HasState(&target))
        ReportStateNotAttached(target);
}

// Queuing plays a separate copy, so the source can keep running with its own time and weight.
// Returns null for a source that is not attached, which QueueState reports.
AnimationState* Animation::CloneStateForQueue(AnimationState& source)
{
    BuildAnimationStates();
    if (!HasState(&source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    // A clone of "Walk" is named "Walk - Queued Clone" and keeps "Walk" as its parent name. Stop
    // and IsPlaying by name use the parent name to reach it, and RebuildBindings uses it to find
    // the source again.
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), GlobalAnimationTime(), source.GetWrapMode(), true);
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->InitQueuedClone(source);
    // Drops what the setters above marked, so it does not reach m_Flags through TakeDirtyBits. The
    // one thing needed, a new sort, is asked for explicitly below.
    clone->ClearDirtyBits();
    m_States.push_back(clone);
    m_Flags |= kResort;
    return clone;
}

AnimationState* Animation::QueueState(AnimationState& source, float fadeLength, int32_t queueMode, int32_t playMode)
{
    AnimationState* clone = CloneStateForQueue(source);
    if (clone == nullptr)
    {
        ReportStateNotAttached(source);
        return nullptr;
    }
    // Makes the clone a one-shot: it is meant to be removed once it stops, whichever of the two
    // ways below starts it.
    clone->SetFlags(AnimationState::kRemoveWhenStopped);
    if (queueMode != 0)
        CrossFadeState(*clone, fadeLength, playMode, false);
    else
    {
        QueuedAnimation entry;
        entry.playMode = playMode;
        entry.fadeLength = fadeLength;
        entry.state = clone;
        m_Queue.push_back(entry);
    }
    return clone;
}

// Starts the queued entries whose fade is at least as long as what is left of the states they wait
// for, so the fade overlaps the end. With a clip of 2 s at 1.5 s, 0.5 s remain: an entry with a
// fade of 0.5 starts now, one with 0.2 waits. If nothing in scope is enabled, 0 remains and an
// entry with a fade of 0 or more starts at once.
bool Animation::ProcessQueue()
{
    bool started = false;
    bool haveRemaining = false;
    int32_t remainingLayer = 0;
    bool remainingAll = false;
    float remaining = 0.0f;
    for (size_t i = 0; i < m_Queue.size();)
    {
        QueuedAnimation& entry = m_Queue[i];
        const bool all = (entry.playMode & kStopAll) != 0;
        const int32_t layer = entry.state->GetLayer();
        // The remaining time depends on the scope alone, that is on kStopAll or the layer.
        // Consecutive entries with the same scope reuse it instead of walking the states again.
        if (!haveRemaining || remainingAll != all || (!all && remainingLayer != layer))
        {
            remaining = 0.0f;
            for (AnimationState* state : m_States)
            {
                if (!state->GetEnabled() || (!all && state->GetLayer() != layer))
                    continue;
                const int32_t mode = state->GetWrapMode();
                const float left = (mode == kWrapDefault || mode == kWrapOnce)
                                       ? (float)(state->GetLength() - state->GetTime())
                                       : kNoEnd;
                // The longest remainder counts, so an entry waits for the last state in its scope
                // to finish.
                remaining = std::max(remaining, left);
            }
            haveRemaining = true;
            remainingAll = all;
            remainingLayer = layer;
        }
        if (entry.fadeLength >= remaining)
        {
            // Copied because the erase invalidates the reference into m_Queue.
            const QueuedAnimation start = entry;
            m_Queue.erase(m_Queue.begin() + i);
            CrossFadeState(*start.state, start.fadeLength, start.playMode, false);
            started = true;
            // The clone just started is now enabled and counts as a state to wait for. Computing
            // the time again makes a second entry wait for the first, instead of both starting in
            // the same pass.
            haveRemaining = false;
        }
        else
            ++i;
    }
    return started;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

// Clones are matched by the name of their source, so stopping "Walk" also stops its running clones
// and drops those still waiting.
void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_States)
    {
        const std::string& match = state->IsClone() ? state->GetParentName() : state->GetName();
        if (match == name)
            state->Stop();
    }
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&](const QueuedAnimation& entry) { return entry.state->GetParentName() == name; }),
                  m_Queue.end());
}

// Sets the time alone: enabled states go on playing from the start, and weights and queue stay as
// they are.
void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0f);
}

void Animation::Rewind(const std::string& name)
{
    // Without states there is nothing to rewind, and FindState would build them just for this
    // call.
    if (m_States.empty())
        return;
    if (AnimationState* state = FindState(name))
        state->SetTime(0.0f);
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

// A clone started from the queue also counts as playing under the name of its source, even when
// the source itself is disabled.
bool Animation::IsPlaying(const std::string& name)
{
    AnimationState* state = FindState(name);
    if (state != nullptr && state->GetEnabled())
        return true;
    for (AnimationState* other : m_States)
        if (other->IsClone() && other->GetParentName() == name && other->GetEnabled())
            return true;
    return false;
}

// Attaches the clip itself when it is used whole and under its own name, otherwise a copy. An
// entry with the same name is replaced rather than doubled. If states already exist, the state of
// that name is replaced as well.
void Animation::AddClip(AnimationClip& source, const std::string& name, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    if (!IsLegacyClip(source))
        return;
    AnimationClip* clip = &source;
    // INT_MIN and INT_MAX together mean no frame range. If either bound is given, or a loop frame
    // is wanted, the curves have to be cut from the source.
    const bool wholeClip = !addLoopFrame && firstFrame == INT_MIN && lastFrame == INT_MAX;
    if (!wholeClip || name != source.GetName())
    {
        const float rate = source.GetSampleRate();
        // The rate is the divisor that turns frames into seconds below, so zero, negative and
        // non-finite values are refused. A whole-clip copy does not divide and is not held to
        // this.
        if (!wholeClip && !(std::isfinite(rate) && rate > 0.0f))
        {
            KAVRA_LOG_FORMAT_AT(LogMode::Error, source.GetInstanceID(),
                                "The AnimationClip '%s' has no usable sample rate (%f): a frame range cannot be taken "
                                "from it.",
                                source.GetName(), rate);
            return;
        }
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        // The name is set after the copy so that the copied data cannot overwrite it. The source
        // keeps its own name, because other users may share that clip.
        CopySerialized(source, *clip);
        clip->SetName(name.c_str());
        if (!wholeClip)
        {
            // The copy arrives with the full curves, so they are cleared before the range is
            // filled in. At 30 frames per second, frames 15 to 45 become the seconds 0.5 to 1.5.
            clip->ClearCurves();
            CopyClipRange(source, *clip, (float)firstFrame / rate, (float)lastFrame / rate, addLoopFrame);
        }
        clip->PostLoad(0);
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing != nullptr && name == existing->GetName())
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // Before the first use there are no states to update: BuildAnimationStates will pick the clip
    // up from m_Animations.
    if (m_States.empty())
        return;
    // The new state needs a curve table, and clones of a replaced state get theirs again in
    // RebuildBindings, which looks up their source by name.
    m_Flags |= kRebind;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i]->GetName() == name)
        {
            DeleteState(i);
            break;
        }
    AnimationState* state = new AnimationState();
    state->Init(name, clip, GlobalAnimationTime(), InitialWrapMode(*clip), false);
    m_States.push_back(state);
}

// Matches by object, not by name. Queued clones play the same clip as their source, so the loop
// over the states removes them as well. If the clip was not attached, nothing changes.
void Animation::RemoveClip(AnimationClip& clip)
{
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&](PPtr<AnimationClip>& entry) { return (AnimationClip*)entry == &clip; }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    // Walks backwards because DeleteState erases at the index: the elements that move down have
    // already been visited.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetClip() == &clip)
            DeleteState(i);
    m_Flags |= kRebind;
}

// Matches by the name of the clip in the list and by the name of the state. The two can differ if
// a clip was renamed after its state was made.
void Animation::RemoveClip(const std::string& name)
{
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&](PPtr<AnimationClip>& entry) {
                                          AnimationClip* clip = entry;
                                          return clip != nullptr && name == clip->GetName();
                                      }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetName() == name)
            DeleteState(i);
    m_Flags |= kRebind;
}

// The one place that removes a single state. The index must be valid, and later states move down
// by one, so a caller that loops must allow for that.
void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index];
    // Queue entries hold plain pointers to clones, so they are dropped before the state is
    // deleted.
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&](const QueuedAnimation& entry) { return entry.state == state; }),
                  m_Queue.end());
    // Clones share the table of their source: they go with it.
    if (!state->IsClone())
        for (size_t i = m_States.size(); i-- > 0;)
            if (m_States[i]->IsClone() && m_States[i]->GetCurveTable() == state->GetCurveTable() &&
                state->GetCurveTable() != nullptr)
                m_States[i]->FreeCurveTable();
    m_States.erase(m_States.begin() + index);
    delete state;
    // m_ActiveStates may still hold the deleted pointer. A count of 0 makes the next sample
    // collect the states and their masks afresh before blending from them.
    m_ActiveStateCount = 0;
}

// Keeps the list sorted and free of duplicates: adding 1 to {0, 2} gives {0, 1, 2}, and adding 2
// again changes nothing. SyncLayers therefore handles a layer once per update.
void Animation::SyncLayer(int32_t layer)
{
    auto at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

void Animation::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

// Brings the enabled states of a synced layer to one common phase and cycle rate. Take lengths 1
// and 2, speed 1, weights 0.5 and both times at 0.5. The average rate is 0.75 cycles per second,
// giving speeds 0.75 and 1.5, and the average phase is 0.375, giving times 0.375 and 0.75.
void Animation::SyncLayers()
{
    for (int32_t layer : m_SyncedLayers)
    {
        float total = 0.0f, speedSum = 0.0f, timeSum = 0.0f;
        for (AnimationState* state : m_States)
        {
            if (!state->GetEnabled() || state->GetLayer() != layer)
                continue;
            const float w = std::max(state->GetWeight(), 0.0f);
            const float length = state->GetLength();
            total += w;
            speedSum += state->GetSpeed() / length * w;
            timeSum += (float)(state->GetTime() / length) * w;
        }
        // Written as a negated comparison so that a NaN total is skipped too. A layer with almost
        // no weight keeps its own speeds and times.
        if (!(total > 0.0001f))
            continue;
        const float speed = speedSum / total, time = timeSum / total;
        for (AnimationState* state : m_States)
        {
            if (!state->GetEnabled() || state->GetLayer() != layer)
                continue;
            state->SetEffectiveSpeed(state->GetLength() * speed);
            state->SetTime(state->GetLength() * time);
        }
    }
}

// Advances the component to the given time: layers are synced first so that states move on from a
// common phase, then times advance, then the queue is served, and at most one sample follows.
void Animation::UpdateAnimation(double now)
{
    SyncLayers();
    bool sampleNeeded = false;
    std::vector<AnimationState*> stopped;
    // Handlers may add or delete states: the bounds are read again after every state.
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled())
        {
            const bool didStop = state->UpdateTime(now, *this);
            // UpdateTime can run handlers that change the list. If this slot now holds another
            // state, the old pointer may be gone, so it is just compared, and the loop goes on
            // with whatever is at i.
            if (i >= m_States.size() || m_States[i] != state)
                continue;
            if (didStop && (state->GetFlags() & AnimationState::kRemoveRequested) == 0)
                stopped.push_back(state);
        }
        if (state->Counts())
            sampleNeeded = true;
        m_Flags |= state->TakeDirtyBits();
        // Checked outside the enabled test because a clone dropped from the queue may never have
        // been enabled and still has to be deleted.
        if ((state->GetFlags() & AnimationState::kRemoveRequested) != 0)
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            DeleteState(i);
            m_Flags |= kResort;
            continue;
        }
        ++i;
    }
    // Served after the times have advanced, so a clip that ends in this update hands over to its
    // successor before the sample, with no frame in between.
    if (ProcessQueue())
        sampleNeeded = true;
    // The two loops over the stopped states bracket the sample, so that a state which ended in
    // this update can still contribute its last pose. The restoring loop runs after SampleInternal
    // even when that returned early.
    for (AnimationState* state : stopped)
        state->PrepareFinalSample();
    if (!stopped.empty())
        sampleNeeded = true;
    if (sampleNeeded)
        SampleInternal();
    for (AnimationState* state : stopped)
        state->RestoreAfterFinalSample();
}

// Fetches the arrays that PrefetchForUpdate and the blend passes walk. Prefetches are hints and do
// not fault, so the null data pointer of an empty vector does no harm.
void Animation::PrefetchBuffers() const
{
    __builtin_prefetch(m_States.data());
    __builtin_prefetch(m_BoundCurves.data());
    __builtin_prefetch(reinterpret_cast<const char*>(m_BoundCurves.data()) + 64);
    __builtin_prefetch(m_AffectedTransforms.data());
}

// Reads the pointer arrays itself, so it gains from PrefetchBuffers having been called some time
// before.
void Animation::PrefetchForUpdate() const
{
    for (const AnimationState* state : m_States)
    {
        __builtin_prefetch(state);
        __builtin_prefetch(reinterpret_cast<const char*>(state) + 64);
    }
    for (const Transform* transform : m_AffectedTransforms)
    {
        __builtin_prefetch(transform);
        __builtin_prefetch(&transform->GetLocalRotation());
    }
}

// Applies the current times and weights without advancing anything: no layer sync, no queue, no
// final pose for stopped states.
void Animation::Sample()
{
    bool counts = false;
    for (AnimationState* state : m_States)
    {
        // Taken from all the states, even once one is known to count, so that no change is missing
        // from m_Flags when SampleInternal looks at them.
        m_Flags |= state->TakeDirtyBits();
        counts = counts || state->Counts();
    }
    if (counts)
        SampleInternal();
}

// Stable, because two clones of one source have the same layer and name and should keep the order
// in which they were queued.
void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(), &PlaysBefore);
}

// Gathers the properties animated by the clips, resolves them to memory under this object's
// transform and fills a curve table for the states. Clears kRebind at the end.
void Animation::RebuildBindings()
{
    // Clips that animate the same property share one entry in the set. The position in the set is
    // the index used for m_BoundCurves and the curve tables.
    CurveIDSet set;
    auto add = [](const std::string& path, int32_t classID, const std::string& attribute, MonoScript* script,
                      uint32_t& cached) {
        CurveID id;
        id.path = path;
        id.classID = classID;
        id.attribute = attribute;
        id.script = script;
        // 0 stands for not computed yet, so the hash is worked out once and kept in the curve. It
        // covers path and attribute but not classID or script, which are stored in the ID beside
        // it.
        if (cached == 0)
            cached = ComputeCurveIDHash(path, attribute);
        id.hash = cached;
        return id;
    };
    for (AnimationState* state : m_States)
    {
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            set.Insert(add(curve.path, ClassID_Transform, "m_LocalRotation", nullptr, curve.hash));
        for (Vector3Curve& curve : clip->GetPositionCurves())
            set.Insert(add(curve.path, ClassID_Transform, "m_LocalPosition", nullptr, curve.hash));
        for (Vector3Curve& curve : clip->GetScaleCurves())
            set.Insert(add(curve.path, ClassID_Transform, "m_LocalScale", nullptr, curve.hash));
        for (FloatCurve& curve : clip->GetFloatCurves())
            set.Insert(add(curve.path, curve.classID, curve.attribute, curve.script, curve.hash));
    }
    Transform* root = GetGameObjectPtr() != nullptr
                          ? AsTransform(GetGameObjectPtr()->QueryComponentExactType(ClassID_Transform))
                          : nullptr;
    m_BoundCurves.clear();
    m_ScriptFieldGuards.clear();
    m_AffectedTransforms.clear();
    // The count stored for the old targets says nothing about the new ones, so the next check has
    // to go through them all.
    m_TargetsCheckedAt = kTargetsUnchecked;
    if (root != nullptr)
    {
        BindCurves(GetCurveBinder(), set, *root, m_BoundCurves, m_AffectedTransforms, m_TransformChangeMask);
        for (size_t k = 0; k < m_BoundCurves.size(); ++k)
        {
            const BoundCurve& bound = m_BoundCurves[k];
            // A target inside a script instance moves when the behaviour rebuilds that instance,
            // although the behaviour keeps its ID. Instance and script are remembered so that
            // BoundTargetsAreCurrent can notice.
            if (bound.targetType != 0 && bound.targetObject != nullptr &&
                IsInsideScriptInstance(*bound.targetObject, bound.targetPtr))
            {
                const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(bound.targetObject);
                m_ScriptFieldGuards.push_back({k, behaviour->GetInstance(), behaviour->GetScript()});
            }
        }
        for (AnimationState* state : m_States)
        {
            if (state->IsClone())
                continue;
            // One slot per property in the set. A slot left null means that this state does not
            // animate the property, and the blend passes test for that.
            state->AllocateCurveTable(set.size());
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            AnimationState::CurvePointer* table = state->GetCurveTable();
            auto place = [&](void* curve, int32_t keys, const std::string& path, int32_t classID,
                             const std::string& attribute, MonoScript* script, uint32_t hash) {
                // A curve with fewer than two keys is left out, so the state does not take part in
                // that property. It also means that a curve in the table has a key 0, which
                // BlendAdditive reads.
                if (keys < 2)
                    return;
                CurveID id;
                id.path = path;
                id.classID = classID;
                id.attribute = attribute;
                id.script = script;
                id.hash = hash;
                const int32_t k = set.Find(id);
                if (k < 0)
                    return;
                const BoundCurve& bound = m_BoundCurves[k];
                const int32_t type = bound.targetType & 0xF;
                // The mixing filter applies to position, rotation and scale. Other properties are
                // placed even if their object lies outside the mixed transforms.
                if (type >= kBindTransformPosition && type <= kBindTransformScale &&
                    !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                    return;
                table[k] = curve;
            };
            // The hashes passed here were filled in by the first pass over the clips, so that pass
            // has to come first.
            for (QuaternionCurve& c : clip->GetRotationCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, ClassID_Transform, "m_LocalRotation", nullptr, c.hash);
            for (Vector3Curve& c : clip->GetPositionCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, ClassID_Transform, "m_LocalPosition", nullptr, c.hash);
            for (Vector3Curve& c : clip->GetScaleCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, ClassID_Transform, "m_LocalScale", nullptr, c.hash);
            for (FloatCurve& c : clip->GetFloatCurves())
                place(&c.curve, c.curve.GetKeyCount(), c.path, c.classID, c.attribute, c.script, c.hash);
        }
        // Clones read their source's fresh table.
        for (AnimationState* clone : m_States)
        {
            if (!clone->IsClone())
                continue;
            for (AnimationState* source : m_States)
                if (!source->IsClone() && source->GetName() == clone->GetParentName())
                {
                    // Needs the table made in the loop above, hence the separate pass. The source
                    // is found by name because AddClip may have replaced the original state
                    // object.
                    clone->InitQueuedClone(*source);
                    break;
                }
        }
    }
    // The fresh bound curves do not carry the masks in userWord, so the next sample has to compute
    // them again.
    m_ActiveStateCount = 0;
    m_Flags &= ~kRebind;
}

void Animation::WriteBlended(size_t property, AnimationState* const* states, const float* weights, int32_t count,
                             Object*& lastNotified)
{
    BoundCurve& bound = m_BoundCurves[property];
    // The low four bits hold the kind of target, which decides the type of the curve and of the
    // memory behind targetPtr. Callers pass just states that have a curve in this slot, so the
    // casts below do not meet null.
    const int32_t type = bound.targetType & 0xF;
    switch (type)
    {
    case kBindNone:
        return;
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>(states[i]->GetCurveTable()[property]);
            sum += EvaluateClampInline(*curve, states[i]->GetWrappedTime()) * weights[i];
        }
        Transform* transform = static_cast<Transform*>(bound.targetObject);
        if (type == kBindTransformPosition)
            *static_cast<Vector3f*>(bound.targetPtr) = sum;
        else
        {
            *static_cast<Vector3f*>(bound.targetPtr) = sum;
            // The scale was written straight to memory, past the transform, so its classification
            // has to be brought up to date by hand.
            transform->ClassifyLocalScale();
        }
        return;
    }
    case kBindTransformRotation:
    {
        Quaternionf q(0.0f, 0.0f, 0.0f, 0.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            AnimationCurveQuat* curve = static_cast<AnimationCurveQuat*>(states[i]->GetCurveTable()[property]);
            const Quaternionf r = EvaluateClampInline(*curve, states[i]->GetWrappedTime());
            float w = weights[i];
            // q and -q are the same rotation, so a sample on the far side is added with its sign
            // flipped. With (0,0,0,1) and (0,0,0,-1) at weight 0.5 the sum is (0,0,0,1); without
            // the flip the two would cancel out. The first sample meets a zero sum and keeps its
            // sign.
            if (q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w < 0.0f)
                w = -w;
            q = Quaternionf(q.x + w * r.x, q.y + w * r.y, q.z + w * r.z, q.w + w * r.w);
        }
        *static_cast<Quaternionf*>(bound.targetPtr) = NormalizedOrIdentity(q);
        return;
    }
    default:
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < count; ++i)
        {
            AnimationCurve* curve = static_cast<AnimationCurve*>(states[i]->GetCurveTable()[property]);
            sum += EvaluateClampInline(*curve, states[i]->GetWrappedTime()) * weights[i];
        }
        if (type == kBindFloat || type == kBindBool)
        {
            // One post-load per run of consecutive writes to one object.
            if (lastNotified != nullptr && lastNotified != bound.targetObject)
                lastNotified->PostLoad(0);
            // The object written last is still owed its post-load. The next change of object pays
            // it, or the blend pass after its loop.
            lastNotified = bound.targetObject;
        }
        SetBoundCurveFloatValue(bound, sum);
        return;
    }
    }
}

// The path for more states than the cache holds. Layer weights are worked out anew for each bound
// property, as the set of states that animate it can differ.
void Animation::BlendGeneral()
{
    const int32_t count = (int32_t)m_States.size();
    ScratchArray<float> weights(count);
    ScratchArray<AnimationState*> contributing(count);
    ScratchArray<float> contributingWeights(count);
    Object* lastNotified = nullptr;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        if (m_BoundCurves[k].targetType == 0)
            continue;
        AnimationState* const* states = m_States.data();
        auto eligible = [&](int32_t i) {
            return BlendsNormally(*states[i]) && states[i]->GetCurveTable() != nullptr &&
                   states[i]->GetCurveTable()[k] != nullptr;
        };
        LayerWeights(states, count, eligible, weights.data());
        int32_t n = 0;
        // States at or below 0.0001 are dropped to save evaluating their curves. If none is left,
        // the property is not written and keeps its value.
        for (int32_t i = 0; i < count; ++i)
            if (eligible(i) && weights[i] > 0.0001f)
            {
                contributing[n] = states[i];
                contributingWeights[n++] = weights[i];
            }
        if (n > 0)
            WriteBlended(k, contributing.data(), contributingWeights.data(), n, lastNotified);
    }
    if (lastNotified != nullptr)
        lastNotified->PostLoad(0);
}

// Uses the mask that SampleInternal stored per property: bit i set means that m_ActiveStates[i]
// has a curve for it. Equal masks give equal weights, so neighbouring properties with the same
// mask share one computation.
void Animation::BlendCached()
{
    const int32_t count = m_ActiveStateCount;
    float weights[kMaxCachedStates];
    AnimationState* contributing[kMaxCachedStates];
    float contributingWeights[kMaxCachedStates];
    uint32_t previousMask = 0;
    int32_t n = 0;
    Object* lastNotified = nullptr;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const uint32_t mask = m_BoundCurves[k].userWord;
        // No active state animates the property, so it keeps its value. Skipping 0 also lets
        // previousMask start at 0 and still forces a computation for the first real mask.
        if (mask == 0 || m_BoundCurves[k].targetType == 0)
            continue;
        // Clearing the lowest set bit leaves 0 just when a single bit is set: 0100 & 0011 is 0,
        // while 0110 & 0101 is 0100.
        if (mask != previousMask && (mask & (mask - 1)) == 0)
        {
            // One state alone: its weight normalises to exactly 1 whatever its size (x / x), to 0
            // for an infinite one (the general pass meets inf * 0), as the general pass gives.
            AnimationState* state = m_ActiveStates[__builtin_ctz(mask)];
            contributing[0] = state;
            contributingWeights[0] = std::isfinite(state->GetWeight()) ? 1.0f : 0.0f;
            n = 1;
            previousMask = mask;
        }
        else if (mask != previousMask)
        {
            int32_t groupOf[kMaxCachedStates];
            float groupSums[kMaxCachedStates + 1];
            float factors[kMaxCachedStates + 1];
            LayerWeightsInto(
                m_ActiveStates, count, [mask](int32_t i) { return (mask >> i) & 1u; }, weights, groupOf, groupSums,
                factors);
            n = 0;
            for (int32_t i = 0; i < count; ++i)
                if ((mask >> i) & 1u)
                {
                    contributing[n] = m_ActiveStates[i];
                    contributingWeights[n++] = weights[i];
                }
            previousMask = mask;
        }
        WriteBlended(k, contributing, contributingWeights, n, lastNotified);
    }
    if (lastNotified != nullptr)
        lastNotified->PostLoad(0);
}

// Adds, for position, rotation and scale, how far a state has moved from the first key of its
// curve, scaled by its weight. It reads the value now in the target, so it has to run after the
// normal blend. Layers play no part.
void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
        if (state->Counts() && state->GetBlendMode() == 1 && state->GetCurveTable() != nullptr)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        BoundCurve& bound = m_BoundCurves[k];
        const int32_t type = bound.targetType & 0xF;
        if (type < kBindTransformPosition || type > kBindTransformScale)
            continue;
        bool written = false;
        if (type == kBindTransformRotation)
        {
            Quaternionf value = *static_cast<Quaternionf*>(bound.targetPtr);
            for (AnimationState* state : additive)
            {
                AnimationCurveQuat* curve = static_cast<AnimationCurveQuat*>(state->GetCurveTable()[k]);
                if (curve == nullptr)
                    continue;
                // Clamped so that a weight above 1 does not exaggerate the movement and a negative
                // one does not reverse it.
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Quaternionf r = curve->GetKey(0).value;
                const Quaternionf e = curve->EvaluateClamp(state->GetWrappedTime());
                // The conjugate of the first key times the current value gives the rotation made
                // since that key. The conjugate stands in for the inverse, which holds for unit
                // quaternions.
                Quaternionf d = QuatProduct(Quaternionf(-r.x, -r.y, -r.z, r.w), e);
                // Takes the representation with w of 0 or more, so the scaling below goes the
                // short way round.
                if (d.w < 0.0f)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                // Moves from the identity towards d by w and normalises. With d = (0, 0, 0.6, 0.8)
                // and w = 0.5 this is (0, 0, 0.3, 0.9) before normalising; w = 0 gives the
                // identity and w = 1 gives d.
                d = NormalizedOrIdentity(Quaternionf(d.x * w, d.y * w, d.z * w, (d.w - 1.0f) * w + 1.0f));
                value = QuatProduct(value, d);
                written = true;
            }
            if (written)
                *static_cast<Quaternionf*>(bound.targetPtr) = NormalizedOrIdentity(value);
            continue;
        }
        Vector3f value = *static_cast<Vector3f*>(bound.targetPtr);
        for (AnimationState* state : additive)
        {
            AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>(state->GetCurveTable()[k]);
            if (curve == nullptr)
                continue;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            // If the first key is 1.0, the curve is now at 1.4 and the weight is 0.5, this adds
            // 0.2.
            value += (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * w;
            written = true;
        }
        if (written)
        {
            *static_cast<Vector3f*>(bound.targetPtr) = value;
            if (type == kBindTransformScale)
                static_cast<Transform*>(bound.targetObject)->ClassifyLocalScale();
        }
    }
}

// Tells whether the addresses in m_BoundCurves may still be written to. SampleInternal asks before
// each blend and binds again on false.
bool Animation::BoundTargetsAreCurrent()
{
    // While no object has left the instance-ID map since the last full check, every target found
    // then is still there under its ID.
    const uint64_t unregistered = Object::GetUnregisterCount();
    if (m_TargetsCheckedAt != unregistered)
    {
        // Looks the object up by ID and compares addresses. The stored pointer may belong to a
        // destroyed object and must not be read through here.
        for (const BoundCurve& bound : m_BoundCurves)
            if (bound.targetType != 0 && Object::IDToPointerNoLoad(bound.targetInstanceID) != bound.targetObject)
                return false;
        m_TargetsCheckedAt = unregistered;
    }
    // A behaviour that changed its script or rebuilt its instance left the bound addresses behind.
    for (const ScriptFieldGuard& guard : m_ScriptFieldGuards)
    {
        // Reads through the target, so this loop has to follow the ID check above.
        const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(m_BoundCurves[guard.property].targetObject);
        if (behaviour->GetInstance() != guard.instance || behaviour->GetScript() != guard.script)
            return false;
    }
    return true;
}

// The order matters: stale targets are dropped first, then the bindings and tables are rebuilt,
// then the states sorted, and the blend passes rely on all three.
void Animation::SampleInternal()
{
    if (!BoundTargetsAreCurrent())
    {
        m_BoundCurves.clear();
        m_ScriptFieldGuards.clear();
        m_TargetsCheckedAt = kTargetsUnchecked;
        m_Flags |= kRebind;
    }
    if ((m_Flags & kRebind) != 0)
        RebuildBindings();
    if ((m_Flags & kResort) != 0)
    {
        SortStates();
        m_Flags &= ~kResort;
        // Bit numbers in the masks follow the old order of the states, so the cached set must not
        // be reused.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;

    AnimationState* collected[kMaxCachedStates];
    int32_t count = 0;
    bool useCache = true;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (!BlendsNormally(*m_States[i]) || m_States[i]->GetCurveTable() == nullptr)
            continue;
        // One more state than the fixed arrays and the mask bits can hold: BlendGeneral handles
        // any number.
        if (count == kMaxCachedStates)
        {
            useCache = false;
            break;
        }
        collected[count++] = m_States[i];
    }
    if (!useCache)
        BlendGeneral();
    else
    {
        // The masks stay valid while the same states are active in the same order. Weights and
        // times may change freely, as BlendCached reads them on each call.
        bool same = count == m_ActiveStateCount;
        for (int32_t i = 0; same && i < count; ++i)
            same = collected[i] == m_ActiveStates[i];
        if (!same)
        {
            std::copy(collected, collected + count, m_ActiveStates);
            m_ActiveStateCount = count;
            for (size_t k = 0; k < m_BoundCurves.size(); ++k)
            {
                uint32_t mask = 0;
                for (int32_t l = 0; l < count; ++l)
                    if (collected[l]->GetCurveTable()[k] != nullptr)
                        mask |= 1u << l;
                // If the active states 0 and 2 have a curve for the property and state 1 has none,
                // the mask is 101 in binary, which is 5.
                m_BoundCurves[k].userWord = mask;
            }
        }
        if (count > 0)
            BlendCached();
    }
    BlendAdditive();
    // The values went straight into the transforms' memory, so the change is announced here, once
    // per affected transform and after both blend passes.
    const uint32_t mask = m_TransformChangeMask | (m_AnimatePhysics ? 0x10u : 0u);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}

// --- Loading, activation, manager membership and culling ---

void Animation::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // The culling type may have changed with the loaded data, so the old list is dropped whatever
    // the new type is. Without states the rebuild is left to BuildAnimationStates.
    ClearRendererList();
    if (m_CullingType == kBasedOnRenderers && !m_States.empty())
        RebuildRendererList();
    if (m_PlayAutomatically && (mode & (0x1 | 0x4 | 0x8)) != 0 && GetGameObjectPtr() != nullptr &&
        GetGameObjectPtr()->IsActive() && IsWorldPlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // In this mode the states, the queue and the bindings are kept as they are.
    if (mode == 1)
        return;
    Stop();
    // The bound addresses are not kept while the component is inactive, since the hierarchy may
    // change meanwhile. The flag makes the next sample bind again.
    m_BoundCurves.clear();
    m_ScriptFieldGuards.clear();
    m_TargetsCheckedAt = kTargetsUnchecked;
    m_Flags |= kRebind;
}

// Decides membership from scratch: it unlinks first and links again just if the conditions hold,
// so calling it also removes a component that no longer qualifies. In a world that is not playing,
// an active object is enough.
void Animation::AddToManager()
{
    m_Node.Unlink();
    AnimationManager* manager = GetAnimationManagerPtr();
    if (manager == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    if (!IsWorldPlaying())
    {
        if (active)
            manager->AddToNormalList(*this);
        return;
    }
    if (!GetEnabled() || !(m_Visible || m_CullingType == kAlwaysAnimate) || !active || m_States.empty())
        return;
    if (m_AnimatePhysics)
        manager->AddToPhysicsList(*this);
    else
        manager->AddToNormalList(*this);
}

void Animation::RemoveFromManager()
{
    m_Node.Unlink();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    AnimationManager* manager = GetAnimationManagerPtr();
    // A component that is not listed stays so. AddToManager reads the new setting when it is added
    // later.
    if (m_Node.IsInList() && manager != nullptr)
    {
        if (animatePhysics)
            manager->AddToPhysicsList(*this);
        else
            manager->AddToNormalList(*this);
    }
}

void Animation::SetCullingType(int32_t type)
{
    // The values 2 and 3 are stored as kBasedOnRenderers, so the comparisons below deal with a
    // single value for renderer culling.
    const int32_t stored = (type == 2 || type == 3) ? kBasedOnRenderers : type;
    const int32_t old = m_CullingType;
    m_CullingType = stored;
    // Taken out before the renderer list is rebuilt below, because the rebuild ends in SetVisible,
    // which may put the component back.
    if (old == kAlwaysAnimate && stored != kAlwaysAnimate)
        RemoveFromManager();
    if (old == kBasedOnRenderers && stored != kBasedOnRenderers)
        ClearRendererList();
    if (stored == kAlwaysAnimate && !m_Node.IsInList())
        AddToManager();
    else if (stored == kBasedOnRenderers && !m_States.empty())
        RebuildRendererList();
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_Node.IsInList();
    AddToManager();
    // A component that has just been listed may hold an old pose, so it is brought up to the
    // current time at once instead of at the next regular update.
    if (!wasListed && m_Node.IsInList())
        UpdateAnimation(GlobalAnimationTime());
}

bool Animation::AnyRendererVisible() const
{
    for (Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animation::ClearRendererList()
{
    // The callback and user data must be the same pair that RebuildRendererList passed to
    // AddEvent.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&Animation::RendererEvent, this);
    m_Renderers.clear();
}

// Collects a renderer from the objects at and below this one and listens to its events. The walk
// uses its own stack, so a deep hierarchy does not deepen the call stack.
void Animation::RebuildRendererList()
{
    ClearRendererList();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
    std::vector<Transform*> stack;
    if (root != nullptr)
        stack.push_back(root);
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (GameObject* owner = transform->GetGameObjectPtr())
            if (Renderer* renderer = static_cast<Renderer*>(owner->QueryComponent(ClassID_Renderer)))
            {
                m_Renderers.push_back(renderer);
                renderer->AddEvent(&Animation::RendererEvent, this);
            }
        // Pushed in reverse so that the children are popped, and their renderers listed, in their
        // natural order.
        for (int32_t i = transform->GetChildrenCount(); i-- > 0;)
            if (Transform* child = transform->GetChildPtr(i))
                stack.push_back(child);
    }
    // Events report changes from now on, so the starting state has to be worked out once by asking
    // the renderers.
    SetVisible(AnyRendererVisible());
}

// Kind 0 settles visibility at once, since one visible renderer is enough. Kind 1 has to ask the
// rest, as another renderer may still be visible.
void Animation::RendererEvent(void* userData, Object* sender, int32_t kind)
{
    Animation& animation = *static_cast<Animation*>(userData);
    if (kind == 0)
        animation.SetVisible(true);
    else if (kind == 1)
        animation.SetVisible(animation.AnyRendererVisible());
    else if (kind == 2)
    {
        std::vector<Renderer*>& list = animation.m_Renderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == sender)
            {
                // The order of the list does not matter, so the last entry fills the gap. The
                // sender is dropped before visibility is asked again, and ClearRendererList will
                // not touch it later.
                list[i] = list.back();
                list.pop_back();
                break;
            }
        animation.SetVisible(animation.AnyRendererVisible());
    }
}
