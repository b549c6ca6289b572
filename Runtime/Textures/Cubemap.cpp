/*
 * Creates, checks and uploads a cube map stored as six consecutive images of one texture block,
 * and blends the seams between its faces. CreateCubeImage sets the shape, RegenerateMipmaps and
 * SmoothEdges change the stored texels in place, and UploadImage sends all faces to the device in
 * one call. SmoothEdges copies one level of the six faces into FaceBuffers, lets FixCubeEdges
 * average across shared corners and edges, and writes the result back before it takes the next
 * level. The mip and seam steps need the pixels in memory and return at once without them.
 */
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>

#include <cstdint>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Textures/TexelAccess.h"

KAVRA_IMPLEMENT_SERIALIZE(Cubemap)

namespace
{
// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 leaves 64. Zero
// passes too, so an empty size is left to CreateImage.
bool IsCubeSidePowerOfTwoOrZero(int x)
{
    return ((unsigned)x & ((unsigned)x - 1u)) == 0;
}

// Face sides: 0 left column (running down, inward +x), 1 right column (down, -x), 2 top row
// (running right, inward +y), 3 bottom row (right, -y). Face corners: 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right.
const int kCubeCornerOfFaceCorner[6][4] = {
    {7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0},
};

struct FaceSide
{
    int face;
    int side;
};

// Indexed [face][side]: the face and side that touch there. The table must stay symmetrical:
// [0][0] names face 4 side 1, and [4][1] names face 0 side 0. It must also agree with the corner
// table above.
const FaceSide kNeighbourOfSide[6][4] = {
    {{4, 1}, {5, 0}, {2, 1}, {3, 1}}, {{5, 1}, {4, 0}, {2, 0}, {3, 0}}, {{1, 2}, {0, 2}, {5, 2}, {4, 2}},
    {{1, 3}, {0, 3}, {4, 3}, {5, 3}}, {{1, 1}, {0, 0}, {2, 3}, {3, 2}}, {{0, 1}, {1, 0}, {2, 2}, {3, 3}},
};

// Each cube edge once, from this face's side.
const FaceSide kCubeEdges[12] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                                 {1, 2}, {1, 3}, {4, 2}, {4, 3}, {5, 2}, {5, 3}};

// Formats texel access both reads and writes; others would report once per texel.
bool IsSmoothableFormat(int format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
           format == kTexFormatARGB32;
}

struct Texel4
{
    float c[4];
};

// The six faces of one level as float texels, face f's texel (x, y) at [f][y * n + x].
class FaceBuffers
{
public:
    // n is the size of the largest level to be held. An allocation can fail and leave a null face,
    // so IsValid has to be asked before a texel is touched.
    explicit FaceBuffers(int n) : m_Size(n)
    {
        const size_t bytes = (size_t)n * (size_t)n * sizeof(Texel4);
        for (Texel4*& face : m_Faces)
            face = static_cast<Texel4*>(MallocWithLabel(bytes > 0 ? bytes : sizeof(Texel4), 16, kMemDefault,
                                                        kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    }
    ~FaceBuffers()
    {
        for (Texel4* face : m_Faces)
            if (face != nullptr)
                KAVRA_FREE(kMemDefault, face);
    }
    FaceBuffers(const FaceBuffers&) = delete;
    FaceBuffers& operator=(const FaceBuffers&) = delete;

    bool IsValid() const
    {
        for (const Texel4* face : m_Faces)
            if (face == nullptr)
                return false;
        return true;
    }
    // The row step is the size given at construction, not the current level's, so buffers made for
    // level 0 also hold the smaller levels. With a size of 8, texel (1, 2) of a 4 x 4 level is at
    // index 17.
    Texel4& At(int face, int x, int y) { return m_Faces[face][(size_t)y * (size_t)m_Size + (size_t)x]; }

    // The texel of a side at position i along its running direction, k texels inward.
    Texel4& OnSide(int face, int side, int n, int i, int k)
    {
        switch (side)
        {
            case 0: return At(face, k, i);
            case 1: return At(face, n - 1 - k, i);
            case 2: return At(face, i, k);
            default: return At(face, i, n - 1 - k);
        }
    }
    // Bit 0 of the corner number selects the right column and bit 1 the bottom row, so corner 2 is
    // (0, n - 1).
    Texel4& AtCorner(int face, int corner, int n)
    {
        return At(face, (corner & 1) ? n - 1 : 0, (corner & 2) ? n - 1 : 0);
    }

private:
    int m_Size;
    Texel4* m_Faces[6] = {};
};

// The seam fix-up of one level of n x n faces (width != 0).
void FixCubeEdges(FaceBuffers& faces, int n, int width)
{
    // With one texel per face, that texel is all four corners at once. Averaging corner by corner
    // would overwrite earlier results, so the six faces take one common average instead.
    if (n == 1)
    {
        Texel4 average;
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int f = 0; f < 6; ++f)
                sum += faces.At(f, 0, 0).c[c];
            average.c[c] = sum / 6.0f;
        }
        for (int f = 0; f < 6; ++f)
            faces.At(f, 0, 0) = average;
        return;
    }

    // Corners: the three face corners meeting at each cube corner take their average.
    const float third = 1.0f / 3.0f;
    for (int cubeCorner = 0; cubeCorner < 8; ++cubeCorner)
    {
        Texel4* shared[3];
        int count = 0;
        for (int f = 0; f < 6 && count < 3; ++f)
            for (int corner = 0; corner < 4 && count < 3; ++corner)
                if (kCubeCornerOfFaceCorner[f][corner] == cubeCorner)
                    shared[count++] = &faces.AtCorner(f, corner, n);
        for (int c = 0; c < 4; ++c)
        {
            const float average = (shared[0]->c[c] + shared[1]->c[c] + shared[2]->c[c]) * third;
            for (Texel4* texel : shared)
                texel->c[c] = average;
        }
    }
    // A 2 x 2 face consists of corners only, which are done by now.
    if (n < 3)
        return;

    // The band stops at half the face, so bands from opposite sides do not overlap. A width of 1
    // averages the edge texels alone, as k then has no step to take.
    const int m = n / 2 < width ? n / 2 : width;
    for (const FaceSide& edge : kCubeEdges)
    {
        const FaceSide other = kNeighbourOfSide[edge.face][edge.side];
        // Two sides may run along their common edge in opposite directions. Face 0's top row goes
        // from cube corner 7 to 6, face 2's right column from 6 to 7; sides 2 and 1 add up to 3,
        // so with n = 8 texel i = 1 meets j = 6.
        const bool reversed = other.side == edge.side || edge.side + other.side == 3;
        // Corners are left out here and k starts at 1 below, so no edge's blend disturbs the
        // corner averages or the averaged texels of another edge.
        for (int i = 1; i <= n - 2; ++i)
        {
            const int j = reversed ? n - 1 - i : i;
            Texel4& p = faces.OnSide(edge.face, edge.side, n, i, 0);
            Texel4& q = faces.OnSide(other.face, other.side, n, j, 0);
            Texel4 a;
            for (int c = 0; c < 4; ++c)
                a.c[c] = (p.c[c] + q.c[c]) * 0.5f;
            p = a;
            q = a;
            for (int k = 1; k < m; ++k)
            {
                const float t = (float)(m - k) / (float)m;
                // Smoothstep weight, high beside the edge and low deep inside: with m = 4, k = 1
                // gives t = 0.75 and w = 0.84, and k = 3 gives t = 0.25 and w = 0.16.
                const float w = 3.0f * t * t - 2.0f * t * t * t;
                Texel4& inP = faces.OnSide(edge.face, edge.side, n, i, k);
                Texel4& inQ = faces.OnSide(other.face, other.side, n, j, k);
                for (int c = 0; c < 4; ++c)
                {
                    inP.c[c] = inP.c[c] - w * (inP.c[c] - a.c[c]);
                    inQ.c[c] = inQ.c[c] - w * (inQ.c[c] - a.c[c]);
                }
            }
        }
    }
}
} // namespace

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(kFaceCount)
{
}

Cubemap::~Cubemap() = default;

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

bool Cubemap::IsStoredImageConsistent(uint32_t storedBytes) const
{
    return GetImageCount() == kFaceCount && GetDataWidth() == GetDataHeight() &&
           Texture2D::IsStoredImageConsistent(storedBytes);
}

void Cubemap::ReportInconsistentStoredImage() const
{
    if (GetImageCount() != kFaceCount || GetDataWidth() != GetDataHeight())
        ErrorString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
}

bool Cubemap::CreateCubeImage(int width, int height, int format, int flags)
{
    if (!IsCubeSidePowerOfTwoOrZero(width) || !IsCubeSidePowerOfTwoOrZero(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return CreateImage(width, width, format, flags, kFaceCount, 0);
}

void Cubemap::UploadImage(bool fullUpload)
{
    const uint8_t* data = GetRawImageData(0);
    if (data == nullptr)
    {
        ErrorString("No Texture memory available to upload");
        return;
    }
    if (GetGLWidth() != GetGLHeight() || GetImageCount() != kFaceCount)
        ErrorString("GetGLWidth() != GetGLHeight() || m_ImageCount != 6");
    if (GetImageCount() < kFaceCount || GetDataWidth() == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // Released earlier (the release step): a fresh ID.
    if (m_TextureID == 0)
        m_TextureID = device.CreateTextureID();
    size_t faceBytes = (size_t)GetCompleteImageSize();
    int format = GetTextureFormat();
    int size = GetGLWidth();
    int levels = GetGLMipCount();
    // Block-compressed faces below a block's size have no block chain the device takes (it would
    // want 4 x 4 and its levels): they go decoded at their own size, as 2D textures do.
    uint8_t* converted = nullptr;
    if (GetGLWidth() != GetDataWidth())
    {
        int width = 0, height = 0, imageSize = 0;
        converted = CreateDeviceSizedImages(width, height, format, imageSize);
        if (converted == nullptr || width != height || width < 1)
        {
            if (converted != nullptr)
                FreeDeviceSizedImages(converted);
            ErrorStringObject("Could not allocate memory to upload the texture", GetInstanceID());
            return;
        }
        data = converted;
        faceBytes = (size_t)imageSize;
        size = width;
        // The decoded size may have fewer levels than the texture reports.
        levels = std::min(levels, GetMipLevelCount(width, width, 1));
    }
    // The flag is also set for the first upload, whatever the caller asked for.
    const uint32_t flags = fullUpload || !IsTextureUploaded() ? 1u : 0u;
    device.UploadTextureCube(m_TextureID, data, faceBytes * kFaceCount, faceBytes, size, format, levels, flags,
                             GetActiveSRGBFlag());
    // data points into this buffer, so it may go only after the upload call.
    if (converted != nullptr)
        FreeDeviceSizedImages(converted);
    TextureIDRegistry::Insert(m_TextureID, this);
    // Cube faces are always sampled clamped, whatever was stored.
    m_TextureSettings.m_WrapMode = kWrapClamp;
    ApplySamplerSettings();
    MarkTextureUploaded();
    // Last of all, because the upload may have read straight from these pixels.
    if (!IsReadable())
        DropPixelsAfterUpload();
}

void Cubemap::RegenerateMipmaps()
{
    if (GetRawImageData(0) == nullptr || !HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (GetImageCount() != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    for (int face = 0; face < kFaceCount; ++face)
        BuildMipChain(GetRawImageData(face), GetDataWidth(), GetDataWidth(), 1, GetTextureFormat());
}

// Each level is blended from its own texels, not from the level above. Call it after
// RegenerateMipmaps, which would otherwise rebuild the lower levels and discard their blending.
void Cubemap::SmoothEdges(int width)
{
    // Width 0 changes nothing at all.
    if (GetRawImageData(0) == nullptr || !HasMipMap() || GetImageCount() < kFaceCount || width == 0)
        return;
    const int size0 = GetDataWidth();
    FaceBuffers faces(size0);
    if (!faces.IsValid())
    {
        ErrorStringObject("Could not allocate memory to smooth the cubemap's edges", GetInstanceID());
        return;
    }
    const int levels = GetGLMipCount();
    for (int level = 0; level < levels; ++level)
    {
        const int n = size0 >> level > 0 ? size0 >> level : 1;
        ImageView views[kFaceCount];
        for (int f = 0; f < kFaceCount; ++f)
        {
            // Nothing is written until the six views have been obtained and read, so a refused
            // level stays untouched, while larger levels already done keep their smoothing.
            if (!IsSmoothableFormat(GetTextureFormat()) || !GetWriteImageView(views[f], f, level) ||
                views[f].GetWidth() != n || views[f].GetHeight() != n)
            {
                ErrorStringObject("Can't draw into cubemap", GetInstanceID());
                return;
            }
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const ColorRGBA32 c = ReadTexel(views[f].GetData(), n, n, GetTextureFormat(), kTexelWrapClamp, x, y);
                    Texel4& t = faces.At(f, x, y);
                    t.c[0] = c.r / 255.0f;
                    t.c[1] = c.g / 255.0f;
                    t.c[2] = c.b / 255.0f;
                    t.c[3] = c.a / 255.0f;
                }
        }
        FixCubeEdges(faces, n, width);
        for (int f = 0; f < kFaceCount; ++f)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const Texel4& t = faces.At(f, x, y);
                    WriteTexel(views[f], x, y, kTexelWrapClamp, ColorRGBAf(t.c[0], t.c[1], t.c[2], t.c[3]));
                }
    }
}
