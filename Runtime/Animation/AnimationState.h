#pragma once
// The playback state of one clip inside a legacy Animation component: unbounded time in double
// precision, the wrapped time curves are read at, speed, weight and its fade, the event cursor and
// the transforms the state may animate. Not an engine object: the component owns its states.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Animation/AnimationClip.h"

class Component;
class Transform;

enum WrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// The wrapped time of t over [start, end] in that mode.
float WrapTime(float t, float start, float end, int32_t wrapMode);

class AnimationState
{
public:
    enum Flags : uint32_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kRemoveWhenStopped = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kRemoveRequested = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kCursorModeShift = 9,
        kCursorModeMask = 0x600,
    };
    enum CursorMode
    {
        kCursorValid = 0,
        kCursorSeek = 1,
        kCursorNoneAhead = 2,
        kCursorPausedOnEvent = 3,
    };
    enum DirtyBits : uint32_t
    {
        kDirtyRebind = 0x1,
        kDirtyResort = 0x2,
    };
    // A clip curve: AnimationCurveQuat, AnimationCurveVec3 or AnimationCurve, as the bound type says.
    typedef void* CurvePointer;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double now, int32_t wrapMode, bool isClone);
    void InitQueuedClone(AnimationState& source);

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void FadeTo(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWeight() const { return m_Weight; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetStopTime() const { return m_StopTime; }
    void Stop();
    // True when the state stopped during this call.
    bool UpdateTime(double now, Component& receiver);

    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;

    void AllocateCurveTable(int32_t count);
    void FreeCurveTable();
    CurvePointer* GetCurveTable() { return m_Curves; }
    int32_t GetCurveCount() const { return m_CurveCount; }

    void PrepareFinalSample();
    void RestoreAfterFinalSample();

    // Clip notices (through the clip-changed hook).
    void ClipContentChanged();
    void ClipDestroyed();

    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer)
    {
        m_Layer = layer;
        m_DirtyBits |= kDirtyResort;
    }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetLength() const { return m_RangeEnd; }
    float GetRangeStart() const { return m_RangeStart; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t bits) { m_Flags |= bits; }
    bool IsClone() const { return (m_Flags & kIsClone) != 0; }
    int32_t GetCursorMode() const { return (int32_t)((m_Flags & kCursorModeMask) >> kCursorModeShift); }
    int32_t GetEventCursor() const { return m_EventCursor; }
    // Dirty bits since the last call, cleared.
    uint32_t TakeDirtyBits()
    {
        const uint32_t bits = m_DirtyBits;
        m_DirtyBits = 0;
        return bits;
    }
    void ClearDirtyBits() { m_DirtyBits = 0; }
    // Counts for sampling: a clip, enabled, weight above 0.0001.
    bool Counts() const { return m_Clip != nullptr && GetEnabled() && m_Weight > 0.0001f; }
    // Both speed fields at once, past the setter's bookkeeping (scripts' normalized speed).
    void SetSpeedFields(float speed) { m_Speed = m_EffectiveSpeed = speed; }

    // The GC handle of the state's managed wrapper (0 for none); the script bindings own it.
    uint32_t* GetScriptHandleHolder() { return &m_ScriptHandle; }
    // Called with the handle when a state that has a wrapper goes away: the wrapper must let go of it.
    typedef void ScriptHandleRelease(uint32_t handle);
    static void SetScriptHandleRelease(ScriptHandleRelease* release);

private:
    void SetCursorMode(int32_t mode) { m_Flags = (m_Flags & ~kCursorModeMask) | ((uint32_t)mode << kCursorModeShift); }
    void RecomputeStopTime();
    float Wrap(float t) const { return WrapTime(t, m_RangeStart, m_RangeEnd, m_WrapMode); }
    // One firing pass toward `to`, which the time `timeAtTo` reaches; false when a handler
    // interrupted it.
    bool FireEvents(float to, double timeAtTo, bool forward, Component& receiver);
    bool UpdateFading(float dt);
    void StopAfterFade();

    CurvePointer* m_Curves = nullptr;
    int32_t m_CurveCount = 0;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdateTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint32_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    uint32_t m_DirtyBits = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_StoppedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_RangeStart = 0.0f;
    float m_RangeEnd = 0.0f;
    AnimationClip* m_Clip = nullptr;
    AnimationClipStateNode m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms;
    bool m_ReportedUnknownWrapMode = false;
    uint32_t m_ScriptHandle = 0;
};

// The clip-changed hook: tells the states of a clip that it changed (clip) or went (null).
void NotifyAnimationStatesOfClip(AnimationClip* clip, AnimationClip::StateList& states);
