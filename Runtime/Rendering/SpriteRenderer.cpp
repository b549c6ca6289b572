/*
 * Draws sprites as coloured, textured triangles through the device's dynamic vertex buffer, either
 * one at a time in Render or as runs of queued draws in RenderBatch. Changing the sprite or
 * loading the object marks the bounds as changed and copies the sprite's texture into the property
 * block; both drawing paths apply that block before issuing geometry. The tint is read from the
 * renderer at draw time and converted to device bytes. Class setup also installs an animation
 * binding that swaps sprites and arranges for the default material to be looked up lazily.
 */
#include "Runtime/Rendering/SpriteRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

KAVRA_IMPLEMENT_SERIALIZE(SpriteRenderer)

namespace
{
// These three channels fix the vertex layout that Render writes by hand, so a change here needs
// matching offsets and stride there.
constexpr uint32_t kSpriteChannels =
    (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
// Key of the binding in the animation table; registration and removal must use the same number.
constexpr int32_t kSpriteBindingType = 23;

const FastPropertyName kMainTex("_MainTex");
const FastPropertyName kMainTexTexelSize("_MainTex_TexelSize");

PPtr<Material> s_DefaultMaterial;
// Asked for by the engine's start and looked up at the first use: loading the material converts
// and compiles its shader, which a game without sprites never needs.
bool s_DefaultMaterialPending = false;

// Object-reference curves on "m_Sprite" swap the sprite.
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    // Only object-reference curves apply to this binding, so float reads give 0 and float writes
    // are ignored.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const override
    {
        // Going through SetSprite, and not the field, keeps bounds and texture properties in step
        // with the animated sprite; a target of another class is ignored.
        if (SpriteRenderer* renderer = Target(bind))
            renderer->SetSprite(PPtr<Sprite>(instanceID));
    }
    int32_t GetPPtrValue(const BoundCurve& bind) const override
    {
        const SpriteRenderer* renderer = Target(bind);
        return renderer != nullptr ? renderer->GetSprite().GetInstanceID() : 0;
    }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        // Accepts the attribute only as an object-reference curve; a float curve named "m_Sprite"
        // is refused.
        if (attribute != "m_Sprite" || !isPPtrCurve)
            return false;
        binding.attribute = 0;
        return true;
    }
    int32_t BindValue(Object&, const GenericBinding&, uint32_t& boundAttribute) const override
    {
        // There is a single bindable attribute, so its index is 0, and the returned class tells
        // the caller which kind of object the curve refers to.
        boundAttribute = 0;
        return ClassID_Sprite;
    }

private:
    static SpriteRenderer* Target(const BoundCurve& bind)
    {
        // The class check must precede the static_cast, since the bound object may be null or of
        // another class.
        Object* target = bind.targetObject;
        if (target == nullptr || target->GetClassID() != ClassID_SpriteRenderer)
            return nullptr;
        return static_cast<SpriteRenderer*>(target);
    }
};

SpriteRendererAnimationBinding* s_SpriteAnimationBinding = nullptr;

// Checks the renderer type before the downcast, so a null or non-sprite renderer yields null.
SpriteRenderer* AsSpriteRenderer(RendererBase* renderer)
{
    return renderer != nullptr && renderer->GetRendererType() == kRendererSprite ? static_cast<SpriteRenderer*>(renderer)
                                                                                   : nullptr;
}

// A non-null result also proves that draw.renderer is a SpriteRenderer, which DrawBatchRange
// relies on for its unchecked cast.
Sprite* ResolveSprite(const BatchedDraw& draw)
{
    SpriteRenderer* renderer = AsSpriteRenderer(draw.renderer);
    if (renderer == nullptr || renderer->GetSprite().IsNull())
        return nullptr;
    return renderer->GetSprite().Get();
}

// Draws one run in a single dynamic batch. The index and vertex totals come from RenderBatch and
// must cover every sprite drawn from the range; entries without a sprite may lie in between and
// are skipped again here.
void DrawBatchRange(const BatchedDraw* draws, int32_t count, uint32_t indices, uint32_t vertices,
                    const VertexChannelBindings& bindings)
{
    GfxDevice& device = GetGfxDevice();
    // Properties are set once for the run, from its first draw, so the draws of a run share one
    // texture; only matrix and tint vary per sprite.
    if (SpriteRenderer* first = AsSpriteRenderer(draws[0].renderer))
        first->ApplyCustomProperties(device);
    // Taken before the batch opens so that each sprite drawn can be stamped with it; the fence
    // itself is inserted after the batch has ended. When the batch can't begin, no sprite is
    // stamped.
    const uint32_t fence = device.GetNextCpuFence();
    if (!device.BeginDynamicBatching(bindings, kSpriteChannels, vertices, indices, kPrimitiveKindTriangles))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        Sprite* sprite = ResolveSprite(draws[i]);
        if (sprite == nullptr || sprite->GetIndexCount() == 0)
            continue;
        sprite->SetCurrentCPUFence(fence);
        const SpriteRenderData data = sprite->GetDeviceRenderData();
        // The colour is converted per sprite, which lets differently tinted sprites share a batch.
        device.DynamicBatchSprite(&draws[i].world, &data,
                                  ConvertColorForDevice(static_cast<SpriteRenderer*>(draws[i].renderer)->GetColor()));
    }
    device.SetScaleParam(1.0f);
    device.EndDynamicBatching(0);
    device.InsertCpuFence();
}

// Clamps to 0..1. The negated comparison also sends NaN to 0, which a plain "value <= 0" would let
// through to the byte cast.
float Channel(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}
} // namespace

ColorRGBA32 ConvertColorForDevice(const ColorRGBAf& color)
{
    ColorRGBAf c = color;
    // Only the colour channels are converted; alpha is not gamma-encoded and passes unchanged.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    // Adding 0.5 rounds to the nearest byte where the cast would truncate: 0.5 gives 127.5 + 0.5 =
    // 128, and 1.0 gives 255.5, cut to 255.
    const uint8_t r = (uint8_t)(Channel(c.r) * 255.0f + 0.5f), g = (uint8_t)(Channel(c.g) * 255.0f + 0.5f),
                  b = (uint8_t)(Channel(c.b) * 255.0f + 0.5f), a = (uint8_t)(Channel(c.a) * 255.0f + 0.5f);
    if (GetGraphicsCaps().swapVertexColorRedBlue)
        return ColorRGBA32(b, g, r, a);
    return ColorRGBA32(r, g, b, a);
}

// Sprites start out neither casting nor receiving shadows.
SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    m_CastShadows = false;
    m_ReceiveShadows = false;
}

void SpriteRenderer::InitializeClass()
{
    // Unregistering first keeps a repeated call from leaving the callback registered twice; the
    // binding object is likewise created only once.
    GetGlobalCallbacks().afterEngineInit.Unregister(&SpriteRenderer::LoadDefaultSpriteMaterial);
    GetGlobalCallbacks().afterEngineInit.Register(&SpriteRenderer::LoadDefaultSpriteMaterial);
    if (s_SpriteAnimationBinding == nullptr)
        s_SpriteAnimationBinding = new SpriteRendererAnimationBinding();
    AnimationBindingTable::RegisterCustomBinding(ClassID_SpriteRenderer, kSpriteBindingType, s_SpriteAnimationBinding);
}

void SpriteRenderer::CleanupClass()
{
    GetGlobalCallbacks().afterEngineInit.Unregister(&SpriteRenderer::LoadDefaultSpriteMaterial);
    // The table entry is cleared before the binding is deleted, so the table never points at freed
    // memory. It is left alone if another binding has taken the key since.
    if (AnimationBindingTable::GetCustomBinding(kSpriteBindingType) == s_SpriteAnimationBinding)
        AnimationBindingTable::RegisterCustomBinding(ClassID_SpriteRenderer, kSpriteBindingType, nullptr);
    delete s_SpriteAnimationBinding;
    s_SpriteAnimationBinding = nullptr;
    s_DefaultMaterial = PPtr<Material>();
    s_DefaultMaterialPending = false;
}

// Drops any earlier material and only marks the lookup as due; GetDefaultSpriteMaterial does the
// work.
void SpriteRenderer::LoadDefaultSpriteMaterial()
{
    s_DefaultMaterial = PPtr<Material>();
    s_DefaultMaterialPending = true;
}

Material* SpriteRenderer::GetDefaultSpriteMaterial()
{
    if (s_DefaultMaterialPending)
    {
        // Cleared before the lookup, so a missing resource is not searched for again on each call;
        // the result stays null until LoadDefaultSpriteMaterial runs again.
        s_DefaultMaterialPending = false;
        Object* material = GetBuiltinResourceManager().GetResource(ClassID_Material, "Sprites-Default.mat");
        // The class is checked before the cast, so a resource of another type counts as missing.
        s_DefaultMaterial = PPtr<Material>(material != nullptr && material->GetClassID() == ClassID_Material
                                               ? static_cast<Material*>(material)
                                               : nullptr);
    }
    return s_DefaultMaterial.IsNull() ? nullptr : s_DefaultMaterial.Get();
}

Sprite* SpriteRenderer::GetSpritePtr() const
{
    return m_Sprite.IsNull() ? nullptr : m_Sprite.Get();
}

// Loading writes m_Sprite directly, bypassing SetSprite, so the bounds and texture properties that
// depend on it are refreshed here.
void SpriteRenderer::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    BoundsChanged();
    UpdateTextureProperties();
}

void SpriteRenderer::SmartReset()
{
    SetMaterialCount(1);
    // The slot exists even when the default material is missing; it then holds a null reference.
    SetMaterial(PPtr<Material>(GetDefaultSpriteMaterial()), 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    UpdateTextureProperties();
}

// Without a sprite the block keeps its previous values, which does no harm as both drawing paths
// skip such a renderer.
void SpriteRenderer::UpdateTextureProperties()
{
    Sprite* sprite = GetSpritePtr();
    if (sprite == nullptr)
        return;
    MaterialPropertyBlock& block = GetOrCreateCustomProperties();
    const PPtr<Texture2D> textureRef = sprite->GetRenderData().texture;
    Texture2D* texture = textureRef.IsNull() ? nullptr : textureRef.Get();
    // These defaults are written when the sprite has no texture, replacing what an earlier sprite
    // left in the block.
    TextureID id = 0;
    Vector4f texelSize(0, 0, 0, 0);
    if (texture != nullptr)
    {
        id = texture->GetTextureID();
        // Holds the size of one texel in x and y, then the texture's width and height.
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
                             (float)texture->GetGLHeight());
    }
    block.ReplaceTexture(kMainTex, kTexDimension2D, id);
    block.ReplaceVector(kMainTexTexelSize, texelSize);
    // Comes after both replacements, so the hash reflects the new texture and texel size.
    ComputeCustomPropertiesHash();
}

AABB SpriteRenderer::ComputeLocalBounds()
{
    const Sprite* sprite = GetSpritePtr();
    return sprite != nullptr ? sprite->GetBounds() : AABB::zero;
}

// Refreshes the matrix only when the transform is dirty and the local box only when the bounds are
// dirty. The world box is rebuilt on each call because it depends on both.
void SpriteRenderer::UpdateTransformInfo()
{
    Transform* transform = GetRenderTransform();
    if (m_TransformDirty)
    {
        if (transform != nullptr)
        {
            // Only the mirrored flag of the computed type survives; non-uniform scale is then
            // forced on.
            const int32_t type = transform->CalculateTransformMatrix(m_WorldMatrix);
            // The batch bakes the whole matrix into the vertices: treat every scale as non-uniform.
            m_TransformType = (type & kMirroredScale) | kNonUniformScale;
        }
        else
        {
            m_WorldMatrix.SetIdentity();
            m_TransformType = kNonUniformScale;
        }
        m_InverseScale = 1.0f;
    }
    if (m_BoundsDirty)
        m_LocalAABB = ComputeLocalBounds();
    TransformAABBByCorners(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

// Draws this sprite alone by copying its mesh, untransformed, into a chunk of the dynamic buffer.
// The subset index is ignored, as a sprite has one mesh.
void SpriteRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    Sprite* sprite = GetSpritePtr();
    if (sprite == nullptr || sprite->GetIndexCount() == 0)
        return;
    const SpriteRenderData data = sprite->GetDeviceRenderData();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.ReserveChunk(kSpriteChannels, data.vertexCount, data.indexCount, kDrawIndexedTriangles, &vertices,
                          &indices) ||
        vertices == nullptr || indices == nullptr)
        return;
    // One tint serves the whole sprite, so it is converted once outside the loop.
    const ColorRGBA32 color = ConvertColorForDevice(m_Color);
    uint8_t* out = static_cast<uint8_t*>(vertices);
    // Each vertex takes 24 bytes: position at 0 (12), colour at 12 (4), texture coordinates at 16
    // (8).
    for (uint32_t i = 0; i < data.vertexCount; ++i, out += 24)
    {
        const SpriteVertex& v = data.vertices[i];
        std::memcpy(out, &v.x, 12);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, &v.u, 8);
    }
    // Indices are 16-bit, hence two bytes each.
    std::memcpy(indices, data.indices, (size_t)data.indexCount * 2);
    vbo.CommitChunk(data.vertexCount, data.indexCount);
    // The chunk must be committed and the properties applied before DrawChunk uses them.
    ApplyCustomProperties(device);
    vbo.DrawChunk(bindings);
}

// Gathers consecutive draws until the next sprite would pass a limit, then draws the run and
// starts another at that sprite. With 900, 900 and 600 indices, the third would make 2400, above
// 2048, so the first two go out together and the third opens a new run.
void SpriteRenderer::RenderBatch(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings)
{
    if (draws == nullptr || count <= 0)
        return;
    int32_t start = 0;
    uint32_t indices = 0, vertices = 0;
    int32_t i = 0;
    while (i < count)
    {
        Sprite* sprite = ResolveSprite(draws[i]);
        if (sprite == nullptr)
        {
            // Draws without a sprite add nothing to the totals and don't end the run.
            ++i;
            continue;
        }
        const uint32_t spriteIndices = sprite->GetIndexCount(), spriteVertices = sprite->GetVertexCount();
        if (indices + spriteIndices <= kMaxBatchIndices && vertices + spriteVertices <= kMaxBatchVertices)
        {
            indices += spriteIndices;
            vertices += spriteVertices;
            ++i;
        }
        else if (indices != 0)
        {
            // i is not advanced: the sprite that did not fit is examined again against empty
            // totals.
            DrawBatchRange(draws + start, i - start, indices, vertices, bindings);
            start = i;
            indices = vertices = 0;
        }
        else
        {
            // Reached with no indices pending, so this sprite alone exceeds a limit. A sprite of
            // 3000 indices after a pending run first flushes that run, then arrives here on the
            // next pass.
            DrawBatchRange(draws + i, 1, spriteIndices, spriteVertices, bindings);
            start = ++i;
        }
    }
    // Draws the last run, which no oversized successor has flushed.
    if (indices != 0)
        DrawBatchRange(draws + start, count - start, indices, vertices, bindings);
}
