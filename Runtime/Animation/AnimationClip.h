#pragma once
// One piece of recorded animation: keyframe curves addressed by transform path (rotation, position,
// scale), float and object-reference curves addressed by path, class, script and attribute, events,
// and for the Animator a muscle clip with its bindings, kept in the clip's own block allocator.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GenericBinding.h"

class AnimationState;
class Component;
struct ClipMuscleConstant;

// A float or object-reference curve's stored fields: its keys, then what it animates.
template<class TransferFunction, class Keys>
void TransferBoundCurve(TransferFunction& transfer, Keys& curve, std::string& attribute, std::string& path,
                        int32_t& classID, PPtr<MonoScript>& script)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

struct Vector3Curve
{
    Vector3Curve() {}
    AnimationCurveVec3 curve;
    std::string path;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    FloatCurve() {}
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBoundCurve(transfer, curve, attribute, path, classID, script);
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    PPtrCurve() {}
    dynamic_array<PPtrKeyframe> curve = dynamic_array<PPtrKeyframe>(kMemAnimation);
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBoundCurve(transfer, curve, attribute, path, classID, script);
    }
};

// The bindings of the muscle clip's values and the objects its object-reference keys name.
struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings = dynamic_array<GenericBinding>(kMemDynamicArray);
    dynamic_array<PPtr<Object>> pptrCurveMapping = dynamic_array<PPtr<Object>>(kMemDynamicArray);
};

// A legacy state that plays the clip, linked into the clip's state list.
struct AnimationClipStateNode
{
    AnimationClipStateNode* previous = this;
    AnimationClipStateNode* next = this;
    AnimationState* state = nullptr;

    bool IsInList() const { return next != this; }
    void RemoveFromList()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
};

class AnimationClip : public Motion
{
    KAVRA_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    KAVRA_DECLARE_SERIALIZE(AnimationClip)

public:
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef AnimationClipStateNode StateList;
    // Called with (clip, its states) after every change, and with (null, states) when the clip goes.
    typedef void ClipChangedCallback(AnimationClip* clip, StateList& states);

    enum AnimationType
    {
        kLegacy = 1,
        kGeneric = 2,
        kHumanoid = 3
    };

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    bool IsAnimatorMotion() const override { return m_AnimationType == kGeneric || m_AnimationType == kHumanoid; }

    // (first, last) time of all curves and events; (0, 1) for a clip with neither.
    void GetRange(float& start, float& stop);
    void ClipWasModified(bool releaseMuscleData);

    void SetCurve(const std::string& path, int32_t classID, MonoScript* script, const std::string& attribute,
                  const AnimationCurve* curve);
    bool GetCurve(const std::string& path, int32_t classID, MonoScript* script, const std::string& attribute,
                  AnimationCurve& out);
    void ClearCurves();

    void AddEvent(const AnimationEvent& event);
    bool HasEvents() const { return !m_Events.empty(); }
    const Events& GetEvents() const { return m_Events; }
    Events& GetEventsForEditing()
    {
        s_EventsGeneration.fetch_add(1, std::memory_order_relaxed);
        return m_Events;
    }
    // Moves on whenever any clip's events may have changed (added, edited, cleared or read from a
    // file, perhaps on a loading thread): a cache of which clips have none holds while it stays.
    static uint64_t GetEventsGeneration() { return s_EventsGeneration.load(std::memory_order_relaxed); }
    // Fires, through FireAnimationEvent, the events passed going from one clip time to the next.
    void FireAnimationEvents(float fromTime, float toTime, Component& receiver);

    void EnsureQuaternionContinuity();

    // Append a curve of that address holding a copy of the given keys (tools building clips).
    void AddRotationCurve(const AnimationCurveQuat& curve, const std::string& path);
    void AddPositionCurve(const AnimationCurveVec3& curve, const std::string& path);
    void AddScaleCurve(const AnimationCurveVec3& curve, const std::string& path);
    void AddFloatCurve(const AnimationCurve& curve, const std::string& path, int32_t classID, const std::string& attribute);

    // The muscle clip's size, then (only with a muscle clip) its bindings counted: Transform
    // positions, rotations and scales, object references, muscles, the others, and all of them.
    struct Statistics
    {
        uint32_t size = 0;
        int32_t positionCurves = 0, rotationCurves = 0, scaleCurves = 0;
        int32_t objectCurves = 0, muscleCurves = 0, genericCurves = 0, totalCurves = 0;
    };
    void GetStatistics(Statistics& statistics) const;
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed);
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed);

    // Null while the clip holds no muscle clip (size 0).
    ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    // Takes a muscle clip built in the clip's allocator (the data writer makes Animator clips so).
    void SetMuscleClip(ClipMuscleConstant* clip, uint32_t size);
    AnimationBlockAllocator& GetMuscleClipAllocator() { return m_ClipAllocator; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    void ReleaseMuscleData();
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    int32_t GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int32_t type) { m_AnimationType = type; }
    bool IsHumanMotion() const { return m_AnimationType == kHumanoid; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    StateList& GetStateList() { return m_States; }

    static void SetClipChangedCallback(ClipChangedCallback* callback);

private:
    // Readers: returns why the muscle clip read is damaged, or null.
    template<class TransferFunction>
    const char* TransferMuscleClip(TransferFunction& transfer);
    // Called after any read: a muscle clip whose read was damaged or that fails the checks is
    // dropped with an error.
    void CheckLoadedMuscleClip(const char* readFault);

    AnimationBlockAllocator m_ClipAllocator;
    StateList m_States;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    static inline std::atomic<uint64_t> s_EventsGeneration{0};
    int32_t m_AnimationType = kLegacy;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    float m_CachedStart = 0.0f;
    float m_CachedStop = 0.0f;
    AABB m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};
