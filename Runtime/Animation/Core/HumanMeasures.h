#pragma once
// Measures of a human body in a global pose of its skeleton: segment centres, centre of mass, moment
// of inertia, body orientation and root frame; the folding of missing bones' mass, the colliders, the
// subtree masses of the bone hierarchy and a weighted look-at rotation.
#include "Runtime/Animation/Core/Human.h"

// Mass of the bone and its descendants by the default masses; writes the subtree mass of the bone and
// of every descendant into out (24 floats).
float HumanSubtreeMass(int32_t bone, float* out);
// Neck and shoulders into the chest, the chest into the spine, toes into the feet, where missing.
void HumanFoldMissingBoneMass(Human& human);
// A bone is present when its node is one of the pose's; nothing here reads a bone that is not.
// The centre of a segment; zero when the bone, or a bone the centre is made of, is not present.
float4 HumanBoneCenter(const Human& human, const SkeletonPose& global, int32_t bone);
// Over the bones whose centre is whole.
float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global);
float HumanMomentOfInertia(const Human& human, const SkeletonPose& global);
// Hips and shoulders give the left-to-right axis, hips to shoulders the up axis; relative to the
// rotation of m_RootX. The identity when a hip or shoulder is not present.
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global);
xform HumanBodyXform(const Human& human, const SkeletonPose& global);
// One collider per present bone, in bone order; the collider array holds at least that many. A
// shoulder or hip width whose bones are not both present is 0.
void HumanSetupColliders(Human& human, const SkeletonPose& global);
// The rotation about pivot p that turns the point o + q (|t - o| v) toward t, by weight w.
float4 LookAtRotation(const float4& p, const float4& o, const float4& q, const float4& v, const float4& t, float w);
