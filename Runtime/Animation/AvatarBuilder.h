#pragma once
// Builds an avatar's constant from a live transform hierarchy and a human description: the
// description is checked against the hierarchy first (the first failed check is the whole result and
// nothing changes), then the skeleton, its poses, the name IDs, the human or the root-motion chain
// and the path table are made and handed to the avatar.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

class Avatar;
class GameObject;
class Transform;

// Limits in degrees. The centre and axis length travel with the description unread.
struct HumanLimit
{
    Vector3f m_Min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Max = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    float m_AxisLength = 0.0f;
    // Set: the minimum and maximum replace the limits that human set-up computes.
    bool m_Modified = false;
};

struct HumanBone
{
    std::string m_BoneName;  // the transform that plays the bone
    std::string m_HumanName; // as the human trait tables spell it
    HumanLimit m_Limit;
};

struct SkeletonBone
{
    std::string m_Name;
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_Rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    bool m_TransformModified = false; // carried, not read
};

struct HumanDescription
{
    std::vector<HumanBone> m_Human;
    std::vector<SkeletonBone> m_Skeleton;
    // Copied into the human as given.
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    // Generic avatars only; empty: no root motion.
    std::string m_RootMotionBoneName;
};

struct NamedTransform
{
    std::string name;
    std::string path;
    Transform* transform;
};
typedef std::vector<NamedTransform> NamedTransforms;

namespace AvatarBuilder
{
enum AvatarType
{
    kGeneric = 2,
    kHumanoid = 3,
};

struct Options
{
    int32_t avatarType = kGeneric;
    // The skeleton pose starts from the transforms' local values instead of the identity.
    bool poseFromTransforms = false;
    // Only transforms named by the description's skeleton bones become nodes.
    bool filterBySkeleton = false;
};

// Empty on success (the avatar holds the new constant and paths); else "AvatarBuilder '<game
// object>': <message>" and the avatar is unchanged.
std::string Build(Avatar& avatar, GameObject& gameObject, const HumanDescription& description, const Options& options);

// The checks of both kinds and the avatar's transform list; the first failed check's message.
std::string CollectSkeletonTransforms(GameObject& gameObject, NamedTransforms& list,
                                      const HumanDescription& description, int32_t avatarType, bool filterBySkeleton);
bool CheckHumanBoneList(const HumanDescription& description, std::string& message);
bool CheckHumanHierarchy(const HumanDescription& description, const NamedTransforms& list, std::string& message);
// Appends root and everything below it, in pre-order, with paths from root's topmost ancestor
// (excluded); with filter names, only transforms of those names (their children are still visited).
void ListTransforms(Transform& root, NamedTransforms& list, const std::vector<std::string>& filterNames);
// The transform playing human bone index (0..53); null when the description or the list has none.
Transform* FindHumanBoneTransform(int32_t humanBone, const HumanDescription& description, const NamedTransforms& list);
// Index from first of the first entry in [first, last) named name; -1 when none.
int32_t FindNamedTransformIndex(NamedTransforms::const_iterator first, NamedTransforms::const_iterator last,
                                const std::string& name);
} // namespace AvatarBuilder
