#pragma once
// The per-vertex skin record of a mesh: four weights, then the four bones they apply to.
#include <cstdint>

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};

static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is a stored 32-byte record");

// The two-bone form: the first two weights renormalised to sum 1.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
