// The OpenGL device's fixed-function texture units: texture binding with the right target
// enabled, sampling parameters, texture matrices and coordinate generation, and the texture
// combiners built from packed combiner words. Every call goes through the per-unit mirror.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// Indexed by a texture's dimension number. Entries 0 and 5 have no target, and the zero there
// tells SetTextureByID to leave the unit alone.
const GLenum kDimensionTarget[6] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, 0};
const GLenum kCombineSource[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLenum kCombineOperand[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
// An alpha combiner accepts only alpha operands, so the colour selectors fold onto them: 0 and 1
// both give GL_SRC_ALPHA, 2 and 3 both give GL_ONE_MINUS_SRC_ALPHA. The same two operand bits thus
// work in either word.
const GLenum kCombineOperandAlpha[4] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const GLenum kCombineOp2[8] = {GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE,
                               GL_DOT3_RGB, GL_DOT3_RGBA};
// Three-argument operations, indexed by bits 5-6 of an operation byte that has 0x80 set. Entry 0
// is a standard combiner operation; the other three need the ATI extension.
const GLenum kCombineOpATI[4] = {GL_INTERPOLATE, GL_MODULATE_ADD_ATI, GL_MODULATE_SIGNED_ADD_ATI,
                                 GL_MODULATE_SUBTRACT_ATI};
// The same index for the four-argument combiner. Entry 3 is empty because that combiner has no
// subtracting form here, and IsCombineModeSupported refuses it when the ATI extension is missing.
const GLenum kCombineOpNV[4] = {GL_INTERPOLATE, GL_ADD, GL_ADD_SIGNED, 0};
const GLenum kWrap[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const GLenum kMipFilter[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};

int FixedFunctionUnitCount()
{
    // The cap of 16 matches the bound the methods below put on an index into m_TextureUnits.
    return std::min(GetGraphicsCaps().maxTextureUnits, 16);
}

bool SelectUnits()
{
    // With a single image unit, or without the entry point, there is nothing to select and GL
    // calls stay on the one active unit.
    return GetGraphicsCaps().maxTextureImageUnits > 1 && gGL.glActiveTextureARB != nullptr;
}

void DisableAllTargets()
{
    // For a unit whose enabled target is unknown (mirror.target == -1), where turning off one
    // remembered target is not enough.
    gGL.glDisable(GL_TEXTURE_1D);
    gGL.glDisable(GL_TEXTURE_2D);
    gGL.glDisable(GL_TEXTURE_CUBE_MAP);
    // GL_TEXTURE_3D is an invalid name to a driver without 3D textures, so it is passed only when
    // they are supported.
    if (GetGraphicsCaps().supports3DTextures)
        gGL.glDisable(GL_TEXTURE_3D);
}

// One texture-environment value of the active unit, sent only when the unit's mirror holds another.
void SetEnv(int32_t* mirror, GLenum pname, GLint value)
{
    // Gives each known name a fixed place in the mirror, which must hold at least 21 values. The
    // mirror passed in has to belong to the active unit, because the GL call goes there.
    int32_t slot;
    switch (pname)
    {
    case GL_TEXTURE_ENV_MODE: slot = 0; break;
    case GL_COMBINE_RGB: slot = 1; break;
    case GL_COMBINE_ALPHA: slot = 2; break;
    case GL_SOURCE0_RGB: slot = 3; break;
    case GL_SOURCE1_RGB: slot = 4; break;
    case GL_SOURCE2_RGB: slot = 5; break;
    case GL_SOURCE3_RGB_NV: slot = 6; break;
    case GL_SOURCE0_ALPHA: slot = 7; break;
    case GL_SOURCE1_ALPHA: slot = 8; break;
    case GL_SOURCE2_ALPHA: slot = 9; break;
    case GL_SOURCE3_ALPHA_NV: slot = 10; break;
    case GL_OPERAND0_RGB: slot = 11; break;
    case GL_OPERAND1_RGB: slot = 12; break;
    case GL_OPERAND2_RGB: slot = 13; break;
    case GL_OPERAND3_RGB_NV: slot = 14; break;
    case GL_OPERAND0_ALPHA: slot = 15; break;
    case GL_OPERAND1_ALPHA: slot = 16; break;
    case GL_OPERAND2_ALPHA: slot = 17; break;
    case GL_OPERAND3_ALPHA_NV: slot = 18; break;
    case GL_RGB_SCALE: slot = 19; break;
    case GL_ALPHA_SCALE: slot = 20; break;
    // A name without a slot is sent each time, unmirrored.
    default: gGL.glTexEnvi(GL_TEXTURE_ENV, pname, value); return;
    }
    if (mirror[slot] == value)
        return;
    mirror[slot] = value;
    // Slots 19 and 20 are the two scales, which go out as floats.
    if (slot >= 19)
        gGL.glTexEnvf(GL_TEXTURE_ENV, pname, (float)value);
    else
        gGL.glTexEnvi(GL_TEXTURE_ENV, pname, value);
}

// One combiner word on the active unit; alpha selects the alpha forms of the names.
void ApplyCombinerWord(int32_t* env, uint32_t word, bool alpha)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum* operands = alpha ? kCombineOperandAlpha : kCombineOperand;
    // Bits 0-1 and 2-3 hold source and operand of argument B, bits 8-15 the operation, 16-17 and
    // 18-19 source and operand of A, and 24-31 the scale. For example, colour word 0x02040101 is
    // previous alpha (A byte 0x04) modulated (0x01) with texture colour (B byte 0x01), times 2.
    const GLenum srcA = kCombineSource[(word >> 16) & 3], opA = operands[(word >> 18) & 3];
    const GLenum srcB = kCombineSource[word & 3], opB = operands[(word >> 2) & 3];
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum source0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    const GLenum source1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB, operand1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    const GLenum source2 = alpha ? GL_SOURCE2_ALPHA : GL_SOURCE2_RGB, operand2 = alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB;
    const GLenum source3 = alpha ? GL_SOURCE3_ALPHA_NV : GL_SOURCE3_RGB_NV;
    const GLenum operand3 = alpha ? GL_OPERAND3_ALPHA_NV : GL_OPERAND3_RGB_NV;
    const uint32_t op = (word >> 8) & 0xFF;
    if (!alpha)
        SetEnv(env, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if ((op & 0x80) == 0)
    {
        uint32_t index = op & 0x7F;
        // GL_DOT3_RGB is not an alpha operation, so index 6 in an alpha word becomes index 0, a
        // plain replace by argument A.
        if (alpha && (index & 7) == 6)
            index = 0;
        // The index can reach 127 while the table has eight entries; anything from 8 up becomes
        // GL_REPLACE.
        SetEnv(env, combine, (GLint)(index < 8 ? kCombineOp2[index] : GL_REPLACE));
        SetEnv(env, source0, (GLint)srcA);
        SetEnv(env, operand0, (GLint)opA);
        SetEnv(env, source1, (GLint)srcB);
        SetEnv(env, operand1, (GLint)opB);
    }
    else
    {
        // With 0x80 set, the rest of the operation byte describes a third argument C: bits 0-1 its
        // source, bit 3 one-minus, bits 5-6 the operation. C is read from alpha only. For example,
        // 0xA1 gives sub 1 and the texture as source, so the result is A x texture alpha + B.
        const GLenum srcC = kCombineSource[op & 3];
        const GLenum opC = (op & 0x08) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        const uint32_t sub = (op >> 5) & 3;
        // Interpolation, A x C + B x (1 - C), belongs to the standard combiner, so sub 0 comes
        // here even without the ATI extension.
        if (sub == 0 || caps.supportsCombine3ATI)
        {
            SetEnv(env, combine, (GLint)kCombineOpATI[sub]);
            SetEnv(env, source0, (GLint)srcA);
            SetEnv(env, operand0, (GLint)opA);
            SetEnv(env, source1, (GLint)srcB);
            SetEnv(env, operand1, (GLint)opB);
            SetEnv(env, source2, (GLint)srcC);
            SetEnv(env, operand2, (GLint)opC);
        }
        else
        {
            // A x C + B on the four-argument combiner, with the fourth argument 1 x 0.
            SetEnv(env, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
            // This combiner computes argument 0 x argument 1 + argument 2 x argument 3. C
            // therefore moves to place 1 and B to place 2, the reverse of the branch above.
            SetEnv(env, source0, (GLint)srcA);
            SetEnv(env, operand0, (GLint)opA);
            SetEnv(env, source2, (GLint)srcB);
            SetEnv(env, operand2, (GLint)opB);
            SetEnv(env, source1, (GLint)srcC);
            SetEnv(env, operand1, (GLint)opC);
            // In the colour word, a zero source read through a one-minus operand yields 1, so the
            // second product is just B.
            SetEnv(env, source3, GL_ZERO);
            SetEnv(env, operand3, GL_ONE_MINUS_SRC_COLOR);
            SetEnv(env, combine, (GLint)kCombineOpNV[sub]);
        }
    }
    // A scale byte of 0 stands for 1, since GL does not accept a scale of zero.
    const uint32_t scale = (word >> 24) & 0xFF;
    SetEnv(env, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, (GLint)(scale == 0 ? 1 : scale));
}
} // namespace

// Tests the same bits that ApplyCombinerWord decodes: 0x8000 is the operation's 0x80, and bits
// 13-14 are its sub-operation. For example, 0x8000 (sub 0) passes everywhere, 0xA100 (sub 1) needs
// either extension, and 0xE000 (sub 3) needs the ATI one.
bool GfxDeviceGL::IsCombineModeSupported(uint32_t combineMode)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t sub = (combineMode >> 13) & 3;
    if ((combineMode & 0x8000) && sub != 0 && !caps.supportsCombine3ATI)
        return caps.supportsCombine4NV && sub != 3;
    return true;
}

uint32_t GfxDeviceGL::TextureIDToGLName(TextureID texture)
{
    // Textures register their GL names in the device's native-texture map.
    const intptr_t name = GetNativeTextureID(texture);
    // A native value that is zero, negative or wider than 32 bits becomes 0, which the callers
    // take as no texture.
    return name > 0 && name <= (intptr_t)0xFFFFFFFF ? (GLuint)name : 0;
}

void GfxDeviceGL::SelectTextureUnit(int32_t unit)
{
    // m_ActiveTextureUnit has to follow each unit change, because a stale value would skip a
    // needed switch and send later calls to the wrong unit.
    if (unit == m_ActiveTextureUnit || !SelectUnits())
        return;
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    m_ActiveTextureUnit = unit;
}

// Brings the unit's enabled target, bound name and LOD bias in line with the request, each
// compared with the mirror separately. An invalid unit or dimension, or a texture without a GL
// name, returns early and leaves the earlier binding in place. An infinite bias means keep the
// current one.
void GfxDeviceGL::SetTextureByID(int32_t shaderType, int32_t unit, TextureID texture, int32_t dimension, float bias)
{
    if (unit < 0 || unit >= 16 || dimension < 0 || dimension > 5)
        return;
    const GLuint name = TextureIDToGLName(texture);
    if (name == 0)
        return;
    TextureUnitMirror& mirror = m_TextureUnits[unit];
    const GLenum target = kDimensionTarget[dimension];
    if (target == 0)
        return;
    // The unit is selected only for a call that needs it: a pass set up again with the textures it
    // already has bound makes no call at all (selecting a unit alone makes the driver look at
    // every texture binding again at the next draw).
    if (FragmentStageProgrammed())
        mirror.target = -1;
    else if (mirror.target != dimension && unit < FixedFunctionUnitCount())
    {
        SelectTextureUnit(unit);
        // Fixed-function GL samples the highest-ranking enabled target, cube map before 3D before
        // 2D before 1D. The old target must go off first, or a leftover cube map would hide a new
        // 2D texture.
        if (mirror.target == -1)
            DisableAllTargets();
        else if (mirror.target > 0 && kDimensionTarget[mirror.target] != 0)
            gGL.glDisable(kDimensionTarget[mirror.target]);
        gGL.glEnable(target);
        mirror.target = dimension;
    }
    // GL ties a texture name to one target at its first bind, so comparing the name alone is
    // enough.
    if (mirror.texture != (int32_t)name)
    {
        SelectTextureUnit(unit);
        gGL.glBindTexture(target, name);
        mirror.texture = (int32_t)name;
    }
    // The bias is state of the unit, not of the texture, and so is mirrored per unit.
    if (!std::isinf(bias) && bias != mirror.bias && GetGraphicsCaps().supportsLodBias)
    {
        SelectTextureUnit(unit);
        gGL.glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
        mirror.bias = bias;
    }
}

void GfxDeviceGL::SetTextureParams(TextureID texture, int32_t dimension, int32_t filterMode, int32_t wrapMode,
                                   int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace)
{
    if (dimension < 1 || dimension > 4 || TextureIDToGLName(texture) == 0)
        return;
    // Infinity leaves unit 0's bias untouched. When the texture is already bound there, this call
    // may select no unit at all, hence the explicit selection that follows.
    SetTextureByID(kShaderFragment, 0, texture, dimension, INFINITY);
    // The parameters below go to the texture bound on the active unit.
    SelectTextureUnit(0);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = kDimensionTarget[dimension];
    // The level is held between 1 and the driver's maximum: with a maximum of 8, a request for 16
    // gives 8 and a request for 0 gives 1.
    if (caps.supportsAnisotropy && dimension != 3)
        gGL.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            (float)std::max(1, std::min(anisoLevel, caps.maxAnisotropy)));
    const GLint wrap = (GLint)kWrap[wrapMode == 1 ? 1 : 0];
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    gGL.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    // Only volume and cube textures have a third coordinate to wrap.
    if (dimension == 3 || dimension == 4)
        gGL.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    if (filterMode == 2 && !hasMipMaps)
        filterMode = 1;
    const GLint mag = filterMode == 0 ? GL_NEAREST : GL_LINEAR;
    const int mip = filterMode < 0 ? 0 : filterMode > 2 ? 2 : filterMode;
    gGL.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    // A texture without mipmaps must not get a mipmap filter, since GL would treat it as
    // incomplete; it uses the magnification filter for both. With mipmaps, filterMode 1 gives
    // GL_LINEAR and GL_LINEAR_MIPMAP_NEAREST.
    gGL.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMaps ? (GLint)kMipFilter[mip] : mag);
}

// Matrix and coordinate generation calls act on the active unit, so the given unit must be the
// active one when they are made.
void GfxDeviceGL::SetTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode, bool identity,
                                      const float matrix[16])
{
    if (unit < 0 || unit >= 16)
        return;
    TextureUnitMirror& mirror = m_TextureUnits[unit];
    // Most stages keep the identity: loading it again is three calls per stage and pass.
    if (unit < FixedFunctionUnitCount() && matrix != nullptr && !(identity && mirror.identityMatrix == 1))
    {
        // The matrix mode goes back to GL_MODELVIEW, so that matrix loads elsewhere do not land in
        // the texture matrix.
        gGL.glMatrixMode(GL_TEXTURE);
        gGL.glLoadMatrixf(matrix);
        gGL.glMatrixMode(GL_MODELVIEW);
        mirror.identityMatrix = identity ? 1 : 0;
    }
    // A vertex shader writes its own texture coordinates, so generation is turned off.
    if (IsShaderActive(kShaderVertex))
        texGenMode = 0;
    if (mirror.texGen == texGenMode)
        return;
    switch (texGenMode)
    {
        case 1:
            gGL.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            gGL.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            gGL.glEnable(GL_TEXTURE_GEN_S);
            gGL.glEnable(GL_TEXTURE_GEN_T);
            // A sphere map yields only S and T; R may still be on from an earlier mode.
            gGL.glDisable(GL_TEXTURE_GEN_R);
            break;
        case 2:
        {
            // This plane makes R the object-space z.
            static const float plane[4] = {0, 0, 1, 0};
            gGL.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            gGL.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            gGL.glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
            gGL.glTexGenfv(GL_R, GL_OBJECT_PLANE, plane);
            gGL.glEnable(GL_TEXTURE_GEN_S);
            gGL.glEnable(GL_TEXTURE_GEN_T);
            gGL.glEnable(GL_TEXTURE_GEN_R);
            break;
        }
        case 3:
        case 4:
        case 5:
        {
            const GLint mode = texGenMode == 3 ? GL_EYE_LINEAR : texGenMode == 4 ? GL_REFLECTION_MAP : GL_NORMAL_MAP;
            gGL.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
            gGL.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
            gGL.glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
            gGL.glEnable(GL_TEXTURE_GEN_S);
            gGL.glEnable(GL_TEXTURE_GEN_T);
            gGL.glEnable(GL_TEXTURE_GEN_R);
            break;
        }
        default:
            // An unknown mode is recorded as 0, so a later request for 0 finds generation already
            // off.
            texGenMode = 0;
            gGL.glDisable(GL_TEXTURE_GEN_S);
            gGL.glDisable(GL_TEXTURE_GEN_T);
            gGL.glDisable(GL_TEXTURE_GEN_R);
            break;
    }
    mirror.texGen = texGenMode;
}

// Only the target is switched off. The mirror keeps the bound texture name, so using the same
// texture again needs an enable but no bind.
void GfxDeviceGL::DisableTextureUnit(int32_t unit)
{
    if (unit < 0 || unit >= 16)
        return;
    TextureUnitMirror& mirror = m_TextureUnits[unit];
    if (mirror.target == 0)
        return;
    if (FragmentStageProgrammed())
    {
        // A fragment program ignores the target enables, so no call is made. The -1 makes the next
        // fixed-function use of the unit clear all its targets first.
        mirror.target = -1;
        return;
    }
    SelectTextureUnit(unit);
    if (mirror.target == -1)
        DisableAllTargets();
    else if (kDimensionTarget[mirror.target] != 0)
        gGL.glDisable(kDimensionTarget[mirror.target]);
    mirror.target = 0;
}

// Returns null when the stages outnumber the fixed-function units, a colour operation is
// unsupported, or a stage has a volume texture the driver cannot take. A count of 0 is valid even
// with null stages.
TextureCombiners* GfxDeviceGL::CreateTextureCombiners(int32_t count, const ShaderLang::TextureStage* stages,
                                                      const ShaderLang::PropertySheet* properties)
{
    if (count < 0 || count > FixedFunctionUnitCount() || (count > 0 && stages == nullptr))
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (!IsCombineModeSupported(stages[i].colorCombiner))
            return nullptr;
    if (!AreCombinerTexturesSupported(count, stages, properties))
        return nullptr;
    return GfxDevice::CreateTextureCombiners(count, stages, nullptr);
}

bool GfxDeviceGL::AreCombinerTexturesSupported(int32_t count, const ShaderLang::TextureStage* stages,
                                               const ShaderLang::PropertySheet* properties) const
{
    // Volume textures need the driver's 3D textures.
    if (properties == nullptr || GetGraphicsCaps().supports3DTextures || stages == nullptr)
        return true;
    for (int32_t i = 0; i < count; ++i)
    {
        // Starting at -1 keeps a lookup that finds nothing from counting as a volume texture.
        int32_t dimension = -1;
        int32_t texGen = -1;
        GetShaderValueLookups().getTextureInfo(properties, stages[i].textureProperty, dimension, texGen);
        if (dimension == 3)
            return false;
    }
    return true;
}

void GfxDeviceGL::SetTextureCombiners(TextureCombiners* combiners, const ShaderLang::PropertySheet* properties)
{
    if (combiners == nullptr)
        return;
    enum { kMaxStages = 16 };
    float colors[kMaxStages * 4];
    // Bounds both local arrays: three stages on eight units give 3, and the result never exceeds
    // 16.
    const int count = std::min(std::min(combiners->count, FixedFunctionUnitCount()), (int)kMaxStages);
    // Only the stages in use are initialised: a binding is 80 bytes and this runs for every pass.
    alignas(TexEnvBinding) unsigned char storage[kMaxStages * sizeof(TexEnvBinding)];
    TexEnvBinding* bindings = reinterpret_cast<TexEnvBinding*>(storage);
    for (int i = 0; i < count; ++i)
        new (&bindings[i]) TexEnvBinding();
    // Resolves the property values into plain arrays first, so that SetTextureCombinersThreadable
    // needs no property sheet.
    GatherTextureCombinerValues(*combiners, count, properties, bindings, colors);
    SetTextureCombinersThreadable(combiners, bindings, colors);
}

// Both arrays need an entry for each stage that has a unit, with four floats per colour.
void GfxDeviceGL::SetTextureCombinersThreadable(TextureCombiners* combiners, const TexEnvBinding* bindings,
                                                const float* constantColors)
{
    if (combiners == nullptr)
        return;
    const int units = FixedFunctionUnitCount();
    for (int i = 0; i < units; ++i)
    {
        if (i >= combiners->count)
        {
            // Units past the last stage would still blend their old textures in. With two stages
            // on four units, units 2 and 3 are turned off here.
            for (int j = i; j < units; ++j)
                DisableTextureUnit(j);
            break;
        }
        ApplyTexEnvToDevice(i, i, bindings[i]);
        // The environment calls below go to the active unit, which the binding step need not have
        // left at i.
        SelectTextureUnit(i);
        TextureUnitMirror& mirror = m_TextureUnits[i];
        const float* color = constantColors + i * 4;
        // A bytewise comparison: 0.0 and -0.0 count as different, which costs one extra call and
        // nothing more.
        if (memcmp(mirror.color, color, sizeof(mirror.color)) != 0)
        {
            gGL.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
            memcpy(mirror.color, color, sizeof(mirror.color));
        }
        ApplyCombinerWords(mirror, combiners->stages[i].colorCombiner, combiners->stages[i].alphaCombiner);
    }
    SelectTextureUnit(0);
}

// Expects the mirror's unit to be active. An unchanged word is skipped whole, and a changed one
// still passes through SetEnv, so a new scale alone sends one value. The 64-bit comparison lets a
// negative mirror value match no word, not even 0xFFFFFFFF.
void GfxDeviceGL::ApplyCombinerWords(TextureUnitMirror& mirror, uint32_t rgb, uint32_t alpha)
{
    if (mirror.rgbCombine != (int64_t)rgb)
    {
        ApplyCombinerWord(mirror.env, rgb, false);
        mirror.rgbCombine = rgb;
    }
    if (mirror.alphaCombine != (int64_t)alpha)
    {
        ApplyCombinerWord(mirror.env, alpha, true);
        mirror.alphaCombine = alpha;
    }
}
