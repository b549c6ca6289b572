#pragma once
// CPU skinning of one job record: blend shapes first, then bones, through the vector kernels or
// the portable routines. Runs on any thread; writes only the job's destination.
#include "Runtime/Gfx/GfxSkinning.h"

// Blend shapes into a temporary copy (when the job has weights), then bones; a job with neither
// copies its source through.
void DeformSkinnedMesh(SkinningJob& job);
// The job scheduler's entry for one record; answers 0.
int32_t DeformSkinnedMeshJob(void* job);
// The vector kernels for 1, 2, 4 bones with position, position + normal, position + normal +
// tangent; false (nothing written) for any other case. The last vertex goes through copies, so
// that no kernel reads past the end of the source.
bool SkinGenericSSE(SkinningJob& job);
// Portable routines for the same bone counts; tangents without normals skin positions only. Any
// other bone count writes nothing.
void SkinPortable(SkinningJob& job);
