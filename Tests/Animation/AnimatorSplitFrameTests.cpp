// A quiet frame's hooks split over the named job workers against the same frames inline, for more
// characters than workers (so every worker runs batches at once); outside the script tests, so the
// thread sanitizer build runs it too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

namespace
{
using animtest::AttachAnimator;

Transform* TransformOf(GameObject& gameObject)
{
    return gameObject.QueryComponent<Transform>();
}

// Two rows of walkers (a root with one bone) over a start state whose exit leads into a loop: the
// first row's hooks through the manager's frame entry with the split on, the second's inline. The
// changes between frames: a jump back to the start for some (their packed frames dropped, so the
// next hooks run inline), roots moved without a notice (as physics moves them: no counter sees it,
// the split hooks finish those roots' steps after the batches), a parent given and taken (the
// structure moves), an animator disabled and enabled (the list changes).
TEST(AnimatorSplitFrames, SplitHooksGiveWhatInlineHooksGive)
{
    const bool ownScheduler = GetJobScheduler() == nullptr;
    if (ownScheduler)
        CreateJobScheduler();
    if (GetJobScheduler()->GetWorkerCount() < 1)
    {
        if (ownScheduler)
            DestroyJobScheduler();
        GTEST_SKIP() << "no job workers on one processor";
    }
    AnimationClip* clips[2] = {NewAnimatorAsset<AnimationClip>("Start"), NewAnimatorAsset<AnimationClip>("Turn")};
    Avatar* avatar = NewAnimatorAsset<Avatar>("Walker");
    AnimatorController* controller = NewAnimatorAsset<AnimatorController>("Start and loop");
    ASSERT_TRUE(BuildBoneTurnClip(*clips[0], {"Bone"}, 0.0f, 40.0f) &&
                BuildBoneTurnClip(*clips[1], {"Bone"}, 10.0f, 170.0f, 0.0f, true) && BuildGenericAvatar(*avatar, {"", "Bone"}) &&
                BuildStateRowController(*controller, {clips[0], clips[1]}, {"Start", "Loop"}));
    controller->PostLoad(kPostLoadDefault);

    constexpr int kRow = 40;
    GameObject* walkers[2][kRow] = {};
    Transform* bones[2][kRow] = {};
    Animator* animators[2][kRow] = {};
    GameObject* holders[2] = {NewGameObject("Holder"), NewGameObject("Holder")};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < kRow; ++i)
        {
            walkers[r][i] = NewGameObject("Walker");
            TransformOf(*walkers[r][i])->SetLocalPosition(Vector3f(float(i), 0.0f, 0.5f));
            GameObject* bone = NewGameObject("Bone");
            TransformOf(*bone)->SetParent(TransformOf(*walkers[r][i]));
            bones[r][i] = TransformOf(*bone);
            animators[r][i] = AttachAnimator(*walkers[r][i], avatar, controller);
            ASSERT_TRUE(animators[r][i]->IsInitialized());
        }
    const bool savedSplit = GetAnimatorFramesSplit();
    SetAnimatorFramesSplit(true);
    SetAnimatorSplitBatchMin(1);
    const uint64_t splitBefore = GetAnimatorHooksSplit();
    AnimatorQuietFrame quiet[2];
    const float dt = 1.0f / 30.0f;
    int packedFrames = 0;
    for (int frame = 1; frame <= 150; ++frame)
    {
        SCOPED_TRACE(frame);
        for (int r = 0; r < 2; ++r)
        {
            if (frame == 70)
                for (int i = 0; i < kRow; i += 9)
                    animators[r][i]->GotoState(0, BindingHash(std::string("Start")), 0.0f, 0.0f, 0.0f);
            if (frame == 110 || frame == 111 || frame == 140)
                for (int i = frame % 3; i < kRow; i += 5)
                    TransformOf(*walkers[r][i])->SetPositionWithoutNotification(Vector3f(float(i), float(frame) * 0.01f, 0.5f));
            if (frame == 115)
                TransformOf(*walkers[r][7])->SetParent(TransformOf(*holders[r]));
            if (frame == 120)
                TransformOf(*walkers[r][7])->SetParent(nullptr);
            if (frame == 125)
                animators[r][11]->SetEnabled(false);
            if (frame == 130)
                animators[r][11]->SetEnabled(true);
            std::vector<Animator*> row;
            for (int i = 0; i < kRow; ++i)
                if (animators[r][i]->GetEnabled())
                    row.push_back(animators[r][i]);
            if (r == 0)
            {
                Animator::UpdateAnimatorsOfFrame(row.data(), row.size(), dt, true, quiet[0]);
                Animator::UpdateAnimatorsOfFrame(row.data(), row.size(), dt, false, quiet[1]);
            }
            else
            {
                Animator::UpdateAnimators(row.data(), row.size(), dt, true, false);
                Animator::UpdateAnimators(row.data(), row.size(), dt, false, true);
            }
        }
        for (int i = 0; i < kRow; ++i)
        {
            SCOPED_TRACE(i);
            const Quaternionf q0 = bones[0][i]->GetLocalRotation(), q1 = bones[1][i]->GetLocalRotation();
            const Vector3f b0 = bones[0][i]->GetPosition(), b1 = bones[1][i]->GetPosition();
            const Vector3f w0 = TransformOf(*walkers[0][i])->GetPosition(), w1 = TransformOf(*walkers[1][i])->GetPosition();
            const Vector3f r0 = animators[0][i]->GetRootPosition(), r1 = animators[1][i]->GetRootPosition();
            ASSERT_EQ(0, std::memcmp(&q0, &q1, sizeof q0));
            ASSERT_EQ(0, std::memcmp(&b0, &b1, sizeof b0));
            ASSERT_EQ(0, std::memcmp(&w0, &w1, sizeof w0));
            ASSERT_EQ(0, std::memcmp(&r0, &r1, sizeof r0));
            ASSERT_EQ(TransformOf(*walkers[0][i])->GetHasChanged(), TransformOf(*walkers[1][i])->GetHasChanged());
            AnimatorStateInfo s0, s1;
            animators[0][i]->GetAnimatorStateInfo(0, true, s0);
            animators[1][i]->GetAnimatorStateInfo(0, true, s1);
            ASSERT_EQ(0, std::memcmp(&s0, &s1, sizeof s0));
            packedFrames += animators[0][i]->TookPackedFrame() ? 1 : 0;
        }
    }
    // Two hooks a frame: most frames from the loop's start on split.
    EXPECT_GT(GetAnimatorHooksSplit() - splitBefore, 120u);
    EXPECT_GT(packedFrames, 80 * kRow);
    SetAnimatorSplitBatchMin(kAnimatorDefaultSplitBatchMin);
    SetAnimatorFramesSplit(savedSplit);
    for (int r = 0; r < 2; ++r)
    {
        for (GameObject* walker : walkers[r])
            DestroyObjectHighLevel(walker);
        DestroyObjectHighLevel(holders[r]);
    }
    DeleteObjectInternal(controller);
    DeleteObjectInternal(avatar);
    DeleteObjectInternal(clips[0]);
    DeleteObjectInternal(clips[1]);
    if (ownScheduler)
        DestroyJobScheduler();
}
} // namespace
