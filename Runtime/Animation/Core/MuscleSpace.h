#pragma once
// Muscle space of a humanoid bone: up to three dimensionless values (x twist about the bone, y and z
// the swings) that the bone's Axes turn into its local rotation and back. 0 is the reference
// rotation, +1 and -1 the limits; nothing is clamped, so values beyond the limits read back beyond 1.
#include "Runtime/Animation/Core/Skeleton.h"

#include <cstdint>

// The default description of one bone from which SkeletonSetupAxes builds its Axes.
struct AxesDescription
{
    float m_PreRotation[4]; // half-angle tangent form, not normalised
    float m_RollAxis[4];
    float m_MinDegrees[4];
    float m_MaxDegrees[4];
    float m_Sign[4];
    int32_t m_Type;
    int32_t m_AxisOverride; // 0 toward the child; 1, 2, 3 +x, +y, +z; -1, -2 -x, -y; other -z
};

// The rotation whose matrix has the columns x, y, z, by the branch on the diagonal, normalised.
float4 QuatFromAxes(const float4& x, const float4& y, const float4& z);

// v / |v| over three lanes (w 0); the zero vector stays zero.
float4 NormalizeVector3(const float4& v);

// Sets local[node].q from the DoF vector (x, y, z) through the node's Axes; a node without Axes gets
// NormalizeQuat(x, y, z, 1).
void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& local, const float4& dof, int32_t node);
// SkeletonSetDoF for each (dof[i], nodes[i]) in order, with the same result; nodes with tangent Axes
// go four at a time.
void SkeletonSetDoFs(const Skeleton& skeleton, SkeletonPose& local, const float4* dof, const int32_t* nodes, int32_t count);
// The DoF vector of local[node].q (w 0); a node without Axes gives the plain tangent q.xyz / q.w.
float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// Fills the node's Axes from the description and the reference pose (global): limits, signs (f = 1
// when mirror is set, else -1), bone axis toward the child (or the override), length times |k|, and the
// pre and post rotations. A node without Axes is left alone.
void SkeletonSetupAxes(Skeleton& skeleton, const SkeletonPose& global, const AxesDescription& description,
                       int32_t node, int32_t child, bool mirror, float lengthFactor);
