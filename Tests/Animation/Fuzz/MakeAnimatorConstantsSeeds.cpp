// Writes the seeds of the AnimatorConstants fuzz target into the folder given: serialized files
// holding a generic avatar whose root carries the motion, a controller of two exit-time states over
// a clip of its own, and an Animator using both (native with type trees, big-endian, without type
// trees).
#include <string>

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
};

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
                   BuildStateRowController(*controller, {clip}, {"Walk", "Stop"}, 2);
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
    };
    return WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }) ? 0 : 1;
}
