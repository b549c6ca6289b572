#pragma once
// One texture slot of a property sheet: which texture is bound and how its coordinates are
// scaled, offset and generated. A slot showing a texture object sits in that texture's user list,
// so the texture's UV-scale and mip-bias changes reach it (and the sheet's "_ST" vector) at once.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"

struct TexEnvBinding;

namespace ShaderLang
{
struct ParsedTextureDefault;
class PropertySheet;
class TexEnvTexture;

// Texture dimension codes shared by slots, textures and the device.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
    kTexDimCount = 6,
};
// "NONE", "1D", "2D", "3D", "cubemap", "any"; "" outside the codes.
const char* GetTextureDimensionName(int32_t dimension);
// False only for volume textures on a device without them.
bool IsTextureDimensionSupported(int32_t dimension);

// The built-in default texture of a dimension: the texture layer installs it; 0 until then.
typedef TextureID DefaultTextureForDimensionFunction(int32_t dimension);
void SetDefaultTextureForDimensionHook(DefaultTextureForDimensionFunction* hook);
TextureID GetDefaultTextureForDimension(int32_t dimension);

class TexEnv
{
public:
    // A slot a sheet makes on demand: nothing bound, any dimension accepted.
    TexEnv();
    // One of the shared default slots: bound and declared dimension both the given code.
    explicit TexEnv(int32_t dimension);
    ~TexEnv();
    TexEnv(const TexEnv&) = delete;
    TexEnv& operator=(const TexEnv&) = delete;

    // A slot of a declared texture property: its default texture name (looked up when nothing is
    // assigned), its texture-matrix property (none when the name is empty), dimension and texgen.
    void InitFromDefault(const ParsedTextureDefault& textureDefault);
    // Everything but the owner sheet and target; joins the source's texture's user list.
    void CopyFrom(const TexEnv& source);

    // Binds a texture ID of a dimension; with a texture object the slot follows that texture,
    // without one it leaves the previous texture's user list.
    void SetTexture(TextureID texture, int32_t dimension, TexEnvTexture* object, float* scaleOffsetTarget);
    // Assigns a texture object or none; with a texture, its texel size goes to texelSizeOut (when
    // given) and to the device's built-in vector builtinVectorIndex (when not -1).
    void AssignTexture(TexEnvTexture* texture, float* texelSizeOut, int32_t builtinVectorIndex);
    // A device texture without a texture object (render loops): no user list, no target.
    void SetRawTexture(TextureID texture, float uvScaleX, float uvScaleY);

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    // 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetScaleOffsetComponent(int32_t component, float value);
    // The bound texture's UV scale (the texture calls it when that changes): updates "_ST".
    void SetTexelScale(float x, float y);
    void SetMipBias(float bias);
    void SetTexGen(int32_t mode) { m_TexGen = mode; }
    void SetMatrix(const float matrix[16]);
    // The texture matrix becomes the value of that property (a script names it for a global slot).
    void SetMatrixName(int32_t matrixProperty)
    {
        m_MatrixProperty = matrixProperty;
        m_IsIdentity = false;
    }
    // The slot's own matrix back to identity (no matrix property).
    void ResetMatrix();
    void SetSheetChangedFlag();
    // Leaves the texture's user list (when in one).
    void Unregister();

    // The texture matrix: matrixProperty -1 for the slot's own (or its matrix property's value).
    // The UV scale is multiplied into the first two rows.
    void GetMatrix(int32_t matrixProperty, const PropertySheet* sheet, float out[16], bool& identity) const;
    // The device's binding record for a texture unit; nothing bound gives the default texture of
    // the declared dimension.
    void PrepareBinding(int32_t unit, TexEnvBinding& out) const;
    void PrepareBindingWithMatrix(int32_t unit, int32_t matrixProperty, const PropertySheet* sheet,
                                  TexEnvBinding& out) const;

    int32_t GetDimension() const { return m_Dimension; }
    int32_t GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(int32_t dimension) { m_DeclaredDimension = dimension; }
    TextureID GetTextureID() const { return m_TextureID; }
    TextureID GetEffectiveTextureID() const { return m_EffectiveTextureID; }
    TexEnvTexture* GetOwnerTexture() const { return m_OwnerTexture; }
    int32_t GetUserIndex() const { return m_UserIndex; }
    PropertySheet* GetOwnerSheet() const { return m_OwnerSheet; }
    void SetOwnerSheet(PropertySheet* sheet) { m_OwnerSheet = sheet; }
    float* GetScaleOffsetTarget() const { return m_ScaleOffsetTarget; }
    void SetScaleOffsetTarget(float* target) { m_ScaleOffsetTarget = target; }
    float GetUVScaleX() const { return m_UVScale[0]; }
    float GetUVScaleY() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    const float* GetOwnMatrix() const { return m_Matrix; }
    int32_t GetMatrixProperty() const { return m_MatrixProperty; }
    float GetScaleX() const { return m_Scale[0]; }
    float GetScaleY() const { return m_Scale[1]; }
    float GetOffsetX() const { return m_Offset[0]; }
    float GetOffsetY() const { return m_Offset[1]; }
    bool IsIdentity() const { return m_IsIdentity; }
    int32_t GetTexGen() const { return m_TexGen; }
    int32_t GetDefaultTextureName() const { return m_DefaultTextureName; }
    void SetDefaultTextureName(int32_t name) { m_DefaultTextureName = name; }

private:
    friend class TexEnvTexture;
    // The texture's user list keeps these up to date.
    void SetRegistration(TexEnvTexture* texture, int32_t index)
    {
        m_OwnerTexture = texture;
        m_UserIndex = index;
    }
    // The texture went away: nothing of it stays bound.
    void OnTextureReleased();
    void RebuildMatrixScaleOffset();
    TextureID ResolveDefaultTexture() const;

    int32_t m_Dimension = kTexDimNone;
    int32_t m_DeclaredDimension = kTexDimAny;
    TextureID m_TextureID = 0;
    TextureID m_EffectiveTextureID = 0;
    TexEnvTexture* m_OwnerTexture = nullptr;
    int32_t m_UserIndex = 0;
    PropertySheet* m_OwnerSheet = nullptr;
    float* m_ScaleOffsetTarget = nullptr;
    float m_UVScale[2] = {1.0f, 1.0f};
    float m_MipBias = 0.0f;
    float m_Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t m_MatrixProperty = -1;
    float m_Scale[2] = {1.0f, 1.0f};
    float m_Offset[2] = {0.0f, 0.0f};
    bool m_IsIdentity = true;
    int32_t m_TexGen = 0;
    int32_t m_DefaultTextureName = -1;
};
} // namespace ShaderLang
