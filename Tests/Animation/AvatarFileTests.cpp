// Avatars through the data writer, a file and the asset file manager: every reader (native, swapped
// big-endian, converting), the layout of the stored tree, the upgrades of older stored versions, and
// the hostile cases: unequal node and ID arrays, indices outside their arrays, a static vector with
// more elements than it holds, a stored size far above the object's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Serialization/TypeTreeUtility.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::FindNode;
using animtest::FindType;
using animtest::FindWords;
using animtest::ReadFileBytes;
using animtest::WriteFileBytes;

// Builds an empty, named avatar through the object factory with instance ID 0. The caller owns it:
// it must either be put in the fixture's m_Made or be passed to DeleteObjectInternal.
Avatar* NewAvatar(const char* name)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->SetName(name);
    return avatar;
}

// Derives a whole transform from one number, so that records built with different bases differ in
// both position and rotation. A base of 2 gives the position (2, 3, 4). The quaternion (0, 0, sin,
// cos) has unit length for any base, and the uneven scale (1, 2, 3) exposes swapped components.
xform MakeX(float base)
{
    return xform(float4(base, base + 1, base + 2, 0), float4(0, 0, std::sin(base), std::cos(base)), float4(1, 2, 3, 1));
}

// Builds a single chain: node 0 is the root with parent -1, and node i hangs from node i - 1. The
// first `axes` nodes each own the axes record of the same index; the others hold -1.
Skeleton* MakeSkeleton(uint32_t count, uint32_t axes, uint32_t idBase, AnimationAllocator& allocator)
{
    Skeleton* skeleton = CreateSkeleton(count, axes, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = (int32_t)i - 1;
        skeleton->m_Node[i].m_AxesId = i < axes ? (int32_t)i : -1;
        // The spacing keeps IDs distinct from indices and counts. With idBase 1000, nodes 0 and 1
        // get 1000 and 8919, the two keys Make puts in the string table.
        skeleton->m_ID[i] = idBase + i * 7919u;
    }
    for (uint32_t a = 0; a < axes; ++a)
    {
        // Lengths run 0.5, 1.5, 2.5 and so on, so an axis length read back tells which record it
        // came from.
        skeleton->m_AxesArray[a].m_Length = 0.5f + (float)a;
        // The lone negative component lets a test tell y from the other axes when it asks for the
        // limit sign.
        skeleton->m_AxesArray[a].m_Sgn = float4(1, -1, 1, 1);
        skeleton->m_AxesArray[a].m_Type = a;
    }
    return skeleton;
}

// Gives pose entry i the transform of base + i. The pose takes its length from the skeleton, so
// the two counts agree.
SkeletonPose* MakePose(const Skeleton& skeleton, float base, AnimationAllocator& allocator)
{
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        pose->m_X[i] = MakeX(base + (float)i);
    return pose;
}

// A humanoid constant of a 16-node avatar skeleton whose human skeleton has the same 16 nodes.
AvatarConstant* MakeHumanConstant(AnimationAllocator& a, bool withHuman = true)
{
    AvatarConstant* c = AllocateAnimationRecord<AvatarConstant>(a, 16);
    // The avatar skeleton gets four axes and the human one below gets three, while both share the
    // same 16 IDs. A mix-up of the two shows in the axes count, and a match by ID still pairs node
    // i with node i.
    Skeleton* skeleton = MakeSkeleton(16, 4, 1000, a);
    c->m_AvatarSkeleton = skeleton;
    // The bases 1 and 2 shift the two poses by one step, so reading one pose into the other's
    // place fails the comparison.
    c->m_AvatarSkeletonPose = MakePose(*skeleton, 1.0f, a);
    c->m_DefaultPose = MakePose(*skeleton, 2.0f, a);
    c->m_SkeletonNameIDCount = 16;
    uint32_t* names = AllocateAnimationArray<uint32_t>(a, 16);
    for (uint32_t i = 0; i < 16; ++i)
        names[i] = skeleton->m_ID[i];
    c->m_SkeletonNameIDArray = names;
    c->m_RootMotionBoneIndex = 2;
    c->m_RootMotionBoneX = MakeX(7.0f);
    // A generic avatar stops here: skeleton, poses, name IDs and root-motion bone are set, while
    // m_Human and both human index arrays stay as allocated.
    if (!withHuman)
        return c;
    Human* human = AllocateAnimationRecord<Human>(a, 16);
    human->m_RootX = MakeX(3.0f);
    human->m_Skeleton = MakeSkeleton(16, 3, 1000, a);
    human->m_SkeletonPose = MakePose(*human->m_Skeleton, 4.0f, a);
    Hand* left = CreateHand(a);
    Hand* right = CreateHand(a);
    for (int32_t i = 0; i < kHandBoneCount; ++i)
    {
        left->m_HandBoneIndex[i] = i;
        // The hands differ in their first element alone: the left starts with bone 0 and the right
        // with 14. Tests use that 14 to tell which hand answered a query and to find the hands in
        // the file's bytes.
        right->m_HandBoneIndex[i] = i == 0 ? 14 : i;
    }
    human->m_LeftHand = left;
    human->m_RightHand = right;
    human->m_HandlesCount = 2;
    animation::Handle* handles = AllocateAnimationArray<animation::Handle>(a, 2, 16);
    for (uint32_t i = 0; i < 2; ++i)
        handles[i] = animation::Handle{MakeX(5.0f + (float)i), i, 40u + i};
    human->m_Handles = handles;
    human->m_ColliderCount = 1;
    animation::Collider* collider = AllocateAnimationArray<animation::Collider>(a, 1, 16);
    *collider = animation::Collider{MakeX(6.0f), 2, 1, 0, 1, -0.5f, 0.5f, 0.25f, 0.75f};
    human->m_ColliderArray = collider;
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        // Bones from 16 up have no node, which gives the queries an absent body bone to report as
        // -1.
        human->m_HumanBoneIndex[b] = b < 16 ? b : -1;
        human->m_HumanBoneMass[b] = 0.1f * (float)b;
        // Bone 3 alone points at the single collider, index 0. A collider index of 1 is therefore
        // already out of range.
        human->m_ColliderIndex[b] = b == 3 ? 0 : -1;
    }
    human->m_Scale = 1.25f;
    human->m_ArmTwist = 0.4f;
    human->m_FeetSpacing = 0.1f;
    human->m_HasLeftHand = true;
    c->m_Human = human;
    c->m_HumanSkeletonIndexCount = 16;
    int32_t* index = AllocateAnimationArray<int32_t>(a, 16);
    // A reversed mapping, 0 to 15 and 15 to 0, can't be mistaken for the identity that a rebuild
    // by ID produces.
    for (int32_t i = 0; i < 16; ++i)
        index[i] = 15 - i;
    c->m_HumanSkeletonIndexArray = index;
    c->m_HumanSkeletonReverseIndexCount = 16;
    int32_t* reverse = AllocateAnimationArray<int32_t>(a, 16);
    // Reversal is its own inverse, so this array is the true inverse of the one above: index[0] is
    // 15 and reverse[15] is 0. The upgrade test relies on this when it expects the same values
    // from a rebuild.
    for (int32_t i = 0; i < 16; ++i)
        reverse[i] = 15 - i;
    c->m_HumanSkeletonReverseIndexArray = reverse;
    return c;
}

// Compares the bits of all four components, so -0 and +0 count as different and equal NaN patterns
// count as the same.
void ExpectFloat4(const float4& a, const float4& b)
{
    EXPECT_EQ(0, memcmp(&a, &b, sizeof(float) * 4));
}
void ExpectXform(const xform& a, const xform& b)
{
    ExpectFloat4(a.t, b.t);
    ExpectFloat4(a.q, b.q);
    ExpectFloat4(a.s, b.s);
}

// Two null pointers count as equal; one null fails. A failed ASSERT leaves this helper but not its
// caller, so the comparisons after the call still run.
void ExpectSkeletons(const OffsetPtr<Skeleton>& a, const OffsetPtr<Skeleton>& b)
{
    ASSERT_EQ(a.IsNull(), b.IsNull());
    if (a.IsNull())
        return;
    ASSERT_EQ(a->m_Count, b->m_Count);
    ASSERT_EQ(a->m_AxesCount, b->m_AxesCount);
    for (uint32_t i = 0; i < a->m_Count; ++i)
    {
        EXPECT_EQ(a->m_Node[i].m_ParentId, b->m_Node[i].m_ParentId);
        EXPECT_EQ(a->m_Node[i].m_AxesId, b->m_Node[i].m_AxesId);
        EXPECT_EQ(a->m_ID[i], b->m_ID[i]);
    }
    for (uint32_t i = 0; i < a->m_AxesCount; ++i)
    {
        const Axes& x = a->m_AxesArray[i];
        const Axes& y = b->m_AxesArray[i];
        ExpectFloat4(x.m_PreQ, y.m_PreQ);
        ExpectFloat4(x.m_PostQ, y.m_PostQ);
        ExpectFloat4(x.m_Sgn, y.m_Sgn);
        ExpectFloat4(x.m_Limit.m_Min, y.m_Limit.m_Min);
        ExpectFloat4(x.m_Limit.m_Max, y.m_Limit.m_Max);
        EXPECT_EQ(x.m_Length, y.m_Length);
        EXPECT_EQ(x.m_Type, y.m_Type);
    }
}

void ExpectPoses(const OffsetPtr<SkeletonPose>& a, const OffsetPtr<SkeletonPose>& b)
{
    ASSERT_EQ(a.IsNull(), b.IsNull());
    if (a.IsNull())
        return;
    ASSERT_EQ(a->m_Count, b->m_Count);
    for (uint32_t i = 0; i < a->m_Count; ++i)
        ExpectXform(a->m_X[i], b->m_X[i]);
}

// Compares the counts first, because the loop indexes both arrays with the first count. With a
// count of zero neither pointer is touched.
template<class T>
void ExpectArrays(uint32_t countA, const OffsetPtr<T>& a, uint32_t countB, const OffsetPtr<T>& b)
{
    ASSERT_EQ(countA, countB);
    for (uint32_t i = 0; i < countA; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

// The order of arguments matters: a is the source and b is the copy read or built from it. The
// root-motion skeleton, its pose and its index array are not compared here; the upgrade test
// checks them itself.
void ExpectConstantsEqual(const AvatarConstant& a, const AvatarConstant& b)
{
    ExpectSkeletons(a.m_AvatarSkeleton, b.m_AvatarSkeleton);
    ExpectPoses(a.m_AvatarSkeletonPose, b.m_AvatarSkeletonPose);
    ExpectPoses(a.m_DefaultPose, b.m_DefaultPose);
    ExpectArrays(a.m_SkeletonNameIDCount, a.m_SkeletonNameIDArray, b.m_SkeletonNameIDCount, b.m_SkeletonNameIDArray);
    ExpectArrays(a.m_HumanSkeletonIndexCount, a.m_HumanSkeletonIndexArray, b.m_HumanSkeletonIndexCount, b.m_HumanSkeletonIndexArray);
    ExpectArrays(a.m_HumanSkeletonReverseIndexCount, a.m_HumanSkeletonReverseIndexArray, b.m_HumanSkeletonReverseIndexCount,
                 b.m_HumanSkeletonReverseIndexArray);
    EXPECT_EQ(a.m_RootMotionBoneIndex, b.m_RootMotionBoneIndex);
    ExpectXform(a.m_RootMotionBoneX, b.m_RootMotionBoneX);
    // The copy must have a human even when the source has none, since loading fills in a default
    // one. In that case there is nothing to compare it with and the function ends below.
    ASSERT_FALSE(b.m_Human.IsNull());
    if (a.m_Human.IsNull())
        return;
    const Human& x = *a.m_Human;
    const Human& y = *b.m_Human;
    ExpectXform(x.m_RootX, y.m_RootX);
    ExpectSkeletons(x.m_Skeleton, y.m_Skeleton);
    ExpectPoses(x.m_SkeletonPose, y.m_SkeletonPose);
    // Both hands are followed without a null check, so a source that has a human must also have
    // two hands.
    for (int32_t i = 0; i < kHandBoneCount; ++i)
    {
        EXPECT_EQ(x.m_LeftHand->m_HandBoneIndex[i], y.m_LeftHand->m_HandBoneIndex[i]);
        EXPECT_EQ(x.m_RightHand->m_HandBoneIndex[i], y.m_RightHand->m_HandBoneIndex[i]);
    }
    ASSERT_EQ(x.m_HandlesCount, y.m_HandlesCount);
    for (uint32_t i = 0; i < x.m_HandlesCount; ++i)
    {
        ExpectXform(x.m_Handles[i].m_X, y.m_Handles[i].m_X);
        EXPECT_EQ(x.m_Handles[i].m_ParentHumanIndex, y.m_Handles[i].m_ParentHumanIndex);
        EXPECT_EQ(x.m_Handles[i].m_ID, y.m_Handles[i].m_ID);
    }
    ASSERT_EQ(x.m_ColliderCount, y.m_ColliderCount);
    for (uint32_t i = 0; i < x.m_ColliderCount; ++i)
    {
        ExpectXform(x.m_ColliderArray[i].m_X, y.m_ColliderArray[i].m_X);
        // Compares the 32 bytes that start at m_Type, which needs the eight 4-byte fields after
        // the transform to stay adjacent. Reordering or widening them changes what is checked.
        EXPECT_EQ(0, memcmp(&x.m_ColliderArray[i].m_Type, &y.m_ColliderArray[i].m_Type, 8 * 4));
    }
    EXPECT_EQ(0, memcmp(x.m_HumanBoneIndex, y.m_HumanBoneIndex, sizeof(x.m_HumanBoneIndex)));
    EXPECT_EQ(0, memcmp(x.m_HumanBoneMass, y.m_HumanBoneMass, sizeof(x.m_HumanBoneMass)));
    EXPECT_EQ(0, memcmp(x.m_ColliderIndex, y.m_ColliderIndex, sizeof(x.m_ColliderIndex)));
    // Covers eight floats from m_Scale on in one comparison, so these too must stay adjacent in
    // the record.
    EXPECT_EQ(0, memcmp(&x.m_Scale, &y.m_Scale, 8 * sizeof(float)));
    EXPECT_EQ(x.m_HasLeftHand, y.m_HasLeftHand);
    EXPECT_EQ(x.m_HasRightHand, y.m_HasRightHand);
}

// Returns true if a new avatar claims to be valid or human. The avatar is deleted before returning
// and so is not listed in m_Made.
bool NewAvatarIsHuman()
{
    Avatar* fresh = NewAvatar("fresh");
    const bool human = fresh->IsValid() || fresh->IsHuman();
    DeleteObjectInternal(fresh);
    return human;
}

// Keeps two kinds of avatar apart: those built in a test are listed in m_Made, and those read from
// a file are reached through m_Data and the path they came from. Tests get both as plain pointers
// and must not delete either.
class AvatarFileTest : public ::testing::Test
{
protected:
    // Write adds one path per file, so a test that loads several files has the objects of each one
    // removed. Source avatars go afterwards.
    void TearDown() override
    {
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        for (Avatar* avatar : m_Made)
            DeleteObjectInternal(avatar);
    }
    // Builds the constant inside the avatar's own allocator and hands it over together with a
    // stored size. The avatar is listed in m_Made before it is filled, so teardown can find it
    // from the start.
    Avatar* Make(const char* name, bool withHuman = true)
    {
        m_Made.push_back(NewAvatar(name));
        Avatar* avatar = m_Made.back();
        // 3000 is an arbitrary size, not the size of the records. The reading test looks for this
        // exact number as the capacity of the first block.
        avatar->AdoptConstant(MakeHumanConstant(avatar->GetAllocator(), withHuman), 3000);
        avatar->GetTOS()[1000] = "hips";
        avatar->GetTOS()[8919] = "hips/spine";
        return avatar;
    }
    // Writes one avatar as object 1 to a new file and returns its path. An edit function changes
    // only the type tree stored beside the data: the bytes keep the current layout, but the file
    // describes them differently. That is how the tests imitate older or incomplete data.
    std::string Write(Avatar& avatar, bool typeTrees, bool bigEndian, void (*edit)(TypeTree&) = nullptr)
    {
        SerializedFileWriterOptions options;
        // An edited tree has an effect only if it is in the file, so passing an edit turns type
        // trees on whatever the flag says.
        options.typeTrees = typeTrees || edit != nullptr;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        EXPECT_TRUE(writer.AddObject(1, ClassID_Avatar, avatar));
        if (edit != nullptr)
        {
            TypeTree tree;
            GenerateTypeTree(avatar, tree, 0);
            edit(tree);
            writer.SetTypeTree(ClassID_Avatar, tree);
        }
        // The number of files written so far goes into the name, so a second Write in the same
        // test doesn't overwrite the first.
        m_Paths.push_back(m_Data.Path("avatars" + std::to_string(m_Paths.size()) + ".assets"));
        EXPECT_TRUE(writer.WriteToFile(m_Paths.back()));
        return m_Paths.back();
    }
    // The returned avatar can be null when reading fails, so callers assert on it before use. It
    // lives until teardown.
    Avatar* RoundTrip(Avatar& avatar, bool typeTrees, bool bigEndian, void (*edit)(TypeTree&) = nullptr)
    {
        return ReadBack<Avatar>(m_Data, Write(avatar, typeTrees, bigEndian, edit));
    }

    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<Avatar*> m_Made;
};

TEST_F(AvatarFileTest, EveryReaderGivesBackTheConstantAndItsStrings)
{
    Avatar* avatar = Make("body");
    // The two flags give four files from the same source avatar, each compared in full against it.
    for (bool typeTrees : {false, true})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type trees " << typeTrees << ", big-endian " << bigEndian);
            Avatar* loaded = RoundTrip(*avatar, typeTrees, bigEndian);
            ASSERT_NE(nullptr, loaded);
            ASSERT_NE(nullptr, loaded->GetAsset());
            EXPECT_TRUE(loaded->IsHuman());
            EXPECT_STREQ("body", loaded->GetName());
            EXPECT_EQ(3000u, loaded->GetAvatarSize());
            ExpectConstantsEqual(*avatar->GetAsset(), *loaded->GetAsset());
            EXPECT_TRUE(loaded->GetTOS() == avatar->GetTOS());
            // The first block holds exactly the stored size.
            ASSERT_NE(nullptr, loaded->GetAllocator().GetFirstBlock());
            EXPECT_EQ(3000u, loaded->GetAllocator().GetFirstBlock()->capacity);
        }
}

// Covers a source whose m_Human is null. The loaded constant still has a human with a skeleton of
// zero nodes and hands filled with -1, so code that follows those pointers needs no null check,
// and the avatar still answers that it is not human.
TEST_F(AvatarFileTest, ANonHumanAvatarReadsBackWithAnEmptyDefaultHuman)
{
    Avatar* avatar = Make("generic", false);
    Avatar* loaded = RoundTrip(*avatar, false, false);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    const AvatarConstant& c = *loaded->GetAsset();
    ASSERT_FALSE(c.m_Human.IsNull());
    ASSERT_FALSE(c.m_Human->m_Skeleton.IsNull());
    EXPECT_EQ(0u, c.m_Human->m_Skeleton->m_Count);
    EXPECT_TRUE(loaded->IsValid());
    EXPECT_FALSE(loaded->IsHuman());
    // The source keeps its null human and is valid as well, so validity doesn't depend on the
    // default human.
    EXPECT_TRUE(avatar->IsValid());
    EXPECT_FALSE(NewAvatarIsHuman());
    for (int32_t i = 0; i < kHandBoneCount; ++i)
        EXPECT_EQ(-1, c.m_Human->m_LeftHand->m_HandBoneIndex[i]);
    EXPECT_EQ(16u, c.m_AvatarSkeleton->m_Count);
}

TEST_F(AvatarFileTest, TheStoredTreeNamesEveryRecord)
{
    Avatar* avatar = Make("tree");
    TypeTree tree;
    GenerateTypeTree(*avatar, tree, 0);
    TypeTree* constant = FindNode(tree, "m_Avatar");
    ASSERT_NE(nullptr, constant);
    EXPECT_EQ("AvatarConstant", constant->m_Type);
    EXPECT_EQ(3, constant->m_Version);
    // Array counts such as m_SkeletonNameIDCount are missing from this list because the tree
    // stores an array and its count as one field. The loop checks the order as well as the names.
    const char* const kFields[] = {"m_AvatarSkeleton", "m_AvatarSkeletonPose", "m_DefaultPose", "m_SkeletonNameIDArray",
                                   "m_Human", "m_HumanSkeletonIndexArray", "m_HumanSkeletonReverseIndexArray",
                                   "m_RootMotionBoneIndex", "m_RootMotionBoneX", "m_RootMotionSkeleton",
                                   "m_RootMotionSkeletonPose", "m_RootMotionSkeletonIndexArray"};
    ASSERT_EQ(12u, constant->m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : constant->m_Children)
        EXPECT_EQ(kFields[i++], child.m_Name);
    // A pointer appears as an OffsetPtr node whose first child has the type it points to.
    EXPECT_EQ("OffsetPtr", constant->m_Children.front().m_Type);
    EXPECT_EQ("Skeleton", constant->m_Children.front().m_Children.front().m_Type);
    EXPECT_EQ("staticvector", FindNode(tree, "m_HandBoneIndex")->m_Type);
    EXPECT_EQ("Hand", FindNode(tree, "m_LeftHand")->m_Children.front().m_Type);
    // The element type is the second child of the array node, hence the step past the first child.
    EXPECT_EQ("Axes", std::next(FindNode(tree, "m_AxesArray")->m_Children.front().m_Children.begin())->m_Type);
    EXPECT_NE(nullptr, FindNode(tree, "m_TOS"));
}

// Both older versions must get a reverse index computed from the forward one. Version 1 must also
// get a root-motion skeleton, pose and index copied from the avatar skeleton, while in version 2
// that skeleton stays null.
TEST_F(AvatarFileTest, OlderStoredVersionsGainTheirDerivedArrays)
{
    Avatar* avatar = Make("old");
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        // The edit has to convert to a plain function pointer, which a capturing lambda can't do.
        // A static variable can be used in the lambda without capture.
        static int s_Version;
        s_Version = version;
        // The old data has neither a reverse index nor a root-motion skeleton.
        auto edit = +[](TypeTree& tree) {
            TypeTree* constant = FindNode(tree, "m_Avatar");
            constant->m_Version = s_Version;
            // Renaming is enough to hide a field: its bytes are still in the file, but the reader
            // finds no stored field under the name it looks for.
            for (const char* gone : {"m_HumanSkeletonReverseIndexArray", "m_RootMotionSkeleton", "m_RootMotionSkeletonPose",
                                     "m_RootMotionSkeletonIndexArray"})
                FindNode(*constant, gone)->m_Name = std::string(gone) + "Old";
        };
        Avatar* loaded = RoundTrip(*avatar, true, false, edit);
        ASSERT_NE(nullptr, loaded);
        ASSERT_NE(nullptr, loaded->GetAsset());
        const AvatarConstant& c = *loaded->GetAsset();
        // The forward index maps i to 15 - i, so the rebuilt reverse maps 15 back to 0, 14 to 1
        // and so on.
        ASSERT_EQ(16u, c.m_HumanSkeletonReverseIndexCount);
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_EQ(15 - i, c.m_HumanSkeletonReverseIndexArray[i]);
        if (version == 1)
        {
            ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
            ExpectSkeletons(c.m_AvatarSkeleton, c.m_RootMotionSkeleton);
            ExpectPoses(c.m_AvatarSkeletonPose, c.m_RootMotionSkeletonPose);
            ASSERT_EQ(16u, c.m_RootMotionSkeletonIndexCount);
            // The root-motion skeleton is a full copy of the avatar skeleton, so each node maps to
            // itself.
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_EQ(i, c.m_RootMotionSkeletonIndexArray[i]);
        }
        else
            EXPECT_TRUE(c.m_RootMotionSkeleton.IsNull());
    }
}

TEST_F(AvatarFileTest, UnequalNodeAndIDArraysLeaveTheAvatarWithoutAConstant)
{
    Avatar* avatar = Make("unequal");
    // Capturing must begin before the load, which is when the message is logged.
    LogCapture log(LogCapture::kQuietConsole);
    // Stored data without the ID array: 16 nodes, no IDs.
    Avatar* loaded = RoundTrip(*avatar, true, false, +[](TypeTree& tree) { FindNode(tree, "m_ID")->m_Name = "m_IDs"; });
    // The avatar object itself survives a refused constant; only GetAsset becomes null.
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(nullptr, loaded->GetAsset());
    EXPECT_TRUE(log.Contains("Avatar 'unequal'")) << log.Text();
    EXPECT_TRUE(log.Contains("node and ID arrays")) << log.Text();
}

// An index that can't be followed is replaced by -1 and the rest of the constant is kept, in
// contrast to unequal arrays, which cost the avatar its whole constant.
TEST_F(AvatarFileTest, IndicesOutsideTheirArraysReadAsAbsent)
{
    Avatar* avatar = Make("indices");
    AvatarConstant& c = const_cast<AvatarConstant&>(*avatar->GetAsset());
    // 16 is the first invalid parent for 16 nodes, just as 4 is the first invalid axes index for
    // four axes. The -7 below shows that negative values other than -1 become -1 too.
    c.m_AvatarSkeleton->m_Node[3].m_ParentId = 16;
    c.m_AvatarSkeleton->m_Node[4].m_AxesId = 4;
    c.m_AvatarSkeleton->m_Node[5].m_ParentId = -7;
    c.m_Human->m_HumanBoneIndex[2] = 16;
    c.m_Human->m_LeftHand->m_HandBoneIndex[1] = 99;
    c.m_Human->m_ColliderIndex[5] = 1;
    c.m_HumanSkeletonIndexArray[0] = 16;
    c.m_RootMotionBoneIndex = 40;
    // Big-endian data without a type tree, so the range checks must act on values that have
    // already been swapped.
    Avatar* loaded = RoundTrip(*avatar, false, true);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    const AvatarConstant& r = *loaded->GetAsset();
    EXPECT_EQ(-1, r.m_AvatarSkeleton->m_Node[3].m_ParentId);
    EXPECT_EQ(-1, r.m_AvatarSkeleton->m_Node[4].m_AxesId);
    EXPECT_EQ(-1, r.m_AvatarSkeleton->m_Node[5].m_ParentId);
    EXPECT_EQ(-1, r.m_Human->m_HumanBoneIndex[2]);
    EXPECT_EQ(-1, r.m_Human->m_LeftHand->m_HandBoneIndex[1]);
    EXPECT_EQ(-1, r.m_Human->m_ColliderIndex[5]);
    EXPECT_EQ(-1, r.m_HumanSkeletonIndexArray[0]);
    EXPECT_EQ(-1, r.m_RootMotionBoneIndex);
    // What was in range stays.
    EXPECT_EQ(5, r.m_AvatarSkeleton->m_Node[6].m_ParentId);
    // Node 3 lost its parent but keeps its axes: each field is judged on its own.
    EXPECT_EQ(3, r.m_AvatarSkeleton->m_Node[3].m_AxesId);
    EXPECT_EQ(3, r.m_Human->m_HumanBoneIndex[3]);
    EXPECT_EQ(0, r.m_Human->m_ColliderIndex[3]);
    EXPECT_EQ(14, r.m_HumanSkeletonIndexArray[1]);
}




// The left hand's stored count says 16: the sixteenth element (the right hand's count word) is
// passed over, and the right hand then reads a count of 14 from its first element, so every field
// after them lands where the data puts it.
TEST_F(AvatarFileTest, AStaticVectorWithMoreElementsThanItHoldsSkipsTheRest)
{
    Avatar* avatar = Make("hands");
    const std::string path = Write(*avatar, false, false);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The words are the left count 15, its elements 0 to 14, the right count 15 and the right
    // hand's first element 14. Including both counts and that 14 ties the match to the hands
    // rather than to another ascending run of indices.
    std::vector<uint32_t> pattern = {15};
    for (uint32_t i = 0; i < 15; ++i)
        pattern.push_back(i);
    pattern.push_back(15);
    pattern.push_back(14);
    const size_t at = FindWords(bytes, pattern);
    ASSERT_NE(std::string::npos, at);
    // The file is little-endian, so the lowest byte of the count comes first and changing it alone
    // turns 15 into 16.
    bytes[at] = 16;
    WriteFileBytes(path, bytes);
    Avatar* loaded = ReadBack<Avatar>(m_Data, path);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    const Human& human = *loaded->GetAsset()->m_Human;
    for (int32_t i = 0; i < kHandBoneCount; ++i)
        EXPECT_EQ(i, human.m_LeftHand->m_HandBoneIndex[i]);
    // The right hand takes its old first element, 14, as its count and then reads the elements 1
    // to 14. Its last slot gets no stored value and stays -1.
    for (int32_t i = 0; i < 14; ++i)
        EXPECT_EQ(i + 1, human.m_RightHand->m_HandBoneIndex[i]);
    EXPECT_EQ(-1, human.m_RightHand->m_HandBoneIndex[14]);
    // The fields after the hands still line up because the word totals match: 1 + 16 and 1 + 14
    // make 32, the same as twice 1 + 15.
    ASSERT_EQ(2u, human.m_HandlesCount);
    EXPECT_EQ(41u, human.m_Handles[1].m_ID);
    EXPECT_EQ(1.25f, human.m_Scale);
    EXPECT_TRUE(loaded->GetTOS() == avatar->GetTOS());
}

TEST_F(AvatarFileTest, HostileCountsAndSizesAreBounded)
{
    // A stored size near 2^32 reserves no more than the object could need.
    Avatar* big = Make("big");
    // Hands the avatar its own constant again just to change the stored size; the records are the
    // same.
    big->AdoptConstant(const_cast<AvatarConstant*>(big->GetAsset()), 0xFFFFFFF0u);
    Avatar* loaded = RoundTrip(*big, false, false);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetAsset());
    // The size is reported as stored, while the memory reserved for it is limited separately.
    EXPECT_EQ(0xFFFFFFF0u, loaded->GetAvatarSize());
    EXPECT_LT(loaded->GetAllocator().GetFirstBlock()->capacity, 256u * 1024u);

    // A node count near 2^31 is refused before anything is allocated for it.
    Avatar* avatar = Make("counts");
    const std::string path = Write(*avatar, false, false);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // The start of a skeleton in the file: the count 16, then node 0 with parent -1 and axes 0,
    // then node 1 with parent 0 and axes 1.
    const size_t at = FindWords(bytes, {16, 0xFFFFFFFFu, 0, 0, 1});
    ASSERT_NE(std::string::npos, at);
    const uint32_t hostile = 0x7FFFFFF0u;
    memcpy(bytes.data() + at, &hostile, 4);
    WriteFileBytes(path, bytes);
    LogCapture log(LogCapture::kQuietConsole);
    Avatar* hostileAvatar = ReadBack<Avatar>(m_Data, path);
    ASSERT_NE(nullptr, hostileAvatar);
    EXPECT_EQ(nullptr, hostileAvatar->GetAsset());
    EXPECT_TRUE(log.Contains("Avatar 'counts'")) << log.Text();
}

// The human queries of a fresh, a generic and a humanoid avatar.
TEST(AvatarQueryTest, AFreshAvatarAnswersEveryQueryWithItsDefault)
{
    Avatar* avatar = NewAvatar("fresh");
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());
    EXPECT_EQ(1.0f, avatar->GetHumanScale());
    // The list takes two body bones, the first left-hand bone 24, the last right-hand bone 53, and
    // one value just outside each end of the range.
    for (int32_t bone : {0, 5, 24, 53, 54, -1})
    {
        EXPECT_EQ(-1, avatar->GetHumanSkeletonIndex(bone));
        EXPECT_EQ(0.0f, avatar->GetAxisLength(bone));
        EXPECT_FALSE(avatar->HasCollider(bone));
        const Quaternionf pre = avatar->GetPreRotation(bone);
        EXPECT_EQ(0.0f, pre.x);
        EXPECT_EQ(1.0f, pre.w);
        const Vector3f sign = avatar->GetLimitSign(bone);
        EXPECT_EQ(1.0f, sign.x);
        EXPECT_EQ(1.0f, sign.y);
        EXPECT_EQ(1.0f, sign.z);
    }
    EXPECT_EQ(0.0f, avatar->GetLeftFeetBottomHeight());
    avatar->SetParameter(0, 3.0f); // nothing to change, nothing read
    avatar->SetMuscleMinMax(19, -40.0f, 60.0f);
    DeleteObjectInternal(avatar);
}

TEST_F(AvatarFileTest, AGenericAvatarFromDataIsValidButNotHuman)
{
    Avatar* loaded = RoundTrip(*Make("generic", false), false, false);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->IsValid());
    EXPECT_FALSE(loaded->IsHuman());
    // The root-motion bone is set before MakeHumanConstant returns for a generic avatar, so this
    // one has root motion without a human.
    EXPECT_TRUE(loaded->HasRootMotion());
    for (int32_t bone = 0; bone < 24; ++bone)
        EXPECT_FALSE(loaded->HasCollider(bone));
    EXPECT_EQ(-1, loaded->GetHumanSkeletonIndex(0));
}

TEST_F(AvatarFileTest, HumanBonesMapToTheirNodesAndAxes)
{
    Avatar* avatar = RoundTrip(*Make("human"), false, false);
    ASSERT_NE(nullptr, avatar);
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_EQ(1.25f, avatar->GetHumanScale());
    // Bones 0 to 23 are the body, 24 to 38 the left hand and 39 to 53 the right. Bone 40, for
    // example, is element 1 of the right hand, so node 1 with an axis length of 1.5. A bone
    // without a node and a node without axes both report length 0.
    struct Case
    {
        int32_t bone, node;
        float axisLength;
    };
    // Nodes 0..2 carry axes of length 0.5 + index; the left hand's bones are their own index, the
    // right hand's first bone is node 14.
    const Case cases[] = {{0, 0, 0.5f}, {2, 2, 2.5f}, {3, 3, 0.0f}, {15, 15, 0.0f}, {16, -1, 0.0f}, {23, -1, 0.0f},
                          {24, 0, 0.5f}, {25, 1, 1.5f}, {38, 14, 0.0f}, {39, 14, 0.0f}, {40, 1, 1.5f}, {53, 14, 0.0f},
                          {54, -1, 0.0f}, {-3, -1, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bone);
        EXPECT_EQ(c.node, avatar->GetHumanSkeletonIndex(c.bone));
        EXPECT_EQ(c.axisLength, avatar->GetAxisLength(c.bone));
    }
    EXPECT_EQ(-1.0f, avatar->GetLimitSign(1).y);
    EXPECT_EQ(1.0f, avatar->GetLimitSign(1).x);
    EXPECT_TRUE(avatar->HasCollider(3));
    EXPECT_EQ(0, avatar->GetColliderIndex(3));
    EXPECT_FALSE(avatar->HasCollider(4));
    // Bone 30 belongs to a hand, and colliders are mapped for body bones, so the answer is -1.
    EXPECT_EQ(-1, avatar->GetColliderIndex(30));
    // Both feet nodes (5, 6) have no axes.
    EXPECT_EQ(0.0f, avatar->GetLeftFeetBottomHeight());
    EXPECT_EQ(0.0f, avatar->GetRightFeetBottomHeight());
}

TEST_F(AvatarFileTest, AMissingLeftHandIsNotLookedUpInTheRightOne)
{
    Avatar* avatar = Make("right only");
    Human& human = *const_cast<AvatarConstant*>(avatar->GetAsset())->m_Human;
    human.m_LeftHand = nullptr;
    // Had the lookup gone on to the right hand, bone 24 would have answered 14, that hand's first
    // element.
    EXPECT_EQ(-1, avatar->GetHumanSkeletonIndex(24));
    EXPECT_EQ(14, avatar->GetHumanSkeletonIndex(39));
}

TEST_F(AvatarFileTest, MuscleLimitsAndParametersChangeTheSharedConstant)
{
    Avatar* avatar = Make("limits");
    // A reference into the live constant, so the changes made by the setters below show through it
    // without fetching it again.
    const Axes& axes = avatar->GetAsset()->m_Human->m_Skeleton->m_AxesArray[1];
    const float4 before = axes.m_Limit.m_Min;
    // Muscle 19 is the second degree of freedom of bone 1 (node 1, axes 1).
    avatar->SetMuscleMinMax(19, -40.0f, 60.0f);
    // Limits are given in degrees and stored in radians: -40 becomes about -0.698. Only the y
    // component of this bone's limits may change.
    EXPECT_EQ(-40.0f * 0.017453292f, axes.m_Limit.m_Min.y());
    EXPECT_EQ(60.0f * 0.017453292f, axes.m_Limit.m_Max.y());
    EXPECT_EQ(before.x(), axes.m_Limit.m_Min.x());
    EXPECT_EQ(before.z(), axes.m_Limit.m_Min.z());
    // Out of range, a muscle of a bone without axes (head, node 10): nothing changes.
    const std::vector<uint8_t> snapshot((const uint8_t*)&axes, (const uint8_t*)&axes + sizeof(Axes));
    for (int32_t muscle : {92, 200, -1, 9})
        avatar->SetMuscleMinMax(muscle, 10.0f, 20.0f);
    EXPECT_EQ(0, memcmp(snapshot.data(), &axes, sizeof(Axes)));

    const Human& human = *avatar->GetAsset()->m_Human;
    // The position in this list is the parameter ID: 0 is m_ArmTwist and 6 is m_FeetSpacing.
    const float* const fields[] = {&human.m_ArmTwist,   &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                                   &human.m_ArmStretch, &human.m_LegStretch,   &human.m_FeetSpacing};
    for (int32_t id = 0; id < 7; ++id)
    {
        // Each ID writes its own value, 10 to 16, so a parameter that lands in the wrong field is
        // noticed.
        avatar->SetParameter(id, 10.0f + (float)id);
        EXPECT_EQ(10.0f + (float)id, *fields[id]) << id;
    }
    const float scale = human.m_Scale;
    // 7 and -1 lie just outside the valid IDs. The scale and all seven fields are then checked for
    // the value 99.
    avatar->SetParameter(7, 99.0f);
    avatar->SetParameter(-1, 99.0f);
    EXPECT_EQ(scale, human.m_Scale);
    for (const float* field : fields)
        EXPECT_NE(99.0f, *field);
}

TEST_F(AvatarFileTest, MuscleSpaceRotations)
{
    Avatar* avatar = Make("rotations");
    // A mutable reference into the avatar's own human skeleton: edits to nodes and axes below take
    // effect in the next query.
    Skeleton& skeleton = *avatar->GetAsset()->m_Human->m_Skeleton;
    // Axes 0..2 have types 0, 1, 2 and pass-through limits (min 1, max -1); a fourth of type 3 on node 3.
    skeleton.m_Node[3].m_AxesId = 0;
    const float kTol = 2e-6f;
    // A quaternion and its negative are the same rotation, so the result is flipped when its dot
    // product with the expected one is negative. A tolerance of 0 demands exact equality.
    auto expectQ = [&](const Quaternionf& q, float x, float y, float z, float w, float tol) {
        const float sign = q.w * w + q.x * x + q.y * y + q.z * z < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(x, sign * q.x, tol);
        EXPECT_NEAR(y, sign * q.y, tol);
        EXPECT_NEAR(z, sign * q.z, tol);
        EXPECT_NEAR(w, sign * q.w, tol);
    };
    for (int32_t bone : {0, 1, 2})
        expectQ(avatar->GetZYRoll(bone, Vector3f(0, 0, 0)), 0, 0, 0, 1, 0.0f);
    // A muscle value along x is an angle along x: the rotation of 0.5 rad about x (the half tangent
    // is a close rational fit of tan).
    expectQ(avatar->GetZYRoll(1, Vector3f(0.5f, 0, 0)), std::sin(0.25f), 0, 0, std::cos(0.25f), 2e-4f);
    // No axes: identity.
    expectQ(avatar->GetZYRoll(10, Vector3f(0.5f, 0.5f, 0.5f)), 0, 0, 0, 1, 0.0f);

    for (uint32_t type : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(type);
        // Bone 0 uses node 0 and so axes record 0. Changing that record's type runs the same two
        // checks through all four decompositions.
        skeleton.m_AxesArray[0].m_Type = type;
        // Same parent and bone rotation: the local rotation is the identity and nothing is removed.
        const Quaternionf parent(0.2f, -0.3f, 0.1f, 0.9f);
        // The input is not of unit length: its squares sum to 0.95, so n is about 0.975. The
        // expected result is the normalised rotation, with w near 0.923.
        const float n = std::sqrt(0.04f + 0.09f + 0.01f + 0.81f);
        expectQ(avatar->GetZYPostQ(0, parent, parent), 0.2f / n, -0.3f / n, 0.1f / n, 0.9f / n, kTol);
        // A pure twist (about x) is dropped entirely.
        expectQ(avatar->GetZYPostQ(0, Quaternionf::identity(), Quaternionf(std::sin(0.2f), 0, 0, std::cos(0.2f))), 0, 0, 0, 1,
                2e-4f);
    }
    // Euler decomposition keeps a rotation about z as it is.
    skeleton.m_AxesArray[0].m_Type = 3;
    expectQ(avatar->GetZYPostQ(0, Quaternionf::identity(), Quaternionf(0, 0, std::sin(0.2f), std::cos(0.2f))), 0, 0,
            std::sin(0.2f), std::cos(0.2f), 1e-5f);
    // Bone 10 has no axes, so the answer is the identity even though the rotation passed in is a
    // half turn about y.
    expectQ(avatar->GetZYPostQ(10, Quaternionf(0, 1, 0, 0), Quaternionf(0, 1, 0, 0)), 0, 0, 0, 1, 0.0f);
}

TEST_F(AvatarFileTest, SetAssetCopiesTheConstantIntoOneBlockThatRoundTrips)
{
    AnimationHeapAllocator heap(kMemAnimation);
    // The source constant lives in its own allocator, apart from the avatar, so it can be released
    // later to prove that nothing in the copy points back to it.
    AnimationBlockAllocator source(4096);
    AvatarConstant* constant = MakeHumanConstant(source);
    Avatar* avatar = NewAvatar("built");
    m_Made.push_back(avatar);
    Avatar::TOSMap tos = {{1000, "hips"}, {8919, "hips/spine"}};
    avatar->SetAsset(constant, tos);
    ASSERT_NE(nullptr, avatar->GetAsset());
    ASSERT_NE(constant, avatar->GetAsset());
    ExpectConstantsEqual(*constant, *avatar->GetAsset());
    EXPECT_TRUE(avatar->GetTOS() == tos);
    // One block, the blob and its alignment room; the size is this machine's layout, a multiple of 16 covering at
    // least the constant record and the records it reaches.
    EXPECT_EQ(1u, avatar->GetAllocator().GetBlockCount());
    // Fifteen spare bytes are enough to move the start of the blob up to a multiple of 16 wherever
    // the block begins.
    EXPECT_EQ(avatar->GetAvatarSize() + 15, avatar->GetAllocator().GetFirstBlock()->capacity);
    EXPECT_EQ(0u, avatar->GetAvatarSize() % 16);
    EXPECT_GT(avatar->GetAvatarSize(), sizeof(AvatarConstant) + sizeof(Human) + 2 * sizeof(Skeleton));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(avatar->GetAsset()) % 16);
    // The source may go: the copy is self-contained.
    source.Release();
    // Runs after the source memory is gone, so the write has to work from the copy alone.
    Avatar* loaded = RoundTrip(*avatar, false, false);
    ASSERT_NE(nullptr, loaded);
    ExpectConstantsEqual(*avatar->GetAsset(), *loaded->GetAsset());
    EXPECT_EQ(avatar->GetAvatarSize(), loaded->GetAvatarSize());

    // Again, from its own constant and its own table: the old blocks go, the new blob is the only one.
    avatar->SetAsset(avatar->GetAsset(), avatar->GetTOS());
    // Both arguments of the call above belong to the avatar itself. SetAsset has to finish reading
    // them before it drops the old block and table, or the comparison below would fail.
    EXPECT_EQ(1u, avatar->GetAllocator().GetBlockCount());
    ExpectConstantsEqual(*loaded->GetAsset(), *avatar->GetAsset());
    EXPECT_TRUE(avatar->GetTOS() == tos);
    // A null constant clears the avatar: it is no longer valid and its stored size returns to 0.
    avatar->SetAsset(nullptr, tos);
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_EQ(0u, avatar->GetAvatarSize());
}

TEST_F(AvatarFileTest, TheConsistencyCheckRebuildsAHumanIndexOfTheWrongLength)
{
    Avatar* avatar = Make("repair");
    AvatarConstant& constant = *const_cast<AvatarConstant*>(avatar->GetAsset());
    // Ten entries no longer match the 16 human nodes. That mismatch is what triggers the rebuild.
    constant.m_HumanSkeletonIndexCount = 10;
    avatar->CheckConsistency();
    // The rebuilt array holds the identity rather than the reversed values Make stored, which
    // proves it was computed from the IDs and not merely lengthened.
    ASSERT_EQ(16u, constant.m_HumanSkeletonIndexCount);
    // Both skeletons carry the same IDs, so node i of the human is node i of the avatar.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i, constant.m_HumanSkeletonIndexArray[i]);
    // A matching count is left as it is.
    constant.m_HumanSkeletonIndexArray[0] = 5;
    // The 5 is wrong for node 0, but the check goes by the length, so an array of the right length
    // keeps its contents.
    avatar->CheckConsistency();
    EXPECT_EQ(5, constant.m_HumanSkeletonIndexArray[0]);
}
} // namespace
