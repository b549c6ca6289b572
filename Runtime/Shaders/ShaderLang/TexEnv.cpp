/*
 * Keeps texture slots and the textures they show linked both ways, and turns a slot into the
 * record the device binds. A texture holds a list of its slots and each slot holds its index in
 * that list, so the two sides have to change together. Assigning a texture registers the slot, and
 * later changes of UV scale or mip bias travel through the list to the slot and raise its sheet's
 * changed flag. Scale and offset live twice, as plain pairs and as elements 0, 5, 12 and 13 of the
 * column-major matrix. The Prepare methods only read this state.
 */
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedProperty.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

namespace ShaderLang
{
namespace
{
const float kTexEnvIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
DefaultTextureForDimensionFunction* s_DefaultTextureHook = nullptr;

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 0.000001f;
}
} // namespace

const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimCount ? kNames[dimension] : "";
}

bool IsTextureDimensionSupported(int32_t dimension)
{
    return dimension != kTexDim3D || GetGraphicsCaps().supports3DTextures;
}

void SetDefaultTextureForDimensionHook(DefaultTextureForDimensionFunction* hook)
{
    s_DefaultTextureHook = hook;
}

TextureID GetDefaultTextureForDimension(int32_t dimension)
{
    return s_DefaultTextureHook != nullptr ? s_DefaultTextureHook(dimension) : 0;
}

// ---- the texture's user list

void TexEnvTexture::AddTexEnvUser(TexEnv* slot)
{
    // The index handed to the slot is the list size before the push, which is the position the
    // slot is about to take.
    if (slot == nullptr)
        return;
    slot->SetRegistration(this, (int32_t)m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(slot);
}

void TexEnvTexture::RemoveTexEnvUser(TexEnv* slot, int index)
{
    // An index that no longer matches the slot is ignored, so a stale call cannot remove another
    // slot's entry.
    if (slot == nullptr || index < 0 || index >= (int)m_TexEnvUsers.size() || m_TexEnvUsers[index] != slot)
        return;
    // The last slot fills the gap and learns its new index. With A, B, C and A removed, C moves to
    // index 0 and the list is C, B.
    TexEnv* last = m_TexEnvUsers.back();
    m_TexEnvUsers[index] = last;
    last->SetRegistration(this, index);
    m_TexEnvUsers.pop_back();
    // Has to come last: when the slot is itself the last entry, the lines above have just
    // registered it again.
    slot->SetRegistration(nullptr, 0);
}

void TexEnvTexture::NotifyUVScaleChanged()
{
    for (TexEnv* slot : m_TexEnvUsers)
        slot->SetTexelScale(m_UVScaleX, m_UVScaleY);
}

void TexEnvTexture::NotifyMipBiasChanged()
{
    const float bias = GetTexEnvMipBias();
    for (TexEnv* slot : m_TexEnvUsers)
        slot->SetMipBias(bias);
}

void TexEnvTexture::DetachTexEnvUsers()
{
    // OnTextureReleased only resets the slot's own fields. Unregister would shrink the list while
    // this loop walks it.
    for (TexEnv* slot : m_TexEnvUsers)
        slot->OnTextureReleased();
    m_TexEnvUsers.clear();
}

// ---- the slot

TexEnv::TexEnv() = default;

TexEnv::TexEnv(int32_t dimension) : m_Dimension(dimension), m_DeclaredDimension(dimension) {}

TexEnv::~TexEnv()
{
    Unregister();
}

// Leaves the old texture's list first, then resets every field, so a reused slot keeps nothing of
// its former binding. With a matrix property the identity flag is false from the start, because
// the matrix is only read from a sheet in GetMatrix.
void TexEnv::InitFromDefault(const ParsedTextureDefault& textureDefault)
{
    Unregister();
    m_TextureID = 0;
    m_EffectiveTextureID = 0;
    m_OwnerSheet = nullptr;
    m_ScaleOffsetTarget = nullptr;
    m_DefaultTextureName = FastPropertyName(textureDefault.defaultTextureName.c_str()).index;
    memcpy(m_Matrix, kTexEnvIdentityMatrix, sizeof(m_Matrix));
    const bool hasMatrix = !textureDefault.matrixName.empty();
    m_MatrixProperty = hasMatrix ? FastPropertyName(textureDefault.matrixName.c_str()).index : -1;
    m_Scale[0] = m_Scale[1] = 1.0f;
    m_Offset[0] = m_Offset[1] = 0.0f;
    m_IsIdentity = !hasMatrix;
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    m_TexGen = textureDefault.texGenMode;
    m_Dimension = textureDefault.dimension;
    m_DeclaredDimension = textureDefault.dimension;
}

void TexEnv::CopyFrom(const TexEnv& source)
{
    Unregister();
    m_Dimension = source.m_Dimension;
    m_DeclaredDimension = source.m_DeclaredDimension;
    m_TextureID = source.m_TextureID;
    m_EffectiveTextureID = source.m_EffectiveTextureID;
    memcpy(m_Matrix, source.m_Matrix, sizeof(m_Matrix));
    m_MatrixProperty = source.m_MatrixProperty;
    m_Scale[0] = source.m_Scale[0];
    m_Scale[1] = source.m_Scale[1];
    m_Offset[0] = source.m_Offset[0];
    m_Offset[1] = source.m_Offset[1];
    m_IsIdentity = source.m_IsIdentity;
    m_UVScale[0] = source.m_UVScale[0];
    m_UVScale[1] = source.m_UVScale[1];
    m_MipBias = source.m_MipBias;
    m_TexGen = source.m_TexGen;
    m_DefaultTextureName = source.m_DefaultTextureName;
    // The target points into storage the source writes to; sharing it would let this slot's
    // UV-scale updates overwrite the source's vector.
    m_OwnerSheet = nullptr;
    m_ScaleOffsetTarget = nullptr;
    // Registers through the texture rather than copying the pointer and index, since this slot
    // needs a list entry of its own.
    if (source.m_OwnerTexture != nullptr)
        source.m_OwnerTexture->AddTexEnvUser(this);
}

// Gives the effective ID of the slot that the default name refers to, either a built-in one or one
// in the global sheet. A slot that finds itself under that name gets 0, as it has no other texture
// to offer.
TextureID TexEnv::ResolveDefaultTexture() const
{
    if (m_DefaultTextureName == -1)
        return 0;
    const TexEnv* named = nullptr;
    if (IsBuiltinShaderProperty(m_DefaultTextureName))
        named = GetBuiltinTexEnv((uint32_t)m_DefaultTextureName & 0x3FFFFFFFu);
    else
        named = GetGlobalPropertySheet().FindTexEnv(m_DefaultTextureName);
    return named != nullptr && named != this ? named->m_EffectiveTextureID : 0;
}

void TexEnv::SetTexture(TextureID texture, int32_t dimension, TexEnvTexture* object, float* scaleOffsetTarget)
{
    m_ScaleOffsetTarget = scaleOffsetTarget;
    m_TextureID = texture;
    // m_TextureID keeps what was assigned, 0 included, while the effective ID may come from the
    // default and is the one that gets bound.
    m_EffectiveTextureID = texture != 0 ? texture : ResolveDefaultTexture();
    m_Dimension = dimension;
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    if (object == nullptr)
    {
        // A bare texture ID: the previous texture's later UV-scale and mip-bias changes must not
        // reach this binding any more.
        Unregister();
        return;
    }
    m_UVScale[0] = object->GetUVScaleX();
    m_UVScale[1] = object->GetUVScaleY();
    m_MipBias = object->GetTexEnvMipBias();
    // A slot already in this texture's list keeps its place. Otherwise it leaves the old list
    // first, because registering overwrites the owner and index needed to leave it.
    if (m_OwnerTexture != object)
    {
        Unregister();
        object->AddTexEnvUser(this);
    }
    // The binding is already made at this point: a 2D texture given to a cubemap property is
    // reported but stays bound.
    const int32_t textureDimension = object->GetTextureDimension();
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != textureDimension)
        ErrorStringFormat("Error assigning %s texture to %s texture property: Dimensions must match",
                          GetTextureDimensionName(textureDimension), GetTextureDimensionName(m_DeclaredDimension));
}

void TexEnv::AssignTexture(TexEnvTexture* texture, float* texelSizeOut, int32_t builtinVectorIndex)
{
    if (texture == nullptr)
    {
        // The scale-offset target is passed back in so that it survives the assignment. The
        // texel-size outputs are not written when there is no texture.
        SetTexture(0, kTexDimNone, nullptr, m_ScaleOffsetTarget);
        return;
    }
    SetTexture(texture->GetTextureID(), texture->GetTextureDimension(), texture, m_ScaleOffsetTarget);
    const float texelSize[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
                                (float)texture->GetGLHeight()};
    if (texelSizeOut != nullptr)
        memcpy(texelSizeOut, texelSize, sizeof(texelSize));
    if (builtinVectorIndex != -1)
        if (Vector4f* builtin = GetBuiltinVector((uint32_t)builtinVectorIndex))
            *builtin = Vector4f(texelSize[0], texelSize[1], texelSize[2], texelSize[3]);
}

void TexEnv::SetRawTexture(TextureID texture, float uvScaleX, float uvScaleY)
{
    // Only the effective ID is replaced, as that is what PrepareBinding reads. The UV scale comes
    // from the caller because no texture object can supply it.
    m_EffectiveTextureID = texture;
    m_MipBias = 0.0f;
    Unregister();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    m_ScaleOffsetTarget = nullptr;
}

void TexEnv::SetScale(float x, float y)
{
    // Values close to 1 are stored as exactly 1. The identity flag is not raised again here, since
    // an offset or other matrix elements may still differ from identity.
    if (NearlyEqual(x, 1.0f) && NearlyEqual(y, 1.0f))
    {
        m_Scale[0] = m_Scale[1] = 1.0f;
        m_Matrix[0] = m_Matrix[5] = 1.0f;
        return;
    }
    m_Scale[0] = x;
    m_Scale[1] = y;
    m_Matrix[0] = x;
    m_Matrix[5] = y;
    m_IsIdentity = false;
}

void TexEnv::SetOffset(float x, float y)
{
    if (NearlyEqual(x, 0.0f) && NearlyEqual(y, 0.0f))
    {
        m_Offset[0] = m_Offset[1] = 0.0f;
        m_Matrix[12] = m_Matrix[13] = 0.0f;
        return;
    }
    m_Offset[0] = x;
    m_Offset[1] = y;
    m_Matrix[12] = x;
    m_Matrix[13] = y;
    m_IsIdentity = false;
}

// Writes only the four elements that scale and offset own; the rest of the matrix stays as it was.
void TexEnv::RebuildMatrixScaleOffset()
{
    m_Matrix[0] = m_Scale[0];
    m_Matrix[5] = m_Scale[1];
    m_Matrix[12] = m_Offset[0];
    m_Matrix[13] = m_Offset[1];
}

void TexEnv::SetScaleOffsetComponent(int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (component < 2)
        m_Scale[component] = value;
    else
        m_Offset[component - 2] = value;
    // The flag is cleared whatever the value is. Component 3, for instance, sets m_Offset[1] and
    // through the rebuild m_Matrix[13].
    m_IsIdentity = false;
    RebuildMatrixScaleOffset();
}

void TexEnv::SetTexelScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    // The target holds four floats, scale x, scale y, offset x, offset y. With a UV scale of 0.5
    // and a slot scale of 2, the first one becomes 1.
    if (m_ScaleOffsetTarget != nullptr)
    {
        m_ScaleOffsetTarget[0] = x * m_Scale[0];
        m_ScaleOffsetTarget[1] = y * m_Scale[1];
        m_ScaleOffsetTarget[2] = m_Offset[0];
        m_ScaleOffsetTarget[3] = m_Offset[1];
    }
    SetSheetChangedFlag();
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    SetSheetChangedFlag();
}

void TexEnv::SetMatrix(const float matrix[16])
{
    memcpy(m_Matrix, matrix, sizeof(m_Matrix));
    // A property left in place would take precedence in GetMatrix and hide the matrix just copied.
    m_MatrixProperty = -1;
    m_IsIdentity = false;
}

void TexEnv::ResetMatrix()
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
    m_MatrixProperty = -1;
    m_IsIdentity = true;
}

// Does nothing for a slot without a sheet or a sheet without a flag, so texture callbacks can
// reach slots of either kind.
void TexEnv::SetSheetChangedFlag()
{
    if (m_OwnerSheet != nullptr)
        if (bool* flag = m_OwnerSheet->GetOwnerChangedFlag())
            *flag = true;
}

void TexEnv::Unregister()
{
    if (m_OwnerTexture != nullptr)
        m_OwnerTexture->RemoveTexEnvUser(this, m_UserIndex);
    // A list that did not hold the slot at its index must not leave a stale back-reference.
    m_OwnerTexture = nullptr;
    m_UserIndex = 0;
}

void TexEnv::OnTextureReleased()
{
    m_OwnerTexture = nullptr;
    m_UserIndex = 0;
    m_TextureID = 0;
    m_EffectiveTextureID = 0;
    m_Dimension = kTexDimNone;
}

void TexEnv::GetMatrix(int32_t matrixProperty, const PropertySheet* sheet, float out[16], bool& identity) const
{
    // The caller's property wins over the slot's own; only when both are -1 is the stored matrix
    // used.
    const int32_t property = matrixProperty != -1 ? matrixProperty : m_MatrixProperty;
    if (property == -1)
    {
        memcpy(out, m_Matrix, sizeof(m_Matrix));
        identity = m_IsIdentity;
    }
    else
    {
        const PropertySheet& from = sheet != nullptr ? *sheet : GetGlobalPropertySheet();
        int32_t count = 0;
        int32_t source = 0;
        const float* values = from.GetArrayValueProp(property, 16, count, source);
        // Identity goes in first so that a property with fewer than 16 values still gives a full
        // matrix: 4 values replace the first column only. More than 16 are cut off.
        memcpy(out, kTexEnvIdentityMatrix, sizeof(kTexEnvIdentityMatrix));
        memcpy(out, values, (size_t)(count < 16 ? count : 16) * sizeof(float));
        identity = false;
    }
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        // Scales rows 0 and 1 in all four columns, so the translation is scaled too: scale 2,
        // offset 0.5 and UV scale 0.5 give 1 and 0.25.
        for (int column = 0; column < 4; ++column)
        {
            out[column * 4 + 0] *= m_UVScale[0];
            out[column * 4 + 1] *= m_UVScale[1];
        }
        identity = false;
    }
}

void TexEnv::PrepareBinding(int32_t unit, TexEnvBinding& out) const
{
    TextureID texture = m_EffectiveTextureID;
    int32_t dimension = m_Dimension;
    if (texture == 0)
    {
        texture = GetDefaultTextureForDimension(m_DeclaredDimension);
        if (dimension == kTexDimNone || dimension == kTexDimAny)
            dimension = kTexDim2D;
    }
    out.textureID = texture;
    out.textureUnit = (uint32_t)unit;
    out.mipBias = m_MipBias;
    // Bits 0 to 3 hold the dimension and bits 4 to 7 the texgen mode, so dimension 2 with mode 1
    // gives 0x12. Higher bits are kept from the record passed in.
    out.flags = (uint16_t)((out.flags & ~0xFFu) | (uint32_t)(dimension & 15) | ((uint32_t)(m_TexGen & 15) << 4));
}

void TexEnv::PrepareBindingWithMatrix(int32_t unit, int32_t matrixProperty, const PropertySheet* sheet,
                                      TexEnvBinding& out) const
{
    out = TexEnvBinding();
    // PrepareBinding preserves the bits above the low eight, so they have to start at zero here.
    // Bit 0x100 is then set only for an identity matrix.
    out.flags = 0;
    PrepareBinding(unit, out);
    bool identity = false;
    GetMatrix(matrixProperty, sheet, out.matrix, identity);
    if (identity)
        out.flags |= 0x100;
}
} // namespace ShaderLang
