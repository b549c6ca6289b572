// Writes the seeds of the AnimatorConstants fuzz target into the folder given: serialized files
// holding a generic avatar whose root carries the motion, a controller of two exit-time states over
// a clip of its own, and an Animator using both (native with type trees, big-endian, without type
// trees); and one whose controller has two layers (the second masked), a float parameter, a
// transition on it and a 1D blend tree.
#include <string>

#include "Animation/AnimatorTestSupport.h"
#include "Animation/Fuzz/AnimatorConstantsFuzzBody.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

namespace
{
struct Seed
{
    const char* name;
    bool bigEndian, typeTrees;
    bool blend = false;
};

// Two layers over one machine: a single-clip state, and a blend of both clips by "Speed" entered
// when it passes 0.25.
bool BuildBlendController(AnimatorController& controller, AnimationClip* clip)
{
    using namespace animtest;
    const uint32_t speed = BindingHash(std::string("Speed"));
    const std::vector<SkeletonMaskElement> mask = {{BindingHash(std::string("Bone")), 1.0f}};
    TestController built({speed}, {0.5f}, {SingleClipState(0), TestStateSpec{{0, 1}, speed, {0.0f, 1.0f}}},
                         {{0, 1, speed, 0.25f, 0.1f}}, &mask, &controller.GetAllocator());
    if (built.controller == nullptr)
        return false;
    controller.AdoptConstant(built.controller, 0);
    controller.GetAnimationClipList() = {PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)};
    return true;
}

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName("Walk");
    Avatar* avatar = NewObject<Avatar>();
    avatar->SetName("Walker");
    AnimatorController* controller = NewObject<AnimatorController>();
    controller->SetName("Walking");
    Animator* animator = NewObject<Animator>();
    animator->Reset();
    bool written = BuildBoneTurnClip(*clip, {"Bone", "Bone/Tip"}, 0.0f, 45.0f, 5.0f, true, 2.0f) &&
                   BuildGenericAvatar(*avatar, {"", "Bone", "Bone/Tip"}, 0) &&
                   (seed.blend ? BuildBlendController(*controller, clip)
                               : BuildStateRowController(*controller, {clip}, {"Walk", "Stop"}, 2));
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(controller);
    animator->SetCullingMode(1);
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    writer.MapReference(clip->GetInstanceID(), 0, 1);
    writer.MapReference(avatar->GetInstanceID(), 0, 2);
    writer.MapReference(controller->GetInstanceID(), 0, 3);
    written = written && writer.AddObject(1, ClassID_AnimationClip, *clip) && writer.AddObject(2, ClassID_Avatar, *avatar) &&
              writer.AddObject(3, ClassID_AnimatorController, *controller) && writer.AddObject(4, ClassID_Animator, *animator) &&
              writer.WriteToFile(folder + "/" + seed.name);
    DeleteObjectInternal(animator);
    DeleteObjectInternal(controller);
    DeleteObjectInternal(avatar);
    DeleteObjectInternal(clip);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    RegisterModule_Animation();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    const Seed seeds[] = {
        {"animator", false, true},
        {"animator-big", true, true},
        {"animator-notrees", false, false},
        {"animator-blend", false, false, true},
    };
    return WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }) ? 0 : 1;
}
