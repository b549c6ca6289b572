/*
 * Stores a clip's keyframe curves, its events and its muscle clip, and moves them to and from
 * serialized data. Edits through SetCurve, ClearCurves and AddEvent end in ClipWasModified, which
 * drops the muscle data, tells the clip's users and resets the cached time range that GetRange
 * later rebuilds. Transfer reads the plain fields first, then the curves, the muscle clip, the
 * bindings and the events, and checks a loaded muscle clip last. The muscle record that Transfer
 * creates lives in the clip's own allocator, so pointer, size, memory and bindings are released
 * together.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/Core/BuiltinValueNames.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

static_assert(sizeof(KeyframeQuat) == 52 && sizeof(KeyframeVec3) == 40 && sizeof(Keyframe) == 16,
              "curve keys are stored as they lie in memory");

KAVRA_IMPLEMENT_SERIALIZE(AnimationClip)

namespace
{
// GetRange starts from +infinity and -infinity, and the cached range holds the same pair while
// nothing has been computed.
constexpr float kClipInfinity = std::numeric_limits<float>::infinity();
// One callback serves all clips and may be null, so each call tests it first. The destructor calls
// it with a null clip, which a callback has to accept.
AnimationClip::ClipChangedCallback* s_ClipChangedCallback = nullptr;

// The stored form of a binding: its script as a file reference.
struct StoredGenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

// Serializes the bindings through a temporary list, because a binding in memory holds its script
// as a plain instance ID while the stored form holds a PPtr that the transfer can resolve or
// remap.
struct BindingConstantField
{
    AnimationClipBindingConstant& value;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::vector<StoredGenericBinding> stored;
        // A reader starts from an empty list. The other transfers get a copy of the current
        // bindings, which the reference walk needs in order to see the scripts.
        if (!transfer.IsReading())
        {
            stored.resize(value.genericBindings.size());
            for (size_t i = 0; i < stored.size(); ++i)
            {
                const GenericBinding& b = value.genericBindings[i];
                stored[i].path = b.path;
                stored[i].attribute = b.attribute;
                stored[i].script.SetInstanceID(b.script);
                stored[i].classID = b.classID;
                stored[i].customType = b.customType;
                stored[i].isPPtrCurve = b.isPPtrCurve;
            }
        }
        transfer.Transfer(stored, "genericBindings");
        // The reference walk may have moved the scripts: they come back like read values.
        if ((transfer.IsReading() || transfer.IsRemapPPtrTransfer()) && muscleclip::FieldWasRead(transfer))
        {
            // The new elements hold no defined values after this resize, so the loop below has to
            // assign each field. A field added to the stored form needs a line in both loops. When
            // the data lacks the field, FieldWasRead keeps this block from running and the
            // bindings stay as they were.
            value.genericBindings.resize_uninitialized(stored.size());
            for (size_t i = 0; i < stored.size(); ++i)
            {
                GenericBinding& b = value.genericBindings[i];
                b.path = stored[i].path;
                b.attribute = stored[i].attribute;
                b.script = stored[i].script.GetInstanceID();
                b.classID = stored[i].classID;
                b.customType = stored[i].customType;
                b.isPPtrCurve = stored[i].isPPtrCurve;
            }
        }
        transfer.Transfer(value.pptrCurveMapping, "pptrCurveMapping");
    }
};

// The clip's bindings as the value description of an older muscle clip names them.
void DeriveGenericBindings(const ClipMuscleConstant* muscle, AnimationClipBindingConstant& constant)
{
    if (muscle == nullptr || muscle->m_Clip.IsNull() || muscle->m_Clip->m_Binding.IsNull())
        return;
    const ValueArrayConstant& values = *muscle->m_Clip->m_Binding;
    if (values.m_Count == 0 || values.m_ValueArray.IsNull())
        return;
    const uint32_t positionX = BuiltinValueNameHash(kBuiltinValuePositionX);
    const uint32_t quaternionX = BuiltinValueNameHash(kBuiltinValueQuaternionX);
    const uint32_t scaleX = BuiltinValueNameHash(kBuiltinValueScaleX);
    for (uint32_t i = 0; i < values.m_Count;)
    {
        const ValueConstant& value = values.m_ValueArray[i];
        GenericBinding binding;
        if (value.m_TypeID == positionX || value.m_TypeID == quaternionX || value.m_TypeID == scaleX)
        {
            binding.path = value.m_ID;
            binding.attribute = value.m_TypeID == positionX ? 1 : (value.m_TypeID == quaternionX ? 2 : 3);
            binding.classID = ClassID_Transform;
            // The step covers the whole run, four floats for a rotation and three for a position
            // or scale. A run cut short by the end of the list just ends the loop.
            i += value.m_TypeID == quaternionX ? 4 : 3;
        }
        else
        {
            binding.attribute = value.m_ID;
            binding.classID = ClassID_Animator;
            i += 1;
        }
        constant.genericBindings.push_back(binding);
    }
}

template<class TransferFunction>
size_t StoredObjectSize(TransferFunction& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    return reader.GetRangeEnd() - reader.GetRangeStart();
}

// A text shorter than the prefix compares unequal, so it needs no length check of its own.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The component a transform attribute's last letter names: x y z (w), else -1.
int ComponentOfAttribute(const std::string& attribute, int count)
{
    // The count limits which letters are valid: with 4, "m_LocalRotation.w" gives 3, while with 3
    // a final w gives -1. A bare "m_LocalPosition" ends in n and gives -1 as well.
    static const char kLetters[] = "xyzw";
    if (attribute.empty())
        return -1;
    for (int c = 0; c < count; ++c)
        if (attribute.back() == kLetters[c])
            return c;
    return -1;
}

// Linear search by path. If several records share a path, the first one is found and the others
// are not reached through SetCurve or GetCurve.
template<class Curves>
typename Curves::iterator FindTransformCurve(Curves& curves, const std::string& path)
{
    return std::find_if(curves.begin(), curves.end(), [&](const auto& c) { return c.path == path; });
}

// A null script becomes ID 0, so float curves without a script can be compared and stored in the
// same way as those with one.
int32_t ScriptID(MonoScript* script)
{
    return script != nullptr ? script->GetInstanceID() : 0;
}

// Adds, merges into or removes the transform curve of a path; false when nothing changed.
template<class Curves, class Merge>
bool SetTransformCurve(Curves& curves, const std::string& path, const std::string& attribute, const AnimationCurve* curve,
                       int components, const char* exactName, const char* otherName, const char* removalMessage,
                       const char* removalTail, Merge merge)
{
    auto found = FindTransformCurve(curves, path);
    if (curve != nullptr)
    {
        if (found == curves.end())
        {
            curves.emplace_back();
            curves.back().path = path;
            // Adding a record may move the vector's storage, so the iterator from the search is
            // replaced by one to the new last element.
            found = curves.end() - 1;
        }
        const int component = ComponentOfAttribute(attribute, components);
        if (component < 0)
            ErrorString("Can't assign curve because " + attribute + " is not a valid Transform property.");
        else
            merge(*curve, component, found->curve);
        return true;
    }
    // Without a curve the call is a removal, and the record holds all components together, so only
    // the whole property can go. "m_LocalRotation" erases the record, while "m_LocalRotation.x"
    // reports an error and changes nothing.
    if (attribute != exactName && attribute != otherName)
    {
        ErrorString(std::string(removalMessage) + attribute + removalTail);
        return false;
    }
    if (found == curves.end())
        return false;
    curves.erase(found);
    return true;
}

// Expands all components at once but keeps one: the wanted component is written to the caller's
// curve and the rest go to scratch curves. For "m_LocalPosition.y" the component is 1, so
// outputs[1] is the caller's curve. On a false return the caller's curve has not been touched.
template<class Curve, class Expand>
bool GetTransformCurve(const Curve* curve, const std::string& attribute, int components, AnimationCurve& out, Expand expand)
{
    if (curve == nullptr)
        return false;
    const int component = ComponentOfAttribute(attribute, components);
    if (component < 0)
    {
        ErrorString("Can't get curve because " + attribute + " is not a valid Transform property.");
        return false;
    }
    AnimationCurve scratch[4];
    AnimationCurve* outputs[4];
    for (int c = 0; c < 4; ++c)
        outputs[c] = c == component ? &out : &scratch[c];
    expand(*curve, outputs);
    return true;
}
} // namespace

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Motion(label, mode), m_ClipAllocator(4096)
{
}

// The callback runs first, while the states are still linked to the clip, so it can still walk
// them. The muscle pointer is cleared before the users are told of the change, and the allocator
// is released last, after the pointer into its memory is gone.
AnimationClip::~AnimationClip()
{
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(nullptr, m_States);
    m_MuscleClip = nullptr;
    m_UserList.SendMessage(kOnDidModifyMotion);
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
    m_Events.clear();
    // The events are going away, so the generation moves on. The increment is relaxed because it
    // only has to count and does not order other memory accesses.
    s_EventsGeneration.fetch_add(1, std::memory_order_relaxed);
    m_PPtrCurves.clear();
    m_FloatCurves.clear();
    m_ScaleCurves.clear();
    m_PositionCurves.clear();
    m_RotationCurves.clear();
    // Each removal takes the first state out of the ring and brings the next one forward, until
    // the head is no longer linked. States left in the list would point at a destroyed head.
    while (m_States.IsInList())
        m_States.next->RemoveFromList();
    m_ClipAllocator.Release();
}

void AnimationClip::InitializeClass()
{
    // Maps stored field names to the ones used now, so that data holding m_UseCompression can fill
    // the m_Compressed field read in Transfer.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// Replaces the callback used until now; null turns the notifications off.
void AnimationClip::SetClipChangedCallback(ClipChangedCallback* callback)
{
    s_ClipChangedCallback = callback;
}

void AnimationClip::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // The muscle data has just been loaded and must survive, hence false; the users, the cached
    // range and the callback are handled as after an edit.
    ClipWasModified(false);
}

void AnimationClip::CheckConsistency()
{
    Super::CheckConsistency();
    // A type outside the range from kLegacy to kHumanoid turns the clip into a legacy one, and its
    // muscle data is dropped with it. The curves are kept.
    if (m_AnimationType < kLegacy || m_AnimationType > kHumanoid)
    {
        ReleaseMuscleData();
        m_AnimationType = kLegacy;
    }
}

// Clears everything that describes the muscle clip in one go. The pointer must not outlive the
// allocator's memory, and the bindings describe that clip's curves, so they would mean nothing
// without it.
void AnimationClip::ReleaseMuscleData()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Release();
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

// Stores the pointer without copying the record or releasing the previous one. A null clip forces
// the size to 0, whatever size is passed.
void AnimationClip::SetMuscleClip(ClipMuscleConstant* clip, uint32_t size)
{
    m_MuscleClip = clip;
    m_MuscleClipSize = clip != nullptr ? size : 0;
}

// Common end of an edit. Passing true also drops the muscle data, which no longer matches the
// edited curves. The range is reset before the callback runs, so a callback that asks for the
// range gets a fresh one.
void AnimationClip::ClipWasModified(bool releaseMuscleData)
{
    if (releaseMuscleData)
        ReleaseMuscleData();
    m_UserList.SendMessage(kOnDidModifyMotion);
    m_CachedStart = kClipInfinity;
    m_CachedStop = -kClipInfinity;
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(this, m_States);
}

// Returns the cached range if either end is finite, and otherwise takes the smallest start and
// largest end over all curves and events. The result is cached until ClipWasModified resets it, so
// code that changes curves through the non-const accessors gets the old range until then.
void AnimationClip::GetRange(float& start, float& stop)
{
    if (m_CachedStart < kClipInfinity || m_CachedStop > -kClipInfinity)
    {
        start = m_CachedStart;
        stop = m_CachedStop;
        return;
    }
    start = kClipInfinity;
    stop = -kClipInfinity;
    auto widen = [&](float first, float last) {
        start = std::min(start, first);
        stop = std::max(stop, last);
    };
    float first, last;
    for (const QuaternionCurve& c : m_RotationCurves)
        c.curve.GetRange(first, last), widen(first, last);
    for (const Vector3Curve& c : m_PositionCurves)
        c.curve.GetRange(first, last), widen(first, last);
    for (const Vector3Curve& c : m_ScaleCurves)
        c.curve.GetRange(first, last), widen(first, last);
    for (const FloatCurve& c : m_FloatCurves)
        c.curve.GetRange(first, last), widen(first, last);
    // An object key holds until the next frame.
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            widen(c.curve.front().time, c.curve.back().time + 1.0f / m_SampleRate);
    // Looking at the first and last event is enough because AddEvent keeps the list sorted by
    // time.
    if (!m_Events.empty())
        widen(m_Events.front().time, m_Events.back().time);
    // A clip without keys or events gets the range 0 to 1, so callers never receive infinite ends
    // and the clip still has a length.
    if (start == kClipInfinity && stop == -kClipInfinity)
        start = 0.0f, stop = 1.0f;
    m_CachedStart = start;
    m_CachedStop = stop;
}

// Sends rotation, position and scale of a Transform to their combined curves, where one component
// is merged in, and everything else to the float curves, where the whole curve is replaced. A null
// curve means removal. Both spellings, such as "m_LocalScale" and "localScale", reach the same
// list.
void AnimationClip::SetCurve(const std::string& path, int32_t classID, MonoScript* script, const std::string& attribute,
                             const AnimationCurve* curve)
{
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    bool changed;
    if (classID == ClassID_Transform && (StartsWith(attribute, "m_LocalRotation") || StartsWith(attribute, "localRotation")))
        changed = SetTransformCurve(m_RotationCurves, path, attribute, curve, 4, "m_LocalRotation", "localRotation",
                                    "Can't remove individual animation rotation curve ",
                                    " you must remove the entire animation curve with m_LocalRotation.",
                                    &SetQuaternionCurveComponent);
    else if (classID == ClassID_Transform &&
             (StartsWith(attribute, "m_LocalPosition") || StartsWith(attribute, "localPosition")))
        changed = SetTransformCurve(m_PositionCurves, path, attribute, curve, 3, "m_LocalPosition", "localPosition",
                                    "Can't remove individual position animation curve ",
                                    " you must remove the entire animation curve with m_LocalPosition.",
                                    &SetVector3CurveComponent);
    else if (classID == ClassID_Transform && (StartsWith(attribute, "m_LocalScale") || StartsWith(attribute, "localScale")))
        changed = SetTransformCurve(m_ScaleCurves, path, attribute, curve, 3, "m_LocalScale", "localScale",
                                    "Can't remove individual scale animation curve ",
                                    " you must remove the entire animation curve with m_LocalScale.",
                                    &SetVector3CurveComponent);
    else
    {
        const int32_t scriptID = ScriptID(script);
        // A float curve is identified by class, path, attribute and script together. Two scripts
        // on one object may have a field of the same name, and the script ID keeps their curves
        // apart.
        auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& c) {
            return c.classID == classID && c.path == path && c.attribute == attribute && c.script.GetInstanceID() == scriptID;
        });
        changed = true;
        if (curve != nullptr)
        {
            if (found == m_FloatCurves.end())
            {
                m_FloatCurves.emplace_back();
                found = m_FloatCurves.end() - 1;
                found->path = path;
                found->attribute = attribute;
                found->classID = classID;
                found->script.SetInstanceID(scriptID);
            }
            found->curve = *curve;
            // Whatever was cached for the previous keys must not be used with the newly assigned
            // ones.
            found->curve.InvalidateCache();
        }
        else if (found != m_FloatCurves.end())
            m_FloatCurves.erase(found);
        else
            changed = false;
    }
    // Removing a curve that does not exist leaves the muscle data and the cached range alone and
    // notifies nobody.
    if (changed)
        ClipWasModified(true);
}

// Counterpart of SetCurve. Transform components are split out of the combined curves, while a
// float curve is copied whole. The copy has its cache invalidated, so it starts without lookups
// made on the clip's own curve.
bool AnimationClip::GetCurve(const std::string& path, int32_t classID, MonoScript* script, const std::string& attribute,
                             AnimationCurve& out)
{
    if (classID == ClassID_Transform && StartsWith(attribute, "m_LocalRotation"))
    {
        auto found = FindTransformCurve(m_RotationCurves, path);
        return GetTransformCurve(found != m_RotationCurves.end() ? &found->curve : nullptr, attribute, 4, out,
                                 [](const AnimationCurveQuat& c, AnimationCurve** o) { ExpandQuaternionCurve(c, o); });
    }
    if (classID == ClassID_Transform && (StartsWith(attribute, "m_LocalPosition") || StartsWith(attribute, "m_LocalScale")))
    {
        Vector3Curves& curves = StartsWith(attribute, "m_LocalPosition") ? m_PositionCurves : m_ScaleCurves;
        auto found = FindTransformCurve(curves, path);
        return GetTransformCurve(found != curves.end() ? &found->curve : nullptr, attribute, 3, out,
                                 [](const AnimationCurveVec3& c, AnimationCurve** o) { ExpandVector3Curve(c, o); });
    }
    const int32_t scriptID = ScriptID(script);
    for (const FloatCurve& c : m_FloatCurves)
    {
        if (c.classID == classID && c.path == path && c.attribute == attribute && c.script.GetInstanceID() == scriptID)
        {
            out = c.curve;
            out.InvalidateCache();
            return true;
        }
    }
    return false;
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Inserts before the first event that is not earlier, which keeps the list sorted. With events
    // at 0.5 and 1.0, a new one at 0.5 goes to index 0, ahead of the event with the same time.
    auto at = std::find_if(m_Events.begin(), m_Events.end(), [&](const AnimationEvent& e) { return !(e.time < event.time); });
    AnimationEvent copy = event;
    // The sender belongs to a single firing, so the stored event must not keep the pointer of the
    // event passed in.
    copy.stateSender = nullptr;
    m_Events.insert(at, copy);
    s_EventsGeneration.fetch_add(1, std::memory_order_relaxed);
    ClipWasModified(true);
}

// Fires the events passed while time moved from fromTime to toTime. Going forward the start is
// excluded and the end included, so an event on the border of two updates fires once: from 0.2 to
// 0.4 and then 0.4 to 0.6, an event at 0.4 belongs to the first. Equal times fire nothing.
void AnimationClip::FireAnimationEvents(float fromTime, float toTime, Component& receiver)
{
    if (fromTime == toTime || m_Events.empty())
        return;
    // Handlers may edit the clip's events: each is fired by index, and a shrinking list stops the walk.
    if (toTime > fromTime)
    {
        // The loop below excludes its start, so an event at exactly 0 would never fire when
        // playback begins there. This fires the first event for that case.
        if (fromTime == 0.0f && m_Events[0].time == 0.0f)
            FireAnimationEvent(m_Events[0], nullptr, receiver);
        for (size_t i = 0; i < m_Events.size(); ++i)
            if (fromTime < m_Events[i].time && m_Events[i].time <= toTime)
                FireAnimationEvent(m_Events[i], nullptr, receiver);
        return;
    }
    // Time went backwards, as when a loop wraps. From 0.9 to 0.2, the events after 0.9 fire first
    // and then those before 0.2, which is the order in which playback meets them.
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].time > fromTime)
            FireAnimationEvent(m_Events[i], nullptr, receiver);
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].time < toTime)
            FireAnimationEvent(m_Events[i], nullptr, receiver);
}

void AnimationClip::EnsureQuaternionContinuity()
{
    // The leading :: is required, since the member function of the same name hides the free
    // function that does the work on one curve.
    for (QuaternionCurve& c : m_RotationCurves)
        ::EnsureQuaternionContinuity(c.curve);
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(this, m_States);
}

// Adds a record without searching for one with the same path and without calling ClipWasModified,
// so a range that is already cached stays in force.
template<class Records, class Curve>
static void AppendCurve(Records& records, const Curve& curve, const std::string& path)
{
    records.emplace_back();
    records.back().path = path;
    records.back().curve = curve;
    records.back().curve.InvalidateCache();
}

void AnimationClip::AddRotationCurve(const AnimationCurveQuat& curve, const std::string& path)
{
    AppendCurve(m_RotationCurves, curve, path);
}

void AnimationClip::AddPositionCurve(const AnimationCurveVec3& curve, const std::string& path)
{
    AppendCurve(m_PositionCurves, curve, path);
}

void AnimationClip::AddScaleCurve(const AnimationCurveVec3& curve, const std::string& path)
{
    AppendCurve(m_ScaleCurves, curve, path);
}

void AnimationClip::AddFloatCurve(const AnimationCurve& curve, const std::string& path, int32_t classID,
                                  const std::string& attribute)
{
    AppendCurve(m_FloatCurves, curve, path);
    m_FloatCurves.back().classID = classID;
    m_FloatCurves.back().attribute = attribute;
}

// Counts bindings, not floats: a position is one curve although it has three components. Each
// binding falls into the first group that matches and once into the total. Without a muscle clip
// only the size is filled in and the counts stay at their defaults.
void AnimationClip::GetStatistics(Statistics& statistics) const
{
    statistics = Statistics();
    statistics.size = m_MuscleClipSize;
    if (m_MuscleClip == nullptr)
        return;
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        if (binding.classID == ClassID_Transform && binding.attribute == 1)
            ++statistics.positionCurves;
        else if (binding.classID == ClassID_Transform && binding.attribute == 2)
            ++statistics.rotationCurves;
        else if (binding.classID == ClassID_Transform && binding.attribute == 3)
            ++statistics.scaleCurves;
        else if (binding.isPPtrCurve != 0)
            ++statistics.objectCurves;
        else if (binding.classID == ClassID_Animator && binding.customType == 8)
            ++statistics.muscleCurves;
        else
            ++statistics.genericCurves;
        ++statistics.totalCurves;
    }
}

// Output and input share their indices. The warning about negative times appears at most once per
// call, however many curves have them, and the small threshold lets a first key that is below zero
// only by rounding pass.
void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    compressed.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& source = m_RotationCurves[i];
        compressed[i].CompressQuatCurve(source);
        if (!reported && source.curve.GetKeyCount() > 0 && source.curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            KAVRA_LOG_FORMAT_AT(LogMode::Log, GetInstanceID(),
                                "Animation Clip %s contains negative time keys. This may cause your animation to look "
                                "wrong, as negative time keys are not supported in compressed animation clips!",
                                GetName());
        }
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    // Clearing before resizing makes each record start from its defaults, so nothing of the
    // earlier curves remains in one that fails to decode.
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        // A curve whose parts disagree decodes to no keys (the decoder logs it).
        if (!compressed[i].DecompressQuatCurve(m_RotationCurves[i]))
            m_RotationCurves[i].path = compressed[i].m_Path;
    }
}

namespace
{
// Appends the part of one curve between start and end to the destination, or nothing if
// ExtractKeyRange yields no range. Float curves also carry attribute, class and script, without
// which SetCurve and GetCurve could not find the copy.
template<class Record>
void CopyCurveRange(const Record& source, std::vector<Record>& destination, float start, float end, float loopTime,
                    bool addLoopFrame)
{
    Record copy;
    if (!ExtractKeyRange(source.curve, copy.curve, start, end))
        return;
    copy.path = source.path;
    copy.hash = source.hash;
    if constexpr (std::is_same_v<Record, FloatCurve>)
    {
        copy.attribute = source.attribute;
        copy.classID = source.classID;
        copy.script = source.script;
    }
    copy.curve.SetPreInfinity(1);
    copy.curve.SetPostInfinity(1);
    if (addLoopFrame)
    {
        AddLoopFrame(copy.curve, loopTime);
        if constexpr (std::is_same_v<Record, QuaternionCurve>)
            FixLoopKeyContinuity(copy.curve);
    }
    destination.push_back(std::move(copy));
}
} // namespace

// The two times may come in either order. The curves are appended to those already in the
// destination, so source and destination must be different clips: growing a list while it is being
// walked would invalidate the loop. Object curves and events are not copied.
void CopyClipRange(AnimationClip& source, AnimationClip& destination, float time1, float time2, bool addLoopFrame)
{
    const float start = std::min(time1, time2), end = std::max(time1, time2);
    // The loop key lies one frame after the end, measured from the start of the range. For times
    // 2.0 and 1.0 at 50 samples per second, start is 1.0, end is 2.0 and the loop time is 1.02.
    const float loopTime = end - start + 1.0f / source.GetSampleRate();
    for (const QuaternionCurve& curve : source.GetRotationCurves())
        CopyCurveRange(curve, destination.GetRotationCurves(), start, end, loopTime, addLoopFrame);
    for (const Vector3Curve& curve : source.GetPositionCurves())
        CopyCurveRange(curve, destination.GetPositionCurves(), start, end, loopTime, addLoopFrame);
    for (const Vector3Curve& curve : source.GetScaleCurves())
        CopyCurveRange(curve, destination.GetScaleCurves(), start, end, loopTime, addLoopFrame);
    for (const FloatCurve& curve : source.GetFloatCurves())
        CopyCurveRange(curve, destination.GetFloatCurves(), start, end, loopTime, addLoopFrame);
}

// Replaces the four curve lists, unlike CopyClipRange, which appends. Object curves, events and
// sample rate of the destination stay as they are, and ClipWasModified is not called.
void CopyClipCurves(AnimationClip& source, AnimationClip& destination)
{
    destination.GetRotationCurves() = source.GetRotationCurves();
    destination.GetPositionCurves() = source.GetPositionCurves();
    destination.GetScaleCurves() = source.GetScaleCurves();
    destination.GetFloatCurves() = source.GetFloatCurves();
}

// Checks the record before anything uses its indices and keeps the first failure found. If the
// read itself failed, the other checks are skipped, since the record may be only partly filled. A
// failure drops the muscle data and its bindings, while the keyframe curves remain.
void AnimationClip::CheckLoadedMuscleClip(const char* readFault)
{
    if (m_MuscleClip == nullptr)
        return;
    const char* failure = readFault;
    const Clip* clip = m_MuscleClip->m_Clip.Get();
    if (failure == nullptr && clip == nullptr)
        failure = "it has no clip";
    else if (failure == nullptr)
    {
        const uint64_t curves = GetClipCurveCount(*clip);
        // An Animator addresses a clip's curves with 16-bit indices, 0xFFFF meaning none.
        if (curves >= 0xFFFFu)
            failure = "it has 65,535 curves or more";
        for (int32_t i = 0; i < kHumanoidCurveCount && failure == nullptr; ++i)
        {
            const int32_t index = m_MuscleClip->m_IndexArray[i];
            // -1 stands for no curve. With 10 curves the values -1 to 9 pass, while -2 and 10
            // fail.
            if (index < -1 || (index >= 0 && (uint64_t)index >= curves))
                failure = "its humanoid curve indices lie outside its curves";
        }
        // A count of 0 means that no deltas are stored, which is allowed; otherwise there must be
        // exactly one per curve.
        if (failure == nullptr && m_MuscleClip->m_ValueArrayDeltaCount != 0 && m_MuscleClip->m_ValueArrayDeltaCount != curves)
            failure = "its value deltas do not number its curves";
        if (failure == nullptr && !ValidateClip(*clip, GetName(), GetInstanceID()))
            failure = "its curves do not pass the checks";
    }
    if (failure == nullptr)
        return;
    KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(), "Animation clip '%s': muscle clip dropped, %s", GetName(), failure);
    ReleaseMuscleData();
}

// Runs the muscle record through the transfer with an allocator context as user data, and puts the
// caller's user data back before the local context goes out of scope. Returns a reason if reading
// failed, else null. The record is not dropped here; CheckLoadedMuscleClip does that.
template<class TransferFunction>
const char* AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    void* const savedUserData = transfer.GetUserData();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        // The tree describes a default record, the same for every clip.
        AnimationBlockAllocator scratch(4096);
        ClipMuscleConstant* defaults = CreateClipMuscleConstant(scratch, 16);
        if (defaults == nullptr)
            return nullptr;
        BlobTransferContext context(scratch);
        transfer.SetUserData(static_cast<AnimationAllocator*>(&context));
        muscleclip::ClipMuscleConstantField field{*defaults};
        transfer.Transfer(field, "m_MuscleClip");
        transfer.SetUserData(savedUserData);
        return nullptr;
    }
    else
    {
        // An existing record is reused and read into. Otherwise a default one is created, also
        // when writing, so that the field always has a record to write.
        if (m_MuscleClip == nullptr)
        {
            size_t firstBlock = m_MuscleClipSize;
            // The stored size comes from the file: the first block never exceeds what the stored
            // object could need; a larger blob grows block by block.
            if constexpr (!std::is_same_v<TransferFunction, DirectWriter>)
                firstBlock = std::min(firstBlock, StoredObjectSize(transfer) + sizeof(ClipMuscleConstant) + sizeof(Clip) +
                                                      sizeof(ValueArrayConstant) + 64);
            m_ClipAllocator.AddBlock(firstBlock);
            m_MuscleClip = CreateClipMuscleConstant(m_ClipAllocator, 16);
        }
        if (m_MuscleClip == nullptr)
        {
            KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(), "Animation clip '%s': no memory for its muscle clip", GetName());
            return nullptr;
        }
        BlobTransferContext context(m_ClipAllocator);
        // The cast to the base comes before the conversion to void*, which forgets the type. Code
        // that takes the pointer back has to use AnimationAllocator* too, or the address could be
        // wrong.
        transfer.SetUserData(static_cast<AnimationAllocator*>(&context));
        muscleclip::ClipMuscleConstantField field{*m_MuscleClip};
        transfer.Transfer(field, "m_MuscleClip");
        transfer.SetUserData(savedUserData);
        if constexpr (std::is_same_v<TransferFunction, DirectWriter>)
            return nullptr;
        else
        {
            // A count that ran past the data leaves the rest of the record half read.
            bool ranPast = transfer.GetCachedReader().IsOutOfBounds();
            if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
                ranPast = transfer.IsCorrupted();
            // A failure noted in the context is more specific and wins over the general message
            // about running past the data.
            if (context.failure == nullptr && ranPast)
                return "a stored count runs past its data";
            return context.failure;
        }
    }
}

// One function serves reading, writing, type trees and reference remapping, so the order of the
// calls is the stored layout. Remapping skips the plain values and the muscle clip and visits the
// lists and bindings.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    constexpr bool kTree = std::is_same_v<TransferFunction, TypeTreeBuilder>;
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReader>;

    if constexpr (!kRemap)
    {
        // These come before the curves because m_Compressed decides below which of the two
        // rotation lists is used.
        transfer.Transfer(m_AnimationType, "m_AnimationType");
        transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
        transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
        transfer.Align();
    }

    std::vector<CompressedAnimationCurve> compressed;
    const char* muscleFault = nullptr;
    if constexpr (kTree || kRemap)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", 0x1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 0x1);
    }
    else if constexpr (std::is_same_v<TransferFunction, DirectWriter>)
    {
        if (m_Compressed)
        {
            // Both lists are written in either mode, one of them empty, so the layout does not
            // depend on the flag.
            QuaternionCurves none;
            transfer.Transfer(none, "m_RotationCurves", 0x1);
            CompressRotationCurves(compressed);
        }
        else
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", 0x1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", 0x1);
    }
    else
    {
        if (m_Compressed)
        {
            // The plain list still has to be read to move past it, but its content is not used. If
            // the data has no compressed list, the current rotation curves are kept.
            QuaternionCurves discarded;
            transfer.Transfer(discarded, "m_RotationCurves", 0x1);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", 0x1);
            if (muscleclip::FieldWasRead(transfer))
                DecompressRotationCurves(compressed);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", 0x1);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", 0x1);
        }
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", 0x1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", 0x1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", 0x1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", 0x1);

    if constexpr (!kRemap)
    {
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        transfer.Transfer(m_Bounds, "m_Bounds");
        // Must be read before the muscle clip, whose first memory block is sized from it.
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        muscleFault = TransferMuscleClip(transfer);
    }

    BindingConstantField bindings{m_ClipBindingConstant};
    transfer.Transfer(bindings, "m_ClipBindingConstant");
    if constexpr (kConverting)
        DeriveGenericBindings(m_MuscleClip, m_ClipBindingConstant);

    transfer.Transfer(m_Events, "m_Events", 0x1);
    // The event list may just have been replaced, so the generation changes here as it does in
    // AddEvent.
    s_EventsGeneration.fetch_add(1, std::memory_order_relaxed);

    // The check waits until the bindings are read. Done earlier, it would clear them only for the
    // following read to fill them again for a muscle clip that has been dropped.
    if constexpr (!kRemap && !kTree && !std::is_same_v<TransferFunction, DirectWriter>)
        CheckLoadedMuscleClip(muscleFault);
}
