// Services on game objects that animators and the legacy sampling share: path hashes, the search for
// the transform that best matches an avatar skeleton, and sampling one clip at one time.
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/Transform.h"

// Extends a running hash by one path element. Starting at 0xFFFFFFFF and appending "Hips" and then
// "Spine" gives a state whose complement is the hash of "Hips/Spine". The name must not be null,
// since its length is measured.
uint32_t AppendPathHash(uint32_t state, const char* name)
{
    return ContinueBindingHash(state, '/', name, strlen(name));
}

namespace
{
// A transform without a game object gets an empty name, so the hashing code always has a string to
// measure.
const char* NameOf(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// Adds the transform before its descendants, children in order. The recursion goes as deep as the
// hierarchy.
void GatherPreOrder(Transform& transform, dynamic_array<Transform*>& out)
{
    out.push_back(&transform);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            GatherPreOrder(*child, out);
}

// The first child, from position start on (wrapping), whose path continues to the target hash.
Transform* FindChildByPathHash(Transform& transform, uint32_t state, uint32_t target, int32_t start, uint32_t& outState)
{
    const int32_t n = transform.GetChildrenCount();
    for (int32_t i = 0; i < n; ++i)
    {
        // With 3 children and start 2 the order is 2, 0, 1. The modulo never sees n = 0, because
        // the loop does not run then.
        Transform* child = transform.GetChildPtr((start + i) % n);
        if (child == nullptr)
            continue;
        // Every sibling continues from the same parent state, so one child's name does not affect
        // the next one's hash.
        const uint32_t next = AppendPathHash(state, NameOf(*child));
        if (~next == target)
        {
            // Hands back the running state, not the finished hash, so the search below this child
            // can continue from it.
            outState = next;
            return child;
        }
    }
    return nullptr;
}

// Skeleton nodes below node a found at their relative path below the transform. Depth is bounded by
// the node count: a node is only visited from its parent, and parents come first.
uint32_t CountSkeletonPathMatches(Transform& transform, const Skeleton& skeleton, uint32_t a, uint32_t state)
{
    // Covers a skeleton without nodes, where even node 0 does not exist.
    if (a >= skeleton.m_Count)
        return 0;
    uint32_t score = 0;
    int32_t k = 0;
    // Starting at a + 1 is enough because parents precede their children.
    for (uint32_t c = a + 1; c < skeleton.m_Count; ++c)
    {
        if (skeleton.m_Node[c].m_ParentId != int32_t(a))
            continue;
        uint32_t childState = 0;
        // When a node is not found, its whole branch scores nothing, as the nodes below it are not
        // tried.
        if (Transform* match = FindChildByPathHash(transform, state, skeleton.m_ID[c], k, childState))
        {
            // Moves the starting point on only after a match. If skeleton and transform both list
            // A, B, C, the searches start at 0, 1 and 2 and each hits at its first try; a
            // different order only costs more tries.
            ++k;
            // Node a itself is not counted. For a chain of node 0, Hips and Spine, a full match
            // scores 1 + (1 + 0) = 2.
            score += 1 + CountSkeletonPathMatches(*match, skeleton, c, childState);
        }
    }
    return score;
}

// Looks at direct children only and hashes the bare name, not a path. A hash listed twice counts
// twice for the same child.
uint32_t CountChildNameMatches(Transform& transform, const uint32_t* nameHashes, uint32_t nameHashCount)
{
    uint32_t score = 0;
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChildPtr(i);
        if (child == nullptr)
            continue;
        const char* name = NameOf(*child);
        const uint32_t hash = BindingHash(name, strlen(name));
        for (uint32_t n = 0; n < nameHashCount; ++n)
            if (nameHashes[n] == hash)
                ++score;
    }
    return score;
}
} // namespace

Transform* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* nameHashes, uint32_t nameHashCount, Transform& root,
                          bool fullPaths)
{
    if (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull())
        return nullptr;
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    candidates.reserve(size_t(skeleton.m_Count) * 2);
    GatherPreOrder(root, candidates);
    if (nameHashes == nullptr)
        nameHashCount = 0;
    // At most as many hashes as the skeleton has nodes are compared.
    nameHashCount = std::min(nameHashCount, skeleton.m_Count);

    Transform* best = nullptr;
    size_t bestScore = 0;
    // Pre-order places a candidate's descendants after it, so candidate i has at most size - 1 - i
    // of them: with 10 candidates, candidate 3 has at most 6.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Each candidate stands in for node 0 with the empty path, so its own name plays no part
        // in the score.
        const size_t score = fullPaths ? CountSkeletonPathMatches(*candidates[i], skeleton, 0, 0xFFFFFFFFu)
                                       : CountChildNameMatches(*candidates[i], nameHashes, nameHashCount);
        // The strict comparison keeps the earliest of equal candidates, so a parent wins over its
        // descendants, and a score of 0 never selects anything.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // No later candidate can beat a score this high.
        if (bestScore >= candidates.size() - 1 - i)
            break;
    }
    return best;
}

namespace
{
// An empty path means the root itself. A path that is not found gives null, and callers skip that
// curve.
Transform* CurveTarget(Transform& root, const std::string& path)
{
    return path.empty() ? &root : root.FindChildByPath(path.c_str());
}
} // namespace

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode)
{
    float start = 0.0f, stop = 0.0f;
    clip.GetRange(start, stop);
    const float wrapped = WrapTime(time, start, stop, wrapMode);

    // When there is no animator, or it does not take the clip, the curves below are written
    // directly.
    if (Animator* animator = gameObject.QueryComponent<Animator>())
        if (animator->SampleMotion(clip, time))
            return;

    Transform* rootPtr = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    if (rootPtr == nullptr)
        return;
    Transform& root = *rootPtr;
    for (QuaternionCurve& curve : clip.GetRotationCurves())
    {
        // A curve with fewer than two keys is skipped, here and in the loops below, and leaves the
        // target's value as it was.
        Transform* target = curve.curve.GetKeyCount() >= 2 ? CurveTarget(root, curve.path) : nullptr;
        if (target == nullptr)
            continue;
        Quaternionf q = curve.curve.EvaluateClamp(wrapped);
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // Interpolated components need not form a unit quaternion, so the result is rescaled: (0,
        // 0, 0, 2) becomes (0, 0, 0, 1). A length near zero has no usable direction and would blow
        // up the division, so identity is used.
        q = length < 1e-5f ? Quaternionf::identity() : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
        target->SetLocalRotation(q);
    }
    for (Vector3Curve& curve : clip.GetPositionCurves())
        if (Transform* target = curve.curve.GetKeyCount() >= 2 ? CurveTarget(root, curve.path) : nullptr)
            target->SetLocalPosition(curve.curve.EvaluateClamp(wrapped));
    for (Vector3Curve& curve : clip.GetScaleCurves())
        if (Transform* target = curve.curve.GetKeyCount() >= 2 ? CurveTarget(root, curve.path) : nullptr)
            target->SetLocalScale(curve.curve.EvaluateClamp(wrapped));
    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        if (curve.curve.GetKeyCount() < 2)
            continue;
        BoundCurve bound;
        // Other properties are found by path, class, attribute and script together. A curve that
        // cannot be bound to this hierarchy is skipped without stopping the rest.
        const CurveID id(curve.path, curve.classID, curve.attribute, ResolveMonoScript(curve.script.GetInstanceID()));
        if (!BindCurve(GetCurveBinder(), id, bound, root))
            continue;
        // The notification is sent only when the write reports success.
        if (SetBoundCurveFloatValue(bound, curve.curve.EvaluateClamp(wrapped)))
            NotifyBoundCurveWritten(bound);
    }
}
