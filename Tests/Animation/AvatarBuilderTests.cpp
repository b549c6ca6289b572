// The avatar builder over hierarchies written with the data writer and loaded through the asset file
// manager: one fixture per failed check with its message, a humanoid that builds (skeleton IDs
// against the test's own CRC-32 of the paths, the human skeleton and its bone and finger indices,
// limits given in degrees), and generic avatars with filters, poses, skeleton bones and a root-motion
// chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Objects/Transform.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::BitwiseCrc32;

// One transform of a fixture: its name, its parent's index in the table (-1: the root) and its
// local position.
struct Spec
{
    const char* name;
    // Has to be smaller than the entry's own index, because Load looks the parent up among the
    // objects it has already made. Several entries may be -1, each starting a separate tree.
    int parent;
    Vector3f position;
};

// A standing humanoid below "World": the game object the avatar is built for is "Character".
const std::vector<Spec> kHumanoid = {
    {"World", -1, {0, 0, 0}},
    {"Character", 0, {0, 0, 0}},
    {"Armature", 1, {0, 0, 0}},
    {"bHips", 2, {0, 1, 0}},
    {"bLeftUpperLeg", 3, {0.1f, -0.05f, 0}},
    {"bLeftLowerLeg", 4, {0, -0.45f, 0}},
    {"bLeftFoot", 5, {0, -0.45f, 0}},
    {"bRightUpperLeg", 3, {-0.1f, -0.05f, 0}},
    {"bRightLowerLeg", 7, {0, -0.45f, 0}},
    {"bRightFoot", 8, {0, -0.45f, 0}},
    {"bSpine", 3, {0, 0.1f, 0}},
    {"bChest", 10, {0, 0.2f, 0}},
    {"bNeck", 11, {0, 0.25f, 0}},
    {"bHead", 12, {0, 0.1f, 0}},
    {"bLeftShoulder", 11, {0.05f, 0.2f, 0}},
    {"bLeftUpperArm", 14, {0.1f, 0, 0}},
    {"bLeftLowerArm", 15, {0.3f, 0, 0}},
    {"bLeftHand", 16, {0.25f, 0, 0}},
    {"bLeftIndex1", 17, {0.1f, 0, 0}},
    {"bRightShoulder", 11, {-0.05f, 0.2f, 0}},
    {"bRightUpperArm", 19, {-0.1f, 0, 0}},
    {"bRightLowerArm", 20, {-0.3f, 0, 0}},
    {"bRightHand", 21, {-0.25f, 0, 0}},
    {"bJaw", 13, {0, 0, 0.05f}},
};

// Maps 19 body bones to transforms named "b" plus the human name, and one finger. "bJaw" exists as
// a transform but stays unmapped, so tests can use it as a wrong or extra target.
HumanDescription HumanoidDescription()
{
    HumanDescription d;
    for (const char* name : {"Hips", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg",
                             "RightFoot", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftUpperArm",
                             "LeftLowerArm", "LeftHand", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand"})
    {
        HumanBone bone;
        bone.m_HumanName = name;
        bone.m_BoneName = std::string("b") + name;
        d.m_Human.push_back(bone);
    }
    // Finger names contain spaces and do not follow the "b" plus name pattern, so this one is
    // added by hand.
    HumanBone index;
    index.m_HumanName = "Left Index Proximal";
    index.m_BoneName = "bLeftIndex1";
    d.m_Human.push_back(index);
    for (const Spec& spec : kHumanoid)
        if (std::string(spec.name) != "World")
        {
            // Every transform except "World" is listed, 23 in all. The case with the hips' parent
            // outside the list depends on that gap.
            SkeletonBone bone;
            bone.m_Name = spec.name;
            bone.m_Position = spec.position;
            d.m_Skeleton.push_back(bone);
        }
    return d;
}

// Returns the first entry with that human name, or null when the name is not mapped. The pointer
// goes into the vector, so adding or erasing bones invalidates it.
HumanBone* Bone(HumanDescription& d, const char* humanName)
{
    for (HumanBone& bone : d.m_Human)
        if (bone.m_HumanName == humanName)
            return &bone;
    return nullptr;
}

// Removes the first match only and returns at once, since the erase shifts the elements the loop
// is walking over. An absent name changes nothing.
void RemoveBone(HumanDescription& d, const char* humanName)
{
    for (size_t i = 0; i < d.m_Human.size(); ++i)
        if (d.m_Human[i].m_HumanName == humanName)
        {
            d.m_Human.erase(d.m_Human.begin() + long(i));
            return;
        }
}

class AvatarBuilderTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so m_Data can still resolve the paths whose loaded
    // objects are deleted here.
    void TearDown() override
    {
        if (m_Avatar != nullptr)
            DeleteObjectInternal(m_Avatar);
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
    }
    // The hierarchy written with the data writer (game objects and transforms), read back through the
    // asset file manager; the loaded game objects in table order.
    std::vector<GameObject*> Load(const std::vector<Spec>& specs)
    {
        // Objects are made live, written to a file, destroyed and read back, so the builder works
        // on loaded objects and not on the ones created here.
        std::vector<GameObject*> made;
        for (const Spec& spec : specs)
        {
            GameObject* go = NewGameObject(spec.name);
            Transform* t = GetTransform(*go);
            if (spec.parent >= 0)
                t->SetParent(GetTransform(*made[(size_t)spec.parent]));
            // Set after the parent, so that whatever SetParent does to the local position is
            // overwritten by the table's value.
            t->SetLocalPosition(spec.position);
            made.push_back(go);
        }
        SerializedFileWriter writer;
        for (size_t i = 0; i < made.size(); ++i)
        {
            // File IDs come in pairs: entry i has its game object at 2i + 1 and its transform at
            // 2i + 2, so "bHips" at index 3 gets 7 and 8. All references are mapped before the
            // first object is written, because parents and children refer to each other in both
            // directions.
            writer.MapReference(made[i]->GetInstanceID(), 0, int32_t(2 * i + 1));
            writer.MapReference(GetTransform(*made[i])->GetInstanceID(), 0, int32_t(2 * i + 2));
        }
        bool written = true;
        for (size_t i = 0; i < made.size(); ++i)
        {
            // The call stands left of the && so that each object is still added after an earlier
            // failure; the other way round, short-circuiting would skip it.
            written = writer.AddObject(int32_t(2 * i + 1), ClassID_GameObject, *made[i]) && written;
            written = writer.AddObject(int32_t(2 * i + 2), ClassID_Transform, *GetTransform(*made[i])) && written;
        }
        // Numbered by the paths so far (hierarchy0, hierarchy1 and so on), so a test that loads
        // several hierarchies gets a separate file for each.
        m_Paths.push_back(m_Data.Path("hierarchy" + std::to_string(m_Paths.size()) + ".assets"));
        EXPECT_TRUE(written && writer.WriteToFile(m_Paths.back()));
        // Only roots are deleted, as each takes its tree along. An edited table with a second root
        // is covered too.
        for (size_t i = 0; i < made.size(); ++i)
            if (specs[i].parent < 0)
                DeleteGameObjectTree(made[i]);
        std::vector<GameObject*> loaded;
        for (size_t i = 0; i < specs.size(); ++i)
        {
            // Keeps table order: loaded[i] belongs to specs[i], which lets tests pick the build
            // root by index.
            loaded.push_back(ReadBack<GameObject>(m_Data, m_Paths.back(), int32_t(2 * i + 1)));
            ReadBackObject(m_Data, m_Paths.back(), int32_t(2 * i + 2));
        }
        return loaded;
    }
    // Returns the builder's message, empty on success. The avatar is created on the first call and
    // reused, so later calls in a test build over the earlier result, and pointers into its asset
    // have to be fetched again.
    std::string Build(GameObject& root, const HumanDescription& d, const AvatarBuilder::Options& options)
    {
        if (m_Avatar == nullptr)
            m_Avatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
        return AvatarBuilder::Build(*m_Avatar, root, d, options);
    }
    // With the filter on, a transform takes part only if the description's skeleton list names it,
    // which several failure cases rely on.
    static AvatarBuilder::Options Humanoid()
    {
        AvatarBuilder::Options o;
        o.avatarType = AvatarBuilder::kHumanoid;
        o.filterBySkeleton = true;
        return o;
    }
    // Plain defaults: no human mapping, no filter, and no pose taken from the transforms until a
    // test asks for it.
    static AvatarBuilder::Options Generic()
    {
        return AvatarBuilder::Options();
    }

    ScopedDataFiles m_Data;
    // One entry per Load; it both numbers the next file and tells TearDown what to unload.
    std::vector<std::string> m_Paths;
    // Null until the first Build; the fixture owns it and deletes it in TearDown.
    Avatar* m_Avatar = nullptr;
};

TEST_F(AvatarBuilderTest, EachCheckFailsWithItsMessageAndLeavesTheAvatarAlone)
{
    struct Case
    {
        const char* check;
        // Either edit may be null, which leaves the standard hierarchy or description as it is.
        std::function<void(std::vector<Spec>&)> hierarchy; // edits the fixture's transforms
        std::function<void(HumanDescription&)> description;
        bool humanoid;
        const char* root; // the game object built for
        // Without the "AvatarBuilder" prefix and root name, which the loop adds.
        const char* message;
    };
    // Hierarchy edits address the table by index: s[3] is "bHips", and s[18] is "bLeftIndex1",
    // whose new parent 16 is "bLeftLowerArm". Inserting a row into kHumanoid above them means
    // renumbering these edits.
    const Case cases[] = {
        {"V1", nullptr, [](HumanDescription& d) { RemoveBone(d, "Head"); }, true, "Character",
         "Required human bone 'Head' not found"},
        {"V2", nullptr,
         [](HumanDescription& d) {
             // Appended after the regular "Neck" entry, so this one counts as the duplicate and
             // its transform comes first in the message.
             HumanBone extra;
             extra.m_HumanName = "Neck";
             extra.m_BoneName = "bJaw";
             d.m_Human.push_back(extra);
         },
         true, "Character", "Found duplicate human bone 'Neck' with transform 'bJaw' and 'bNeck'"},
        {"V3", nullptr, [](HumanDescription& d) { Bone(d, "Neck")->m_BoneName = "bChest"; }, true, "Character",
         "Found duplicate transform 'bChest' for human bone 'Neck' and 'Chest'"},
        {"V5 humanoid", nullptr, [](HumanDescription& d) { Bone(d, "Hips")->m_BoneName = "nowhere"; }, true, "Character",
         "Transform 'nowhere' for human bone 'Hips' not found"},
        {"V5 generic", nullptr, [](HumanDescription& d) { d.m_RootMotionBoneName = "missing"; }, false, "Character",
         "Cannot find root motion transform 'missing'"},
        {"V7 bone outside the skeleton", nullptr,
         [](HumanDescription& d) {
             // The transform stays in the hierarchy and in the human mapping; only its skeleton
             // entry goes. The filter then hides it, and the message is the same as for a
             // transform that does not exist.
             for (size_t i = 0; i < d.m_Skeleton.size(); ++i)
                 if (d.m_Skeleton[i].m_Name == "bHead")
                     d.m_Skeleton.erase(d.m_Skeleton.begin() + long(i));
         },
         true, "Character", "Transform 'bHead' for human bone 'Head' not found"},
        {"V7 hips without a parent", [](std::vector<Spec>& s) { s[3].parent = -1; },
         [](HumanDescription& d) { d.m_Skeleton.clear(); }, true, "bHips", "Hips bone 'bHips' must have a parent"},
        {"V7 hips parent outside the list", nullptr, [](HumanDescription& d) { Bone(d, "Hips")->m_BoneName = "Character"; },
         true, "Character", "Hips bone parent 'World' must be included in the HumanDescription Skeleton"},
        {"V8 hand outside the lower arm", nullptr, [](HumanDescription& d) { Bone(d, "LeftHand")->m_BoneName = "bJaw"; },
         true, "Character", "Transform 'bLeftLowerArm' is not an ancestor of 'bJaw'"},
        {"V8 finger outside its hand", [](std::vector<Spec>& s) { s[18].parent = 16; }, nullptr, true, "Character",
         "Transform 'bLeftHand' is not an ancestor of 'bLeftIndex1'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.check);
        // Table, hierarchy and description are made afresh for each case, so one case's edits
        // cannot cause the next one's failure.
        std::vector<Spec> specs = kHumanoid;
        if (c.hierarchy)
            c.hierarchy(specs);
        const std::vector<GameObject*> loaded = Load(specs);
        GameObject* root = nullptr;
        for (GameObject* go : loaded)
            if (go != nullptr && std::string(go->GetName()) == c.root)
                root = go;
        ASSERT_NE(nullptr, root);
        HumanDescription d = HumanoidDescription();
        if (c.description)
            c.description(d);
        EXPECT_EQ(std::string("AvatarBuilder '") + c.root + "': " + c.message,
                  Build(*root, d, c.humanoid ? Humanoid() : Generic()));
        // No case in this test succeeds, so the shared avatar has to stay invalid and its path
        // table empty throughout; a partial write by any case would show here.
        EXPECT_FALSE(m_Avatar->IsValid());
        EXPECT_TRUE(m_Avatar->GetTOS().empty());
    }
}

TEST_F(AvatarBuilderTest, ChecksThatPass)
{
    struct Case
    {
        const char* what;
        std::function<void(HumanDescription&)> description;
    };
    const Case cases[] = {
        {"only the required bones", [](HumanDescription& d) {
             // Leaves 15 of the 20 mapped bones, the smallest set this test expects to build.
             for (const char* optional : {"Chest", "Neck", "LeftShoulder", "RightShoulder", "Left Index Proximal"})
                 RemoveBone(d, optional);
         }},
        {"without a chest the head's first required ancestor is the spine",
         [](HumanDescription& d) { RemoveBone(d, "Chest"); }},
        {"a duplicate human name after an empty bone name", [](HumanDescription& d) {
             // Put at the front so that the entry without a transform is met before the real
             // "Jaw". Only entries with a bone name may count as duplicates, otherwise this would
             // fail as the second "Neck" does above.
             HumanBone empty;
             empty.m_HumanName = "Jaw";
             d.m_Human.insert(d.m_Human.begin(), empty);
             HumanBone jaw;
             jaw.m_HumanName = "Jaw";
             jaw.m_BoneName = "bJaw";
             d.m_Human.push_back(jaw);
         }},
    };
    // One hierarchy serves all cases because only the description changes. loaded[1] is
    // "Character".
    const std::vector<GameObject*> loaded = Load(kHumanoid);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HumanDescription d = HumanoidDescription();
        c.description(d);
        EXPECT_EQ("", Build(*loaded[1], d, Humanoid()));
        EXPECT_TRUE(m_Avatar->IsHuman());
    }
}

TEST_F(AvatarBuilderTest, AHumanoidBuilds)
{
    const std::vector<GameObject*> loaded = Load(kHumanoid);
    HumanDescription d = HumanoidDescription();
    d.m_ArmTwist = 0.25f;
    d.m_FeetSpacing = 0.125f;
    // Limits count only when marked as modified. The three axes get different values so that a
    // mixed-up component shows.
    Bone(d, "LeftUpperArm")->m_Limit.m_Modified = true;
    Bone(d, "LeftUpperArm")->m_Limit.m_Min = Vector3f(-90.0f, -45.0f, -30.0f);
    Bone(d, "LeftUpperArm")->m_Limit.m_Max = Vector3f(90.0f, 45.0f, 60.0f);
    ASSERT_EQ("", Build(*loaded[1], d, Humanoid()));
    ASSERT_TRUE(m_Avatar->IsValid());
    ASSERT_TRUE(m_Avatar->IsHuman());
    const AvatarConstant& c = *m_Avatar->GetAsset();
    const Skeleton& skeleton = *c.m_AvatarSkeleton;

    // Every listed transform below the topmost one ("World", left out of the paths), in pre-order.
    std::vector<std::string> paths;
    std::vector<std::string> names;
    // Rebuilds the expected node order from the table: a node first, then its children in table
    // order. It starts "Character", "Character/Armature", "Character/Armature/bHips". The checks
    // below compare by index, so both order and paths have to match the builder's.
    std::function<void(int, std::string)> walk = [&](int i, std::string path) {
        paths.push_back(path);
        names.push_back(kHumanoid[(size_t)i].name);
        for (size_t k = 0; k < kHumanoid.size(); ++k)
            if (kHumanoid[k].parent == i)
                walk(int(k), path + "/" + kHumanoid[k].name);
    };
    walk(1, "Character");
    ASSERT_EQ(paths.size(), skeleton.m_Count);
    ASSERT_EQ(paths.size(), c.m_SkeletonNameIDCount);
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        SCOPED_TRACE(paths[i]);
        // Two hashes per node: m_ID covers the whole path, the name array only the last segment.
        EXPECT_EQ(BitwiseCrc32(paths[i]), skeleton.m_ID[i]);
        EXPECT_EQ(BitwiseCrc32(names[i]), c.m_SkeletonNameIDArray[i]);
        EXPECT_EQ(paths[i], m_Avatar->GetTOS().at(BitwiseCrc32(paths[i])));
        // Cutting a path at its last slash gives the parent's path, which has to be the path of
        // the node that m_ParentId points to. Only node 0 has no parent.
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        if (i == 0)
            EXPECT_EQ(-1, parent);
        else
            EXPECT_EQ(paths[i].substr(0, paths[i].rfind('/')), paths[(size_t)parent]);
    }
    // Each path was found above, so equal sizes mean there are no extra entries.
    EXPECT_EQ(paths.size(), m_Avatar->GetTOS().size());

    // The human skeleton: the mapped nodes and their ancestors up to the hips, under an added root that
    // stands for the hips' parent.
    const Human& human = *c.m_Human;
    const Skeleton& hs = *human.m_Skeleton;
    EXPECT_EQ(21u, hs.m_Count); // 20 mapped bones and the root
    // The added root takes the ID of the hips' real parent, "Armature", although that transform is
    // not mapped to any bone.
    EXPECT_EQ(BitwiseCrc32("Character/Armature"), hs.m_ID[0]);
    EXPECT_EQ(-1, hs.m_Node[0].m_ParentId);
    // One fewer than the nodes: 20 for the mapped bones, none for the added root.
    EXPECT_EQ(20u, hs.m_AxesCount);
    const std::vector<std::string> boneNames = HumanTrait::GetBoneNames();
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        // Null means the description does not map this bone, and its index then has to be -1.
        const HumanBone* bone = Bone(d, boneNames[(size_t)b].c_str());
        SCOPED_TRACE(boneNames[(size_t)b]);
        if (bone == nullptr)
        {
            EXPECT_EQ(-1, human.m_HumanBoneIndex[b]);
            continue;
        }
        const int32_t node = human.m_HumanBoneIndex[b];
        ASSERT_GE(node, 0);
        // names and paths were filled together, so a position in one is valid in the other.
        const size_t listed = size_t(std::find(names.begin(), names.end(), bone->m_BoneName) - names.begin());
        EXPECT_EQ(BitwiseCrc32(paths[listed]), hs.m_ID[node]);
    }
    EXPECT_EQ(BitwiseCrc32("Character/Armature/bHips"), hs.m_ID[human.m_HumanBoneIndex[0]]);
    EXPECT_EQ(0, hs.m_Node[human.m_HumanBoneIndex[0]].m_ParentId);
    // Only the left hand has a mapped finger. The right hand bone itself is mapped, but without
    // fingers no hand data is created for it.
    ASSERT_TRUE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
    EXPECT_TRUE(human.m_RightHand.IsNull());
    const int32_t indexNode = human.m_LeftHand->m_HandBoneIndex[3]; // Index Proximal
    ASSERT_GE(indexNode, 0);
    EXPECT_EQ(BitwiseCrc32("Character/Armature/bHips/bSpine/bChest/bLeftShoulder/bLeftUpperArm/bLeftLowerArm/bLeftHand/bLeftIndex1"),
              hs.m_ID[indexNode]);
    EXPECT_EQ(0.25f, human.m_ArmTwist);
    EXPECT_EQ(0.125f, human.m_FeetSpacing);
    // Not set by this test, so it shows the default surviving next to the two values that were
    // changed.
    EXPECT_EQ(0.5f, human.m_LegTwist);
    // Degrees to radians as one float.
    const int32_t upperArm = int32_t(std::find(boneNames.begin(), boneNames.end(), "LeftUpperArm") - boneNames.begin());
    // Limits are reached in four steps: human bone, node in the human skeleton, that node's axes
    // ID, entry in the axes array. The angles are stored in radians, so -90 becomes about -1.5708
    // and 60 about 1.0472.
    const Axes& arm = hs.m_AxesArray[hs.m_Node[human.m_HumanBoneIndex[upperArm]].m_AxesId];
    EXPECT_FLOAT_EQ(-90.0f * 0.0174532924f, arm.m_Limit.m_Min.x());
    EXPECT_FLOAT_EQ(60.0f * 0.0174532924f, arm.m_Limit.m_Max.z());
    EXPECT_EQ(0.0f, arm.m_Limit.m_Max.w());
    // The jaw was not mapped: no node of its own in the human skeleton.
    for (uint32_t i = 0; i < hs.m_Count; ++i)
        EXPECT_NE(BitwiseCrc32("Character/Armature/bHips/bSpine/bChest/bNeck/bHead/bJaw"), hs.m_ID[i]);
    EXPECT_EQ(c.m_HumanSkeletonIndexCount, hs.m_Count);
    // The hips' reference pose comes from the skeleton bones: 1 above the character.
    EXPECT_FLOAT_EQ(1.0f, c.m_AvatarSkeletonPose->m_X[2].t.y());
    // No root-motion bone was named, so there is no index.
    EXPECT_EQ(-1, c.m_RootMotionBoneIndex);
}

TEST_F(AvatarBuilderTest, GenericAvatarsFiltersPosesAndRootMotion)
{
    const std::vector<Spec> specs = {
        {"Top", -1, {0, 0, 0}}, {"Rig", 0, {1, 0, 0}}, {"Pelvis", 1, {0, 2, 0}}, {"Tail", 2, {0, 0, -1}},
        {"Tip", 3, {0, 0, -1}}, {"Prop", 1, {5, 0, 0}}, {"Prop", 1, {7, 0, 0}},
    };
    const std::vector<GameObject*> loaded = Load(specs);
    // The avatar's root is the topmost transform: its path is empty.
    HumanDescription d;
    // Given by bare name; the builder finds the transform at "Rig/Pelvis/Tail" itself.
    d.m_RootMotionBoneName = "Tail";
    AvatarBuilder::Options options = Generic();
    options.poseFromTransforms = true;
    ASSERT_EQ("", Build(*loaded[0], d, options));
    const AvatarConstant* c = m_Avatar->GetAsset();
    ASSERT_NE(nullptr, c);
    const Skeleton& skeleton = *c->m_AvatarSkeleton;
    // Without a filter all seven transforms are kept, in table order, so node indices below equal
    // the indices in specs.
    ASSERT_EQ(7u, skeleton.m_Count);
    EXPECT_EQ(BitwiseCrc32(""), skeleton.m_ID[0]);
    EXPECT_EQ(BitwiseCrc32(""), c->m_SkeletonNameIDArray[0]);
    EXPECT_EQ(BitwiseCrc32("Rig/Pelvis/Tail/Tip"), skeleton.m_ID[4]);
    EXPECT_EQ(BitwiseCrc32("Tip"), c->m_SkeletonNameIDArray[4]);
    EXPECT_FALSE(m_Avatar->IsHuman());
    // Root motion: the tail's global xform and the chain from the root down to it.
    EXPECT_EQ(3, c->m_RootMotionBoneIndex);
    // Sum of the local positions down the chain, as the fixture sets no rotation or scale: (1, 0,
    // 0) + (0, 2, 0) + (0, 0, -1) = (1, 2, -1).
    EXPECT_FLOAT_EQ(1.0f, c->m_RootMotionBoneX.t.x());
    EXPECT_FLOAT_EQ(2.0f, c->m_RootMotionBoneX.t.y());
    EXPECT_FLOAT_EQ(-1.0f, c->m_RootMotionBoneX.t.z());
    const Skeleton& chain = *c->m_RootMotionSkeleton;
    // Top, Rig, Pelvis and Tail; "Tip" lies below the root-motion bone and is left out. These are
    // also the first four nodes of the full skeleton, so IDs can be compared index by index, each
    // node's parent being the one before it.
    ASSERT_EQ(4u, chain.m_Count);
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(skeleton.m_ID[k], chain.m_ID[k]);
        EXPECT_EQ(int32_t(k) - 1, chain.m_Node[k].m_ParentId);
    }
    // Siblings of one name share a path and an ID; the table keeps one entry for it.
    EXPECT_EQ(BitwiseCrc32("Rig/Prop"), skeleton.m_ID[5]);
    EXPECT_EQ(skeleton.m_ID[5], skeleton.m_ID[6]);
    // Seven nodes but six distinct paths, because both "Prop" transforms share one.
    EXPECT_EQ(6u, m_Avatar->GetTOS().size());
    // Poses from the transforms in both poses.
    EXPECT_FLOAT_EQ(5.0f, c->m_AvatarSkeletonPose->m_X[5].t.x());
    EXPECT_FLOAT_EQ(5.0f, c->m_DefaultPose->m_X[5].t.x());

    // Filtered by the skeleton bones: "Rig" is left out, its children keep going with parent -1; the
    // first skeleton bone applies to node 0 only when named like it, later ones to the first node
    // after node 0 of their name.
    d = HumanDescription();
    // "Top" comes second on purpose: later bones are matched only after node 0, so its position is
    // applied nowhere, yet its name still keeps the transform in the filter. "Nothing" matches no
    // transform and must not cause a failure.
    for (const char* name : {"Pelvis", "Top", "Pelvis", "Prop", "Nothing"})
    {
        SkeletonBone bone;
        bone.m_Name = name;
        bone.m_Position = Vector3f(9, 9, 9);
        d.m_Skeleton.push_back(bone);
    }
    // Index 3 is "Prop"; its own value tells it apart from the nines of the others.
    d.m_Skeleton[3].m_Position = Vector3f(3, 3, 3);
    options = Generic();
    options.filterBySkeleton = true;
    ASSERT_EQ("", Build(*loaded[0], d, options));
    // Fetched again because the rebuild replaced the contents the earlier pointer referred to.
    c = m_Avatar->GetAsset();
    const Skeleton& filtered = *c->m_AvatarSkeleton;
    ASSERT_EQ(4u, filtered.m_Count); // Top, Pelvis, Prop, Prop
    // "Pelvis" is not attached to its nearest kept ancestor "Top": with "Rig" gone it has no
    // parent. Its ID still hashes the full path, including the dropped "Rig".
    EXPECT_EQ(-1, filtered.m_Node[1].m_ParentId);
    EXPECT_EQ(BitwiseCrc32("Rig/Pelvis"), filtered.m_ID[1]);
    EXPECT_FLOAT_EQ(0.0f, c->m_AvatarSkeletonPose->m_X[0].t.x()); // "Pelvis" first: not node 0
    EXPECT_FLOAT_EQ(9.0f, c->m_AvatarSkeletonPose->m_X[1].t.x());
    EXPECT_FLOAT_EQ(3.0f, c->m_AvatarSkeletonPose->m_X[2].t.x()); // the first "Prop" after node 0
    // The second "Prop" gets neither the bone's 3, already used by the first, nor its transform's
    // 7, since poses are not taken from transforms in this build.
    EXPECT_FLOAT_EQ(0.0f, c->m_AvatarSkeletonPose->m_X[3].t.x());
    // The first build set index 3 and a chain on this same avatar; neither may survive the
    // rebuild.
    EXPECT_EQ(-1, c->m_RootMotionBoneIndex);
    EXPECT_TRUE(c->m_RootMotionSkeleton.IsNull());
}
} // namespace
