#pragma once
// Geometry drawn at once with whatever pass the caller has set on the device, outside culling and
// the render queues: meshes with an object matrix, sprites tinted with one colour, and procedural
// geometry whose vertices come from the shader.
#include <cstdint>

#include "Runtime/Meshes/MeshDrawing.h"

class ColorRGBAf;
class Matrix4x4f;
class Mesh;
struct Quaternionf;
class Sprite;
struct Vector3f;
struct VertexChannelBindings;

// Sub-mesh subMeshIndex (-1 for all of them) under matrix, seen by the current camera when there is
// one; the device's view and world matrices are as before afterwards.
void DrawMeshNow(const VertexChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMeshIndex);
void DrawMeshNow(const VertexChannelBindings& bindings, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                 int32_t subMeshIndex);

// The sprite's mesh through the device's dynamic vertex buffer with position, colour and uv; the
// colour is clamped to 0..1 per component. Nothing for a sprite without indices.
void DrawSpriteRaw(const VertexChannelBindings& bindings, const Sprite& sprite, const ColorRGBAf& color);
// The device bytes of a colour: components clamped to 0..1 and rounded, red and blue exchanged
// where the device asks for it (no colour-space conversion).
uint32_t SpriteColorBytes(const ColorRGBAf& color, bool swapRedBlue, uint8_t out[4]);

// vertexCount x instanceCount vertices without a vertex buffer; instancing (instanceCount of 2 or
// more) needs device support.
void DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount);
// Arguments read from the device buffer bufferHandle (0: none) at argsOffset; needs instancing and
// compute-shader support.
void DrawProceduralIndirect(int32_t topology, int32_t bufferHandle, uint32_t argsOffset);
