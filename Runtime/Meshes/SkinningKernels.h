#pragma once
// The vector inner loops of CPU skinning: for a run of vertices each blends the bone matrices the
// vertex names, transforms the position and (by variant) renormalises the normal and the tangent.
// Vertex layout: position at byte 0, normal at 12, tangent (x, y, z, w) at 24; strides are the
// caller's. Influences: a bone index (4 bytes), BoneInfluence2 (16) or BoneInfluence (32) per vertex.
//
// Each routine reads whole 16-byte groups at source offsets 0, 12 and 24, that is up to 4 bytes
// past the channels it uses: never hand it the last vertex of a buffer in place. It writes only the
// channel bytes. The palette must be 16-byte aligned; count must be at least 1; bone indices are
// not checked here.
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"

typedef void (*SkinKernel)(const uint8_t* source, uint8_t* destination, int32_t count, const Matrix4x4f* palette,
                           const void* influences, int32_t sourceStride, int32_t destinationStride);

void SkinPositionSSE1(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t, int32_t);
void SkinPositionSSE2(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t, int32_t);
void SkinPositionSSE4(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t, int32_t);
void SkinPositionNormalSSE1(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t, int32_t);
void SkinPositionNormalSSE2(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t, int32_t);
void SkinPositionNormalSSE4(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t, int32_t);
void SkinPositionNormalTangentSSE1(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t,
                                   int32_t);
void SkinPositionNormalTangentSSE2(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t,
                                   int32_t);
void SkinPositionNormalTangentSSE4(const uint8_t*, uint8_t*, int32_t, const Matrix4x4f*, const void*, int32_t,
                                   int32_t);

// The kernel for a bone count (1, 2, 4) and channel set; null when none fits (other bone counts,
// tangents without normals).
SkinKernel SelectSkinKernel(int32_t bonesPerVertex, bool normals, bool tangents);
// Bytes of one influence record for a bone count (0 for other counts).
int32_t SkinInfluenceSize(int32_t bonesPerVertex);
