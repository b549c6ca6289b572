/*
 * Builds a sprite's mesh, either as a quad or by tracing the opaque pixels of its texture, and
 * lends it to the device as raw pointers. Initialize and InitializeQuad both go through
 * SetRectAndPivot first, which waits for the device and stores the rectangle, offset and scale the
 * mesh is then computed from. Tracing works on the rectangle clipped to the image, and its points
 * are then shifted to pivot units and texture coordinates. Loaded data passes ValidateRenderData,
 * and immediate-draw users hang on a linked list headed by m_Users.
 */
#include "Runtime/Textures/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/SpriteOutline.h"
#include "Runtime/Math/SpriteOutlineSimplify.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Sprite)

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Rect = Rectf(0, 0, 0, 0);
    m_RD.textureRect = Rectf(0, 0, 0, 0);
}

Sprite::~Sprite()
{
    WaitForDevice();
    // Unlink moves m_Users on, so the loop reads the head afresh each time. Unlinking comes before
    // the call because the callback may destroy the user, whose destructor then finds nothing left
    // to unlink.
    while (IntermediateSpriteUser* user = m_Users)
    {
        user->Unlink();
        user->OnSpriteNotify(IntermediateSpriteUser::kSpriteDeleted);
    }
}

void Sprite::WaitForDevice()
{
    // The flag drops even when there is no device, so one stored fence is waited for at most once.
    if (m_WaitOnCPUFence && IsGfxDevice())
        GetGfxDevice().WaitOnCpuFence(m_CurrentCPUFence);
    m_WaitOnCPUFence = false;
}

void IntermediateSpriteUser::Unlink()
{
    if (m_Sprite == nullptr)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_Sprite->m_Users = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Sprite = nullptr;
    m_Previous = m_Next = nullptr;
}

void Sprite::AddIntermediateUser(IntermediateSpriteUser& user)
{
    // Takes the user out of whatever list it is in, since its one pair of links can serve only one
    // sprite. It also leaves m_Previous null, as the new head needs.
    user.Unlink();
    user.m_Sprite = this;
    user.m_Next = m_Users;
    if (m_Users != nullptr)
        m_Users->m_Previous = &user;
    m_Users = &user;
}

SpriteRenderData Sprite::GetDeviceRenderData() const
{
    SpriteRenderData data;
    if (m_RD.indices.empty())
        return data;
    // These pointers last only until the arrays are rebuilt or the sprite is destroyed. A batch
    // that reads them later has to store its fence, which SetRectAndPivot and the destructor wait
    // for.
    data.vertices = m_RD.vertices.data();
    data.vertexCount = (uint32_t)m_RD.vertices.size();
    data.indices = m_RD.indices.data();
    data.indexCount = (uint32_t)m_RD.indices.size();
    return data;
}

AABB Sprite::GetBounds() const
{
    const float ppu = m_PixelsToUnits;
    // The pivot is the origin, so the centre sits at minus the offset. A 64 x 32 rectangle with
    // offset (32, 0) at 100 pixels per unit has its centre at x = -0.32 and spans -0.64 to 0.
    const float cx = -m_Offset.x / ppu, cy = -m_Offset.y / ppu;
    const float x0 = cx - m_Rect.width * 0.5f / ppu, x1 = cx + m_Rect.width * 0.5f / ppu;
    const float y0 = cy - m_Rect.height * 0.5f / ppu, y1 = cy + m_Rect.height * 0.5f / ppu;
    const Vector3f lo(std::min(x0, x1), std::min(y0, y1), -0.1f), hi(std::max(x0, x1), std::max(y0, y1), 0.1f);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void Sprite::GenerateQuadMesh(SpriteStoredRenderData& data, const Rectf& rect, const Vector2f& offset,
                              float pixelsToUnits, int textureWidth, int textureHeight)
{
    const float w = (float)std::max(textureWidth, 1), h = (float)std::max(textureHeight, 1);
    const float s = 1.0f / pixelsToUnits;
    const float uMin = rect.x / w, vMin = rect.y / h;
    const float uMax = (rect.x + rect.width) / w, vMax = (rect.y + rect.height) / h;
    const float hw = rect.width * 0.5f * s, hh = rect.height * 0.5f * s;
    const float ox = offset.x * s, oy = offset.y * s;
    data.vertices.resize_uninitialized(4);
    data.vertices[0] = SpriteVertex{-hw - ox, hh - oy, 0, uMin, vMax};
    data.vertices[1] = SpriteVertex{hw - ox, hh - oy, 0, uMax, vMax};
    data.vertices[2] = SpriteVertex{-hw - ox, -hh - oy, 0, uMin, vMin};
    data.vertices[3] = SpriteVertex{hw - ox, -hh - oy, 0, uMax, vMin};
    // The triangles share the edge between vertices 1 and 2, and both run clockwise with x to the
    // right and y up.
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    data.indices.assign(kQuad, kQuad + 6);
}

void Sprite::SetRectAndPivot(PPtr<Texture2D> texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                             uint32_t extrude)
{
    // A batch on the device worker may still read the mesh about to be replaced.
    WaitForDevice();
    m_Rect = rect;
    // Pivot minus centre, in pixels: rect.x cancels out, so a width of 64 with pivot.x 0 gives -32
    // and pivot.x 0.5 gives 0.
    m_Offset = Vector2f((rect.width * pivot.x + rect.x) - (rect.width * 0.5f + rect.x),
                        (rect.height * pivot.y + rect.y) - (rect.height * 0.5f + rect.y));
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_RD.texture = texture;
}

void Sprite::InitializeQuad(PPtr<Texture2D> texture, int textureWidth, int textureHeight, const Rectf& rect,
                            const Vector2f& pivot, float pixelsToUnits)
{
    SetRectAndPivot(texture, rect, pivot, pixelsToUnits, m_Extrude);
    GenerateQuadMesh(m_RD, m_Rect, m_Offset, pixelsToUnits, textureWidth, textureHeight);
    m_RD.textureRect = m_Rect;
    m_RD.textureRectOffset = Vector2f(0, 0);
}

namespace
{
// The pixels a rectangle covers, clipped to the texture's image: columns x0 .. x0 + width - 1 and
// rows y0 .. y0 + height - 1. Empty (width or height 0) when nothing of it lies on the image.
struct PixelBlock
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
};

PixelBlock ClipPixelBlock(const Rectf& rect, int imageWidth, int imageHeight)
{
    PixelBlock b;
    // NaN or infinity could end up in the int conversions below, which are undefined for them, so
    // such a rectangle counts as empty.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return b;
    // Partly covered pixels count as covered: x 1.5 and width 2 give columns 1 to 3, as floor(1.5)
    // is 1 and ceil(3.5) is 4.
    const double x0 = std::max(0.0, std::floor((double)rect.x)), y0 = std::max(0.0, std::floor((double)rect.y));
    const double x1 = std::min((double)imageWidth, std::ceil((double)rect.x + rect.width));
    const double y1 = std::min((double)imageHeight, std::ceil((double)rect.y + rect.height));
    if (x1 <= x0 || y1 <= y0)
        return b;
    b.x0 = (int)x0, b.y0 = (int)y0;
    b.width = (int)(x1 - x0), b.height = (int)(y1 - y0);
    return b;
}
} // namespace

void GenerateSpriteMesh(const Texture2D* texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                        float detail, int32_t alphaTolerance, bool holeDetection, uint32_t extrude, int32_t mode,
                        std::vector<dynamic_array<Vector2f>>* outlinePaths, dynamic_array<SpriteVertex>* vertices,
                        dynamic_array<uint16_t>* indices, Rectf* tightRect)
{
    if (texture == nullptr || texture->GetRawImageData(0) == nullptr)
        return;
    // The pixel read fills rows of the image's width; device padding only affects the texture
    // coordinates.
    const int imageWidth = texture->GetDataWidth(), imageHeight = texture->GetDataHeight();
    const float W = (float)std::max(texture->GetGLWidth(), 1), H = (float)std::max(texture->GetGLHeight(), 1);
    const PixelBlock b = ClipPixelBlock(rect, imageWidth, imageHeight);
    if (b.width <= 0 || b.height <= 0)
    {
        ErrorStringObject("Sprite rectangle lies outside its texture; no outline is made", texture->GetInstanceID());
        return;
    }

    dynamic_array<ColorRGBA32> block(kMemDefault);
    {
        // The inner scope frees the full image as soon as the block is cut out of it, before the
        // tracer runs.
        dynamic_array<ColorRGBA32> image(kMemDefault);
        image.resize_uninitialized((size_t)imageWidth * imageHeight);
        if (!texture->GetPixels32(0, image.data()))
            return;
        block.resize_uninitialized((size_t)b.width * b.height);
        for (int y = 0; y < b.height; ++y)
            std::memcpy(block.data() + (size_t)y * b.width, image.data() + (size_t)(b.y0 + y) * imageWidth + b.x0,
                        (size_t)b.width * sizeof(ColorRGBA32));
    }

    // From 0 up, detail is turned round for the tracer: 0.25 becomes 0.75, and 1 or more becomes
    // 0. A negative value, such as the -1 from Initialize, goes through unchanged.
    if (detail >= 0.0f)
        detail = 1.0f - std::min(detail, 1.0f);
    const int traceExtrude = extrude == 0 ? 1 : (int)std::min<uint32_t>(extrude, 32);
    // Clamping comes before the narrowing, as 300 would otherwise wrap to 44 instead of giving
    // 255.
    const uint8_t threshold = (uint8_t)std::clamp<int32_t>(alphaTolerance, 0, 255);
    OutlineTracer tracer;
    GenerateOutline(tracer, reinterpret_cast<const uint8_t*>(block.data()), b.width, b.height, detail, threshold,
                    holeDetection, traceExtrude, 1.0f, mode);

    // The pivot in block pixels: the rectangle's centre moved by the offset, measured from the
    // block's corner (the block may have been cut at the texture's edges).
    const float px = rect.x + rect.width * 0.5f + offset.x - (float)b.x0;
    // With rect.y -4, height 64 and no offset the block starts at row 0 and py is 28, not the 32
    // of an uncut rectangle.
    const float py = rect.y + rect.height * 0.5f + offset.y - (float)b.y0;
    const float s = 1.0f / pixelsToUnits;

    if (outlinePaths != nullptr)
    {
        outlinePaths->resize(tracer.paths.size(), dynamic_array<Vector2f>(kMemDynamicArray));
        for (size_t i = 0; i < tracer.paths.size(); ++i)
        {
            const OutlineVertexArray& points = tracer.paths[i].points;
            dynamic_array<Vector2f>& out = (*outlinePaths)[i];
            out.resize_uninitialized(points.size());
            for (size_t k = 0; k < points.size(); ++k)
                out[k] = Vector2f((points[k].x - px) * s, (points[k].y - py) * s);
        }
    }

    if (vertices != nullptr && indices != nullptr)
    {
        dynamic_array<Vector2f> points(kMemTempAlloc);
        dynamic_array<int> triangles(kMemTempAlloc);
        // Indices are 16 bits wide, so 65536 points, numbered 0 to 65535, are the most that fit.
        // On failure neither array is touched, which Initialize relies on to see that no mesh was
        // made.
        if (TessellateOutline(tracer.paths, points, triangles) && !triangles.empty() && points.size() <= 65536)
        {
            vertices->clear();
            indices->clear();
            // Copying from the back reverses each triangle's winding as well as their order: 0 1
            // 2, 0 2 3 becomes 3 2 0, 2 1 0.
            indices->resize_uninitialized(triangles.size());
            for (size_t i = 0; i < triangles.size(); ++i)
                (*indices)[i] = (uint16_t)triangles[triangles.size() - 1 - i];
            vertices->reserve(points.size());
            // Positions are relative to the pivot, but texture coordinates need the texture's own
            // pixels: point x 6 in a block from column 10 of a 64 wide texture gives u = 16 / 64 =
            // 0.25.
            for (const Vector2f& p : points)
                vertices->push_back(SpriteVertex{(p.x - px) * s, (p.y - py) * s, 0.0f, (p.x + (float)b.x0) / W,
                                                 (p.y + (float)b.y0) / H});
        }
    }

    if (tightRect != nullptr)
    {
        Rectf bounds;
        *tightRect = CalculateOutlineBounds(tracer.paths, bounds) ? bounds : Rectf(0, 0, (float)b.width, (float)b.height);
    }
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        uint32_t extrude, int32_t meshType)
{
    if (texture == nullptr)
    {
        ErrorStringObject("A sprite needs a texture", GetInstanceID());
        return;
    }
    SetRectAndPivot(PPtr<Texture2D>(texture), rect, pivot, pixelsToUnits, extrude);
    const PixelBlock block = ClipPixelBlock(rect, texture->GetDataWidth(), texture->GetDataHeight());
    bool tight = false;
    if (texture->GetRawImageData(0) != nullptr && rect.width >= 32.0f && rect.height >= 32.0f && meshType == 1 &&
        block.width > 0 && block.height > 0)
    {
        Rectf t(0, 0, 0, 0);
        // Emptied so that indices present after the call prove a mesh was made; leftovers of an
        // earlier mesh would look like success.
        m_RD.indices.clear();
        GenerateSpriteMesh(texture, pixelsToUnits, m_Rect, m_Offset, -1.0f, 0, true, m_Extrude, 1, nullptr, &m_RD.vertices,
                           &m_RD.indices, &t);
        tight = !m_RD.indices.empty();
        // t is measured from the block's corner, so the block's origin is added to get texture
        // pixels.
        if (tight)
            m_RD.textureRect = Rectf((float)block.x0 + t.x, (float)block.y0 + t.y, t.width, t.height);
    }
    if (!tight)
    {
        GenerateQuadMesh(m_RD, m_Rect, m_Offset, pixelsToUnits, texture->GetGLWidth(), texture->GetGLHeight());
        m_RD.textureRect = m_Rect;
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
}

void Sprite::GenerateOutlinePaths(float detail, int32_t alphaTolerance, bool holeDetection,
                                  std::vector<dynamic_array<Vector2f>>& paths, int32_t extrude) const
{
    const Texture2D* texture = m_RD.texture.IsNull() ? nullptr : m_RD.texture.Get();
    GenerateSpriteMesh(texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance, holeDetection,
                       extrude < 0 ? m_Extrude : (uint32_t)extrude, 1, &paths, nullptr, nullptr, nullptr);
}

void Sprite::ValidateRenderData()
{
    // The negated test also catches NaN, which fails the comparison. The scale is a divisor in
    // GetBounds and GenerateSpriteMesh, so it must be finite and above 0.
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
    {
        ErrorStringFormat("Sprite '%s' has pixels-to-units %g; 100 is used", GetName(), (double)m_PixelsToUnits);
        m_PixelsToUnits = 100.0f;
    }
    const size_t vertexCount = m_RD.vertices.size();
    bool valid = true;
    for (size_t i = 0; valid && i < m_RD.indices.size(); ++i)
        valid = m_RD.indices[i] < vertexCount;
    if (valid)
        return;
    ErrorStringFormat("Sprite '%s' has indices that name vertices it lacks (%u vertices); it draws nothing",
                      GetName(), (unsigned)std::min<size_t>(vertexCount, UINT32_MAX));
    // Emptying the indices is enough, because GetDeviceRenderData and GetVertexCount report no
    // vertices when there are none.
    m_RD.indices.clear();
}
