/*
 * Keeps the playback state of one clip: its time, wrapped time, weight, fade and event position.
 * UpdateTime drives it by advancing the time, firing the events passed on the way, storing the
 * wrapped time and finishing with UpdateFading, which returns true when a fade has stopped the
 * state. Event handlers can change the state in the middle of an update, so the code checks for
 * that after each call. The state is also linked into its clip's list, through which it learns
 * that the clip has changed or gone away.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const float kUnbounded = std::numeric_limits<float>::infinity();

// Flooring rounds downwards, so times before the start also land in the range. With start 1 and
// length 2, time 0.5 becomes 2.5. The arithmetic is in double to keep precision when the unwrapped
// time has grown large.
float LoopedTime(double t, float start, float length)
{
    const double local = t - start;
    return (float)(local - length * std::floor(local / length) + start);
}

float PingPongedTime(float t, float start, float length)
{
    const float local = t - start;
    return start + length - std::fabs(local - 2.0f * length * std::floor(local / (2.0f * length)) - length);
}

int SpeedSign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}
} // namespace

// The range excludes its end: at exactly t == end, a loop returns to the start, while the clamping
// modes return the end. Default and unknown modes pass the time through unchanged.
float WrapTime(float t, float start, float end, int32_t wrapMode)
{
    const float length = end - start;
    if (t >= end || t < start)
    {
        if (wrapMode == kWrapLoop || wrapMode == kWrapPingPong)
        {
            // A range of length 0 (all keys at one time) has no cycle to repeat.
            if (!(length > 0.0f))
                return start;
            return wrapMode == kWrapLoop ? LoopedTime(t, start, length) : PingPongedTime(t, start, length);
        }
        if (wrapMode == kWrapOnce || wrapMode == kWrapClampForever)
            return t >= end ? end : start;
    }
    return t;
}

namespace
{
// One hook shared by all states. While it is null, the destructor releases no script handle.
AnimationState::ScriptHandleRelease* s_ScriptHandleRelease = nullptr;
}

void AnimationState::SetScriptHandleRelease(ScriptHandleRelease* release)
{
    s_ScriptHandleRelease = release;
}

AnimationState::AnimationState()
{
    // The back pointer lets code that walks a clip's list get from a node to its state.
    m_ClipNode.state = this;
}

AnimationState::~AnimationState()
{
    if (m_ScriptHandle != 0 && s_ScriptHandleRelease != nullptr)
        s_ScriptHandleRelease(m_ScriptHandle);
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    FreeCurveTable();
    // Without this the clip's list would keep a link to freed memory.
    m_ClipNode.RemoveFromList();
}

// Resets playback to a disabled state of weight 0 on layer 0 and links it directly behind the head
// of the clip's list. The range and wrap mode must be in place before the wrapped time and stop
// time are worked out near the end.
void AnimationState::Init(const std::string& name, AnimationClip* clip, double now, int32_t wrapMode, bool isClone)
{
    m_Clip = clip;
    m_Flags &= ~(kHasEvents | kIsClone);
    if (isClone)
        m_Flags |= kIsClone;
    m_RangeStart = 0.0f;
    m_RangeEnd = 0.0f;
    if (clip != nullptr)
    {
        clip->GetRange(m_RangeStart, m_RangeEnd);
        // Unlinks first because Init may be called on a state that is already in a list.
        m_ClipNode.RemoveFromList();
        AnimationClipStateNode& head = clip->GetStateList();
        m_ClipNode.next = head.next;
        m_ClipNode.previous = &head;
        head.next->previous = &m_ClipNode;
        head.next = &m_ClipNode;
        m_Name = name;
        if (clip->HasEvents())
            m_Flags |= kHasEvents;
    }
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastUpdateTime = now;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kRemoveWhenStopped | kAutoFadeOutStarted | kRemoveRequested | 0x400u);
    SetCursorMode(kCursorSeek);
    m_WrapMode = wrapMode;
    m_WrappedTime = Wrap(0.0f);
    RecomputeStopTime();
    m_DirtyBits = kDirtyRebind | kDirtyResort;
}

// Borrows the source's curve table instead of copying it. Clearing the ownership flag prevents a
// double delete, and the table must stay allocated for as long as this state uses it.
void AnimationState::InitQueuedClone(AnimationState& source)
{
    FreeCurveTable();
    m_Curves = source.m_Curves;
    m_CurveCount = source.m_CurveCount;
    m_Flags &= ~kOwnsCurves;
}

// Only the default and once modes end by themselves, at the range end when playing forwards and at
// its start when playing backwards. Speed 0 counts as forwards.
void AnimationState::RecomputeStopTime()
{
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? m_RangeEnd : m_RangeStart;
    else
        m_StopTime = m_Speed >= 0.0f ? kUnbounded : -kUnbounded;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock only on the change from disabled to enabled, so the time spent disabled
    // does not arrive as one large step. Enabling a running state must not lose the time since its
    // last update.
    if (enabled && !GetEnabled())
        m_LastUpdateTime = GetTimeManager().GetCurrentTime();
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= ~kEnabled;
}

// A jump fires no events for the span it skips; the next update searches for its event from the
// new position.
void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = Wrap(time);
    SetCursorMode(kCursorSeek);
}

void AnimationState::SetSpeed(float v)
{
    // When paused on an event, the cursor still stands on the one already fired. It has to step
    // off in the direction of travel, or that event would fire again. A speed of 0 keeps the
    // pause.
    if (GetCursorMode() == kCursorPausedOnEvent)
    {
        if (v != 0.0f)
        {
            int direction = v > 0.0f ? 1 : -1;
            if (m_WrapMode == kWrapPingPong)
            {
                const float length = m_RangeEnd - m_RangeStart;
                const float cycle = std::floor((float)(m_Time - m_RangeStart) / length);
                // Odd ping-pong cycles run through the event list backwards. With range 0 to 2 and
                // time 3, the cycle is 1, so a positive speed moves the cursor down.
                if (std::fmod(std::fabs(cycle), 2.0f) == 1.0f)
                    direction = -direction;
            }
            SetCursorMode(kCursorValid);
            m_EventCursor += direction;
        }
    }
    else if (SpeedSign(m_Speed) != SpeedSign(v))
        SetCursorMode(kCursorSeek);
    m_Speed = m_EffectiveSpeed = v;
    RecomputeStopTime();
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = Wrap((float)m_Time);
    RecomputeStopTime();
}

// Turns a target and a duration into weight per second: from 0.25 to 1 in 0.5 seconds gives 1.5.
// Durations of 0.001 or less use a very steep slope instead of dividing by almost nothing. A fade
// already heading for the same target at a faster rate keeps its rate.
void AnimationState::FadeTo(float target, float length, bool stopWhenFaded)
{
    const float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    const bool keep = (m_Flags & kFading) != 0 && std::fabs(m_TargetWeight - target) < 0.0001f &&
                      std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keep)
        m_FadeSpeed = speed;
    // A fade that starts at its target would have speed 0 and never register as finished. The
    // large positive value overshoots on the next step with time in it, which clamps the weight
    // and ends the fade.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = target;
    m_Flags |= kFading;
    m_Flags &= ~kAutoFadeOutStarted;
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    else
        m_Flags &= ~kStopWhenFaded;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
    else
        m_Flags &= ~kStopWhenFaded;
}

void AnimationState::Stop()
{
    // Must be tested before kEnabled is cleared below, since removal is requested only for a state
    // that was running.
    if (GetEnabled() && (m_Flags & kRemoveWhenStopped) != 0)
        m_Flags |= kRemoveRequested;
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded);
    m_Time = 0.0;
    m_WrappedTime = Wrap(0.0f);
    SetCursorMode(kCursorSeek);
}

// Fires the events from the cursor up to the wrapped time "to", where timeAtTo is the matching
// unwrapped time. Returns false when a handler has moved the time or changed the direction,
// telling the caller to drop the rest of its step. The event list must be sorted by time.
bool AnimationState::FireEvents(float to, double timeAtTo, bool forward, Component& receiver)
{
    if (m_Clip == nullptr)
        return true;
    AnimationClip::Events& events = m_Clip->GetEventsForEditing();
    const int32_t count = (int32_t)events.size();
    // An event exactly at the current time is included in the search. If none lies ahead, that is
    // remembered, and later calls return at once until a wrap or a seek resets the cursor.
    if (GetCursorMode() == kCursorSeek)
    {
        int32_t found = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventCursor = found;
            SetCursorMode(kCursorValid);
        }
        else
            SetCursorMode(kCursorNoneAhead);
    }
    if (GetCursorMode() != kCursorValid)
        return true;

    const int startSign = SpeedSign(m_EffectiveSpeed);
    const float startWrapped = m_WrappedTime;
    // Wrapped time runs with the time unless a ping-pong cycle plays it backwards.
    const double along = forward == (m_EffectiveSpeed >= 0.0f) ? 1.0 : -1.0;
    // Clip and list size are read again on each pass because a handler may have removed the clip
    // or shortened the list.
    while (m_Clip != nullptr && m_EventCursor >= 0 && m_EventCursor < (int32_t)m_Clip->GetEvents().size())
    {
        AnimationEvent& event = m_Clip->GetEventsForEditing()[m_EventCursor];
        // The negated comparisons also end the loop when a time is NaN.
        if (forward ? !(event.time <= to) : !(event.time >= to))
            break;
        const float eventTime = event.time;
        // A copy: the handler may edit the clip's event list.
        AnimationEvent fired = event;
        FireAnimationEvent(fired, this, receiver);
        // Seek mode after the call means the handler set the time, stopped the state or changed
        // the sign of the speed. Unless only the speed changed, the handler's position is kept and
        // the step is abandoned.
        if (GetCursorMode() == kCursorSeek)
        {
            if (SpeedSign(m_EffectiveSpeed) == startSign || m_WrappedTime != startWrapped)
                return false;
            // Reversed or zeroed without moving the time: stand exactly on the event.
            m_Time = timeAtTo - (double)(to - eventTime) * along;
            m_WrappedTime = eventTime;
            if (m_EffectiveSpeed == 0.0f)
                SetCursorMode(kCursorPausedOnEvent);
            else
            {
                // Playback now runs the other way, so the cursor moves to the neighbour behind and
                // the same event does not fire twice.
                m_EventCursor += forward ? -1 : 1;
                SetCursorMode(kCursorValid);
            }
            return false;
        }
        m_EventCursor += forward ? 1 : -1;
    }
    return true;
}

// Advances by the time since the last update. At speed 0 no time passes and no events fire, but
// fading still runs on the real elapsed time.
bool AnimationState::UpdateTime(double now, Component& receiver)
{
    const float dt = (float)(now - m_LastUpdateTime);
    m_LastUpdateTime = now;
    const float ds = m_EffectiveSpeed * dt;
    if (ds != 0.0f)
    {
        m_Time += ds;
        const float oldWrapped = m_WrappedTime;
        const float advanced = oldWrapped + ds;
        float newWrapped = advanced;
        const bool forward = m_EffectiveSpeed >= 0.0f;
        const bool events = (m_Flags & kHasEvents) != 0;
        const float start = m_RangeStart, end = m_RangeEnd, length = end - start;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(advanced, m_Time, forward, receiver);
            break;
        case kWrapOnce:
        case kWrapClampForever:
        {
            const float t = (float)m_Time;
            // Only the wrapped time is clamped; m_Time runs on, and UpdateFading compares it with
            // the stop time.
            newWrapped = t < start ? start : (t > end ? end : t);
            if (events)
                FireEvents(t, m_Time, forward, receiver);
            break;
        }
        case kWrapLoop:
            // A step over the edge is fired in two parts. With range 0 to 2, wrapped time 1.75 and
            // a step of 0.5, the first part runs to 2 and the second from the first event to 0.25.
            if (advanced >= end || advanced < start)
            {
                newWrapped = length > 0.0f ? LoopedTime(m_Time, start, length) : start;
                const bool pastEnd = advanced >= end;
                const float edge = pastEnd ? end : start;
                if (events && FireEvents(edge, m_Time - (double)(advanced - edge), pastEnd, receiver) && m_Clip != nullptr)
                {
                    // The cursor is placed by hand because a seek would search from m_WrappedTime,
                    // which still holds the value from before the wrap.
                    m_EventCursor = pastEnd ? 0 : (int32_t)m_Clip->GetEvents().size() - 1;
                    SetCursorMode(kCursorValid);
                    FireEvents(newWrapped, m_Time, pastEnd, receiver);
                }
            }
            else if (events)
                FireEvents(advanced, m_Time, forward, receiver);
            break;
        case kWrapPingPong:
        {
            newWrapped = WrapTime((float)m_Time, start, end, kWrapPingPong);
            if (!(length > 0.0f))
                break;
            const float oldCycle = std::floor(((float)(m_Time - ds) - start) / length);
            const float newCycle = std::floor(((float)m_Time - start) / length);
            // Even cycles play forwards when time increases and odd ones backwards; a negative
            // speed swaps this.
            bool wrappedForward = std::fmod(std::fabs(newCycle), 2.0f) == 0.0f;
            if (!forward)
                wrappedForward = !wrappedForward;
            if (!events)
                break;
            // The unwrapped time of the turning point between the two cycles.
            const double turn = start + (double)length * (forward ? newCycle : newCycle + 1.0f);
            if (oldCycle == newCycle)
                FireEvents(newWrapped, m_Time, wrappedForward, receiver);
            else if (wrappedForward)
            {
                if (FireEvents(start, turn, false, receiver) && m_Clip != nullptr)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    // An event exactly on the turning point was fired by the first part, so the
                    // second part starts beyond it. The same holds at the range end below.
                    m_EventCursor = (!list.empty() && list[0].time == start) ? 1 : 0;
                    SetCursorMode(kCursorValid);
                    FireEvents(newWrapped, m_Time, true, receiver);
                }
            }
            else if (FireEvents(end, turn, true, receiver) && m_Clip != nullptr)
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                const int32_t last = (int32_t)list.size() - 1;
                m_EventCursor = (last >= 0 && list[last].time == end) ? last - 1 : last;
                SetCursorMode(kCursorValid);
                FireEvents(newWrapped, m_Time, false, receiver);
            }
            break;
        }
        default:
            // Reported once per state: the stored mode does not change by itself.
            if (!m_ReportedUnknownWrapMode)
            {
                m_ReportedUnknownWrapMode = true;
                ErrorString("Unknown wrapMode");
            }
            break;
        }
        // A changed wrapped time means a handler has moved the state, and its position must not be
        // overwritten.
        if (m_WrappedTime == oldWrapped)
            m_WrappedTime = newWrapped;
    }
    return UpdateFading(dt);
}

void AnimationState::StopAfterFade()
{
    // Saved first because Stop resets the time; PrepareFinalSample needs the position where the
    // fade ended.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
}

// Starts the automatic fade-out near the stop time, then advances the running fade. Returns true
// only when the state has been stopped here.
bool AnimationState::UpdateFading(float dt)
{
    if ((m_Flags & kAutoFadeOutStarted) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // The amount by which playback has entered the fade-out window. With stop time 2, fade
        // length 0.5 and time 1.6, c is 0.1; at weight 1 the fade speed is -2, so 0.2 is taken off
        // at once.
        const float c = m_Speed >= 0.0f ? (float)(m_Time - (m_StopTime - m_FadeOutLength))
                                        : (float)((m_StopTime + m_FadeOutLength) - m_Time);
        if (c > 0.0f)
        {
            FadeTo(0.0f, m_FadeOutLength, true);
            // Set after FadeTo, which clears this flag.
            m_Flags |= kAutoFadeOutStarted;
            m_Weight += c * m_FadeSpeed;
            // A weight already at 0 gets the positive substitute speed from FadeTo, so passing the
            // target then shows as a weight above 0.
            const bool passed = (m_FadeSpeed > 0.0f && m_Weight > 0.0f) || (m_FadeSpeed <= 0.0f && m_Weight < 0.0f);
            if (m_FadeOutLength == 0.0f || passed)
            {
                m_Weight = 0.0f;
                m_Flags &= ~(kFading | kAutoFadeOutStarted);
                StopAfterFade();
                return true;
            }
        }
    }
    if ((m_Flags & kFading) != 0)
    {
        m_Weight += dt * m_FadeSpeed;
        // Whether the target was passed depends on the direction of the fade, and the overshoot is
        // clamped away below.
        const bool reached = (m_FadeSpeed > 0.0f && m_Weight > m_TargetWeight) ||
                             (m_FadeSpeed <= 0.0f && m_Weight < m_TargetWeight);
        if (reached)
        {
            m_Weight = m_TargetWeight;
            m_Flags &= ~(kFading | kAutoFadeOutStarted);
            if ((m_Flags & kStopWhenFaded) != 0)
            {
                StopAfterFade();
                return true;
            }
        }
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Stored by instance ID rather than by pointer, so an entry stays harmless to look up after
    // its transform is gone.
    m_MixingTransforms.emplace(transform.GetInstanceID(), recursive);
    m_DirtyBits |= kDirtyRebind;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
        KAVRA_LOG_FORMAT_AT(LogMode::Error, 0,
                            "RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You can "
                            "only remove transforms that have been added through AddMixingTransform",
                            transform.GetName());
    m_DirtyBits |= kDirtyRebind;
}

// With no mixing transforms, the state affects everything. A non-recursive entry matches its own
// ID only, while a recursive one asks IsChildOf and is skipped if its transform is not loaded.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        if (!entry.second)
        {
            if (entry.first == transform.GetInstanceID())
                return true;
            continue;
        }
        Transform* mixing = dynamic_cast<Transform*>(Object::IDToPointerNoLoad(entry.first));
        if (mixing != nullptr && transform.IsChildOf(*mixing))
            return true;
    }
    return false;
}

void AnimationState::AllocateCurveTable(int32_t count)
{
    FreeCurveTable();
    // Allocates at least one element, so a count of 0 still gives a non-null table; the entries
    // start zeroed.
    m_Curves = new CurvePointer[count > 0 ? count : 1]();
    m_CurveCount = count;
    m_Flags |= kOwnsCurves;
}

void AnimationState::FreeCurveTable()
{
    // A table borrowed through InitQueuedClone is only forgotten, not deleted.
    if ((m_Flags & kOwnsCurves) != 0)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_CurveCount = 0;
    m_Flags &= ~kOwnsCurves;
}

// Lets a state that has just stopped be sampled once more at the position where its fade ended. It
// has to be paired with RestoreAfterFinalSample, whose second swap undoes this one. The flag is
// set directly, so the update clock is left untouched.
void AnimationState::PrepareFinalSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    uint32_t bits = 0x38D1ECC8u;
    std::memcpy(&m_Weight, &bits, sizeof(float));
    m_Flags |= kEnabled;
}

void AnimationState::RestoreAfterFinalSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    m_Flags &= ~kEnabled;
}

// Reloads what was cached from the clip and asks for a rebind, as the curves may no longer match
// the old bindings.
void AnimationState::ClipContentChanged()
{
    if (m_Clip == nullptr)
        return;
    m_Clip->GetRange(m_RangeStart, m_RangeEnd);
    if (m_Clip->HasEvents())
        m_Flags |= kHasEvents;
    else
        m_Flags &= ~kHasEvents;
    m_DirtyBits |= kDirtyRebind;
}

void AnimationState::ClipDestroyed()
{
    m_Clip = nullptr;
    m_Flags &= ~kHasEvents;
    m_DirtyBits |= kDirtyRebind;
}

// A non-null clip means its content changed, and the list stays as it is. Null means the clip is
// going away, so every state drops it and is unlinked.
void NotifyAnimationStatesOfClip(AnimationClip* clip, AnimationClip::StateList& states)
{
    if (clip != nullptr)
    {
        for (AnimationClipStateNode* node = states.next; node != &states; node = node->next)
            node->state->ClipContentChanged();
        return;
    }
    // Takes the first node afresh each time, because the node just handled has left the list and
    // its links can no longer be followed.
    while (states.IsInList())
    {
        AnimationClipStateNode* node = states.next;
        node->state->ClipDestroyed();
        node->RemoveFromList();
    }
}
