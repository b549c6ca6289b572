// The binding cache of a controller's clips and the Animator's binding sets over a small hierarchy
// (root, a, a/b, lamp with a Light): merged and sorted values, constant transform values, the slot
// maps and layer masks, parameters; the write count that drops constants equal to their defaults,
// defaults, node triples, both forms of both sets, the writers, destroy callbacks and notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Animation/AnimatorTestDriver.h"
#include "Animation/AnimatorTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Support/AnimationCoreTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
using animtest::FloatBindingOf;
using animtest::MakeGenericClip;
using animtest::TestClipCurves;
using animtest::TestController;
using animtest::TransformBindingOf;

// Both hashes serve twice: as parameter ids of the controller and as attributes of curves. Walk
// has a "Speed" curve, so that curve and the first parameter meet on one hash, while no clip has a
// curve for "Other".
const uint32_t kSetSpeed = BindingHash("Speed");
const uint32_t kOther = BindingHash("Other");

// Idle: a's position (dense), the lamp's intensity (dense), a/b's position (constant 1, 2, 3), one
// muscle (constant). Walk: Speed (dense), a/b's position (the same constant), a's rotation (identity).
AnimationClip* MakeIdle(float bZ = 3.0f)
{
    // Curves are numbered through the bindings in order, the dense ones first. The position of a
    // takes 0 to 2 and the intensity 3, which uses up the four dense curves; a/b's position takes
    // 4 to 6 and the muscle 7 from the constants. Reordering the bindings moves the curve indices
    // that the tests expect.
    TestClipCurves c;
    c.bindings = {TransformBindingOf("a", 1), FloatBindingOf("lamp", ClassID_Light, "m_Intensity"),
                  TransformBindingOf("a/b", 1), FloatBindingOf("", ClassID_Animator, HumanoidCurveName(12))};
    c.denseCurveCount = 4;
    // Two samples of four curves: a goes from (0, 0, 0) to (1, 2, 3) while the intensity goes from
    // 1 to 2.
    c.denseSamples = {0, 0, 0, 1, /**/ 1, 2, 3, 2};
    // With the default bZ this equals Walk's constant for a/b, so the two clips agree; another bZ
    // makes them disagree.
    c.constants = {1, 2, bZ, 0.5f};
    return MakeGenericClip("Idle", c);
}

// One dense curve and seven constants: three for a/b's position, then four for a's rotation, whose
// last component 1 makes it the identity. That is also the rotation a has in the scene, so this
// constant can be dropped when it is compared with its transform.
AnimationClip* MakeWalk()
{
    TestClipCurves c;
    c.bindings = {FloatBindingOf("", ClassID_Animator, "Speed"), TransformBindingOf("a/b", 1), TransformBindingOf("a", 2)};
    c.denseCurveCount = 1;
    c.denseSamples = {0, 1};
    c.constants = {1, 2, 3, 0, 0, 0, 1};
    return MakeGenericClip("Walk", c);
}

// SetUp builds the scene, controller and avatar; each test then fills bindings, values or skeleton
// as it needs, and TearDown frees what they still point to. A test that frees one of them itself
// must set the member to null, or TearDown would free it again.
class AnimatorBindingSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = NewGameObject("root");
        a = NewGameObject("a");
        b = NewGameObject("b");
        lamp = NewGameObject("lamp");
        GetTransform(*a)->SetParent(GetTransform(*root));
        GetTransform(*b)->SetParent(GetTransform(*a));
        GetTransform(*lamp)->SetParent(GetTransform(*root));
        // The same position that both clips hold as a constant, so by default a/b needs no write.
        // Tests that want the constant kept move this transform first.
        GetTransform(*b)->SetLocalPosition(Vector3f(1, 2, 3));
        GetTransform(*a)->SetLocalPosition(Vector3f(7, 8, 9));
        light = static_cast<Light*>(AddComponent(*lamp, ClassID_Light));
        light->SetIntensity(3.0f);
        // Each state plays one clip slot, 0 and 1, so the lists given to BuildBindings have two
        // entries. The defaults 0.5 and 0 belong to Speed and Other in that order.
        controller = std::make_unique<TestController>(std::vector<uint32_t>{kSetSpeed, kOther}, std::vector<float>{0.5f, 0.0f},
                                                      std::vector<animtest::TestStateSpec>{animtest::SingleClipState(0), animtest::SingleClipState(1)},
                                                      std::vector<animtest::TestTransitionSpec>{}, &mask);
        BuildAvatar();
    }
    void TearDown() override
    {
        // The generic set is called back when one of its targets is destroyed, so it is freed
        // while the scene objects still exist; the tree goes last.
        DestroyGenericBindingSet(values, heap);
        DestroyTransformBindingSet(skeleton, heap);
        DestroyAnimationSetBindings(bindings, heap);
        for (AnimationClip* clip : clips)
            DeleteObjectInternal(clip);
        // BuildAvatar allocates this array itself and only points the avatar at it, so it is freed
        // here by the fixture.
        AnimationAllocator::DeallocateIfNotNull(nameIDs, heap); // the avatar keeps its human indices
        DestroyAvatarConstant(avatar, heap);
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(avatarSkeleton, heap);
        DeleteGameObjectTree(root);
    }

    // Nodes: root, a, a/b, lamp; the pose puts a/b at (1, 2, 3) and lamp at (4, 5, 6).
    void BuildAvatar()
    {
        avatarSkeleton = CreateSkeleton(4, 0, heap);
        const char* paths[4] = {"", "a", "a/b", "lamp"};
        // Indices into the same node list, -1 for the root. Each parent stands before its
        // children: node 2 is a/b, its parent is node 1, and that one's parent is node 0.
        const int32_t parents[4] = {-1, 0, 1, 0};
        nameIDs = AllocateAnimationArray<uint32_t>(heap, 4);
        for (int i = 0; i < 4; ++i)
        {
            // A node's id is the hash of its whole path from the root, the same hash that a clip
            // binding carries as its path. This is how curves find their node.
            avatarSkeleton->m_ID[i] = BindingHash(paths[i]);
            avatarSkeleton->m_Node[i].m_ParentId = parents[i];
            nameIDs[i] = avatarSkeleton->m_ID[i];
        }
        pose = CreateSkeletonPose(*avatarSkeleton, heap);
        // Root and a stay at the identity. In the scene a stands at (7, 8, 9), so the avatar's
        // pose and the transforms disagree about a but agree about a/b.
        for (int i = 0; i < 4; ++i)
            pose->m_X[i] = XformIdentity();
        pose->m_X[2].t = float4(1, 2, 3, 0);
        pose->m_X[3].t = float4(4, 5, 6, 0);
        avatar = CreateAvatarConstant(avatarSkeleton, pose, pose, nullptr, nullptr, -1, XformIdentity(), heap);
        avatar->m_SkeletonNameIDCount = 4;
        avatar->m_SkeletonNameIDArray = nameIDs;
    }

    // Takes one entry per clip slot, null for an empty slot. It overwrites the bindings member, so
    // an earlier set must be destroyed before a second call. The assertion at the end leaves only
    // this helper, not the test that called it.
    void BuildBindings(std::vector<AnimationClip*> slotClips)
    {
        std::vector<int32_t> ids;
        for (AnimationClip* clip : slotClips)
        {
            // An empty slot is passed as instance id 0, which keeps the later clips at their own
            // slot index.
            ids.push_back(clip != nullptr ? clip->GetInstanceID() : 0);
            // A clip may fill several slots but is deleted once in TearDown, so it is recorded
            // only the first time.
            if (clip != nullptr && std::find(clips.begin(), clips.end(), clip) == clips.end())
                clips.push_back(clip);
        }
        bindings = CreateAnimationSetBindings(controller->controller, ids.data(), uint32_t(ids.size()), heap);
        ASSERT_NE(nullptr, bindings);
    }

    Transform& Root() { return *GetTransform(*root); }

    AnimationHeapAllocator heap{kMemAnimation};
    // The lamp has no element here. The mask belongs to the second layer; the first one has none.
    std::vector<SkeletonMaskElement> mask = {{BindingHash("a"), 1.0f}, {BindingHash("a/b"), 0.0f}};
    std::unique_ptr<TestController> controller;
    GameObject *root = nullptr, *a = nullptr, *b = nullptr, *lamp = nullptr;
    Light* light = nullptr;
    // Owns the clips of the running test. A test that makes clips without BuildBindings has to add
    // them here itself.
    std::vector<AnimationClip*> clips;
    AnimationSetBindings* bindings = nullptr;
    GenericBindingSet* values = nullptr;
    TransformBindingSet* skeleton = nullptr;
    Skeleton* avatarSkeleton = nullptr;
    SkeletonPose* pose = nullptr;
    uint32_t* nameIDs = nullptr;
    int32_t* humanIndices = nullptr;
    AvatarConstant* avatar = nullptr;
};

TEST_F(AnimatorBindingSetTest, ClipsMergeIntoSortedValuesWithConstantsLast)
{
    BuildBindings({MakeIdle(), MakeWalk()});
    // The clips hold three different float curves, but the muscle gets no value of its own, which
    // leaves Speed and the intensity.
    ASSERT_EQ(2u, bindings->floatBindingCount);
    EXPECT_EQ(kSetSpeed, bindings->floatBindings[0].attribute); // class 95 before class 108
    EXPECT_EQ(BindingHash("m_Intensity"), bindings->floatBindings[1].attribute);
    EXPECT_EQ(0u, bindings->pptrBindingCount);
    ASSERT_EQ(3u, bindings->transformBindingCount);
    // Only a's position changes over time. The position of a/b is the same constant in both clips,
    // and a's rotation is a constant in the one clip that has it, so both go behind the varying
    // part.
    EXPECT_EQ(1u, bindings->varyingTransformCount);
    const TransformBindingKey expected[3] = {{BindingHash("a"), 1}, {BindingHash("a/b"), 1}, {BindingHash("a"), 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i].path, bindings->transformBindings[i].path) << i;
        EXPECT_EQ(expected[i].attribute, bindings->transformBindings[i].attribute) << i;
    }
    // Three values for a/b's position and four for a's rotation, stored in the order of the
    // constant bindings.
    ASSERT_EQ(7u, bindings->constantValueCount);
    const float constants[7] = {1, 2, 3, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(constants, bindings->constantValues, sizeof constants));

    const LayerClipSet& set = *bindings->clipSet;
    EXPECT_EQ(4, set.m_IntegerTableStride);
    const ValueArrayConstant& v = *set.m_AnimatedValues;
    // Two floats and three transform values, in the order of the two binding lists.
    ASSERT_EQ(5u, v.m_Count);
    // The last member counts within a type and starts again at 0 for the next one. The id of a
    // appears twice, once as a position and once as a rotation, so an id names a value only
    // together with its type.
    const ValueConstant entries[5] = {{kSetSpeed, 0, kFloatType, 0},
                                      {BindingHash("m_Intensity"), 0, kFloatType, 1},
                                      {BindingHash("a"), 0, kPositionType, 0},
                                      {BindingHash("a/b"), 0, kPositionType, 1},
                                      {BindingHash("a"), 0, kQuaternionType, 0}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(entries[i].m_ID, v.m_ValueArray[i].m_ID) << i;
        EXPECT_EQ(entries[i].m_Type, v.m_ValueArray[i].m_Type) << i;
        EXPECT_EQ(entries[i].m_Index, v.m_ValueArray[i].m_Index) << i;
    }

    // Idle: a 0..2, intensity 3, a/b 4..6, the muscle 7. Walk: Speed 0, a/b 1..3, a's rotation 4..7.
    const LayerClipSlot& idle = set.m_Clips[0][0];
    const LayerClipSlot& walk = set.m_Clips[0][1];
    ASSERT_NE(nullptr, idle.m_Clip);
    ASSERT_NE(nullptr, walk.m_Clip);
    EXPECT_EQ(0, idle.m_ClipID);
    EXPECT_EQ(1, walk.m_ClipID);
    // A slot map holds, for each value of a type, the first curve of that value in this clip.
    // Position 0 is a at curve 0; position 1 is a/b at curve 4, after a's three curves and the
    // intensity.
    EXPECT_EQ(std::vector<uint16_t>({0, 4}), std::vector<uint16_t>(idle.m_CurveIndices[kSlotPositions], idle.m_CurveIndices[kSlotPositions] + 2));
    EXPECT_EQ(kNoClipCurve, idle.m_CurveIndices[kSlotQuaternions][0]);
    EXPECT_EQ(std::vector<uint16_t>({kNoClipCurve, 3}), std::vector<uint16_t>(idle.m_CurveIndices[kSlotFloats], idle.m_CurveIndices[kSlotFloats] + 2));
    EXPECT_EQ(std::vector<uint16_t>({kNoClipCurve, 1}), std::vector<uint16_t>(walk.m_CurveIndices[kSlotPositions], walk.m_CurveIndices[kSlotPositions] + 2));
    // One curve for Speed and three for a/b's position come first, so the rotation starts at 1 + 3
    // = 4.
    EXPECT_EQ(4, walk.m_CurveIndices[kSlotQuaternions][0]);
    EXPECT_EQ(std::vector<uint16_t>({0, kNoClipCurve}), std::vector<uint16_t>(walk.m_CurveIndices[kSlotFloats], walk.m_CurveIndices[kSlotFloats] + 2));
    EXPECT_EQ(nullptr, idle.m_CurveIndices[kSlotIntegers]); // no object curves: nothing allocated
    // The count is the length of a prefix: to reach curve 7 it has to include a/b's constants at 4
    // to 6 as well.
    EXPECT_EQ(8u, idle.m_CurveCount);                        // up to the muscle, which is varying
    EXPECT_EQ(1u, walk.m_CurveCount);                        // only Speed varies

    EXPECT_EQ(0, set.m_ParameterValueIndex[0]);  // Speed drives the parameter
    EXPECT_EQ(-1, set.m_ParameterValueIndex[1]); // Other is not animated
    EXPECT_EQ(-1, set.m_ValueIndex0);            // no "GravityWeight"

    // Layer 0 has no mask and writes everything; layer 1 only a (weight 1), never a/b (weight 0).
    const ValueArrayMask& all = *set.m_LayerMasks[0];
    const ValueArrayMask& masked = *set.m_LayerMasks[1];
    for (int i = 0; i < 2; ++i)
    {
        // Two positions and two floats exist, so one loop covers both lists. The floats stay on in
        // the masked layer although the mask has no element for them.
        EXPECT_TRUE(all.m_PositionValues[i]);
        EXPECT_TRUE(masked.m_FloatValues[i]);
    }
    EXPECT_TRUE(masked.m_PositionValues[0]);
    EXPECT_FALSE(masked.m_PositionValues[1]);
    EXPECT_TRUE(masked.m_QuaternionValues[0]);
}

// Idle holds a/b at z 4 and Walk at z 3. Each curve is constant in its own clip, but no single
// value fits both, so the binding moves to the varying part.
TEST_F(AnimatorBindingSetTest, AConstantThatDiffersInOneClipVaries)
{
    BuildBindings({MakeIdle(4.0f), MakeWalk()});
    EXPECT_EQ(2u, bindings->varyingTransformCount); // both positions, by path hash
    // Within one attribute the order follows the numeric value of the path hash, so the expected
    // order is worked out here and not written down by name.
    const uint32_t first = std::min(BindingHash("a"), BindingHash("a/b")), second = std::max(BindingHash("a"), BindingHash("a/b"));
    EXPECT_EQ(first, bindings->transformBindings[0].path);
    EXPECT_EQ(second, bindings->transformBindings[1].path);
    EXPECT_EQ(4u, bindings->constantValueCount); // a's rotation only
}

// A refused clip and an empty slot end the same way: the slot has no clip and adds no binding, yet
// the clip set, its value list and its masks still exist and can be read with counts of zero.
TEST_F(AnimatorBindingSetTest, EmptySlotsAndRefusedClipsBindNothing)
{
    TestClipCurves broken;
    broken.bindings = {TransformBindingOf("a", 1)}; // three values for one curve
    // A position needs three curves and the clip has one, so the binding does not match the curve
    // count and the clip is refused.
    broken.denseCurveCount = 1;
    broken.denseSamples = {0, 1};
    LogCapture log(LogCapture::kQuietConsole);
    AnimationClip* refused = MakeGenericClip("broken", broken);
    BuildBindings({refused, refused}); // in two slots: logged once
    EXPECT_EQ(1, log.Count("Animation clip 'broken'"));
    EXPECT_EQ(nullptr, bindings->clipSet->m_Clips[0][0].m_Clip);
    EXPECT_EQ(nullptr, bindings->clipSet->m_Clips[0][1].m_Clip);
    EXPECT_EQ(0u, bindings->floatBindingCount);
    EXPECT_EQ(0u, bindings->transformBindingCount);
    EXPECT_EQ(0u, bindings->clipSet->m_AnimatedValues->m_Count);
    EXPECT_EQ(nullptr, CreateAnimationSetBindings(nullptr, nullptr, 0, heap));
    // The next build overwrites the pointer, so the first result has to go before it.
    DestroyAnimationSetBindings(bindings, heap);
    bindings = nullptr;
    BuildBindings({nullptr, nullptr}); // no clips at all: empty lists and masks
    EXPECT_EQ(0u, bindings->clipSet->m_AnimatedValues->m_Count);
    EXPECT_EQ(0u, bindings->clipSet->m_LayerMasks[0]->m_FloatCount);
}

// Constants are dropped from the end of the list as long as they equal their transform. The list
// is a's position (varying), a/b's position, a's rotation. With a/b at z 3.1 the rotation is
// dropped and a/b stops the cut, so two values are written; with z 3 both go and one is left.
TEST_F(AnimatorBindingSetTest, ConstantsEqualToTheTransformsAreNotWritten)
{
    struct Case
    {
        Vector3f bPosition;
        uint32_t written;
        bool skip;
    } cases[] = {
        {Vector3f(1, 2, 3), 1, true},           // a/b and a's rotation equal their transforms
        {Vector3f(1, 2, 3.000005f), 1, true},  // within the tolerance of 0.00001
        {Vector3f(1, 2, 3.1f), 2, false},       // a/b differs; a's rotation after it is dropped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        GetTransform(*b)->SetLocalPosition(c.bPosition);
        BuildBindings({MakeIdle(), MakeWalk()});
        values = CreateGenericBindingSet(*bindings, Root(), *avatar, *controller->controller, heap);
        // Counts the varying position as well, so 1 means that no constant is written, and only
        // then are the constant curves skipped.
        EXPECT_EQ(c.written, values->transformValueCount);
        EXPECT_EQ(c.skip, values->skipConstantCurves);
        // The same in all three cases, so it does not follow the number of values written: the
        // rotation counts here even though it is dropped each time.
        EXPECT_EQ(3u, values->transformChangeMask);
        // The two floats are not subject to the cut, so they add 2 in each case.
        EXPECT_EQ(2 + c.written, values->controllerBindings->m_Values->m_Count);
        // Indexed by avatar node: 1 is a, 2 is a/b. An index of -1 marks a part without a value,
        // as for a's rotation, and for a/b's position once its constant is dropped.
        const SkeletonValueTriple* triples = values->controllerBindings->m_SkeletonTQSMap;
        EXPECT_EQ(0, triples[1].m_PositionIndex);
        EXPECT_EQ(-1, triples[1].m_RotationIndex);
        EXPECT_EQ(c.written == 2 ? 1 : -1, triples[2].m_PositionIndex);
        // Each round builds both sets anew, so both are freed here, the one built from the
        // bindings first. The clips of the rounds collect in the fixture until TearDown.
        DestroyGenericBindingSet(values, heap);
        values = nullptr;
        DestroyAnimationSetBindings(bindings, heap);
        bindings = nullptr;
    }
}

TEST_F(AnimatorBindingSetTest, AConstantThatDiffersFromItsTransformIsPlayed)
{
    // a/b stands at z 3.1; both clips hold it at z 3 with a constant curve. Walk, played first here,
    // has only Speed varying: its slot's curve count stops before the constant.
    GetTransform(*b)->SetLocalPosition(Vector3f(1, 2, 3.1f));
    AnimationClip* idle = MakeIdle();
    AnimationClip* walk = MakeWalk();
    // BuildBindings is not used here, so the clips are handed to the fixture by hand for deletion.
    clips = {idle, walk};
    // Slot 0 gets Walk and slot 1 Idle, the reverse of the other tests. The driver is a local, so
    // it is gone before TearDown deletes the clips and the objects.
    animtest::TestAnimatorDriver driver(Root(), *avatar, *controller->controller,
                                        {walk->GetInstanceID(), idle->GetInstanceID()}, true);
    ASSERT_FALSE(driver.set.m_ValueBindings->skipConstantCurves);
    driver.Update(1.0f / 60.0f);
    // Walk's curve count is 1 and its a/b constant sits at curves 1 to 3. The position still has
    // to arrive, moving z from 3.1 to 3, so the constants must be read beyond that count.
    EXPECT_EQ(Vector3f(1, 2, 3), GetTransform(*b)->GetLocalPosition());
    EXPECT_EQ(Vector3f(7, 8, 9), GetTransform(*a)->GetLocalPosition()); // not in Walk: its default
    EXPECT_EQ(3.0f, light->GetIntensity());
}

TEST_F(AnimatorBindingSetTest, DefaultsComeFromTheTargetsAndTheParameters)
{
    // Off the clips' z of 3, so the constant is kept. At z 3 it would be dropped and there would
    // be no second position whose default could be checked.
    GetTransform(*b)->SetLocalPosition(Vector3f(1, 2, 5));
    BuildBindings({MakeIdle(), MakeWalk()});
    values = CreateGenericBindingSet(*bindings, Root(), *avatar, *controller->controller, heap);
    const ValueArray& defaults = *values->controllerBindings->m_DefaultValues;
    EXPECT_EQ(0.5f, defaults.m_FloatValues[0]); // Speed: the parameter's default
    EXPECT_EQ(3.0f, defaults.m_FloatValues[1]); // the light's intensity
    EXPECT_TRUE(AnimTestNear(defaults.m_PositionValues[0], float4(7, 8, 9, 0), 0.0f));
    EXPECT_TRUE(AnimTestNear(defaults.m_PositionValues[1], float4(1, 2, 5, 0), 0.0f));
    EXPECT_EQ(light, values->floatValues[1].targetObject);
    EXPECT_EQ(kBoundValueNone, values->floatValues[0].bindType); // Animator values are not written

    // The writers put the values into the transforms and the light, then tell the root's children.
    ValueArray* out = CreateValueArray(*values->controllerBindings->m_Values, heap);
    // Fills every value first, so those the test does not change write back what their targets
    // already hold.
    ValueArrayCopy(defaults, *out);
    out->m_PositionValues[0] = float4(-1, -2, -3, 0);
    out->m_FloatValues[1] = 0.75f;
    // The last argument names a transform to leave out; null writes them all.
    WriteTransformValues(*values, *out, nullptr);
    WriteFloatValues(*values, *out);
    EXPECT_EQ(Vector3f(-1, -2, -3), GetTransform(*a)->GetLocalPosition());
    EXPECT_EQ(0.75f, light->GetIntensity());
    WriteTransformValues(*values, *out, GetTransform(*a)); // skipped transform stays
    // The value must differ from what a already has, or the next write could not show that a was
    // skipped.
    out->m_PositionValues[0] = float4(5, 5, 5, 0);
    WriteTransformValues(*values, *out, GetTransform(*a));
    EXPECT_EQ(Vector3f(-1, -2, -3), GetTransform(*a)->GetLocalPosition());

    // The light goes: its value is cleared and the next write skips it.
    DestroyObjectHighLevel(light, true);
    // The destroy callback has cleared the entry, so the write below does not touch the dead
    // light. The fixture's light member still holds the old pointer and must not be used from here
    // on.
    EXPECT_EQ(nullptr, values->floatValues[1].targetObject);
    EXPECT_EQ(kBoundValueNone, values->floatValues[1].bindType);
    WriteFloatValues(*values, *out);
    DestroyValueArray(out, heap);
}

TEST_F(AnimatorBindingSetTest, WithoutAHierarchyValuesBindThroughTheAvatarSkeleton)
{
    // Optimized: only a root and its exposed children exist.
    GameObject* optimizedRoot = NewGameObject("optimized");
    GameObject* exposed = NewGameObject("lamp");
    GetTransform(*exposed)->SetParent(GetTransform(*optimizedRoot));
    Light* exposedLight = static_cast<Light*>(AddComponent(*exposed, ClassID_Light));
    TestClipCurves ghost;
    ghost.bindings = {FloatBindingOf("ghost", ClassID_Light, "m_Intensity"), FloatBindingOf("lamp", ClassID_Light, "m_Intensity"),
                      TransformBindingOf("a/b", 1)};
    ghost.denseCurveCount = 2;
    ghost.denseSamples = {0, 0, 1, 1};
    // Equal to a/b in the avatar's pose. There is no a/b transform under this root, so the pose is
    // what the constant is compared with.
    ghost.constants = {1, 2, 3};
    BuildBindings({MakeGenericClip("ghost", ghost), nullptr});
    Transform& top = *GetTransform(*optimizedRoot);
    values = CreateGenericBindingSetOptimized(*bindings, top, *avatar, *controller->controller, heap);
    EXPECT_EQ(0u, values->transformValueCount);
    EXPECT_EQ(0u, values->transformChangeMask);
    EXPECT_TRUE(values->skipConstantCurves); // a/b's constant equals the avatar pose
    ASSERT_EQ(2u, values->floatValueCount);
    // Both floats have the same class and attribute and differ only in path, so their order
    // depends on the hashes and is looked up here.
    const uint32_t ghostIndex = bindings->floatBindings[0].path == BindingHash("ghost") ? 0 : 1;
    EXPECT_EQ(kBoundValueNone, values->floatValues[ghostIndex].bindType);
    EXPECT_EQ(exposedLight, values->floatValues[1 - ghostIndex].targetObject);

    skeleton = CreateTransformBindingSetOptimized(top, *avatar, heap);
    ASSERT_EQ(1u, skeleton->exposedTransformCount);
    EXPECT_EQ(GetTransform(*exposed), skeleton->exposedTransforms[0].transform);
    // The child is matched by name to avatar node 3, the lamp.
    EXPECT_EQ(3, skeleton->exposedTransforms[0].ownNode);
    EXPECT_EQ(3, skeleton->exposedTransforms[0].drivingNode);
    WriteExposedTransforms(*skeleton, *pose);
    // This is the world position. The lamp's parent node is the root, which is the identity in the
    // pose, so the local (4, 5, 6) is also the global one.
    EXPECT_EQ(Vector3f(4, 5, 6), GetTransform(*exposed)->GetPosition());
    // These sets refer to objects under the local root, so they go before that tree does; TearDown
    // would be too late.
    DestroyGenericBindingSet(values, heap);
    DestroyTransformBindingSet(skeleton, heap);
    values = nullptr;
    skeleton = nullptr;
    DeleteGameObjectTree(optimizedRoot);
}

TEST_F(AnimatorBindingSetTest, AHumanBindsItsBonesAndTheirAncestorsNeverTheRoot)
{
    humanIndices = AllocateAnimationArray<int32_t>(heap, 2);
    // Binding node 2 pulls in its ancestors 1 and 0, while -1 stands for a bone the avatar lacks
    // and adds nothing.
    humanIndices[0] = 2; // the human's root is a/b
    humanIndices[1] = -1;
    avatar->m_HumanSkeletonIndexCount = 2;
    avatar->m_HumanSkeletonIndexArray = humanIndices;
    skeleton = CreateTransformBindingSet(Root(), *avatar, heap);
    ASSERT_EQ(4u, skeleton->skeletonTransformCount);
    // The root has its entry in the list, but the write below leaves it alone.
    EXPECT_EQ(&Root(), skeleton->skeletonTransforms[0]);
    EXPECT_EQ(GetTransform(*a), skeleton->skeletonTransforms[1]);
    EXPECT_EQ(GetTransform(*b), skeleton->skeletonTransforms[2]);
    EXPECT_EQ(nullptr, skeleton->skeletonTransforms[3]); // the lamp is no bone
    EXPECT_EQ(3u, skeleton->transformChangeMask);
    SkeletonPose* local = CreateSkeletonPose(*avatarSkeleton, heap);
    for (uint32_t i = 0; i < 4; ++i)
        local->m_X[i] = xform(float4(float(i), 0, 0, 0), float4(0, 0, 0, 2), float4(1.0f));
    // The pose puts node 0 at the origin, so a write to the root would show as a move away from
    // (9, 9, 9).
    Root().SetLocalPosition(Vector3f(9, 9, 9));
    WriteSkeletonPoseToTransforms(*skeleton, *local);
    EXPECT_EQ(Vector3f(9, 9, 9), Root().GetLocalPosition());
    EXPECT_EQ(Vector3f(2, 0, 0), GetTransform(*b)->GetLocalPosition());
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), GetTransform(*b)->GetLocalRotation()); // normalised
    DestroySkeletonPose(local, heap);

    // Without a human nothing is bound.
    avatar->m_HumanSkeletonIndexCount = 0;
    // Kept in its own variable because the skeleton member still holds the first set for TearDown.
    // The list has an entry for each of the four nodes, all of them null.
    TransformBindingSet* none = CreateTransformBindingSet(Root(), *avatar, heap);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(nullptr, none->skeletonTransforms[i]);
    EXPECT_EQ(0u, none->transformChangeMask);
    DestroyTransformBindingSet(none, heap);
}

// Counts its writes; a custom binding between two field writes on one object.
class CountingBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override { ++writes; }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    int32_t BindValue(Object&, const GenericBinding&, uint32_t&) const override { return -1; }
    // Mutable because the interface's setter is const and still has to count.
    mutable int writes = 0;
};

// The set is put together by hand over stack arrays, without clips or a controller. The object is
// told once for each run of neighbouring field writes on it, so first, split by second, is told
// twice; writes through a custom binding tell nobody.
TEST(AnimatorBindingSetWrites, FieldWritesNotifyOncePerRunAndCallbacksAreRegisteredOnce)
{
    GameObject* holder = NewGameObject("holder");
    TestComponentA* first = static_cast<TestComponentA*>(AddComponent(*holder, kTestComponentAClassID));
    TestComponentA* second = NewObject<TestComponentA>();
    holder->AttachComponent(*second);
    ASSERT_NE(nullptr, first);
    float fields[5] = {};
    CountingBinding custom;
    BoundValue bound[5];
    Object* owners[5] = {first, first, second, first, first};
    for (int i = 0; i < 5; ++i)
        bound[i] = BoundValue{&fields[i], kBoundValueFloat, nullptr, owners[i]};
    // Replaces the last entry made by the loop. If this write did notify, the log would end with a
    // fourth entry for second.
    bound[4] = BoundValue{nullptr, 22, &custom, second}; // through a custom binding: no notification

    // first, first | second | first, (custom on second) -> first, second, first
    GenericBindingSet set;
    set.floatValueCount = 5;
    set.floatValues = bound;
    AnimationHeapAllocator heap(kMemAnimation);
    const uint32_t types[5] = {kFloatType, kFloatType, kFloatType, kFloatType, kFloatType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 5, heap);
    ValueArray* values = CreateValueArray(*constant, heap);
    for (int i = 0; i < 5; ++i)
        values->m_FloatValues[i] = float(i + 1);
    std::vector<int32_t> log;
    // A static pointer to a local vector, so it is set back to null right after the write.
    TestComponentA::s_PostLoadLog = &log;
    WriteFloatValues(set, *values);
    TestComponentA::s_PostLoadLog = nullptr;
    EXPECT_EQ(std::vector<int32_t>({first->GetInstanceID(), second->GetInstanceID(), first->GetInstanceID()}), log);
    EXPECT_EQ(1.0f, fields[0]);
    // Value i is i + 1, so field 3 gets 4. The fifth value goes to the custom binding and not to
    // fields[4].
    EXPECT_EQ(4.0f, fields[3]);
    EXPECT_EQ(1, custom.writes);

    // Two values on one object register one callback; removing it once leaves none.
    GenericBindingSet::AddTargetCallbacks(set);
    EXPECT_TRUE(first->HasEvent(&GenericBindingSet::OnTargetDestroyed, &set));
    // The object holds three values of the set, at 0, 1 and 3. A second registration would survive
    // this one removal and fail the next check.
    first->RemoveEvent(&GenericBindingSet::OnTargetDestroyed, &set);
    EXPECT_FALSE(first->HasEvent(&GenericBindingSet::OnTargetDestroyed, &set));
    GenericBindingSet::RemoveTargetCallbacks(set);
    EXPECT_FALSE(second->HasEvent(&GenericBindingSet::OnTargetDestroyed, &set));
    // The set only borrows the stack array, so the pointer is taken back before the set goes out
    // of scope.
    set.floatValues = nullptr;
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(constant, heap);
    DeleteGameObjectTree(holder);
}
} // namespace

// The fuzz target's body on random bytes and on a clip whose bindings match its curves.
#include <random>

#include "Animation/Fuzz/AnimatorBindingsFuzzBody.h"

namespace
{
// The random part passes by coming back from each run without a crash or failed check; it asks for
// no outcome. The second part feeds one matching clip and checks that a value really was bound, so
// that refusing every input would not be enough.
TEST(AnimatorBindingsFuzzBody, RandomBindingConstantsAndClipsBindAndPlaySafely)
{
    LogCapture log(LogCapture::kQuietConsole);
    // A fixed seed gives the same 200 inputs on each run, so a failure can be repeated.
    std::mt19937 rng(75);
    for (int input = 0; input < 200; ++input)
    {
        // Sizes run from 0 to 899, so an empty input, whose data pointer may be null, is possible.
        std::vector<uint8_t> bytes(size_t(rng() % 900));
        for (uint8_t& byte : bytes)
            byte = uint8_t(rng());
        AnimatorBindingsFuzz::RunInput(bytes.data(), bytes.size());
    }

    // Three dense curves bound as one position of "a": bound and written.
    std::vector<uint8_t> bytes = {3, 2, 0, 1};
    GenericBinding position;
    CreateTransformBinding("a", 1, position);
    // The binding goes in as its raw memory, so the bytes follow the layout of the struct and the
    // byte order of the machine running the test.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&position);
    bytes.insert(bytes.end(), raw, raw + sizeof position);
    bytes.insert(bytes.end(), {0, 0, 0, 0}); // no steering; no root-motion curves
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
        bytes.insert(bytes.end(), p, p + sizeof f);
    }
    bytes.push_back(1);
    AnimatorBindingsFuzz::Outcome outcome;
    AnimatorBindingsFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
    // The three curves make up one position, hence one value and not three.
    EXPECT_EQ(1u, outcome.transformValues);
}
} // namespace
