/*
 * Turns a live transform hierarchy and a human description into an avatar constant. Build first
 * has CollectSkeletonTransforms run the checks and fill a pre-order list of named transforms, and
 * a message from it ends the build. After that the list index is the shared key: entry i, skeleton
 * node i, pose slot i and name ID i all mean the same transform, and a listed parent stands before
 * its children. The skeleton pose must be complete before the global pose is computed, because the
 * human set-up and the root-motion transform are both taken from the global one. All records come
 * from one block allocator, and the avatar is touched by the last call alone.
 */
#include "Runtime/Animation/AvatarBuilder.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Runtime/Animation/Core/HumanMuscle.h"
#include "Runtime/Animation/Core/HumanSetup.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/Transform.h"

namespace AvatarBuilder
{
namespace
{
// The body takes human bone indices 0 to 23, and each hand's 15 finger bones start at that hand's
// base index in HumanTrait: 24 + 15 + 15 = 54 indices, 0 to 53.
const int32_t kBodyBoneCount = 24;
const int32_t kFingerBoneCount = 15;
// The build's blocks: avatars of any size fit in a few of these.
const size_t kBuildBlockSize = 30720;
const float kDegreesToRadians = 0.0174532924f;

// Fetched from the trait tables on the first call and kept for the life of the process. The
// position in the vector is the human bone index, so entry 0 names the Hips.
const std::vector<std::string>& BoneNames()
{
    static const std::vector<std::string> s_Names = HumanTrait::GetBoneNames();
    return s_Names;
}

// Gives an empty string instead of null for a transform without a game object, so the result can
// go straight into a std::string or a %s. The characters belong to the game object; copy them if
// they must outlive it.
const char* NameOf(Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// Climbs the parent chain starting at the transform itself, so a transform counts as its own
// ancestor. A null on either side gives false, since the loop ends before a null is compared.
bool IsChildOrSameTransform(const Transform* transform, const Transform* ancestor)
{
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

// The description's first bone playing the human bone of that name; null when none.
const HumanBone* FindHumanBone(const HumanDescription& description, const std::string& humanName)
{
    // The pointer returned leads into the description's own vector, so it holds only while m_Human
    // is not resized.
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == humanName)
            return &bone;
    return nullptr;
}

// Names need not be unique in a hierarchy; the first entry in list order wins, which in pre-order
// is the one met first on the way down.
Transform* FindListed(const NamedTransforms& list, const std::string& name)
{
    const int32_t index = FindNamedTransformIndex(list.begin(), list.end(), name);
    return index >= 0 ? list[(size_t)index].transform : nullptr;
}

// Appends the transform before going into its children, which gives the parent-before-child order
// that BuildHuman relies on. The path is passed down even through transforms the filter leaves
// out, so a listed grandchild keeps its full path.
void Visit(Transform& transform, const std::string& path, NamedTransforms& list, const std::vector<std::string>& filter)
{
    const std::string name = NameOf(transform);
    // An empty filter lists everything; otherwise one equal name is enough and the loop stops
    // there.
    bool listed = filter.empty();
    for (size_t i = 0; !listed && i < filter.size(); ++i)
        listed = filter[i] == name;
    if (listed)
        list.push_back(NamedTransform{name, path, &transform});
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
        {
            // Under an empty path the child's name stands alone, without a leading slash: below
            // the topmost transform "Hips" stays "Hips", and its child becomes "Hips/Spine".
            const std::string childName = NameOf(*child);
            Visit(*child, path.empty() ? childName : path + "/" + childName, list, filter);
        }
}

// Widens the local values to four lanes; the spare lane is 0 for the position and 1 for the scale,
// the same filling that Build uses for the description's bones.
xform LocalXform(const Transform& transform)
{
    const Vector3f& p = transform.GetLocalPosition();
    const Quaternionf& q = transform.GetLocalRotation();
    const Vector3f& s = transform.GetLocalScale();
    return xform(float4(p.x, p.y, p.z, 0.0f), float4(q.x, q.y, q.z, q.w), float4(s.x, s.y, s.z, 1.0f));
}

// Hashes what follows the last slash: for "Hips/Spine/Chest" that is "Chest". A path without a
// slash is hashed whole.
uint32_t LastNameHash(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return BindingHash(slash == std::string::npos ? path : path.substr(slash + 1));
}

// B7: the human of a humanoid avatar over the avatar skeleton and its global pose.
Human* BuildHuman(const HumanDescription& description, const NamedTransforms& list, const Skeleton& avatarSkeleton,
                  const SkeletonPose& avatarGlobal, AnimationAllocator& allocator)
{
    const int32_t n = (int32_t)list.size();
    // For each list entry, the bone it plays within the group (0 to 23 for the body, 0 to 14 for a
    // hand), or -1. Keeping three tables lets the finger indices start at 0 for each hand.
    std::vector<int32_t> body(n, -1), left(n, -1), right(n, -1);
    int32_t bodyCount = 0, leftCount = 0, rightCount = 0;
    // Goes from human bone to description entry to list entries by name. A bone that the
    // description or the list lacks just leaves its entries at -1; optional bones rely on this.
    // The count grows with each match and later sizes the axes array and decides whether a hand is
    // made.
    auto map = [&](int32_t firstBone, int32_t boneCount, std::vector<int32_t>& index, int32_t& count) {
        for (int32_t b = 0; b < boneCount; ++b)
        {
            const HumanBone* bone = FindHumanBone(description, BoneNames()[size_t(firstBone + b)]);
            if (bone == nullptr)
                continue;
            for (int32_t i = 0; i < n; ++i)
                if (list[(size_t)i].name == bone->m_BoneName)
                {
                    index[(size_t)i] = b;
                    ++count;
                }
        }
    };
    map(0, kBodyBoneCount, body, bodyCount);
    map(HumanTrait::kLeftFingerBoneBase, kFingerBoneCount, left, leftCount);
    map(HumanTrait::kRightFingerBoneBase, kFingerBoneCount, right, rightCount);

    // Body bone 0 is the Hips, the top of the human part of the skeleton.
    int32_t hips = -1;
    for (int32_t i = 0; i < n; ++i)
        if (body[(size_t)i] == 0)
            hips = i;
    // Marks the mapped nodes along with the chain up to the Hips. An unmapped transform between
    // two bones must also get a node, or the lower bone would lose its link and its offset to the
    // upper one.
    std::vector<int32_t> inSet(n, 0);
    for (int32_t i = 0; i < n; ++i)
        if (body[(size_t)i] >= 0 || left[(size_t)i] >= 0 || right[(size_t)i] >= 0)
            SkeletonSetAncestorBits(avatarSkeleton, inSet.data(), i, hips, 1);
    int32_t setSize = 0;
    for (int32_t flag : inSet)
        setSize += flag != 0 ? 1 : 0;

    // One node more than the marked set, for the added root, and room for one set of axes per
    // mapping.
    Skeleton* skeleton = CreateSkeleton(uint32_t(setSize + 1), uint32_t(bodyCount + leftCount + rightCount), allocator);
    if (skeleton == nullptr)
        return nullptr;
    // The added root stands for the Hips' parent; when that parent was left out of the list, for the
    // listed transform of the parent's name (the one the hierarchy check accepted).
    uint32_t rootID = 0;
    if (hips >= 0 && avatarSkeleton.m_Node[hips].m_ParentId >= 0)
        rootID = avatarSkeleton.m_ID[avatarSkeleton.m_Node[hips].m_ParentId];
    else if (hips >= 0)
    {
        Transform* parent = list[(size_t)hips].transform->GetParent();
        // The list and the avatar skeleton share indices, so the index found by name in the list
        // reads the matching ID from the skeleton.
        const int32_t listed =
            parent != nullptr ? FindNamedTransformIndex(list.begin(), list.end(), NameOf(*parent)) : -1;
        rootID = listed >= 0 ? avatarSkeleton.m_ID[listed] : BindingHash(std::string());
    }
    // Node 0 has neither parent nor axes, and the marked transforms follow from node 1.
    skeleton->m_ID[0] = rootID;
    skeleton->m_Node[0] = Node{-1, -1};
    // Translates a list index into a node of the human skeleton; -1 for transforms outside the
    // set.
    std::vector<int32_t> humanNode(n, -1);
    uint32_t next = 1;
    int32_t axes = 0;
    // Copies the marked nodes in list order. With root, Hips and Spine at list indices 0, 1 and 2
    // and the last two marked, Hips becomes node 1 under node 0 with axes 0, and Spine becomes
    // node 2 under node 1 with axes 1.
    for (int32_t i = 0; i < n; ++i)
    {
        if (inSet[(size_t)i] == 0)
            continue;
        skeleton->m_ID[next] = avatarSkeleton.m_ID[i];
        const int32_t avatarParent = avatarSkeleton.m_Node[i].m_ParentId;
        // A parent missing from the avatar skeleton is replaced by the root's ID, which puts the
        // node directly under node 0.
        const uint32_t parentID = avatarParent >= 0 ? avatarSkeleton.m_ID[avatarParent] : rootID;
        int32_t parent = 0;
        // Searching the nodes made so far is enough, because pre-order has already placed a marked
        // parent. If no ID matches, the parent stays 0.
        for (uint32_t k = 0; k < next; ++k)
            if (skeleton->m_ID[k] == parentID)
            {
                parent = (int32_t)k;
                break;
            }
        const bool mapped = body[(size_t)i] >= 0 || left[(size_t)i] >= 0 || right[(size_t)i] >= 0;
        // Axes are numbered in node order and go to mapped bones; a node that merely bridges two
        // bones gets -1, and the limit overrides below skip it.
        skeleton->m_Node[next] = Node{parent, mapped ? axes++ : -1};
        humanNode[(size_t)i] = (int32_t)next;
        ++next;
    }

    Human* human =
        CreateHumanWithSkeleton(skeleton, CreateSkeletonPose(*skeleton, allocator), 0, uint32_t(axes), allocator);
    // Build reads a null human for a humanoid avatar as lack of memory and stops.
    if (human == nullptr)
        return nullptr;
    // A hand is made when at least one of its fingers was found in the list. The two flags are
    // taken from the pointers, so they cannot claim a hand that is not there.
    Hand* leftHand = leftCount > 0 ? CreateHand(allocator) : nullptr;
    Hand* rightHand = rightCount > 0 ? CreateHand(allocator) : nullptr;
    human->m_LeftHand = leftHand;
    human->m_RightHand = rightHand;
    human->m_HasLeftHand = leftHand != nullptr;
    human->m_HasRightHand = rightHand != nullptr;
    // Turns the tables round, from list entry to bone into bone to human node, which is the
    // direction the human and its hands store.
    for (int32_t i = 0; i < n; ++i)
    {
        if (body[(size_t)i] >= 0)
            human->m_HumanBoneIndex[body[(size_t)i]] = humanNode[(size_t)i];
        if (leftHand != nullptr && left[(size_t)i] >= 0)
            leftHand->m_HandBoneIndex[left[(size_t)i]] = humanNode[(size_t)i];
        if (rightHand != nullptr && right[(size_t)i] >= 0)
            rightHand->m_HandBoneIndex[right[(size_t)i]] = humanNode[(size_t)i];
    }
    human->m_ArmTwist = description.m_ArmTwist;
    human->m_ForeArmTwist = description.m_ForeArmTwist;
    human->m_UpperLegTwist = description.m_UpperLegTwist;
    human->m_LegTwist = description.m_LegTwist;
    human->m_ArmStretch = description.m_ArmStretch;
    human->m_LegStretch = description.m_LegStretch;
    human->m_FeetSpacing = description.m_FeetSpacing;

    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    if (global == nullptr)
        return nullptr;
    // Matches nodes by ID, since the human skeleton holds a subset of the avatar's nodes under
    // different indices.
    SkeletonPoseCopyByID(avatarSkeleton, avatarGlobal, *skeleton, *global);
    // Node 0 bears the ID of the Hips' parent and could have received that transform's pose; it
    // has to be the identity, so this must come after the copy.
    global->m_X[0] = XformIdentity();
    // These steps work on the bone indices and the global pose filled in above, so they cannot
    // move up. The description's limits come after them, because set-up computes limits of its own
    // that would otherwise overwrite the overrides.
    HumanFoldMissingBoneMass(*human);
    HumanSetup(*human, *global);
    HumanSetupColliders(*human, *global);
    if (leftHand != nullptr)
        HandSetupAxes(*leftHand, *global, *skeleton, true);
    if (rightHand != nullptr)
        HandSetupAxes(*rightHand, *global, *skeleton, false);

    // Limits the description overrides, body bones first, then each hand's fingers.
    auto limit = [&](int32_t boneIndex, int32_t node) {
        const HumanBone* bone = FindHumanBone(description, BoneNames()[(size_t)boneIndex]);
        if (bone == nullptr || !bone->m_Limit.m_Modified || node < 0 || skeleton->m_Node[node].m_AxesId < 0)
            return;
        const HumanLimit& l = bone->m_Limit;
        Axes& a = skeleton->m_AxesArray[skeleton->m_Node[node].m_AxesId];
        a.m_Limit.m_Min =
            float4(l.m_Min.x * kDegreesToRadians, l.m_Min.y * kDegreesToRadians, l.m_Min.z * kDegreesToRadians, 0.0f);
        a.m_Limit.m_Max =
            float4(l.m_Max.x * kDegreesToRadians, l.m_Max.y * kDegreesToRadians, l.m_Max.z * kDegreesToRadians, 0.0f);
    };
    // For the body the loop index is already the human bone index; the finger loops add the hand's
    // base to find the name and use the bare index in the hand's own table.
    for (int32_t b = 0; b < kBodyBoneCount; ++b)
        limit(b, human->m_HumanBoneIndex[b]);
    for (int32_t h = 0; leftHand != nullptr && h < kFingerBoneCount; ++h)
        limit(HumanTrait::kLeftFingerBoneBase + h, leftHand->m_HandBoneIndex[h]);
    for (int32_t h = 0; rightHand != nullptr && h < kFingerBoneCount; ++h)
        limit(HumanTrait::kRightFingerBoneBase + h, rightHand->m_HandBoneIndex[h]);
    return human;
}

// B8: the chain of the root-motion node and its ancestors, top first.
Skeleton* BuildRootMotionSkeleton(const Skeleton& avatarSkeleton, int32_t node, AnimationAllocator& allocator)
{
    std::vector<int32_t> chain;
    // Inserting at the front turns the climb from the node upwards into top-first order. The size
    // test bounds the walk by the node count, so it ends even if parent indices formed a ring.
    for (int32_t i = node; i >= 0 && chain.size() <= avatarSkeleton.m_Count; i = avatarSkeleton.m_Node[i].m_ParentId)
        chain.insert(chain.begin(), i);
    Skeleton* skeleton = CreateSkeleton(uint32_t(chain.size()), 0, allocator);
    for (size_t k = 0; skeleton != nullptr && k < chain.size(); ++k)
    {
        skeleton->m_ID[k] = avatarSkeleton.m_ID[chain[k]];
        skeleton->m_Node[k] = Node{int32_t(k) - 1, -1};
    }
    return skeleton;
}
} // namespace

// Adds to the list without clearing it, so a caller that wants one hierarchy passes an empty list.
void ListTransforms(Transform& root, NamedTransforms& list, const std::vector<std::string>& filterNames)
{
    // The path below the topmost ancestor, which itself is left out.
    std::string path;
    // Builds the path from the bottom up and stops at the transform without a parent. For a root
    // "Hips" below "Rig" below "Top" it goes from "Hips" to "Rig/Hips", and "Top" is not added. A
    // root that is itself topmost starts with an empty path.
    for (Transform* t = &root; t->GetParent() != nullptr; t = t->GetParent())
        path = path.empty() ? std::string(NameOf(*t)) : std::string(NameOf(*t)) + "/" + path;
    Visit(root, path, list, filterNames);
}

// A linear search by exact name. The result counts from first, so a caller that starts further
// into the list must add its offset back.
int32_t FindNamedTransformIndex(NamedTransforms::const_iterator first, NamedTransforms::const_iterator last,
                                const std::string& name)
{
    for (NamedTransforms::const_iterator it = first; it != last; ++it)
        if (it->name == name)
            return int32_t(it - first);
    return -1;
}

// Out-of-range indices give null, so the -1 that stands for "no bone" may be passed in.
Transform* FindHumanBoneTransform(int32_t humanBone, const HumanDescription& description, const NamedTransforms& list)
{
    if (humanBone < 0 || humanBone >= HumanTrait::kBoneCount)
        return nullptr;
    const HumanBone* bone = FindHumanBone(description, BoneNames()[(size_t)humanBone]);
    return bone != nullptr ? FindListed(list, bone->m_BoneName) : nullptr;
}

// Looks at the description alone, without any transform, which lets it run before the hierarchy is
// listed. The message is written on failure and left as it was on success.
bool CheckHumanBoneList(const HumanDescription& description, std::string& message)
{
    for (int32_t b = 0; b < kBodyBoneCount; ++b)
        if (HumanTrait::RequiredBone(b) && FindHumanBone(description, BoneNames()[(size_t)b]) == nullptr)
        {
            message = FormatString("Required human bone '%s' not found", BoneNames()[(size_t)b].c_str());
            return false;
        }
    // First pass: a human bone may not be given to two transforms. Starting j after i compares
    // each pair once, and entries without a transform name start no comparison.
    const std::vector<HumanBone>& bones = description.m_Human;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_HumanName == bones[i].m_HumanName)
            {
                message = FormatString("Found duplicate human bone '%s' with transform '%s' and '%s'",
                                       bones[i].m_HumanName.c_str(), bones[j].m_BoneName.c_str(),
                                       bones[i].m_BoneName.c_str());
                return false;
            }
    }
    // Second pass, the other way round: one transform may not play two human bones. The lookups in
    // BuildHuman go by these names.
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_BoneName == bones[i].m_BoneName)
            {
                message = FormatString("Found duplicate transform '%s' for human bone '%s' and '%s'",
                                       bones[i].m_BoneName.c_str(), bones[j].m_HumanName.c_str(),
                                       bones[i].m_HumanName.c_str());
                return false;
            }
    }
    return true;
}

// Three checks in turn: the required body bones have listed transforms, the Hips have a listed
// parent, and the bones hang below one another as the human skeleton expects. It must be given the
// same filtered list the avatar is built from, since a bone removed by the filter has to fail
// here.
bool CheckHumanHierarchy(const HumanDescription& description, const NamedTransforms& list, std::string& message)
{
    Transform* hips = nullptr;
    for (int32_t b = 0; b < kBodyBoneCount; ++b)
    {
        if (!HumanTrait::RequiredBone(b))
            continue;
        const std::string& name = BoneNames()[(size_t)b];
        const HumanBone* bone = FindHumanBone(description, name);
        if (bone == nullptr)
        {
            message = FormatString("Required human bone '%s' not found", name.c_str());
            return false;
        }
        Transform* transform = FindListed(list, bone->m_BoneName);
        if (transform == nullptr)
        {
            message =
                FormatString("Transform '%s' for human bone '%s' not found", bone->m_BoneName.c_str(), name.c_str());
            return false;
        }
        // Remembers the Hips' transform for the parent check that follows.
        if (b == 0)
            hips = transform;
    }
    if (hips != nullptr)
    {
        // The human skeleton puts a root above the Hips that takes its ID from this parent, so
        // Hips at the very top of a hierarchy cannot be used.
        Transform* parent = hips->GetParent();
        if (parent == nullptr)
        {
            message = FormatString("Hips bone '%s' must have a parent", NameOf(*hips));
            return false;
        }
        // The parent is looked up by name, so another listed transform of the same name also
        // satisfies the check; BuildHuman has a matching fallback.
        if (FindListed(list, NameOf(*parent)) == nullptr)
        {
            message = FormatString("Hips bone parent '%s' must be included in the HumanDescription Skeleton",
                                   NameOf(*parent));
            return false;
        }
    }
    // Now all human bones, optional ones and fingers included; those without a listed transform
    // are passed over.
    for (int32_t b = 0; b < HumanTrait::kBoneCount; ++b)
    {
        Transform* transform = FindHumanBoneTransform(b, description, list);
        if (transform == nullptr)
            continue;
        int32_t ancestor = HumanTrait::GetParentBone(b);
        // An optional parent may be absent from the rig, so the climb goes on to the nearest
        // required one. If a bone's parent is optional and its grandparent is required, the test
        // is made against the grandparent. A bone with no required bone above it has nothing to be
        // tested against.
        while (ancestor >= 0 && !HumanTrait::RequiredBone(ancestor))
            ancestor = HumanTrait::GetParentBone(ancestor);
        if (ancestor < 0)
            continue;
        Transform* ancestorTransform = FindHumanBoneTransform(ancestor, description, list);
        if (ancestorTransform != nullptr && !IsChildOrSameTransform(transform, ancestorTransform))
        {
            message = FormatString("Transform '%s' is not an ancestor of '%s'", NameOf(*ancestorTransform),
                                   NameOf(*transform));
            return false;
        }
    }
    return true;
}

// Returns an empty string on success. The list may already be filled when the last check fails, so
// it is not to be used along with a message.
std::string CollectSkeletonTransforms(GameObject& gameObject, NamedTransforms& list,
                                      const HumanDescription& description, int32_t avatarType, bool filterBySkeleton)
{
    std::string message;
    const bool humanoid = avatarType == kHumanoid;
    if (humanoid && !CheckHumanBoneList(description, message))
        return message;
    Transform* root = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    if (root == nullptr)
        return "the game object has no Transform";
    // The root-motion bone and the Hips are first sought in the whole hierarchy, so their "not
    // found" messages mean the transform does not exist rather than that the filter dropped it.
    NamedTransforms all;
    ListTransforms(*root, all, std::vector<std::string>());
    if (avatarType == kGeneric)
    {
        const std::string& rootMotion = description.m_RootMotionBoneName;
        // No name means no root motion and is accepted; a name that matches nothing is an error.
        if (!rootMotion.empty() && FindListed(all, rootMotion) == nullptr)
            return FormatString("Cannot find root motion transform '%s'", rootMotion.c_str());
    }
    else if (humanoid)
    {
        const HumanBone* hips = FindHumanBone(description, BoneNames()[0]);
        const std::string boneName = hips != nullptr ? hips->m_BoneName : std::string();
        if (FindListed(all, boneName) == nullptr)
            return FormatString("Transform '%s' for human bone '%s' not found", boneName.c_str(),
                                BoneNames()[0].c_str());
    }
    std::vector<std::string> filter;
    // With filtering on but no skeleton bones in the description, the filter stays empty, and an
    // empty filter lists every transform.
    if (filterBySkeleton)
        for (const SkeletonBone& bone : description.m_Skeleton)
            filter.push_back(bone.m_Name);
    ListTransforms(*root, list, filter);
    if (humanoid && !CheckHumanHierarchy(description, list, message))
        return message;
    return std::string();
}

// Every early return comes before SetAsset, and that is what keeps the avatar unchanged on
// failure.
std::string Build(Avatar& avatar, GameObject& gameObject, const HumanDescription& description, const Options& options)
{
    NamedTransforms list;
    const std::string failure =
        CollectSkeletonTransforms(gameObject, list, description, options.avatarType, options.filterBySkeleton);
    if (!failure.empty())
        return FormatString("AvatarBuilder '%s': %s", gameObject.GetName(), failure.c_str());
    // An empty list builds an avatar without nodes; nothing below indexes into it.
    const uint32_t n = uint32_t(list.size());
    AnimationBlockAllocator allocator(kBuildBlockSize);
    Avatar::TOSMap tos;

    // The avatar's own skeleton carries no axes, hence the count of 0 here and the -1 in each node
    // below; axes belong to the human's skeleton.
    Skeleton* skeleton = CreateSkeleton(n, 0, allocator);
    SkeletonPose* pose = skeleton != nullptr ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
    SkeletonPose* global = skeleton != nullptr ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
    SkeletonPose* defaultPose = skeleton != nullptr ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
    // An empty list asks for no array, so a null here counts as a failure only when there are
    // nodes.
    uint32_t* nameIDs = n > 0 ? AllocateAnimationArray<uint32_t>(allocator, n) : nullptr;
    if (skeleton == nullptr || pose == nullptr || global == nullptr || defaultPose == nullptr ||
        (n > 0 && nameIDs == nullptr))
        return FormatString("AvatarBuilder '%s': %s", gameObject.GetName(), "not enough memory to build the avatar");
    for (uint32_t i = 0; i < n; ++i)
    {
        // The parent is matched by pointer, which stays exact where names repeat. If the filter
        // removed the direct parent the node becomes a root with -1, even when a grandparent is
        // listed: for A/B/C with B left out, C has no parent.
        const Transform* parent = list[i].transform->GetParent();
        int32_t parentIndex = -1;
        for (uint32_t k = 0; parent != nullptr && k < n; ++k)
            if (list[k].transform == parent)
            {
                parentIndex = (int32_t)k;
                break;
            }
        skeleton->m_Node[i] = Node{parentIndex, -1};
        // The ID is the hash of the whole path, so equal names in different branches get different
        // IDs; the table keeps the path for turning an ID back into text.
        skeleton->m_ID[i] = BindingHash(list[i].path);
        tos.emplace(skeleton->m_ID[i], list[i].path);
    }

    // Without this option the slots keep the values the pose was created with, until a bone of the
    // description replaces them.
    for (uint32_t i = 0; options.poseFromTransforms && i < n; ++i)
        pose->m_X[i] = LocalXform(*list[i].transform);
    // Runs after the transforms' values, so a description bone overrides the live pose of its
    // node. Bones that match no node are ignored.
    for (size_t b = 0; b < description.m_Skeleton.size(); ++b)
    {
        const SkeletonBone& bone = description.m_Skeleton[b];
        int32_t node = -1;
        // The first skeleton bone stands for the root and is compared with node 0 alone; the
        // others are sought from node 1 on. A child that shares the root's name therefore cannot
        // be taken for it, nor the root for the child.
        if (b == 0)
            node = n > 0 && list[0].name == bone.m_Name ? 0 : -1;
        else if (n > 1)
        {
            // The search starts one entry in, so one is added back: a match at list index 4 is
            // reported as 3. The test of n above keeps begin() + 1 within the list.
            const int32_t found = FindNamedTransformIndex(list.begin() + 1, list.end(), bone.m_Name);
            node = found >= 0 ? found + 1 : -1;
        }
        if (node < 0)
            continue;
        pose->m_X[node] = xform(float4(bone.m_Position.x, bone.m_Position.y, bone.m_Position.z, 0.0f),
                                float4(bone.m_Rotation.x, bone.m_Rotation.y, bone.m_Rotation.z, bone.m_Rotation.w),
                                float4(bone.m_Scale.x, bone.m_Scale.y, bone.m_Scale.z, 1.0f));
    }

    for (uint32_t i = 0; i < n; ++i)
        nameIDs[i] = LastNameHash(list[i].path);

    // Needs the final local pose and the parent indices; a later change to the pose would not
    // reach the global one.
    SkeletonPoseComputeGlobal(*skeleton, *pose, *global);
    // The default pose takes the transforms' present local values whatever the options say, so it
    // can differ from the skeleton pose.
    for (uint32_t i = 0; i < n; ++i)
        defaultPose->m_X[i] = LocalXform(*list[i].transform);

    xform rootMotionX = XformIdentity();
    int32_t rootMotionIndex = -1;
    Skeleton* rootMotionSkeleton = nullptr;
    Human* human = nullptr;
    if (options.avatarType == kHumanoid)
        human = BuildHuman(description, list, *skeleton, *global, allocator);
    else
    {
        // The same list index serves the skeleton and the global pose. For a humanoid avatar the
        // index stays -1, the transform stays the identity and no chain is made.
        rootMotionIndex = FindNamedTransformIndex(list.begin(), list.end(), description.m_RootMotionBoneName);
        if (rootMotionIndex >= 0)
        {
            rootMotionX = global->m_X[rootMotionIndex];
            rootMotionSkeleton = BuildRootMotionSkeleton(*skeleton, rootMotionIndex, allocator);
        }
    }

    AvatarConstant* constant = CreateAvatarConstant(skeleton, pose, defaultPose, human, rootMotionSkeleton,
                                                    rootMotionIndex, rootMotionX, allocator);
    // A null human is normal for a generic avatar and means an allocation failed for a humanoid
    // one, so the type decides.
    if (constant == nullptr || (options.avatarType == kHumanoid && human == nullptr))
        return FormatString("AvatarBuilder '%s': %s", gameObject.GetName(), "not enough memory to build the avatar");
    // The name IDs are not among the arguments of CreateAvatarConstant and are attached here, one
    // per node; for an empty list that is a count of 0 and a null array.
    constant->m_SkeletonNameIDCount = n;
    constant->m_SkeletonNameIDArray = nameIDs;
    avatar.SetAsset(constant, tos);
    return std::string();
}
} // namespace AvatarBuilder
