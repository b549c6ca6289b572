#pragma once
// The vertex-lit loop: fixed-function per-vertex lighting of one entry list. Each object gets as
// many hardware lights as the device has, chosen by the light manager, and only the vertex-lit
// passes of its shader (VERTEX, VERTEXLM, VERTEXLMRGBM and ALWAYS); no pixel lights, shadows or
// spherical harmonics. Device state is set again only when the state key changes, and equal draws
// are merged through the batcher.
#include "Runtime/Rendering/RenderQueue.h"

struct RenderLoop;

// Draws objects (opaque phase or not) with the loop's culling results and queue range; clears the
// camera first when asked.
void RunVertexLitRenderLoop(RenderLoop& loop, RenderObjectListArray& objects, bool opaque, bool linear,
                            bool clearCamera);

// Whether a pass of this type is drawn for an object (ALWAYS always; VERTEX without a lightmap;
// VERTEXLM or, with RGBM combiners, VERTEXLMRGBM with one).
bool VertexLitAcceptsPass(int32_t passType, bool lightmapped, bool rgbmCombiners);
// The loop's lightmapped test: the index lies within the level's lightmap table and that entry has
// a lightmap texture.
bool IsLightmappedForVertexLit(uint32_t lightmapIndex);
