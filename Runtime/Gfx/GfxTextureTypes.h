#pragma once
// Plain data of the device's texture, render-surface and batching operations.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

class ColorRGBA32;
class Matrix4x4f;

// What every device's render surface holds (the object behind SurfaceHandle).
struct RenderSurfaceBase
{
    TextureID textureID = 0; // 0: no texture (a renderbuffer or nothing)
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    uint32_t flags = 0; // 0x2 mip maps, 0x4 sRGB, 0x8 depth comparison, 0x80 automatic mip generation
    bool colorSurface = false;
    bool backBuffer = false;
    // Kept by a threaded client; creation clears them.
    bool clientShouldDiscard = false;
    bool clientShouldRestore = false;
};

enum RenderSurfaceFlags : uint32_t
{
    kSurfaceCreateMipmap = 0x2,
    kSurfaceCreateSRGB = 0x4,
    kSurfaceCreateShadowCompare = 0x8,
    kSurfaceCreateAutoGenMips = 0x80,
};

enum TextureDimensionKind : int32_t
{
    kTexDimension2D = 2,
    kTexDimension3D = 3,
    kTexDimensionCube = 4,
};

// Pixels a read-back writes into: a caller's image of width x height pixels of the texture format
// (1 Alpha8, 3 RGB24, 5 ARGB32), rowBytes apart.
struct GfxImageTarget
{
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t format = 0;
};

// One vertex of a sprite: position and texture coordinate.
struct SpriteVertex
{
    float x, y, z;
    float u, v;

    // Stored as "pos" (Vector3f) and "uv" (Vector2f).
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Vector3f pos(x, y, z);
        Vector2f uv(u, v);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
        x = pos.x, y = pos.y, z = pos.z;
        u = uv.x, v = uv.y;
    }
};
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are five floats");

// The geometry of a sprite as the sprite renderer hands it to dynamic batching.
struct SpriteRenderData
{
    const SpriteVertex* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;

    // Writes the vertices as position (moved by matrix when given), colour bytes and uv, 24 bytes
    // each, and the indices plus indexBase. The caller has checked the indices against the vertices.
    void TransformVertices(uint8_t* outVertices, uint16_t* outIndices, const Matrix4x4f* matrix, ColorRGBA32 color,
                           uint32_t indexBase = 0) const;
};

// The CPU decoder of block-compressed levels into RGBA32, installed by the texture layer (its
// DecodeBlockImage): decodes the width x height level of sourceBytes bytes into a destination whose
// rows are destinationWidth texels apart and which should hold whole 4 x 4 blocks; false when the
// format is not decoded.
typedef bool TextureLevelDecompressor(int format, int width, int height, size_t sourceBytes, const uint8_t* source,
                                      int destinationWidth, int destinationHeight, uint8_t* destination);
void SetTextureLevelDecompressor(TextureLevelDecompressor* decompressor);
TextureLevelDecompressor* GetTextureLevelDecompressor();
