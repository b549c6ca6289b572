#pragma once
// Clips for the animation tests (and the seeds of their fuzz targets): made through the object model,
// float curves of given keys, a clip with every field filled and an Animator muscle clip, and an
// Animator on a game object.
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/BuiltinValueNames.h"
#include "Tools/SerializedFileWriter/AnimationClipWriter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Support/TestGameObjects.h"

namespace animtest
{
// The IEEE CRC-32 bit by bit, as a yardstick for the table-driven one.
inline uint32_t BitwiseCrc32(const std::string& text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text)
    {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

inline AnimationClip* NewClip(const char* name = "clip")
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->PostLoad(0);
    return clip;
}

// An Animator on gameObject playing controller over avatar.
inline Animator* AttachAnimator(GameObject& gameObject, Avatar* avatar, RuntimeAnimatorController* controller)
{
    Animator* animator = NewObject<Animator>();
    animator->Reset();
    gameObject.AttachComponent(*animator);
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(controller);
    return animator;
}

// A float curve through (time, value) keys with the given slopes.
inline AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// The Hermite value of keys (0, 0) and (1, 1) with flat tangents, clamped to [0, 1].
inline float SmoothStep(float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return 3.0f * t * t - 2.0f * t * t * t;
}

inline Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
inline KeyframeQuat QuatKey(float time, const Quaternionf& q)
{
    KeyframeQuat key;
    key.time = time;
    key.value = q;
    key.inSlope = Quaternionf(0.25f, 0, 0, 0);
    key.outSlope = Quaternionf(0.25f, 0, 0, 0);
    return key;
}

// A clip with something in every field, and an Animator muscle clip of two dense curves and one constant.
inline bool FillClip(AnimationClip& clip)
{
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    clip.GetRotationCurves().emplace_back();
    clip.GetRotationCurves()[0].path = "root/arm";
    clip.GetRotationCurves()[0].curve.AddKey(QuatKey(0.0f, Quaternionf(0, 0, 0, 1)));
    clip.GetRotationCurves()[0].curve.AddKey(QuatKey(1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    const AnimationCurve y = Curve({Key(0, 1, 0.5f, 0.5f), Key(2, 3)});
    clip.SetCurve("root", ClassID_Transform, nullptr, "m_LocalPosition.y", &y);
    clip.SetCurve("root", ClassID_Transform, nullptr, "m_LocalScale.z", &y);
    clip.SetCurve("cam", ClassID_Camera, nullptr, "field of view", &y);
    clip.GetPPtrCurves().emplace_back();
    PPtrCurve& pptr = clip.GetPPtrCurves()[0];
    pptr.path = "r";
    pptr.attribute = "m_Sprite";
    pptr.classID = 212;
    PPtrKeyframe key;
    key.time = 0.75f;
    pptr.curve.push_back(key);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Footstep";
    event.data = "left";
    event.floatParameter = 1.5f;
    event.intParameter = -3;
    event.messageOptions = 1;
    clip.AddEvent(event);

    StoredMuscleClipCurves curves;
    curves.denseCurveCount = 2;
    curves.denseSamples = {0.0f, 1.0f, 0.5f, 2.0f, 1.0f, 3.0f};
    curves.constants = {7.0f};
    const uint32_t types[3] = {BuiltinValueNameHash(kBuiltinValuePositionX), 11u, 12u};
    for (uint32_t i = 0; i < 3; ++i)
        curves.values.push_back(ValueConstant{100u + i, types[i], 1u, i});
    StoredMuscleClipSettings settings;
    settings.stopTime = 2.0f / 30.0f;
    settings.loopBlend = true;
    settings.loopTime = false;
    const bool built = BuildClipMuscleConstant(clip, curves, settings, false);
    GenericBinding binding;
    binding.path = 5;
    binding.attribute = 6;
    binding.classID = 95;
    binding.customType = 8;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    return built;
}

// The first node of that name in the tree (depth first), or null.
inline TypeTree* FindNode(TypeTree& tree, const char* name)
{
    if (tree.m_Name == name)
        return &tree;
    for (TypeTree& child : tree.m_Children)
        if (TypeTree* found = FindNode(child, name))
            return found;
    return nullptr;
}
// The bytes of a written file, to damage them in place.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// The offset of the first run of these native-order words, or npos.
inline size_t FindWords(const std::vector<uint8_t>& bytes, const std::vector<uint32_t>& words)
{
    const size_t length = words.size() * 4;
    for (size_t at = 0; at + length <= bytes.size(); ++at)
        if (memcmp(bytes.data() + at, words.data(), length) == 0)
            return at;
    return std::string::npos;
}

inline TypeTree* FindType(TypeTree& tree, const char* type)
{
    if (tree.m_Type == type)
        return &tree;
    for (TypeTree& child : tree.m_Children)
        if (TypeTree* found = FindType(child, type))
            return found;
    return nullptr;
}
} // namespace animtest
