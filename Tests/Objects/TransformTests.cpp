/*
 * Checks Transform poses, the world matrices cached from them, and the messages, flags and stamps
 * a change leaves behind. The matrix tests build trees from seeded random poses and compare the
 * cached result with a plain product of local matrices computed beside it, so the two paths must
 * stay independent. Further tests pin down degenerate input, snapping, very deep chains and what
 * listeners on game objects receive. Order matters throughout: matrix queries fill caches and
 * setters raise flags, so the tests set up or clear that state just before the step they check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GameObjectTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/Transform.h"
#include "Support/MathNear.h"

namespace
{
struct TransformTree
{
    // The tree owns these transforms and its destructor deletes them. Pass it by reference, since
    // a copy would hold the same pointers and delete them a second time.
    std::vector<Transform*> nodes;
    std::vector<int> parent; // -1 for roots; parents come before their children

    ~TransformTree()
    {
        // Runs in creation order, so a parent is deleted before its children and nothing is
        // unlinked beforehand.
        for (Transform* t : nodes)
            DeleteObjectInternal(t);
    }
};

Quaternionf RandomRotation(std::mt19937& engine)
{
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    // The compiler may evaluate the three draws in any order, and the standard distributions
    // differ between libraries. One seed can therefore give other poses elsewhere, so tests must
    // derive their expectations from the nodes and not from fixed numbers.
    return EulerToQuaternion(Vector3f(angle(engine), angle(engine), angle(engine)));
}

// Scales stay near 1 (with some mirrored and uniform ones) so deep products keep their magnitude.
Vector3f RandomScale(std::mt19937& engine)
{
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_real_distribution<float> factor(0.8f, 1.25f);
    // Of the six equally likely picks, 4 and 5 both reach the default, so about a third of the
    // scales are non-uniform without mirroring. Picks 2 and 3 have an odd number of negative
    // factors and so mirror; the others do not.
    switch (pick(engine))
    {
    case 0:
        return Vector3f::one;
    case 1:
    {
        const float f = factor(engine);
        return Vector3f(f, f, f);
    }
    case 2:
        return Vector3f(-factor(engine), factor(engine), factor(engine));
    case 3:
        return Vector3f(-1.0f, -1.0f, -1.0f);
    default:
        return Vector3f(factor(engine), factor(engine), factor(engine));
    }
}

void RandomizePose(Transform& t, std::mt19937& engine)
{
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    // Goes through the one setter that takes the whole pose, so a fresh node gets position,
    // rotation and scale in a single call.
    t.SetLocalTRS(Vector3f(coordinate(engine), coordinate(engine), coordinate(engine)), RandomRotation(engine),
                  RandomScale(engine));
}

// count nodes, each attached to a random earlier node (or a root), or chained when chain is set.
void BuildRandomTree(TransformTree& tree, int count, bool chain, std::mt19937& engine)
{
    for (int i = 0; i < count; ++i)
    {
        Transform* t = NewTransform();
        RandomizePose(*t, engine);
        int parentIndex = -1;
        // In a chain, node 0 gets -1 and becomes the only root. Otherwise node 3, say, draws from
        // -1 to 2, so further roots can appear anywhere and one tree may hold several separate
        // hierarchies.
        if (chain)
            parentIndex = i - 1;
        else if (i > 0)
            parentIndex = std::uniform_int_distribution<int>(-1, i - 1)(engine);
        if (parentIndex >= 0)
        {
            // The 0 leaves out kKeepWorldPose. The pose was set before this call and counts as
            // local to the new parent.
            EXPECT_TRUE(t->SetParent(tree.nodes[parentIndex], 0));
        }
        // Both lists grow together, so an index means the same node in each. Appending after the
        // parent was chosen keeps every parent index below its child's, which is what ends the
        // upward walk in ReferenceWorldMatrix.
        tree.nodes.push_back(t);
        tree.parent.push_back(parentIndex);
    }
}

// The product of the local TRS matrices up the chain, and the kind by combining the local kinds.
Matrix4x4f ReferenceWorldMatrix(const TransformTree& tree, int index, uint32_t& kind)
{
    // Uses the recorded parent indices and the local getters only. It therefore follows later pose
    // changes, stays independent of the transforms' own links, and asks for no cached matrix.
    const Transform* t = tree.nodes[index];
    Matrix4x4f m;
    m.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
    kind = ClassifyScale(t->GetLocalScale());
    for (int p = tree.parent[index]; p >= 0; p = tree.parent[p])
    {
        const Transform* a = tree.nodes[p];
        Matrix4x4f local, product;
        local.SetTRS(a->GetLocalPosition(), a->GetLocalRotation(), a->GetLocalScale());
        // Each ancestor is multiplied on the left. For root R, middle M and leaf L, m goes from L
        // to M*L to R*(M*L). The result goes to a separate matrix because m is still being read as
        // an input.
        MultiplyMatrices4x4(local, m, product);
        m = product;
        kind = CombineScaleKinds(kind, ClassifyScale(a->GetLocalScale()));
    }
    // A chain that mixes uniform and non-uniform scales may carry both bits after combining.
    // Non-uniform wins, so a 3 becomes 2, while the mirrored bit 4 is left alone.
    if ((kind & kNonUniformScale) != 0)
        kind &= ~(uint32_t)kUniformScale;
    return m;
}

void ExpectAllMatricesMatch(TransformTree& tree, float tolerance)
{
    // Querying a node's matrix also caches it, so after this loop the whole tree is cached. Tests
    // use that as their starting point before they change nodes, and must check validity flags
    // before calling this.
    for (size_t i = 0; i < tree.nodes.size(); ++i)
    {
        uint32_t expectedKind = 0;
        const Matrix4x4f expected = ReferenceWorldMatrix(tree, (int)i, expectedKind);
        Matrix4x4f cached;
        const ScaleKind kind = tree.nodes[i]->CalculateTransformMatrix(cached);
        EXPECT_TRUE(MatricesNearScaled(cached, expected, tolerance));
        EXPECT_EQ((uint32_t)kind, expectedKind) << "node " << i;
        // The walked position agrees with the matrix.
        const Vector3f position = tree.nodes[i]->GetPosition();
        // Elements 12 to 14 hold the translation. The tolerance is relative above a magnitude of 1
        // and absolute below it: with 2e-4, an expected 50 may be off by 0.01, an expected 0.1 by
        // 0.0002.
        EXPECT_NEAR(position.x, expected[12], tolerance * std::max(1.0f, std::fabs(expected[12])));
        EXPECT_NEAR(position.y, expected[13], tolerance * std::max(1.0f, std::fabs(expected[13])));
        EXPECT_NEAR(position.z, expected[14], tolerance * std::max(1.0f, std::fabs(expected[14])));
    }
}
}

TEST(TransformPose, ScaleClassification)
{
    // The value 6 is 2 plus the mirrored bit 4, set when an odd number of factors is negative.
    // (-1, -1, 1) has two, so mirroring cancels and plain non-uniform remains. A difference of
    // 0.00005 from 1 still counts as no scale, and all zeros count as uniform because the factors
    // are equal.
    struct Case
    {
        Vector3f scale;
        ScaleKind kind;
    } cases[] = {
        {Vector3f(1, 1, 1), kNoScale},
        {Vector3f(2, 2, 2), kUniformScale},
        {Vector3f(1, 1, 1.00005f), kNoScale},
        {Vector3f(-1, -1, -1), (ScaleKind)6},
        {Vector3f(-1, 1, 1), (ScaleKind)6},
        {Vector3f(-1, -1, 1), kNonUniformScale},
        {Vector3f(1, 2, 3), kNonUniformScale},
        {Vector3f(0, 0, 0), kUniformScale},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassifyScale(c.scale), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        // The kind a transform reports after SetLocalScale has to agree with the free function for
        // the same input.
        Transform* t = NewTransform();
        t->SetLocalScale(c.scale);
        EXPECT_EQ(t->GetLocalScaleKind(), c.kind);
        DeleteObjectInternal(t);
    }
}

TEST(TransformPose, MirroringParityAlongTheChain)
{
    Transform* grandparent = NewTransform();
    Transform* parent = NewTransform();
    Transform* child = NewTransform();
    parent->SetParent(grandparent, 0);
    child->SetParent(parent, 0);
    parent->SetLocalScale(Vector3f(-1, 1, 1));
    Matrix4x4f m;
    EXPECT_EQ(child->CalculateTransformMatrix(m), 6); // a mirrored parent alone
    // One negative factor here and one in the parent: the two mirrored bits cancel and 6 with 6
    // gives 2. The child's matrix was cached just before, so this also needs the change two levels
    // up to invalidate the cached kind.
    grandparent->SetLocalScale(Vector3f(1, 1, -2));
    EXPECT_EQ(child->CalculateTransformMatrix(m), 2); // the parity cancels
    Vector3f p;
    Quaternionf r;
    EXPECT_EQ(child->GetWorldPositionRotationAndKind(p, r), 2);
    // Uniform 1 meets the parent's 6. The uniform bit gives way to the non-uniform one and the
    // mirrored bit stays, which leaves 6.
    grandparent->SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(child->CalculateTransformMatrix(m), 6);
    // With the parent at scale one, only the grandparent's uniform kind 1 is left in the chain.
    parent->SetLocalScale(Vector3f::one);
    EXPECT_EQ(child->CalculateTransformMatrix(m), 1);
    // Goes from the leaf upwards and unlinks before deleting, so no transform is deleted while it
    // still has a child or a father. The grandparent has no father and is passed to
    // UnlinkFromFather all the same.
    for (Transform* t : {child, parent, grandparent})
    {
        t->UnlinkFromFather();
        DeleteObjectInternal(t);
    }
}

TEST(TransformPose, RandomTreesCacheTheProductOfLocalMatrices)
{
    std::mt19937 engine(20261217);
    for (int round = 0; round < 4; ++round)
    {
        TransformTree tree;
        // 200 nodes match the 0 to 199 range of the random picks below; change them together.
        BuildRandomTree(tree, 200, false, engine);
        // Besides checking, this fills all the caches. Without it the first changes would hit
        // nodes with nothing cached, and a missed invalidation would not show.
        ExpectAllMatricesMatch(tree, 2e-4f);

        // Changes at random nodes invalidate exactly what they must; query in random order.
        for (int step = 0; step < 40; ++step)
        {
            Transform* t = tree.nodes[std::uniform_int_distribution<int>(0, 199)(engine)];
            // Forty steps give ten turns to each kind of change. The position case uses the step
            // number, so it writes a new value each time.
            switch (step % 4)
            {
            case 0:
                t->SetLocalPosition(Vector3f(0.5f, -1.0f, (float)step * 0.1f));
                break;
            case 1:
                t->SetLocalRotation(RandomRotation(engine));
                break;
            case 2:
                t->SetLocalScale(RandomScale(engine));
                break;
            default:
                t->RotateAroundWorldAxis(Vector3f(0, 1, 0), 0.3f);
                break;
            }
            Matrix4x4f m;
            // The result is not checked here. The query refreshes one random branch, so the next
            // change meets a mixture of valid and invalid ancestors and descendants.
            tree.nodes[std::uniform_int_distribution<int>(0, 199)(engine)]->CalculateTransformMatrix(m);
        }
        // The expected matrices are rebuilt from the current local poses, so a node whose cache
        // missed an invalidation shows up as a mismatch.
        ExpectAllMatricesMatch(tree, 2e-4f);
    }
}

TEST(TransformPose, DeepChainsUseTheIterativeFallback)
{
    std::mt19937 engine(7);
    TransformTree tree;
    BuildRandomTree(tree, 40, true, engine);
    Transform* leaf = tree.nodes.back();
    // Building the chain sets poses and parents but asks for no matrix, so nothing may be cached
    // yet. The flag pattern checked below relies on this start.
    for (Transform* t : tree.nodes)
        EXPECT_FALSE(t->IsWorldMatrixValid());

    uint32_t expectedKind = 0;
    const Matrix4x4f expected = ReferenceWorldMatrix(tree, 39, expectedKind);
    Matrix4x4f m;
    // This has to be the only matrix query before the flags are checked. Another one on any node
    // of the chain could cache more levels and move the boundary at node 8, which is 39 - 31.
    EXPECT_EQ((uint32_t)leaf->CalculateTransformMatrix(m), expectedKind);
    EXPECT_TRUE(MatricesNearScaled(m, expected, 1e-4f));
    // The leaf, the 30 ancestors above it and the 31st ancestor are cached; the rest is not.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(tree.nodes[i]->IsWorldMatrixValid(), i >= 8) << "node " << i;
    // Starts at node 0, so it also fills the eight upper nodes that the leaf's query left
    // uncached.
    ExpectAllMatricesMatch(tree, 1e-4f);

    // A much deeper chain, changed in the middle.
    TransformTree deep;
    BuildRandomTree(deep, 300, true, engine);
    // Random factors multiply up over 300 levels: an average of only 1.1 would reach about 2.6e12
    // and swamp the comparison. Rotations and positions stay random.
    for (int i = 0; i < 300; ++i)
        deep.nodes[i]->SetLocalScale(Vector3f::one);
    // Asks from the far end first. The root is 299 levels up, beyond the ancestors that one query
    // caches, so it must still be invalid afterwards.
    deep.nodes.back()->CalculateTransformMatrix(m);
    EXPECT_FALSE(deep.nodes[0]->IsWorldMatrixValid());
    // Walks from the root down to make all 300 nodes valid, so that the flags after the next
    // change show the effect of that change alone.
    for (Transform* t : deep.nodes)
        t->CalculateTransformMatrix(m);
    deep.nodes[150]->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(deep.nodes[149]->IsWorldMatrixValid());
    EXPECT_FALSE(deep.nodes[299]->IsWorldMatrixValid());
    // Nodes 150 to 299 are now invalid, 150 levels up to the valid node 149. The walk has to cross
    // far more levels than the 32 it cached in the first chain and still include the moved node.
    deep.nodes.back()->CalculateTransformMatrix(m);
    // The tolerance is ten times that of the 40-node chain because float rounding adds up over 300
    // products.
    ExpectAllMatricesMatch(deep, 1e-3f);
}

TEST(TransformPose, WorldQueriesAndSetters)
{
    Transform* parent = NewTransform();
    Transform* child = NewTransform();
    child->SetParent(parent, 0);
    // For the child at (1, 0, 0), scaling gives (2, 0, 0), the turn gives (0, 0, -2), and adding
    // (1, 2, 3) gives (1, 2, 1).
    parent->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f), Vector3f(2, 2, 2));
    child->SetLocalPosition(Vector3f(1, 0, 0));
    // Scaled by 2, turned 90 degrees about y (x goes to -z), moved.
    EXPECT_TRUE(VectorsNear(child->GetPosition(), Vector3f(1, 2, 1), 1e-4f));
    EXPECT_TRUE(VectorsNear(parent->TransformPoint(Vector3f(1, 0, 0)), Vector3f(1, 2, 1), 1e-4f));
    EXPECT_TRUE(VectorsNear(parent->InverseTransformPoint(Vector3f(1, 2, 1)), Vector3f(1, 0, 0), 1e-4f));
    // Directions take the rotation but neither scale nor position: the result has length 1, not 2.
    EXPECT_TRUE(VectorsNear(child->TransformDirection(Vector3f(1, 0, 0)), Vector3f(0, 0, -1), 1e-4f));
    EXPECT_TRUE(VectorsNear(child->InverseTransformDirection(Vector3f(0, 0, -1)), Vector3f(1, 0, 0), 1e-4f));

    // Takes a world position and has to undo the parent's pose. Subtracting (1, 2, 3) gives (4, 4,
    // 4), turning back gives (-4, 4, 4), and halving stores a local (-2, 2, 2).
    child->SetPosition(Vector3f(5, 6, 7));
    EXPECT_TRUE(VectorsNear(child->GetPosition(), Vector3f(5, 6, 7), 1e-4f));
    // The axis is normalised first because a quaternion built from axis and angle has unit length
    // only for a unit axis.
    const Quaternionf target = AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.7f);
    child->SetRotationNormalized(target);
    EXPECT_TRUE(QuaternionsNear(child->GetRotation(), target, 1e-4f));
    // World identity does not mean local identity here: the child's local rotation must cancel the
    // parent's 90 degrees. The scale checks below build on this pose.
    child->SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf::identity());
    EXPECT_TRUE(VectorsNear(child->GetPosition(), Vector3f(0, 0, 0), 1e-4f));

    // The world-to-local matrix inverts the local-to-world one.
    Matrix4x4f toWorld = child->GetLocalToWorldMatrix();
    Matrix4x4f toLocal = child->GetWorldToLocalMatrix();
    Matrix4x4f product;
    MultiplyMatrices4x4(toLocal, toWorld, product);
    EXPECT_TRUE(product.IsIdentity(1e-4f));

    // Split scale: a uniform chain keeps it in the factor.
    Matrix4x4f matrix, scaleMatrix;
    // Starts at 0 so that the check proves the call wrote it. The 2 is the parent's 2 times the
    // child's 1.
    float uniform = 0.0f;
    EXPECT_EQ(child->CalculateWorldMatrixSplitScale(matrix, scaleMatrix, uniform), kUniformScale);
    EXPECT_FLOAT_EQ(uniform, 2.0f);
    EXPECT_TRUE(scaleMatrix.IsIdentity());
    // Once the chain is non-uniform, the whole scale moves to the matrix and the factor becomes 1.
    // Element 5 is the y entry, the parent's 2 times the child's 3.
    child->SetLocalScale(Vector3f(1, 3, 1));
    EXPECT_EQ(child->CalculateWorldMatrixSplitScale(matrix, scaleMatrix, uniform), kNonUniformScale);
    EXPECT_FLOAT_EQ(uniform, 1.0f);
    EXPECT_NEAR(scaleMatrix[5], 6.0f, 1e-4f);
    Matrix4x4f worldScale;
    EXPECT_EQ(child->GetWorldScaleMatrix(worldScale), kNonUniformScale);
    EXPECT_NEAR(worldScale[0], 2.0f, 1e-4f);
    EXPECT_NEAR(worldScale[5], 6.0f, 1e-4f);
    // Element 12 is part of the translation. The world scale matrix carries none, although the
    // child's parent is away from the origin.
    EXPECT_EQ(worldScale[12], 0.0f);
    EXPECT_TRUE(VectorsNear(child->GetWorldScaleLossy(), Vector3f(2, 6, 2), 1e-4f));

    // SetWorldRotationAndScale changes only the local scale.
    const Quaternionf rotationBefore = child->GetLocalRotation();
    // The target keeps the child's present world rotation and asks for a world scale of 4. Divided
    // by the parent's 2, that leaves a local scale of 2 and replaces the earlier (1, 3, 1).
    Matrix3x3f target3;
    QuaternionToMatrix3x3(child->GetRotation(), target3);
    target3.Scale(Vector3f(4, 4, 4));
    child->SetWorldRotationAndScale(target3);
    EXPECT_TRUE(VectorsNear(child->GetLocalScale(), Vector3f(2, 2, 2), 1e-4f));
    // Compared exactly, since the local rotation must be left untouched and not computed again.
    // The stored scale kind, however, has to follow the new scale from non-uniform to uniform.
    EXPECT_EQ(child->GetLocalRotation(), rotationBefore);
    EXPECT_EQ(child->GetLocalScaleKind(), kUniformScale);

    // MoveLocalPointToWorldPoint puts the local point at the target.
    child->MoveLocalPointToWorldPoint(Vector3f(9, 9, 9), Vector3f(0.5f, 0, 0));
    // The child now has a world scale of 4 and no world rotation, so the local point lies (2, 0,
    // 0) from its origin. The origin must therefore land at (7, 9, 9).
    EXPECT_TRUE(VectorsNear(child->TransformPoint(Vector3f(0.5f, 0, 0)), Vector3f(9, 9, 9), 1e-4f));

    child->UnlinkFromFather();
    DeleteObjectInternal(child);
    DeleteObjectInternal(parent);
}

TEST(TransformPose, DegenerateInputsHaveFixedOutcomes)
{
    Transform* parent = NewTransform();
    Transform* child = NewTransform();
    child->SetParent(parent, 0);
    // A zero factor cannot be inverted. The x part of a point brought into this space becomes 0
    // and not 5 / 0, while y and z come through as usual.
    parent->SetLocalScale(Vector3f(0, 1, 1));
    EXPECT_TRUE(VectorsNear(parent->InverseTransformPoint(Vector3f(5, 1, 2)), Vector3f(0, 1, 2), 1e-4f));
    // No local x can reach world x 7 under a zero scale, so the stored value is 0 and not infinity
    // or NaN.
    child->SetPosition(Vector3f(7, 1, 1));
    EXPECT_EQ(child->GetLocalPosition().x, 0.0f);
    const Matrix4x4f toLocal = parent->GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(toLocal[i]));

    // Three rotations that are not of unit length must all end as exactly identity: a tiny one,
    // one of length 0 that cannot be divided by its length, and one of length 2 that is simply
    // scaled down.
    child->SetLocalRotationNormalized(Quaternionf(0, 0, 0, 1e-7f));
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf::identity());
    child->SetLocalTRS(Vector3f::zero, Quaternionf(0, 0, 0, 0), Vector3f::one);
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf::identity());
    child->SetLocalRotationNormalized(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf::identity());

    // A zero axis does nothing at all.
    child->SetHasChanged(false);
    // The flag was cleared just above because the earlier setters raised it. One check after both
    // calls shows that neither counted as a change.
    child->RotateAroundWorldAxis(Vector3f::zero, 1.0f);
    child->RotateAroundParentAxis(Vector3f::zero, 1.0f);
    EXPECT_FALSE(child->GetHasChanged());
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf::identity());
    // The axis has length 3, yet the turn is a clean 90 degrees that takes x to y, so the length
    // must not enter the result. The raw variant below is given a unit axis and turns back by the
    // same angle.
    child->RotateAroundParentAxis(Vector3f(0, 0, 3), 1.5707964f);
    EXPECT_TRUE(VectorsNear(child->TransformDirection(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-4f));
    child->RotateAroundParentAxisRaw(Vector3f(0, 0, 1), -1.5707964f);
    EXPECT_TRUE(QuaternionsNear(child->GetLocalRotation(), Quaternionf::identity(), 1e-4f));

    // Euler angles in degrees.
    EXPECT_EQ(child->GetLocalEulerAngles(), Vector3f(0, 0, 0));
    child->SetLocalEulerAngles(Vector3f(0, 90, 0));
    EXPECT_TRUE(VectorsNear(child->GetLocalEulerAngles(), Vector3f(0, 90, 0), 1e-2f));
    child->SetLocalEulerAngles(Vector3f(0, 0, 0));
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf::identity());

    child->UnlinkFromFather();
    DeleteObjectInternal(child);
    DeleteObjectInternal(parent);
}

TEST(TransformPose, SnapNearIntegers)
{
    // Values within 5e-6 of an integer snap, while one 2e-5 away stays. 2e7 lies above 2^24, where
    // floats have no fractional part left, and infinity passes through. EXPECT_EQ treats 0 and -0
    // as equal, so the sign in the -1e-8 case is not checked.
    struct Case
    {
        float in, out;
    } cases[] = {
        {1.000001f, 1.0f}, {-2.999995f, -3.0f}, {0.5f, 0.5f}, {1e-8f, 0.0f}, {-1e-8f, -0.0f},
        {3.00002f, 3.00002f}, {2e7f, 2e7f}, {INFINITY, INFINITY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapNearIntegers(Vector3f(c.in, 0, 0)).x, c.out) << c.in;
    // NaN compares unequal to itself, so it cannot sit in the table with the others.
    EXPECT_TRUE(std::isnan(SnapNearIntegers(Vector3f(NAN, 0, 0)).x));

    Transform* t = NewTransform();
    t->SetLocalTRS(Vector3f(0.999999f, 2, 3), Quaternionf::identity(), Vector3f(1.0000001f, 2.000001f, 1));
    // Cleared after the pose is set, so the last check shows that snapping changes the values
    // without raising the flag. The scene write stamp does move for it, as the stamp test below
    // checks.
    t->SetHasChanged(false);
    t->SnapPositionAndScale();
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(1, 2, 1));
    EXPECT_FALSE(t->GetHasChanged());
    DeleteObjectInternal(t);
}

TEST(TransformNotices, MasksReachTheTransformAndItsDescendants)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child");
    GameObject* grandchild = NewGameObject("Grandchild");
    GetTransform(*child)->SetParent(GetTransform(*root));
    GetTransform(*grandchild)->SetParent(GetTransform(*child));
    TestComponentA* rootListener = NewObject<TestComponentA>();
    TestComponentA* childListener = NewObject<TestComponentA>();
    TestComponentA* grandchildListener = NewObject<TestComponentA>();
    root->AttachComponent(*rootListener);
    child->AttachComponent(*childListener);
    grandchild->AttachComponent(*grandchildListener);
    EXPECT_TRUE(GetTransform(*root)->WantsChangeMessage());
    // Setting up may already have recorded messages. Both lists are emptied so that what follows
    // holds only what each change sends.
    for (TestComponentA* c : {rootListener, childListener, grandchildListener})
        c->received.clear(), c->receivedData.clear();

    // The masks add up bits: 1 for position, 2 for rotation, 8 for scale. Turning the root is 2
    // for itself but 3 below it, because its descendants also move. A scale change reports 11,
    // which is 1 + 2 + 8. The cases share one tree and run in order; the Euler case writes zero
    // angles right after identity was set and is still reported.
    struct Case
    {
        std::function<void()> change;
        intptr_t rootMask;
        intptr_t descendantMask;
    } cases[] = {
        {[&] { GetTransform(*root)->SetLocalRotation(Quaternionf(0, 1, 0, 0)); }, 2, 3},
        {[&] { GetTransform(*root)->SetLocalPosition(Vector3f(1, 0, 0)); }, 1, 1},
        {[&] { GetTransform(*root)->SetLocalScale(Vector3f::one); }, 11, 11},
        {[&] { GetTransform(*root)->SetPositionAndRotation(Vector3f::zero, Quaternionf::identity()); }, 3, 3},
        {[&] { GetTransform(*root)->SetLocalEulerAngles(Vector3f::zero); }, 2, 3},
        {[&] { GetTransform(*root)->RotateAroundWorldAxis(Vector3f(0, 0, 1), 0.5f); }, 2, 3},
        {[&] { GetTransform(*root)->SetLocalTRS(Vector3f::zero, Quaternionf::identity(), Vector3f::one); }, 11, 11},
    };
    for (Case& c : cases)
    {
        c.change();
        // Comparing with a one-element list checks the count too: a change that sent its mask
        // twice, or split it over two messages, would fail.
        EXPECT_EQ(ChangeMasks(*rootListener), std::vector<intptr_t>{c.rootMask});
        EXPECT_EQ(ChangeMasks(*childListener), std::vector<intptr_t>{c.descendantMask});
        EXPECT_EQ(ChangeMasks(*grandchildListener), std::vector<intptr_t>{c.descendantMask});
        for (TestComponentA* l : {rootListener, childListener, grandchildListener})
            l->received.clear(), l->receivedData.clear();
    }

    // A handler sees its own transform invalidated and its descendants not yet.
    Matrix4x4f m;
    // Asking for the grandchild's matrix caches its ancestors too, so root and child are valid
    // when the change comes.
    GetTransform(*grandchild)->CalculateTransformMatrix(m);
    // Both start at the opposite of the expected result, so a handler that is not called fails the
    // checks.
    bool ownValid = true, childValid = false;
    rootListener->onMessage = [&] {
        ownValid = GetTransform(*root)->IsWorldMatrixValid();
        childValid = GetTransform(*child)->IsWorldMatrixValid();
    };
    GetTransform(*root)->SetLocalPosition(Vector3f(2, 0, 0));
    // The handler refers to local variables and would run again on a later message, so it is
    // removed as soon as its result is in.
    rootListener->onMessage = nullptr;
    EXPECT_FALSE(ownValid);
    EXPECT_TRUE(childValid);

    // Without a listener no message is sent, but the flags still change.
    rootListener->received.clear(), rootListener->receivedData.clear();
    // Removing the component detaches the listener without deleting it. Its log is still read
    // below, and it needs its own delete because the tree no longer holds it.
    root->RemoveComponentAtIndex(root->GetComponentIndex(rootListener));
    EXPECT_FALSE(GetTransform(*root)->WantsChangeMessage());
    GetTransform(*root)->SetHasChanged(false);
    GetTransform(*root)->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(GetTransform(*root)->GetHasChanged());
    EXPECT_TRUE(ChangeMasks(*rootListener).empty());
    DeleteObjectInternal(rootListener);
    DeleteGameObjectTree(root);
}

TEST(TransformNotices, ChangesWithoutNotificationLeaveTheCacheStale)
{
    Transform* parent = NewTransform();
    Transform* child = NewTransform();
    child->SetParent(parent, 0);
    Matrix4x4f before = child->GetLocalToWorldMatrix();
    struct Case
    {
        std::function<void()> change;
    } cases[] = {
        {[&] { child->SetPositionWithoutNotification(Vector3f(4, 5, 6)); }},
        {[&] { child->SetRotationWithoutNotification(Quaternionf(0, 1, 0, 0)); }},
        {[&] { child->SetPositionAndRotationWithoutNotification(Vector3f(1, 1, 1), Quaternionf(0, 0, 2, 0)); }},
        {[&] { child->SetPositionAndRotationRawWithoutNotification(Vector3f(2, 1, 1), Quaternionf(1, 0, 0, 0)); }},
    };
    for (Case& c : cases)
    {
        // Reading the matrix here also caches it, which gives the next change something to leave
        // stale.
        before = child->GetLocalToWorldMatrix();
        c.change();
        Matrix4x4f stale;
        child->CalculateTransformMatrix(stale);
        // A bitwise comparison shows that the old cached matrix came back unchanged although the
        // pose has been written.
        EXPECT_EQ(memcmp(stale.GetPtr(), before.GetPtr(), sizeof(stale.m_Data)), 0);
        // After a silent write the caller has to invalidate. Only then does the matrix agree with
        // GetPosition again.
        child->InvalidateWorldMatrixRecursive();
        Matrix4x4f fresh;
        child->CalculateTransformMatrix(fresh);
        EXPECT_NEAR(fresh[12], child->GetPosition().x, 1e-5f);
    }
    // Holds the value from the last case, which went through the raw variant with a unit
    // quaternion. The call below gives the other variant a length of 2 and gets it back as 1.
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf(1, 0, 0, 0));
    child->SetPositionAndRotationWithoutNotification(Vector3f::zero, Quaternionf(0, 0, 2, 0));
    EXPECT_EQ(child->GetLocalRotation(), Quaternionf(0, 0, 1, 0)); // normalised

    child->UnlinkFromFather();
    DeleteObjectInternal(child);
    DeleteObjectInternal(parent);
}

// Every path that writes a pose, a parent or a child list, with or without a notice, moves the
// scene's write stamp on, a pose write leaving it in the transform written; reads leave it. A reader whose stamp is unchanged may skip its work. The
// structure stamp moves only with the hierarchy, creation and loads.
TEST(TransformNotices, EveryWritePathMovesTheSceneWriteStamp)
{
    Transform* parent = NewTransform();
    Transform* child = NewTransform();
    Transform* other = NewTransform();
    child->SetParent(parent, 0);
    struct Case
    {
        // Serves as the trace label and as the key looked up in the structural set. A name spelled
        // differently there would make its case count as a pose write.
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"SetLocalPosition", [&] { child->SetLocalPosition(Vector3f(1, 2, 3)); }},
        {"SetLocalRotation", [&] { child->SetLocalRotation(Quaternionf(0, 1, 0, 0)); }},
        {"SetLocalScale", [&] { parent->SetLocalScale(Vector3f(2, 2, 2)); }},
        {"SetLocalTRS", [&] { child->SetLocalTRS(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)); }},
        {"SetLocalEulerAngles", [&] { child->SetLocalEulerAngles(Vector3f(0, 90, 0)); }},
        {"SetPosition", [&] { child->SetPosition(Vector3f(5, 0, 0)); }},
        {"SetRotation", [&] { child->SetRotation(Quaternionf(1, 0, 0, 0)); }},
        {"SetPositionAndRotation", [&] { child->SetPositionAndRotation(Vector3f(0, 5, 0), Quaternionf(0, 0, 0, 1)); }},
        {"SetPositionWithoutNotification", [&] { child->SetPositionWithoutNotification(Vector3f(4, 5, 6)); }},
        {"SetRotationWithoutNotification", [&] { child->SetRotationWithoutNotification(Quaternionf(0, 1, 0, 0)); }},
        {"SetPositionAndRotationRawWithoutNotification",
         [&] { child->SetPositionAndRotationRawWithoutNotification(Vector3f(2, 1, 1), Quaternionf(1, 0, 0, 0)); }},
        {"RotateAroundWorldAxis", [&] { child->RotateAroundWorldAxis(Vector3f(0, 1, 0), 0.5f); }},
        {"MoveLocalPointToWorldPoint", [&] { child->MoveLocalPointToWorldPoint(Vector3f(1, 0, 0), Vector3f(0, 0, 0)); }},
        {"SnapPositionAndScale", [&] { child->SnapPositionAndScale(); }},
        {"the parent moved", [&] { parent->SetPosition(Vector3f(0, 0, 7)); }},
        {"SetParent", [&] { child->SetParent(other, kKeepWorldPose); }},
        {"SetFatherInternal", [&] { child->SetFatherInternal(child->GetParent()); }},
        {"Reset", [&] { child->Reset(); }},
        {"PostLoad", [&] { child->PostLoad(0); }},
        {"a new transform", [&] { DeleteObjectInternal(NewTransform()); }},
    };
    // The structure's stamp moves with the hierarchy, creation and loads, not with pose writes.
    const std::set<std::string> structural = {"SetParent", "SetFatherInternal", "Reset", "PostLoad", "a new transform"};
    // The cases share the three transforms, so their order counts. Pose writes come first, while
    // the child is still under parent; after SetParent it hangs under other, and a write to parent
    // would no longer show up through the child.
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint64_t stamp = ReadSceneWriteStamp();
        const uint64_t structure = ReadSceneStructureStamp();
        c.change();
        const uint64_t moved = ReadSceneWriteStamp();
        const uint64_t structureNow = ReadSceneStructureStamp();
        // Only inequality matters to a reader that compares stamps, so no direction or step size
        // is assumed.
        EXPECT_NE(stamp, moved);
        EXPECT_EQ(structural.count(c.name) != 0, structure != structureNow);
        // A pose write leaves the stamp in the transform written, seen up the child's parents;
        // the transform beside them keeps its own.
        if (structural.count(c.name) == 0)
        {
            EXPECT_FALSE(child->PoseUnwrittenSince(stamp));
            EXPECT_TRUE(other->PoseUnwrittenSince(stamp));
        }
        // Reads do not move it.
        Matrix4x4f matrix;
        child->GetPosition();
        child->GetRotation();
        child->CalculateTransformMatrix(matrix);
        child->TransformPoint(Vector3f(1, 2, 3));
        EXPECT_EQ(moved, ReadSceneWriteStamp());
        EXPECT_EQ(structureNow, ReadSceneStructureStamp());
        // Asked with the stamp taken after the change, the same write no longer counts. A reader
        // can thus store the current stamp and test against it next time.
        EXPECT_TRUE(child->PoseUnwrittenSince(moved));
    }
    child->SetParent(nullptr, 0);
    DeleteObjectInternal(child);
    DeleteObjectInternal(other);
    DeleteObjectInternal(parent);
}

TEST(TransformNotices, ResetAndPostLoad)
{
    // Without a game object, Reset changes the values and sends nothing.
    Transform* loose = NewTransform();
    loose->SetLocalScale(Vector3f(2, 3, 4));
    loose->Reset();
    EXPECT_EQ(loose->GetLocalScale(), Vector3f::one);
    EXPECT_EQ(loose->GetLocalScaleKind(), kNoScale);
    EXPECT_TRUE(loose->GetHasChanged());
    DeleteObjectInternal(loose);

    GameObject* go = NewGameObject("Reset");
    TestComponentA* listener = NewObject<TestComponentA>();
    go->AttachComponent(*listener);
    listener->received.clear(), listener->receivedData.clear();
    GetTransform(*go)->Reset();
    // 0x2B is 43, or 32 + 11: the full position, rotation and scale mask plus a further bit 32
    // that the default PostLoad below does not send.
    EXPECT_EQ(ChangeMasks(*listener), std::vector<intptr_t>{0x2B});
    listener->received.clear(), listener->receivedData.clear();
    GetTransform(*go)->PostLoad(kPostLoadDefault);
    EXPECT_EQ(ChangeMasks(*listener), std::vector<intptr_t>{11});
    listener->received.clear(), listener->receivedData.clear();
    // Lowered so that the last check shows this PostLoad raising the flag again, although with
    // this load flag it sends no message.
    GetTransform(*go)->SetHasChanged(false);
    GetTransform(*go)->PostLoad(kPostLoadReadOnMainThread);
    EXPECT_TRUE(ChangeMasks(*listener).empty());
    EXPECT_TRUE(GetTransform(*go)->GetHasChanged());
    DeleteGameObjectTree(go);
}

TEST(TransformPose, VeryDeepChainsAreWalkedWithoutDeepRecursion)
{
    // Loaded data can nest far deeper than scenes built by hand.
    constexpr int kDepth = 60000;
    std::vector<Transform*> chain;
    chain.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i)
    {
        Transform* t = NewTransform();
        // One unit along z per level with no rotation. All sums up to 60000 are whole numbers well
        // below 2^24, which floats hold exactly, so the checks can compare without a tolerance.
        t->SetLocalPosition(Vector3f(0, 0, 1));
        if (i > 0)
        {
            // Links both sides by hand: the father in the child and the child in the father's
            // list. chain.back() is still the parent at this point, so the new node may be
            // appended only afterwards.
            t->SetFatherInternal(chain.back());
            chain.back()->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(t));
        }
        chain.push_back(t);
    }
    Transform* leaf = chain.back();
    // These queries start at the leaf with all 60000 levels above it. A walk that used a call
    // frame per level could run out of stack here.
    EXPECT_EQ(leaf->GetPosition(), Vector3f(0, 0, (float)kDepth));
    EXPECT_EQ(leaf->InverseTransformPoint(Vector3f::zero), Vector3f(0, 0, -(float)kDepth));
    EXPECT_EQ(leaf->GetWorldToLocalMatrix()[14], -(float)kDepth);
    EXPECT_TRUE(leaf->GetWorldRotationAndScale().IsIdentity());
    EXPECT_EQ(leaf->GetLocalToWorldMatrix()[14], (float)kDepth);
    leaf->SetPosition(Vector3f(0, 0, 5));
    // The leaf's parent is at z 59999, so world 5 becomes local -59994.
    EXPECT_EQ(leaf->GetLocalPosition(), Vector3f(0, 0, 5.0f - (float)(kDepth - 1)));
    EXPECT_EQ(leaf->GetDepth(), kDepth - 1);
    for (Transform* t : chain)
    {
        // Empties the child list first, so each deletion meets a transform without children and
        // does not go down the rest of the chain.
        t->GetChildrenInternal().clear();
        DeleteObjectInternal(t);
    }
}
