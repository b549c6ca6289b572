#pragma once
// Arbitrary bytes as a generic clip's curves and binding constant (bindings taken word for word,
// their class and path steered towards what the test hierarchy holds, root-motion curve indices,
// samples and constants), played by a two-state controller over a small hierarchy with and without
// its transforms: the binding cache, both binding sets, three updates and the write passes. Nothing
// may crash, read out of bounds or leak; a clip whose bindings disagree with its curves binds nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Animation/AnimatorTestDriver.h"
#include "Animation/AnimatorTestSupport.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Support/TestGameObjects.h"

namespace AnimatorBindingsFuzz
{
// Once per fuzz process: the animation classes and the object model (test programs have them).
inline void Initialize()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterModule_Animation();
    InitializeObjectModel();
    FinishObjectModelInitialization();
}

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_Offset < m_Size ? m_Data[m_Offset++] : 0; }
    void Read(void* out, size_t n)
    {
        uint8_t* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = Byte();
    }
    float Float()
    {
        float f = 0.0f;
        Read(&f, sizeof f);
        return f;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

struct Outcome
{
    uint32_t boundFloats = 0;
    uint32_t transformValues = 0;
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    ByteReader in(data, size);
    animtest::TestClipCurves curves;
    curves.denseCurveCount = in.Byte() % 24;
    const uint32_t frames = 1 + in.Byte() % 4;
    const uint32_t constants = in.Byte() % 24;
    const uint32_t bindingCount = in.Byte() % 32;
    const char* paths[] = {"", "a", "a/b", "lamp"};
    const uint16_t classes[] = {1, 4, 95, 114, 137, 25, 212, 108};
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        GenericBinding b;
        static_assert(sizeof b == 16, "bindings are read word for word");
        in.Read(&b, sizeof b);
        const uint8_t steer = in.Byte();
        if (steer & 1)
            b.path = BindingHash(paths[(steer >> 1) % 4]);
        if (steer & 8)
            b.classID = classes[(steer >> 4) % 8];
        curves.bindings.push_back(b);
    }
    int32_t rootMotion[3];
    for (int32_t& index : rootMotion)
        index = int32_t(in.Byte()) - 1;
    curves.denseSamples.resize(size_t(curves.denseCurveCount) * frames);
    for (float& f : curves.denseSamples)
        f = in.Float();
    curves.constants.resize(constants);
    for (float& f : curves.constants)
        f = in.Float();
    curves.loop = (in.Byte() & 1) != 0;

    AnimationClip* clip = animtest::MakeGenericClip("fuzz", curves);
    if (ClipMuscleConstant* muscle = clip->GetMuscleClip())
    {
        // As the clip reader's check leaves them: inside the curves or -1.
        const int32_t count = int32_t(GetClipCurveCount(*muscle->m_Clip));
        for (int i = 0; i < 3; ++i)
            muscle->m_IndexArray[i] = rootMotion[i] < count ? rootMotion[i] : -1;
        ComputeClipMotionStartStop(*muscle);
    }

    GameObject* root = NewGameObject("root");
    GameObject* a = NewGameObject("a");
    GameObject* b = NewGameObject("b");
    GameObject* lamp = NewGameObject("lamp");
    GetTransform(*a)->SetParent(GetTransform(*root));
    GetTransform(*b)->SetParent(GetTransform(*a));
    GetTransform(*lamp)->SetParent(GetTransform(*root));

    AnimationHeapAllocator heap(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(4, 0, heap);
    const int32_t parents[4] = {-1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        skeleton->m_ID[i] = BindingHash(paths[i]);
        skeleton->m_Node[i].m_ParentId = parents[i];
    }
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, heap);
    for (uint32_t i = 0; i < 4; ++i)
        pose->m_X[i] = XformIdentity();
    uint32_t nameIDs[4];
    for (int i = 0; i < 4; ++i)
        nameIDs[i] = skeleton->m_ID[i];
    const uint32_t speed = BindingHash("Speed");
    {
        animtest::TestController controller({speed}, {0.0f}, {animtest::SingleClipState(0), {{0, 1}, speed, {0.0f, 1.0f}}}, {{0, 1, speed, 0.1f, 0.25f}});
        const std::vector<int32_t> ids = {clip->GetInstanceID(), clip->GetInstanceID(), clip->GetInstanceID()};
        for (int rootBone : {-1, 0})
        {
            AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, rootBone, XformIdentity(), heap);
            avatar->m_SkeletonNameIDCount = 4;
            avatar->m_SkeletonNameIDArray = nameIDs;
            for (bool hierarchy : {true, false})
            {
                animtest::TestAnimatorDriver driver(*GetTransform(*root), *avatar, *controller.controller, ids, hierarchy);
                for (int frame = 0; frame < 3; ++frame)
                {
                    driver.Parameters().m_FloatValues[0] = float(frame) * 0.5f;
                    driver.Update(1.0f / 60.0f);
                }
                if (out != nullptr && hierarchy)
                {
                    out->boundFloats = driver.set.m_ValueBindings->floatValueCount;
                    out->transformValues = driver.set.m_ValueBindings->transformValueCount;
                }
            }
            DestroyAvatarConstant(avatar, heap);
        }
    }
    DestroySkeletonPose(pose, heap);
    DestroySkeleton(skeleton, heap);
    DeleteGameObjectTree(root);
    DeleteObjectInternal(clip);
    return 0;
}
} // namespace AnimatorBindingsFuzz
