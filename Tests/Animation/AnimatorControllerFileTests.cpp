// Controllers through the data writer, a file and the asset file manager: every reader, the older
// names and the version-1 blend nodes of the converting reader, and the hostile cases: unequal
// motion-set arrays, a stored size far above the object's, counts beyond the data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Animation/Fuzz/AnimatorConstantsFuzzBody.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/TypeTreeUtility.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::AttachAnimator;
using animtest::FindNode;
using animtest::FindType;
using animtest::FindWords;
using animtest::ReadFileBytes;
using animtest::WriteFileBytes;

// Zeroing leaves each count at 0 and each number at 0, so a builder sets just the members it wants
// to see stored. The memory belongs to the allocator passed in, and nothing here frees it.
template<class T>
T* Record(AnimationAllocator& a)
{
    T* record = AllocateAnimationRecord<T>(a);
    memset((void*)record, 0, sizeof(T));
    return record;
}

// Like Record, for count elements in a row. The default alignment of 4 suits words and floats;
// callers pass 8 for arrays of OffsetPtr and 16 for float4.
template<class T>
T* Array(AnimationAllocator& a, uint32_t count, size_t align = 4)
{
    T* array = AllocateAnimationArray<T>(a, count, align);
    memset((void*)array, 0, sizeof(T) * count);
    return array;
}

// Builds the array of pointers that a constant keeps to its child records, then sets the count and
// the array together so the two cannot disagree. The records must already come from the same
// allocator, since only the slots are allocated here.
template<class T>
void SetPointers(AnimationAllocator& a, uint32_t& count, OffsetPtr<OffsetPtr<T>>& array, std::vector<T*> records)
{
    OffsetPtr<T>* slots = Array<OffsetPtr<T>>(a, (uint32_t)records.size(), 8);
    for (size_t i = 0; i < records.size(); ++i)
        slots[i] = records[i];
    count = (uint32_t)records.size();
    array = slots;
}

// Copies the values into allocator memory and sets count and array together, as SetPointers does
// for records. Types stricter than a word need their own alignment passed.
template<class T>
void SetValues(AnimationAllocator& a, uint32_t& count, OffsetPtr<T>& array, std::vector<T> values, size_t align = 4)
{
    T* storage = Array<T>(a, (uint32_t)values.size(), align);
    // The copy goes element by element because T may be bool: std::vector<bool> packs its bits and
    // has no array of bools to copy from with memcpy.
    for (size_t i = 0; i < values.size(); ++i)
        storage[i] = values[i];
    count = (uint32_t)values.size();
    array = storage;
}

// The numbers follow from id so that a mixed-up transition shows: id 100 gives condition event
// 0xABCD0064, ID 100 and user ID 300. The destination is an index into the machine's state array,
// so it must be 0 or 1 in the controller built below.
TransitionConstant* MakeTransition(AnimationAllocator& a, uint32_t destination, uint32_t id)
{
    TransitionConstant* t = Record<TransitionConstant>(a);
    ConditionConstant* c = Record<ConditionConstant>(a);
    *c = ConditionConstant{3, 0xABCD0000u + id, 0.5f, 0.75f};
    SetPointers<ConditionConstant>(a, t->m_ConditionConstantCount, t->m_ConditionConstantArray, {c});
    t->m_DestinationState = destination;
    t->m_ID = id;
    t->m_UserID = id * 3;
    t->m_TransitionDuration = 0.25f;
    t->m_TransitionOffset = 0.125f;
    // The opposite of the creation value, true, so a reader that skipped the field would be
    // noticed.
    t->m_Atomic = false;
    return t;
}

// One root over two leaves, carrying both 1D and 2D data at once so that a single tree sends both
// records through the readers.
BlendTreeConstant* MakeBlendTree(AnimationAllocator& a)
{
    BlendTreeConstant* tree = Record<BlendTreeConstant>(a);
    BlendTreeNodeConstant* root = Record<BlendTreeNodeConstant>(a);
    root->m_BlendType = 0;
    root->m_BlendEventID = 77;
    root->m_BlendEventYID = kBlendTreeNoID;
    // Children are named by their place in the tree's node array, so {1, 2} relies on the order
    // root, leaf, other given to SetPointers below.
    SetValues<uint32_t>(a, root->m_ChildCount, root->m_ChildIndices, {1, 2});
    Blend1dDataConstant* data1d = Record<Blend1dDataConstant>(a);
    SetValues<float>(a, data1d->m_ChildCount, data1d->m_ChildThresholdArray, {-1.0f, 2.5f});
    root->m_Blend1dData = data1d;
    Blend2dDataConstant* data2d = Record<Blend2dDataConstant>(a);
    SetValues<BlendPosition>(a, data2d->m_ChildPositionCount, data2d->m_ChildPositionArray, {{1, 2}, {3, 4}});
    SetValues<float>(a, data2d->m_ChildMagnitudeCount, data2d->m_ChildMagnitudeArray, {5, 6});
    // The neighbour lists differ in length, one entry and two, so a reader that reused the first
    // list's count for the second would lose the last index.
    MotionNeighborList* lists = Array<MotionNeighborList>(a, 2);
    SetValues<uint32_t>(a, lists[0].m_NeighborCount, lists[0].m_NeighborArray, {1});
    SetValues<uint32_t>(a, lists[1].m_NeighborCount, lists[1].m_NeighborArray, {0, 1});
    data2d->m_ChildNeighborListCount = 2;
    data2d->m_ChildNeighborListArray = lists;
    root->m_Blend2dData = data2d;
    root->m_ClipID = kBlendTreeNoID;
    BlendTreeNodeConstant* leaf = Record<BlendTreeNodeConstant>(a);
    leaf->m_BlendEventID = kBlendTreeNoID;
    leaf->m_BlendEventYID = kBlendTreeNoID;
    leaf->m_ClipID = 1;
    leaf->m_Duration = -1.0f;
    leaf->m_CycleOffset = 0.3f;
    leaf->m_Mirror = true;
    BlendTreeNodeConstant* other = Record<BlendTreeNodeConstant>(a);
    other->m_BlendEventID = kBlendTreeNoID;
    other->m_BlendEventYID = kBlendTreeNoID;
    other->m_ClipID = 2;
    SetPointers<BlendTreeNodeConstant>(a, tree->m_NodeCount, tree->m_NodeArray, {root, leaf, other});
    ValueArrayConstant* events = Record<ValueArrayConstant>(a);
    // The event 77 that the root blends by, listed again here for the tree. The controller's own
    // values hold the same ID.
    SetValues<ValueConstant>(a, events->m_Count, events->m_ValueArray, {{77, 0, 1, 0}});
    tree->m_BlendEventArrayConstant = events;
    return tree;
}

// leafOffset: the leaves of the states before this one.
StateConstant* MakeState(AnimationAllocator& a, uint32_t name, bool withTree, uint32_t leafOffset)
{
    StateConstant* s = Record<StateConstant>(a);
    SetPointers<TransitionConstant>(a, s->m_TransitionConstantCount, s->m_TransitionConstantArray, {MakeTransition(a, 1, name)});
    // The blend tree index array and the leaf info array below both have this length. A state
    // whose two arrays come out unequal on reading costs the controller its constant.
    s->m_MotionSetCount = 1;
    s->m_BlendTreeConstantIndexArray = Array<int32_t>(a, 1);
    // An index into this state's own blend trees, with -1 for a state that has none. Index 0 is
    // valid because the one tree is added further down.
    s->m_BlendTreeConstantIndexArray[0] = withTree ? 0 : -1;
    LeafInfoConstant* leaves = Array<LeafInfoConstant>(a, 1);
    SetValues<uint32_t>(a, leaves[0].m_Count, leaves[0].m_IDArray, {name, name + 1});
    leaves[0].m_IndexOffset = leafOffset;
    s->m_LeafInfoArray = leaves;
    if (withTree)
        SetPointers<BlendTreeConstant>(a, s->m_BlendTreeCount, s->m_BlendTreeConstantArray, {MakeBlendTree(a)});
    s->m_NameID = name;
    // Made to differ from the name ID, so that swapping the two is caught: 200 becomes 0x559D.
    s->m_PathID = name ^ 0x5555u;
    s->m_TagID = 9;
    s->m_Speed = 1.5f;
    s->m_CycleOffset = 0.1f;
    s->m_IKOnFeet = false;
    s->m_Loop = true;
    return s;
}

// Builds two layers over one machine of two states, plus parameters and default values of several
// kinds, so that nested arrays, optional records and plain fields are all present. The whole
// constant comes from one allocator, which has to be that of the controller adopting it.
ControllerConstant* MakeController(AnimationAllocator& a)
{
    ControllerConstant* c = Record<ControllerConstant>(a);
    LayerConstant* base = Record<LayerConstant>(a);
    base->m_StateMachineIndex = 0;
    base->m_BodyMask = {0xFFFFFFFFu, 0x7FFFFFFu};
    base->m_Binding = 1234;
    base->m_DefaultWeight = 1.0f;
    base->m_IKPass = true;
    LayerConstant* masked = Record<LayerConstant>(a);
    // Both layers run machine 0, the only one. They differ in mask, blending mode and weight, so a
    // reader that mixed up the layers would show.
    masked->m_StateMachineIndex = 0;
    masked->m_StateMachineMotionSetIndex = 0;
    SkeletonMask* mask = Record<SkeletonMask>(a);
    SetValues<SkeletonMaskElement>(a, mask->m_Count, mask->m_Data, {{11, 1.0f}, {12, 0.5f}});
    masked->m_SkeletonMask = mask;
    masked->m_LayerBlendingMode = kLayerBlendingAdditive;
    masked->m_DefaultWeight = 0.5f;
    masked->m_SyncedLayerAffectsTiming = true;
    SetPointers<LayerConstant>(a, c->m_LayerCount, c->m_LayerArray, {base, masked});
    StateMachineConstant* machine = Record<StateMachineConstant>(a);
    // Each state lists two leaves, so the first takes clip slots 0 and 1 and the second starts at
    // offset 2. The second state alone has a blend tree.
    SetPointers<StateConstant>(a, machine->m_StateConstantCount, machine->m_StateConstantArray,
                               {MakeState(a, 100, false, 0), MakeState(a, 200, true, 2)});
    SetPointers<TransitionConstant>(a, machine->m_AnyStateTransitionConstantCount, machine->m_AnyStateTransitionConstantArray,
                                    {MakeTransition(a, 0, 7)});
    // State 1 is the one named 200, the state with the blend tree.
    machine->m_DefaultState = 1;
    // Has to agree with the one motion set that each state holds; a machine claiming more than its
    // states have is refused on reading.
    machine->m_MotionSetCount = 1;
    SetPointers<StateMachineConstant>(a, c->m_StateMachineCount, c->m_StateMachineArray, {machine});
    ValueArrayConstant* values = Record<ValueArrayConstant>(a);
    // Each entry ends with its slot among the values of its kind. Both use slot 0, which does not
    // clash because the kinds, 1 and 4, differ.
    SetValues<ValueConstant>(a, values->m_Count, values->m_ValueArray, {{77, 0, 1, 0}, {78, 0, 4, 0}});
    c->m_Values = values;
    ValueArray* defaults = Record<ValueArray>(a);
    // The kinds get different numbers of values, such as three bools, one int and two floats, so a
    // count read for the wrong kind changes the result.
    SetValues<bool>(a, defaults->m_BoolCount, defaults->m_BoolValues, {true, false, true});
    SetValues<int32_t>(a, defaults->m_IntCount, defaults->m_IntValues, {-3});
    SetValues<float>(a, defaults->m_FloatCount, defaults->m_FloatValues, {0.25f, 8.0f});
    // float4 values need 16-byte alignment, hence the last argument here and on the next line.
    SetValues<float4>(a, defaults->m_PositionCount, defaults->m_PositionValues, {float4(1, 2, 3, 4)}, 16);
    SetValues<float4>(a, defaults->m_QuaternionCount, defaults->m_QuaternionValues, {float4(0, 0, 0, 1), float4(0, 1, 0, 0)}, 16);
    c->m_DefaultValues = defaults;
    return c;
}

// Compares two trees field by field (through their stored bytes: written again, they must agree).
std::vector<uint8_t> ConstantBytes(AnimatorController& controller, ScopedDataFiles& data, const std::string& name)
{
    // Both sides of a comparison are written with the same file ID and the same default options,
    // so two results can differ only through what the controllers themselves store.
    SerializedFileWriter writer;
    EXPECT_TRUE(writer.AddObject(1, ClassID_AnimatorController, controller));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}




// Make builds a controller in memory, Write stores it in a new file and RoundTrip also loads it
// back. Tests that damage a file add their path to m_Paths themselves, because TearDown finds
// loaded objects by path.
class AnimatorControllerFileTest : public ::testing::Test
{
protected:
    // Loaded objects are deleted through the path of their file, made ones through their pointer.
    // A test that uses either kind in a scene deletes its game objects before it ends, so no
    // Animator outlives its controller.
    void TearDown() override
    {
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        for (AnimatorController* controller : m_Made)
            DeleteObjectInternal(controller);
    }
    // The controller stays owned by the fixture; callers must not delete it.
    AnimatorController* Make(const char* name)
    {
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName(name);
        m_Made.push_back(controller);
        // The constant is built in the controller's own allocator, as adopting it does not copy it
        // elsewhere. 2500 is a stated size, not a measured one: it is stored with the object and
        // comes back as the capacity of the first block after loading.
        controller->AdoptConstant(MakeController(controller->GetAllocator()), 2500);
        // 100 and 200 are the name IDs given to the two states in MakeController.
        controller->GetTOS()[100] = "Base Layer.Idle";
        controller->GetTOS()[200] = "Base Layer.Walk";
        return controller;
    }
    // Stores the controller under file ID 1 and returns the path. An edit changes only the type
    // tree that describes the data, while the bytes stay as the current code writes them, so a
    // renamed node looks to the reader like a field from other data.
    std::string Write(AnimatorController& controller, bool typeTrees, bool bigEndian, void (*edit)(TypeTree&) = nullptr)
    {
        SerializedFileWriterOptions options;
        // An edited tree has an effect only if it is stored, so an edit turns type trees on
        // whatever the caller asked for.
        options.typeTrees = typeTrees || edit != nullptr;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        EXPECT_TRUE(writer.AddObject(1, ClassID_AnimatorController, controller));
        if (edit != nullptr)
        {
            TypeTree tree;
            // The edit starts from the tree generated for this very controller, so whatever it
            // leaves alone still describes the bytes correctly.
            GenerateTypeTree(controller, tree, 0);
            edit(tree);
            writer.SetTypeTree(ClassID_AnimatorController, tree);
        }
        // Numbering by the paths so far keeps the files of one test apart, so a later Write does
        // not replace a file whose objects are still loaded.
        m_Paths.push_back(m_Data.Path("controllers" + std::to_string(m_Paths.size()) + ".assets"));
        EXPECT_TRUE(writer.WriteToFile(m_Paths.back()));
        return m_Paths.back();
    }
    // The result is a second object beside the one passed in. TearDown deletes it through its
    // path, so the caller does not.
    AnimatorController* RoundTrip(AnimatorController& controller, bool typeTrees, bool bigEndian, void (*edit)(TypeTree&) = nullptr)
    {
        return ReadBack<AnimatorController>(m_Data, Write(controller, typeTrees, bigEndian, edit));
    }

    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<AnimatorController*> m_Made;
};

TEST_F(AnimatorControllerFileTest, EveryReaderGivesBackTheSameTree)
{
    AnimatorController* controller = Make("locomotion");
    const std::vector<uint8_t> expected = ConstantBytes(*controller, m_Data, "expected");
    // A tree rename that changes nothing of the data sends the read through the converting reader.
    auto converting = +[](TypeTree& tree) { FindNode(tree, "m_Name")->m_Name = "m_Name"; FindType(tree, "StateConstant")->m_Version = 1; };
    // Bit 0 of kind turns type trees on and bit 1 big-endian data: 0 is plain, 1 has trees, 2 is
    // big-endian and 3 is both. Kind 4 has neither bit set, but its edit makes Write store a tree.
    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE(kind);
        AnimatorController* loaded = RoundTrip(*controller, kind & 1, kind & 2, kind == 4 ? converting : nullptr);
        ASSERT_NE(nullptr, loaded);
        ASSERT_NE(nullptr, loaded->GetAsset());
        EXPECT_STREQ("locomotion", loaded->GetName());
        EXPECT_EQ(2500u, loaded->GetControllerSize());
        EXPECT_TRUE(loaded->GetTOS() == controller->GetTOS());
        // Equal bytes cover the stored fields as a whole. The single values checked after this
        // guard against a mistake that reading and writing share, which would cancel out here.
        EXPECT_EQ(expected, ConstantBytes(*loaded, m_Data, "loaded"));
        const ControllerConstant& c = *loaded->GetAsset();
        ASSERT_EQ(2u, c.m_LayerCount);
        EXPECT_EQ(1234u, c.m_LayerArray[0]->m_Binding);
        EXPECT_EQ(0.5f, c.m_LayerArray[1]->m_SkeletonMask->m_Data[1].m_Weight);
        const StateConstant& walk = *c.m_StateMachineArray[0]->m_StateConstantArray[1];
        EXPECT_EQ(200u, walk.m_NameID);
        EXPECT_EQ(1u, walk.m_MotionSetCount);
        EXPECT_EQ(201u, walk.m_LeafInfoArray[0].m_IDArray[1]);
        const BlendTreeNodeConstant& root = *walk.m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(2.5f, root.m_Blend1dData->m_ChildThresholdArray[1]);
        EXPECT_EQ(1u, root.m_Blend2dData->m_ChildNeighborListArray[1].m_NeighborArray[1]);
        float4 q = c.m_DefaultValues->m_QuaternionValues[1];
        // The second default quaternion is (0, 1, 0, 0), so this also shows that the second float4
        // was read from its right place.
        EXPECT_EQ(1.0f, q.y());
        // The first block holds exactly the stored size.
        EXPECT_EQ(2500u, loaded->GetAllocator().GetFirstBlock()->capacity);
    }
}

// Fields are matched by stored names, so the odd ones are pinned here as they are. Tidying one of
// them would change how existing data is read.
TEST_F(AnimatorControllerFileTest, TheStoredTreeUsesTheStoredNames)
{
    AnimatorController* controller = Make("tree");
    TypeTree tree;
    GenerateTypeTree(*controller, tree, 0);
    EXPECT_EQ("AnimatorController", tree.m_Type);
    EXPECT_EQ(2, tree.m_Version);
    // The cast is part of the stored name.
    ASSERT_NE(nullptr, FindNode(tree, "(int&)m_LayerBlendingMode"));
    // The 1D data is stored under the type name of the 2D data. The first child is the record that
    // the pointer node wraps.
    EXPECT_EQ("Blend2dDataConstant", FindNode(tree, "m_Blend1dData")->m_Children.front().m_Type);
    EXPECT_EQ("Blend2dDataConstant", FindNode(tree, "m_Blend2dData")->m_Children.front().m_Type);
    EXPECT_EQ(2, FindType(tree, "BlendTreeNodeConstant")->m_Version);
    EXPECT_NE(nullptr, FindNode(tree, "m_AnimationClips"));
}

// Gives the tree the older names and the older node shape, then checks that the values still reach
// the current fields.
TEST_F(AnimatorControllerFileTest, OlderNamesAndVersionOneBlendNodesLoad)
{
    AnimatorController* controller = Make("old");
    auto edit = +[](TypeTree& tree) {
        FindNode(tree, "m_LayerArray")->m_Name = "m_HumanLayerArray";
        FindType(tree, "LayerConstant")->m_Type = "HumanLayerConstant";
        FindNode(tree, "m_PathID")->m_Name = "m_ID";
        // Version 1 nodes held the thresholds themselves: the same bytes, one level up.
        TypeTree* node = FindType(tree, "BlendTreeNodeConstant");
        node->m_Version = 1;
        TypeTree* blend1d = FindNode(*node, "m_Blend1dData");
        // The thresholds are copied out first because they live inside the node about to be
        // overwritten; assigning them directly would destroy the source during the copy. The first
        // front() steps to the wrapped record, the second to its first field.
        TypeTree thresholds = blend1d->m_Children.front().m_Children.front();
        *blend1d = thresholds;
    };
    AnimatorController* loaded = RoundTrip(*controller, true, false, edit);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    const ControllerConstant& c = *loaded->GetAsset();
    ASSERT_EQ(2u, c.m_LayerCount);
    EXPECT_EQ(kLayerBlendingAdditive, c.m_LayerArray[1]->m_LayerBlendingMode);
    const StateConstant& walk = *c.m_StateMachineArray[0]->m_StateConstantArray[1];
    EXPECT_EQ(200u ^ 0x5555u, walk.m_PathID);
    const BlendTreeNodeConstant& root = *walk.m_BlendTreeConstantArray[0]->m_NodeArray[0];
    // The file's tree no longer has a record around the thresholds, so the reader has to create
    // this one itself and fill it.
    ASSERT_FALSE(root.m_Blend1dData.IsNull());
    ASSERT_EQ(2u, root.m_Blend1dData->m_ChildCount);
    EXPECT_EQ(-1.0f, root.m_Blend1dData->m_ChildThresholdArray[0]);
}

// Renaming a node makes its field unknown to the reader, which then keeps what the field was
// created with. The bytes hold speed 1.5, atomic false and condition mode 3, so the expected 1,
// true and 1 cannot have come from the file.
TEST_F(AnimatorControllerFileTest, FieldsMissingFromOlderDataKeepTheirCreationValues)
{
    AnimatorController* controller = Make("defaults");
    auto edit = +[](TypeTree& tree) {
        FindNode(tree, "m_Atomic")->m_Name = "m_AtomicOld";
        FindNode(tree, "m_Speed")->m_Name = "m_SpeedOld";
        FindNode(tree, "m_ConditionMode")->m_Name = "m_ConditionModeOld";
    };
    AnimatorController* loaded = RoundTrip(*controller, true, false, edit);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    const StateConstant& idle = *loaded->GetAsset()->m_StateMachineArray[0]->m_StateConstantArray[0];
    EXPECT_EQ(1.0f, idle.m_Speed);
    EXPECT_TRUE(idle.m_TransitionConstantArray[0]->m_Atomic);
    EXPECT_EQ(1u, idle.m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_ConditionMode);
}

// Older data without "m_Values" keeps a constant without parameters (the converting reader leaves
// the record absent): an Animator plays it, its machines testing an empty parameter set.
TEST_F(AnimatorControllerFileTest, AConstantStoredWithoutParametersPlays)
{
    AnimatorController* controller = Make("unnamed");
    AnimatorController* loaded =
        RoundTrip(*controller, true, false, +[](TypeTree& tree) { FindNode(tree, "m_Values")->m_Name = "m_ValuesOld"; });
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    EXPECT_TRUE(loaded->GetAsset()->m_Values.IsNull());
    // The game object is deleted at the end of the test, before TearDown deletes the controller
    // that its Animator plays.
    GameObject* root = NewGameObject("Player");
    Animator* animator = NewObject<Animator>();
    animator->Reset();
    root->AttachComponent(*animator);
    animator->SetRuntimeAnimatorController(loaded);
    ASSERT_TRUE(animator->IsInitialized());
    for (int frame = 0; frame < 3; ++frame)
        animator->Update(0.25f);
    // The evaluation memory still has its value set, with nothing in it, even though the constant
    // has no such record.
    ASSERT_NE(nullptr, animator->GetControllerMemory()->m_Values.Get());
    EXPECT_EQ(0u, animator->GetControllerMemory()->m_Values->m_FloatCount);
    DeleteGameObjectTree(root);
}

// With its node renamed, the leaf info array is read as empty while the blend tree index array
// still has one entry. Lengths 0 and 1 do not match, so the constant is dropped, but the
// controller object itself still loads.
TEST_F(AnimatorControllerFileTest, UnequalMotionSetArraysLeaveTheControllerWithoutAConstant)
{
    AnimatorController* controller = Make("unequal");
    // Captured before the load, since the error is reported while the file is read.
    LogCapture log(LogCapture::kQuietConsole);
    AnimatorController* loaded =
        RoundTrip(*controller, true, false, +[](TypeTree& tree) { FindNode(tree, "m_LeafInfoArray")->m_Name = "m_Leaves"; });
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(nullptr, loaded->GetAsset());
    EXPECT_TRUE(log.Contains("Animator controller 'unequal'")) << log.Text();
    EXPECT_TRUE(log.Contains("differ in length")) << log.Text();
}

TEST_F(AnimatorControllerFileTest, HostileCountsAndSizesAreBounded)
{
    AnimatorController* big = Make("big");
    // Adopts the constant it already has, merely to state another size, just under 4 GiB. The cast
    // is needed because GetAsset returns a const pointer.
    big->AdoptConstant(const_cast<ControllerConstant*>(big->GetAsset()), 0xFFFFFFF0u);
    AnimatorController* loaded = RoundTrip(*big, false, false);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    // The stated size is not taken at its word when the first block is allocated, and the constant
    // loads all the same.
    EXPECT_LT(loaded->GetAllocator().GetFirstBlock()->capacity, 256u * 1024u);

    // The state array's count (2, then the first state's one transition) made near 2^31.
    AnimatorController* controller = Make("counts");
    // Written without trees and little-endian, so that the words searched for and patched below
    // have the byte order used in memory on a little-endian machine.
    const std::string path = Write(*controller, false, false);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    const size_t at = FindWords(bytes, {2, 1, 1});
    // If the stored layout changes, the test stops here rather than patching some other place.
    ASSERT_NE(std::string::npos, at);
    const uint32_t hostile = 0x7FFFFFF0u;
    memcpy(bytes.data() + at, &hostile, 4);
    WriteFileBytes(path, bytes);
    LogCapture log(LogCapture::kQuietConsole);
    AnimatorController* hostileController = ReadBack<AnimatorController>(m_Data, path);
    ASSERT_NE(nullptr, hostileController);
    EXPECT_EQ(nullptr, hostileController->GetAsset());
    EXPECT_TRUE(log.Contains("Animator controller 'counts'")) << log.Text();
}

// A file without type trees of a clip turning "Bone" (file ID 1), a generic avatar of "Bone" and
// "Bone/Tip" (2) and a controller "rows" of two exit-time states over the clip (3).
std::vector<uint8_t> RowControllerFile()
{
    // These three objects exist only to be written. They are deleted before the function returns,
    // so what the tests load later comes from the bytes alone.
    AnimationClip* clip = NewAnimatorAsset<AnimationClip>("Walk");
    Avatar* avatar = NewAnimatorAsset<Avatar>("Walker");
    AnimatorController* controller = NewAnimatorAsset<AnimatorController>("rows");
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    // References get their file IDs before any object is added, so the controller's pointer to the
    // clip can be stored as object 1 of this same file.
    writer.MapReference(clip->GetInstanceID(), 0, 1);
    writer.MapReference(avatar->GetInstanceID(), 0, 2);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    // The chain stops at the first step that fails, and the result is then an empty vector, which
    // callers check before going on.
    const bool written = BuildBoneTurnClip(*clip, {"Bone", "Bone/Tip"}, 0.0f, 45.0f, 0.0f, true) &&
                         BuildGenericAvatar(*avatar, {"", "Bone", "Bone/Tip"}) &&
                         BuildStateRowController(*controller, {clip}, {"Walk", "Stop"}) &&
                         writer.AddObject(1, ClassID_AnimationClip, *clip) && writer.AddObject(2, ClassID_Avatar, *avatar) &&
                         writer.AddObject(3, ClassID_AnimatorController, *controller) && writer.Write(file);
    for (Object* o : std::vector<Object*>{controller, avatar, clip})
        DeleteObjectInternal(o);
    return written ? std::vector<uint8_t>(file.begin(), file.end()) : std::vector<uint8_t>();
}

// An Animator on "Walker" > "Bone" playing the controller over the avatar.
Animator* AddRowAnimator(GameObject*& root, Avatar* avatar, RuntimeAnimatorController* controller)
{
    // The new root is handed back through the parameter, and the caller deletes the tree. There is
    // no object for the avatar's "Bone/Tip", so that node has no transform to match here.
    root = NewGameObject("Walker");
    GameObject* bone = NewGameObject("Bone");
    GetTransform(*bone)->SetParent(GetTransform(*root));
    Animator* animator = AttachAnimator(*root, avatar, controller);
    return animator;
}

// The same controller with one stored count or index at a time made to name what is not there: the machine's
// motion-set count (which used to fault in the first update), its default state, a layer's machine
// and motion set, a transition's destination, a state's blend tree and leaf slots, and a parameter's
// slot. Each is refused with an error, and an Animator given the controller updates without a fault
// and without a constant.
TEST_F(AnimatorControllerFileTest, CountsAndIndicesNamingWhatIsNotThereRefuseTheConstant)
{
    const std::vector<uint8_t> bytes = RowControllerFile();
    ASSERT_FALSE(bytes.empty());

    const uint32_t speed = BindingHash(std::string("Speed"));
    // The bit patterns of the floats 1.0 and 0.25, since the search compares whole words.
    const uint32_t one = 0x3F800000u, quarter = 0x3E800000u;
    struct Case
    {
        const char* field;
        // A lone 0 or 1 would match almost anywhere in the file, so the field is found by a run of
        // neighbours in stored order.
        std::vector<uint32_t> near; // the stored words around it
        size_t word;                // its place among them
        uint32_t value;
        const char* why; // in the error
    };
    // Small values lie just past the end: with two states, index 2 is the first that names none.
    // Large ones aim at the arithmetic: 0x40000000 entries of 4 bytes come to 2^32, which is 0 in
    // 32 bits, and offset 0x7FFFFFFF plus one leaf passes the largest signed value.
    const Case cases[] = {
        // The machine's tail (no any-state transitions, default state, motion sets), then the parameters.
        {"m_MotionSetCount", {0, 0, 1, 1, speed}, 2, 0x40000000u, "more motion sets"},
        {"m_MotionSetCount", {0, 0, 1, 1, speed}, 2, 0xFFFFFFFFu, "more motion sets"},
        {"m_DefaultState", {0, 0, 1, 1, speed}, 1, 2, "default state"},
        // The layer: its machine, its motion set, the body mask, no skeleton mask elements, binding,
        // blending mode, weight 1.
        {"m_StateMachineIndex", {1, 0, 0, 0, 0, 0, 0, 0, one}, 1, 1, "a layer names a state machine"},
        {"m_StateMachineMotionSetIndex", {1, 0, 0, 0, 0, 0, 0, 0, one}, 2, 3, "a layer names a motion set"},
        // The first state's transition: one exit-time condition, then its destination.
        {"m_DestinationState", {1, kConditionExitTime, 0, 0, one, 1, 1, 0, quarter}, 5, 2, "leads to a state"},
        // The first state's motion set: tree index 0, one leaf (clip 0) at slot 0.
        {"m_BlendTreeConstantIndexArray", {1, 0, 1, 1, 0, 0}, 1, 4, "names a blend tree"},
        {"m_IndexOffset", {1, 0, 1, 1, 0, 0}, 5, 0x7FFFFFFFu, "clip slots"},
        // The parameter: one value, its name, kind and slot.
        {"m_Index", {1, speed, 0, kFloatType, 0}, 4, 3, "has slot 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.field << " = " << c.value);
        // A fresh copy for each case, so that one damaged word alone explains the refusal.
        std::vector<uint8_t> damaged = bytes;
        const size_t at = FindWords(damaged, c.near);
        ASSERT_NE(std::string::npos, at);
        // The match is a byte position and word counts in words: for word 2 the patch lands 8
        // bytes after the start of the match.
        memcpy(damaged.data() + at + 4 * c.word, &c.value, 4);
        m_Paths.push_back(m_Data.Path("refused" + std::to_string(m_Paths.size()) + ".assets"));
        WriteFileBytes(m_Paths.back(), damaged);

        // Made anew in each round, so the count of exactly one message below belongs to this case.
        LogCapture log(LogCapture::kQuietConsole);
        AnimatorController* loaded = ReadBack<AnimatorController>(m_Data, m_Paths.back(), 3);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(nullptr, loaded->GetAsset());
        EXPECT_EQ(1, log.Count("Animator controller 'rows': constant dropped, its counts and indices do not agree"))
            << log.Text();
        EXPECT_TRUE(log.Contains(c.why)) << log.Text();
        GameObject* root = nullptr;
        // The avatar comes from the same damaged file but is itself untouched, so the refused
        // constant is what keeps the Animator from initializing.
        Animator* animator = AddRowAnimator(root, ReadBack<Avatar>(m_Data, m_Paths.back(), 2), loaded);
        for (int frame = 0; frame < 3; ++frame)
            animator->Update(0.25f);
        EXPECT_FALSE(animator->IsInitialized());
        DeleteGameObjectTree(root);
    }

    // The file as written plays.
    m_Paths.push_back(m_Data.Path("sound.assets"));
    // The counter-check: if the undamaged file were refused as well, the cases above would prove
    // nothing.
    WriteFileBytes(m_Paths.back(), bytes);
    AnimatorController* sound = ReadBack<AnimatorController>(m_Data, m_Paths.back(), 3);
    ASSERT_NE(nullptr, sound);
    EXPECT_NE(nullptr, sound->GetAsset());
}

// A controller read again from its file while an Animator plays it keeps its constant record, and
// the arrays read before stay with the allocator until the controller goes: the animator's
// evaluation data still points into them, so it goes on playing the same states.
TEST_F(AnimatorControllerFileTest, ReadingAPlayedControllerAgainKeepsWhatItsAnimatorUses)
{
    const std::vector<uint8_t> bytes = RowControllerFile();
    ASSERT_FALSE(bytes.empty());
    m_Paths.push_back(m_Data.Path("reread.assets"));
    WriteFileBytes(m_Paths.back(), bytes);
    AnimatorController* controller = ReadBack<AnimatorController>(m_Data, m_Paths.back(), 3);
    Avatar* avatar = ReadBack<Avatar>(m_Data, m_Paths.back(), 2);
    ASSERT_NE(nullptr, controller);
    const ControllerConstant* constant = controller->GetAsset();
    ASSERT_NE(nullptr, constant);
    GameObject* root = nullptr;
    GameObject* twinRoot = nullptr;
    Animator* animator = AddRowAnimator(root, avatar, controller);
    ASSERT_TRUE(animator->IsInitialized());
    const float dt = 1.0f / 30.0f;
    // Updates and reloads alternate, so each update after the first runs on data that has just
    // been read again. Together they advance the animator by 20 steps of 1/30 s.
    for (int reads = 0; reads < 20; ++reads)
    {
        animator->Update(dt);
        ASSERT_TRUE(m_Data.manager->ReloadFromDisk(controller));
        // The record must stay at the same address, because the animator holds on to it across
        // reloads.
        EXPECT_EQ(constant, controller->GetAsset());
    }
    // A fresh animator over the controller as it now is reaches the same state time.
    Animator* twin = AddRowAnimator(twinRoot, avatar, controller);
    // The same 20 steps as the first animator took, so both state times come from identical
    // additions and can be compared closely.
    for (int frame = 0; frame < 20; ++frame)
        twin->Update(dt);
    // Both animators get the same zero-length update, so they have still run for equal time when
    // compared.
    animator->Update(0.0f);
    twin->Update(0.0f);
    // Reads the time of whichever state is current in the first machine, so it must be called only
    // while the animator has controller memory.
    auto stateTime = [](Animator& a) {
        const StateMachineMemory& machine = *a.GetControllerMemory()->m_StateMachineMemory[0];
        return machine.m_StateMemoryArray[machine.m_CurrentStateIndex]->m_PreviousTime;
    };
    EXPECT_FLOAT_EQ(stateTime(*twin), stateTime(*animator));
    DeleteGameObjectTree(root);
    DeleteGameObjectTree(twinRoot);
}
} // namespace

namespace
{
// A file of one avatar, one controller and an animator using both, cut short at many lengths and
// with each word in turn made huge or negative: every copy reads without a fault, and the whole
// file keeps both constants and the animator.
TEST_F(AnimatorControllerFileTest, DamagedCopiesOfAFileReadWithoutFaults)
{
    AnimatorController* controller = Make("fuzzed");
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    AvatarConstant* constant = AllocateAnimationRecord<AvatarConstant>(avatar->GetAllocator(), 16);
    Skeleton* skeleton = CreateSkeleton(3, 1, avatar->GetAllocator());
    // A chain of three nodes with parents -1, 0 and 1: the root has no parent, and each parent
    // comes before its child.
    for (uint32_t i = 0; i < 3; ++i)
    {
        skeleton->m_Node[i].m_ParentId = (int32_t)i - 1;
        skeleton->m_ID[i] = 10 + i;
    }
    constant->m_AvatarSkeleton = skeleton;
    constant->m_AvatarSkeletonPose = CreateSkeletonPose(*skeleton, avatar->GetAllocator());
    constant->m_RootMotionBoneIndex = 1;
    avatar->AdoptConstant(constant, 1024);
    Animator* animator = static_cast<Animator*>(Object::Produce(ClassID_Animator, 0, kMemBaseObject, kCreateObjectDefault));
    animator->SetAvatar(avatar);
    animator->SetRuntimeAnimatorController(controller);
    animator->SetCullingMode(1);
    SerializedFileWriter writer;
    // The animator refers to both assets, so their file IDs are set before it is added.
    writer.MapReference(avatar->GetInstanceID(), 0, 1);
    writer.MapReference(controller->GetInstanceID(), 0, 2);
    ASSERT_TRUE(writer.AddObject(1, ClassID_Avatar, *avatar) && writer.AddObject(2, ClassID_AnimatorController, *controller) &&
                writer.AddObject(3, ClassID_Animator, *animator));
    // The animator goes first, as it refers to the avatar. AddObject has already taken the data,
    // so Write below works without the objects. The controller is left to TearDown.
    DeleteObjectInternal(animator);
    DeleteObjectInternal(avatar);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(writer.Write(file));
    std::vector<uint8_t> bytes(file.begin(), file.end());

    // The undamaged file is measured first, which shows that the runs below start from input that
    // reaches both constants and the animator.
    AnimatorConstantsFuzz::Outcome whole;
    AnimatorConstantsFuzz::RunFileInput(bytes.data(), bytes.size(), &whole);
    EXPECT_EQ(1, whole.avatarConstants);
    EXPECT_EQ(1, whole.controllerConstants);
    EXPECT_EQ(1, whole.animators);

    LogCapture log(LogCapture::kQuietConsole);
    int kept = 0;
    // A step of 5 against words of 4 bytes makes the cuts fall inside words as well as between
    // them. Length 0 tries the empty file.
    for (size_t length = 0; length < bytes.size(); length += 5)
        AnimatorConstantsFuzz::RunFileInput(bytes.data(), length);
    // The first value is close to the largest signed number; the second is -1 when signed and the
    // largest count when unsigned.
    for (uint32_t hostile : {0x7FFFFFF0u, 0xFFFFFFFFu})
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        {
            std::vector<uint8_t> damaged = bytes;
            memcpy(damaged.data() + at, &hostile, 4);
            AnimatorConstantsFuzz::Outcome outcome;
            AnimatorConstantsFuzz::RunFileInput(damaged.data(), damaged.size(), &outcome);
            // Counts what survives the damage. The check after the loops needs at least one, so
            // the test cannot pass by having each damaged file turned away at the start.
            kept += outcome.avatarConstants + outcome.controllerConstants;
        }
    EXPECT_GT(kept, 0);
}

// The fuzz target's seeds keep both constants and the animator, and the controller plays; cut and
// damaged copies read and play without a fault.
TEST(AnimatorConstantsFuzzCorpusTest, SeedsKeepTheirConstantsAndCutOrDamagedCopiesDoNoHarm)
{
    // Run for each seed: first the whole file, which must keep its constants and play, then cut
    // and altered copies, where just getting through without a fault counts.
    const CorpusReplay files = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        AnimatorConstantsFuzz::Outcome outcome;
        AnimatorConstantsFuzz::RunFileInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.avatarConstants) << name << log.Text();
        EXPECT_EQ(1, outcome.controllerConstants) << name;
        EXPECT_EQ(1, outcome.playedControllers) << name; // the constant reaches the evaluation
        EXPECT_EQ(1, outcome.animators) << name;
        ForEachCut(bytes, {0, 41, 64}, [](const uint8_t* data, size_t size) { AnimatorConstantsFuzz::RunFileInput(data, size); });
        ForEachFlippedByte(bytes, {0, 13, 0}, [](const uint8_t* data, size_t size) { AnimatorConstantsFuzz::RunFileInput(data, size); });
    };
    // Asks for at least four seeds, since a missing or empty corpus would otherwise pass without
    // checking anything.
    EXPECT_GE(ReplayCorpus(KAVRA_ANIMATOR_CONSTANTS_SEED_CORPUS, files), 4u);
}
} // namespace
