// Writes the seeds of the Animation fuzz target into the folder given: serialized files holding
// legacy clips and an Animation component that plays them (native, big-endian, without type trees,
// with the older version-2 tree of the component), and one of clips whose sample rate, wrap mode,
// key times and material slot are of the kinds the player must refuse or put up with.
#include <string>

#include "Animation/AnimationTestSupport.h"
#include "Animation/Fuzz/AnimationFuzzBody.h"
#include "Support/FuzzSeedProgram.h"

namespace
{
using animtest::Key;

struct Seed
{
    const char* name;
    bool bigEndian, typeTrees, versionTwo, oddities;
};

AnimationClip* WalkClip()
{
    AnimationClip* clip = animtest::NewClip("walk");
    clip->SetWrapMode(kWrapLoop);
    clip->SetSampleRate(30.0f);
    const AnimationCurve x = animtest::Curve({Key(0, 0, 0.5f, 0.5f), Key(0.5f, 2), Key(1, 0)});
    clip->SetCurve("Panel", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalScale.y", &x);
    clip->GetRotationCurves().emplace_back();
    clip->GetRotationCurves()[0].path = "Panel/Handle";
    clip->GetRotationCurves()[0].curve.AddKey(animtest::QuatKey(0.0f, Quaternionf(0, 0, 0, 1)));
    clip->GetRotationCurves()[0].curve.AddKey(animtest::QuatKey(1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    const AnimationCurve step = animtest::Curve({Key(0, 1), Key(0.5f, 0), Key(1, 1)});
    clip->SetCurve("Panel", ClassID_GameObject, nullptr, "m_IsActive", &step);
    clip->SetCurve("", ClassID_Animation, nullptr, "m_Enabled", &step);
    clip->SetCurve("Panel", ClassID_Material, nullptr, "[1]._Color.a", &x);
    clip->SetCurve("Panel", ClassID_Material, nullptr, "_MainTex_ST.sx", &x);
    clip->SetCurve("Panel/Handle", ClassID_Transform, nullptr, "m_LocalScale.z", &x);
    clip->SetCurve("", ClassID_SkinnedMeshRenderer, nullptr, "blendShape.smile", &x);
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Knock";
    event.data = "door";
    clip->AddEvent(event);
    return clip;
}

AnimationClip* OpenClip()
{
    AnimationClip* clip = animtest::NewClip("open");
    clip->SetWrapMode(kWrapOnce);
    clip->SetSampleRate(60.0f);
    const AnimationCurve y = animtest::Curve({Key(0, 0), Key(2, 3)});
    clip->SetCurve("Panel/Handle", ClassID_Transform, nullptr, "m_LocalPosition.y", &y);
    return clip;
}

// A clip of no usable sample rate, an unknown wrap mode, every key at one time and a negative slot.
AnimationClip* OddClip()
{
    AnimationClip* clip = animtest::NewClip("odd");
    clip->SetWrapMode(3);
    clip->SetSampleRate(0.0f);
    const AnimationCurve still = animtest::Curve({Key(2, 1), Key(2, 5)});
    clip->SetCurve("Panel", ClassID_Transform, nullptr, "m_LocalPosition.z", &still);
    clip->SetCurve("Panel", ClassID_Material, nullptr, "[-1]._Color.a", &still);
    clip->SetCurve("Panel", ClassID_Material, nullptr, "[", &still);
    clip->SetCurve("Panel", ClassID_Material, nullptr, "_Color.", &still);
    clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition..x", &still);
    clip->SetCurve("", 9999, nullptr, "m_Anything", &still);
    return clip;
}

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    std::vector<AnimationClip*> clips;
    if (seed.oddities)
        clips = {OddClip(), WalkClip()};
    else
        clips = {WalkClip(), OpenClip()};
    Animation* animation = NewObject<Animation>();
    animation->Reset();
    for (AnimationClip* clip : clips)
        animation->AddClip(*clip);
    animation->SetClip(clips[0]);
    animation->SetWrapMode(seed.oddities ? 17 : kWrapPingPong);
    animation->SetAnimatePhysics(seed.oddities);
    // Stored as the setter leaves it; culled components never play here, so most seeds do not.
    if (seed.versionTwo || seed.oddities)
        animation->SetCullingType(Animation::kBasedOnRenderers);

    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees || seed.versionTwo));
    bool written = true;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        writer.MapReference(clips[i]->GetInstanceID(), 0, (int32_t)i + 1);
        written &= writer.AddObject((int32_t)i + 1, ClassID_AnimationClip, *clips[i]);
    }
    written &= writer.AddObject(10, ClassID_Animation, *animation);
    if (seed.versionTwo)
    {
        // Version 2 kept a visibility flag after the wrap mode instead of the culling type.
        TypeTree tree;
        GenerateTypeTree(*animation, tree, 0);
        tree.m_Version = 2;
        animtest::FindNode(tree, "m_PlayAutomatically")->m_Name = "m_AnimateOnlyIfVisible";
        animtest::FindNode(tree, "m_CullingType")->m_Name = "m_Retired";
        writer.SetTypeTree(ClassID_Animation, tree);
    }
    written = written && writer.WriteToFile(folder + "/" + seed.name);
    DeleteObjectInternal(animation);
    for (AnimationClip* clip : clips)
        DeleteObjectInternal(clip);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    AnimationFuzz::Initialize();
    AnimationFuzz::World world;
    const Seed seeds[] = {
        {"animation", false, true, false, false},
        {"animation-big", true, true, false, false},
        {"animation-notrees", false, false, false, false},
        {"animation-version2", false, true, true, false},
        {"animation-oddities", false, true, false, true},
    };
    return WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }) ? 0 : 1;
}
