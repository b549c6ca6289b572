// KavraEngine.Texture, Texture2D, Cubemap, Texture3D and RenderTexture: thin calls from scripts to
// the texture classes. Every raise unwinds past these frames, so each call resolves and checks its
// objects before it holds anything with a destructor.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Shaders/ScriptingPropertyName.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/PackTextureAtlas.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// KavraEngine.RenderBuffer as the runtime lays it out.
struct ScriptingRenderBuffer
{
    // Filled by position in WriteRenderBuffer and copied into memory the script side owns, so the
    // order and types of these two fields must match the managed struct. An ID of 0 marks a buffer
    // without a texture.
    int32_t renderTextureInstanceID;
    // Taken straight from the surface handle of the render texture. It is a borrowed pointer that
    // this struct never frees.
    void* bufferPtr;
};

// Holds exactly one %s, which ReadableSelf fills with the texture's name. Adding or removing a
// placeholder means changing that call too.
const char kNotReadableMessage[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                   "You can make the texture readable in the Texture Import Settings.";

// The Self helpers serve instance calls whose object has to exist. Callers use the result without
// a null test, unlike those of ResolveScriptObject, which can give null and is tested or passed on
// as null.
Texture* SelfTexture(MonoObject* self)
{
    return ResolveScriptSelf<Texture>(self);
}
Texture2D* SelfTexture2D(MonoObject* self)
{
    return ResolveScriptSelf<Texture2D>(self);
}
Cubemap* SelfCubemap(MonoObject* self)
{
    return ResolveScriptSelf<Cubemap>(self);
}
Texture3D* SelfTexture3D(MonoObject* self)
{
    return ResolveScriptSelf<Texture3D>(self);
}
RenderTexture* SelfRenderTexture(MonoObject* self)
{
    return ResolveScriptSelf<RenderTexture>(self);
}

// Texture2D and Cubemap calls that touch texels first make sure the texture keeps them for scripts.
template <class T>
T* ReadableSelf(MonoObject* self)
{
    // The object is resolved before the readable test, because both the test and the error message
    // need a live texture.
    T* texture = ResolveScriptSelf<T>(self);
    if (!texture->IsReadable())
        RaiseKavraException(kNotReadableMessage, texture->GetName());
    return texture;
}

// max(side >> mip, 1), without shifting by a negative or too large count.
int ScriptLevelSide(int side, int mip)
{
    // Zero and negative levels both mean the base level. A side of 0 still gives 1, so the counts
    // built from this function are never zero.
    if (mip <= 0)
        return std::max(side, 1);
    // Any positive int shifted right by 31 is already 0, so 1 is the right answer here as well as
    // the way round an undefined shift of 32 or more.
    if (mip >= 31)
        return 1;
    // Sides halve per level, rounding down, and stop at one texel: a side of 100 gives 12 at mip 3
    // (100 >> 3), and at mip 7 the shift gives 0, which becomes 1.
    return std::max(side >> mip, 1);
}

// Gives null when the table of common classes is not there, so callers also have to handle an
// array that could not be created.
MonoClass* ColorClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->color : nullptr;
}
MonoClass* Color32Class()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->color32 : nullptr;
}
MonoClass* RectClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->rect : nullptr;
}
// Unlike the Color and Rect lookups this one has a fallback: bytes are a built-in Mono type, so
// the runtime can supply the class when the table or its entry is missing.
MonoClass* ByteClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr && common->byteClass != nullptr ? common->byteClass : mono_get_byte_class();
}

// A script's float truncated towards zero; NaN gives 0 and values past the int range saturate
// (converting those directly is undefined).
int TruncateToInt(float value)
{
    // NaN is the only value that differs from itself. It has to be caught first, because both
    // range comparisons below are false for NaN and it would reach the cast.
    if (!(value == value))
        return 0;
    // The literal is not representable as a float and rounds up to 2147483648, the first value
    // that no longer fits an int. The next float below it is 2147483520, which converts normally.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    // This bound is exactly representable, so -2147483648 itself also returns here, with the same
    // value the cast would give.
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The cast drops the fraction towards zero: 10.9 gives 10 and -0.5 gives 0, not -1.
    return (int)value;
}

// Gives a typed pointer straight into the managed array, without a copy, so T must have the same
// layout as the array's element type. A null array gives a null pointer, which callers pass on
// together with the length.
template <class T>
T* ArrayElements(MonoArray* array)
{
    return array != nullptr ? GetScriptingArrayElements<T>(array) : nullptr;
}

// ---- Texture

int32_t Texture_get_masterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}
// The limit belongs to the Texture class and not to one texture, so this call and its getter take
// no self.
void Texture_set_masterTextureLimit(int32_t limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}
// Reads the same class-wide setting that the setter below writes. The mode crosses the script
// boundary as a plain integer.
int32_t Texture_get_anisotropicFiltering()
{
    return Texture::GetAnisoLimit();
}
void Texture_set_anisotropicFiltering(int32_t mode)
{
    Texture::SetAnisoLimit(mode);
}
void Texture_SetGlobalAnisotropicFilteringLimits(int32_t minLevel, int32_t maxLevel)
{
    Texture::SetGlobalAnisotropicFilteringLimits(minLevel, maxLevel);
}
int32_t Texture_Internal_GetWidth(MonoObject* self)
{
    return SelfTexture(self)->GetImageWidth();
}
int32_t Texture_Internal_GetHeight(MonoObject* self)
{
    return SelfTexture(self)->GetImageHeight();
}
int32_t Texture_get_filterMode(MonoObject* self)
{
    return SelfTexture(self)->GetFilterMode();
}
void Texture_set_filterMode(MonoObject* self, int32_t mode)
{
    SelfTexture(self)->SetFilterMode(mode);
}
int32_t Texture_get_anisoLevel(MonoObject* self)
{
    return SelfTexture(self)->GetAnisoLevel();
}
void Texture_set_anisoLevel(MonoObject* self, int32_t level)
{
    SelfTexture(self)->SetAnisoLevel(level);
}
int32_t Texture_get_wrapMode(MonoObject* self)
{
    return SelfTexture(self)->GetWrapMode();
}
void Texture_set_wrapMode(MonoObject* self, int32_t mode)
{
    SelfTexture(self)->SetWrapMode(mode);
}
float Texture_get_mipMapBias(MonoObject* self)
{
    return SelfTexture(self)->GetMipMapBias();
}
void Texture_set_mipMapBias(MonoObject* self, float bias)
{
    SelfTexture(self)->SetMipMapBias(bias);
}
// The vector goes back through a pointer supplied by the caller. The texture is resolved before
// anything is written, so a raise leaves the output untouched.
void Texture_Internal_GetTexelSize(MonoObject* self, Vector2f* size)
{
    const Texture* texture = SelfTexture(self);
    *size = Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY());
}
// The handle travels as intptr_t so that a full pointer survives on 64-bit platforms.
intptr_t Texture_GetNativeTexturePtr(MonoObject* self)
{
    return SelfTexture(self)->GetNativeTexturePtr();
}
int32_t Texture_GetNativeTextureID(MonoObject* self)
{
    return (int32_t)SelfTexture(self)->GetNativeTextureID();
}

// ---- Texture2D

int32_t Texture2D_get_mipmapCount(MonoObject* self)
{
    return SelfTexture2D(self)->CountDataMipmaps();
}

// The order matters: the native object is produced and reset, its image is created, its colour
// space is set, and only then is it tied to the managed wrapper and finished with PostLoad. A
// failure before the tie leaves the wrapper without a native object.
void Texture2D_Internal_Create(MonoObject* self, int32_t width, int32_t height, int32_t format, MonoBoolean mipmap,
                               MonoBoolean linear, intptr_t nativeTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    // Nothing has been allocated at this point, so raising needs no cleanup.
    if (texture == nullptr)
        RaiseKavraException("Failed to create texture because of invalid parameters.");
    texture->Reset();
    // The mipmap flag is turned into the option mask CreateImage expects, with 0 for a single
    // level. The native texture handle is passed on as the script gave it.
    if (!texture->CreateImage(width, height, format, mipmap ? Texture2D::kMipmapMask : 0, 1, nativeTexture))
    {
        // The texture is not connected to the wrapper yet and the raise below never returns, so it
        // has to be deleted first or nothing would be left to free it.
        DeleteObjectInternal(texture);
        RaiseKavraException("Failed to create texture because of invalid parameters.");
    }
    // The stored setting is the inverse of the script's flag: linear data is stored as 0 and
    // everything else as 1. It is set before PostLoad so that the finished texture already carries
    // it.
    texture->SetColorSpace(linear ? 0 : 1);
    // From here on the script object resolves to this texture. Doing it only after CreateImage has
    // succeeded means a script can never reach a half-built one.
    ConnectManagedWrapperToObject(self, texture);
    texture->PostLoad(kPostLoadCreated);
}

void Texture2D_UpdateExternalTexture(MonoObject* self, intptr_t nativeTexture)
{
    Texture2D* texture = SelfTexture2D(self);
    // Only the device's record for this texture ID is pointed at the new native texture. The
    // Texture2D keeps its ID, and this call changes none of its own fields such as size or format.
    GetGfxDevice().UpdateExternalTexture(texture->GetTextureID(), nativeTexture);
}

int32_t Texture2D_get_format(MonoObject* self)
{
    return SelfTexture2D(self)->GetTextureFormat();
}

// The colour arrives by pointer, as a struct passed by reference from the managed side, and is
// read here. Like the two getters below, it works on image 0 and needs a readable texture.
void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t x, int32_t y, const ColorRGBAf* color)
{
    ReadableSelf<Texture2D>(self)->SetPixel(0, x, y, *color);
}
ColorRGBAf Texture2D_GetPixel(MonoObject* self, int32_t x, int32_t y)
{
    return ReadableSelf<Texture2D>(self)->GetPixel(0, x, y);
}
ColorRGBAf Texture2D_GetPixelBilinear(MonoObject* self, float u, float v)
{
    return ReadableSelf<Texture2D>(self)->GetPixelBilinear(0, u, v);
}

// The script's array is read in place. Its length goes along with the pointer, because the pointer
// alone says nothing about how many colours there are.
void Texture2D_SetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         MonoArray* colors, int32_t mip)
{
    // Checked before the array is touched, so an unreadable texture raises without any texel
    // having changed.
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    texture->SetPixels(x, y, blockWidth, blockHeight, GetScriptingArrayLengthSafe(colors),
                       ArrayElements<ColorRGBAf>(colors), mip, 0);
}

// The byte-per-channel variant of SetPixels. It takes no rectangle, only a mip level, and reads
// the elements as ColorRGBA32, so the managed array must hold Color32.
void Texture2D_SetPixels32(MonoObject* self, MonoArray* colors, int32_t mip)
{
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    texture->SetPixels32(mip, ArrayElements<ColorRGBA32>(colors), GetScriptingArrayLengthSafe(colors));
}

MonoBoolean Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D* texture = SelfTexture2D(self);
    // Read before the load, because the format the texture has now decides how the decoded image
    // is stored.
    const int format = texture->GetTextureFormat();
    // A texture that is DXT1, DXT3 or DXT5 asks for its new image to be DXT compressed with
    // dithering. Every other format, including other compressed ones, loads uncompressed.
    const bool compressed = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    const int32_t size = GetScriptingArrayLengthSafe(data);
    return LoadMemoryBufferIntoTexture(*texture, ArrayElements<uint8_t>(data), (size_t)size,
                                       compressed ? kTextureLoadCompressDXTDithered : kTextureLoadUncompressed, false);
}

// Copies bytes as they are, with no decoding or conversion, so the data must already be in the
// texture's own format and layout. This call only fills the texture's memory and does not call
// Apply.
void Texture2D_LoadRawTextureData(MonoObject* self, MonoArray* data)
{
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    const int32_t size = GetScriptingArrayLengthSafe(data);
    const int32_t needed = texture->GetCompleteImageSize();
    // Too little data raises before anything is written, while extra data is ignored. If the
    // texture needs 64 bytes, an array of 60 raises and one of 80 has its first 64 copied.
    if (size < needed)
        RaiseKavraException("LoadRawTextureData: not enough data provided (will result in overread).");
    // Fetched only after the length check. The condition below then compares the block's real size
    // with the amount to copy, so the write cannot run past its end.
    uint8_t* pixels = texture->GetRawImageData(0);
    // A texture without a pixel block (a native one) has nowhere to take the bytes.
    if (pixels == nullptr || needed <= 0 || texture->GetRawImageDataSize() < (size_t)needed)
        return;
    // The earlier checks guarantee that needed is positive and no larger than the array, so the
    // source pointer is not null here.
    memcpy(pixels, ArrayElements<uint8_t>(data), (size_t)needed);
}

MonoArray* Texture2D_GetPixels(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                               int32_t mip)
{
    // Called only for its checks, so an unreadable texture raises before an array is allocated.
    // The pointer is dropped on purpose, since the texture is resolved again after the allocation.
    ReadableSelf<Texture2D>(self);
    // Widened before multiplying, because the product of two ints can overflow an int.
    const int64_t count = (int64_t)blockWidth * blockHeight;
    // The round trip through int32_t changes the value exactly when it does not fit. A block of
    // 65536 by 65536 is 4294967296 colours, which would truncate to 0, so the call returns null.
    if (count != (int64_t)(int32_t)count)
        return nullptr;
    // The array is sized from the requested block, and GetPixels then writes straight into it.
    MonoArray* array = CreateScriptingArray(ColorClass(), (int32_t)count);
    if (array == nullptr)
        return nullptr;
    // The allocation may have run managed code.
    SelfTexture2D(self)->GetPixels(x, y, blockWidth, blockHeight, mip, GetScriptingArrayElements<ColorRGBAf>(array), 0);
    return array;
}

// Returns a whole mip level, so the array length comes from the texture's size and not from the
// caller.
MonoArray* Texture2D_GetPixels32(MonoObject* self, int32_t mip)
{
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    // Each side shrinks on its own: a 256 by 64 texture at mip 7 has sides 2 and 1, so 2 colours.
    // The cast on the first factor makes the whole product 64-bit.
    const int64_t count = (int64_t)ScriptLevelSide(texture->GetImageWidth(), mip) * ScriptLevelSide(texture->GetImageHeight(), mip);
    if (count > INT32_MAX)
        return nullptr;
    MonoArray* array = CreateScriptingArray(Color32Class(), (int32_t)count);
    if (array == nullptr)
        return nullptr;
    // Resolved again rather than reusing the earlier pointer, because creating the array can run
    // managed code that may destroy the texture.
    SelfTexture2D(self)->GetPixels32(mip, GetScriptingArrayElements<ColorRGBA32>(array));
    return array;
}

void Texture2D_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    ReadableSelf<Texture2D>(self)->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

// The script chooses the new format and whether there are mipmaps, whereas Internal_ResizeWH below
// keeps both as they are.
MonoBoolean Texture2D_Resize(MonoObject* self, int32_t width, int32_t height, int32_t format, MonoBoolean hasMipMap)
{
    return SelfTexture2D(self)->Resize(width, height, format, hasMipMap != 0);
}

MonoBoolean Texture2D_Internal_ResizeWH(MonoObject* self, int32_t width, int32_t height)
{
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    // Format and mipmap state are read from the texture before Resize runs, so only the dimensions
    // change.
    return texture->Resize(width, height, texture->GetTextureFormat(), texture->IsMipmapped());
}

void Texture2D_INTERNAL_CALL_Compress(MonoObject* self, MonoBoolean highQuality)
{
    SelfTexture2D(self)->Compress(highQuality != 0);
}

// Packs the given textures into self and returns one rectangle per input, in input order. Null
// comes back if the array cannot be created or the packing fails.
MonoArray* Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int32_t padding, int32_t maximumAtlasSize,
                                  MonoBoolean makeNoLongerReadable)
{
    const int32_t count = GetScriptingArrayLengthSafe(textures);
    // A first pass only to report problems. An unreadable texture is logged against its own
    // instance ID and does not stop the packing; empty slots pass silently.
    for (int32_t i = 0; i < count; ++i)
    {
        const Texture2D* texture = ResolveScriptObject<Texture2D>(GetScriptingArrayObjectElement(textures, i));
        if (texture != nullptr && !texture->IsReadable())
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
    }
    // Created before any texture pointer is kept, because the allocation may run managed code.
    // That is why the inputs are resolved a second time below.
    MonoArray* rects = CreateScriptingArray(RectClass(), count);
    // This can raise, so it has to come before the vector exists: a raise would skip the vector's
    // destructor and leak its memory.
    Texture2D* atlas = SelfTexture2D(self);
    if (rects == nullptr)
        return nullptr;
    bool packed = false;
    {
        std::vector<Texture2D*> list((size_t)count, nullptr);
        for (int32_t i = 0; i < count; ++i)
        {
            // Unusable inputs stay in the list as null instead of being left out, so positions
            // keep matching. With the second of three textures unreadable the list is first, null,
            // third, and the third rectangle still belongs to the third texture.
            Texture2D* texture = ResolveScriptObject<Texture2D>(GetScriptingArrayObjectElement(textures, i));
            list[(size_t)i] = texture != nullptr && texture->IsReadable() ? texture : nullptr;
        }
        // The rectangles are written directly into the managed array. It has count elements, the
        // same as the list, so both are indexed alike.
        packed = PackTextureAtlas(atlas, maximumAtlasSize, count, list.data(), GetScriptingArrayElements<Rectf>(rects),
                                  padding, true, makeNoLongerReadable != 0);
    }
    // The array exists even when packing fails, so the flag decides whether the script sees it or
    // null.
    return packed ? rects : nullptr;
}

void Texture2D_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf* source, int32_t destX, int32_t destY,
                                        MonoBoolean recalculateMipMaps)
{
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    // Both this check and the readable check above come before any pixel is read, so a refused
    // call leaves the texture unchanged.
    if (!GetScreenReadable())
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                               "without proper crossdomain.xml authorization");
    // The rectangle comes in floats but pixels are whole, so each of its parts is truncated
    // separately: x 10.9 with width 20.7 reads from 10 for 20 pixels. The flipped state is taken
    // from the device at the time of the call, since it depends on the current render target.
    texture->ReadPixels(0, TruncateToInt(source->x), TruncateToInt(source->y), TruncateToInt(source->width),
                        TruncateToInt(source->height), destX, destY,
                        GetGfxDevice().GetRenderTargetFlipped(), recalculateMipMaps != 0);
}

// Encodes into a native buffer first, because the size of the result is known only afterwards and
// a managed array cannot grow. Null means that encoding failed, the data was too long or no array
// could be created.
MonoArray* Texture2D_EncodeToPNG(MonoObject* self)
{
    Texture2D* texture = ReadableSelf<Texture2D>(self);
    MonoArray* result = nullptr;
    {
        // The inner scope frees this buffer before the function returns. The readable check, which
        // can raise, is done before the buffer exists.
        dynamic_array<uint8_t> png(kMemDynamicArray);
        // Managed array lengths are passed as int32_t, so a larger result is dropped here instead
        // of being cut off by the cast below.
        if (texture->EncodeToPNG(png) && png.size() <= (size_t)INT32_MAX)
        {
            // The array is exactly as long as the encoded data. An empty result skips the copy,
            // since the buffer's data pointer may then be null.
            result = CreateScriptingArray(ByteClass(), (int32_t)png.size());
            if (result != nullptr && !png.empty())
                memcpy(GetScriptingArrayStart(result), png.data(), png.size());
        }
    }
    return result;
}

// ---- Cubemap

void Cubemap_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t face, int32_t x, int32_t y, const ColorRGBAf* color)
{
    ReadableSelf<Cubemap>(self)->SetPixel(face, x, y, *color);
}
ColorRGBAf Cubemap_GetPixel(MonoObject* self, int32_t face, int32_t x, int32_t y)
{
    return ReadableSelf<Cubemap>(self)->GetPixel(face, x, y);
}

MonoArray* Cubemap_GetPixels(MonoObject* self, int32_t face, int32_t mip)
{
    // Cube faces are square, so the width alone gives both sides. A 128 texel face at mip 3 has a
    // side of 16 and so 256 colours.
    const int side = ScriptLevelSide(ReadableSelf<Cubemap>(self)->GetImageWidth(), mip);
    const int64_t count = (int64_t)side * side;
    // The product of two non-negative ints always fits in 64 bits, so this comparison is exact.
    if (count > INT32_MAX)
        return nullptr;
    MonoArray* array = CreateScriptingArray(ColorClass(), (int32_t)count);
    if (array == nullptr)
        return nullptr;
    // The cube map is looked up again after the allocation, as in the Texture2D calls. The block
    // starts at 0, 0 and covers the whole level, which matches the array's size.
    SelfCubemap(self)->GetPixels(0, 0, side, side, mip, GetScriptingArrayElements<ColorRGBAf>(array), face);
    return array;
}

void Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int32_t face, int32_t mip)
{
    Cubemap* cubemap = ReadableSelf<Cubemap>(self);
    // Always writes a complete level of one face. The side is computed the same way as in
    // Cubemap_GetPixels, so an array read there fits when written back to the same mip.
    const int side = ScriptLevelSide(cubemap->GetImageWidth(), mip);
    cubemap->SetPixels(0, 0, side, side, GetScriptingArrayLengthSafe(colors), ArrayElements<ColorRGBAf>(colors), mip,
                       face);
}

void Cubemap_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    Cubemap* cubemap = ReadableSelf<Cubemap>(self);
    // A cube map asks for its mip rebuild whatever its format (compressed ones report that they
    // cannot); Texture2D::Apply would skip it for them.
    if (updateMipmaps && IsCompressedTextureFormat(cubemap->GetTextureFormat()))
    {
        // The rebuild comes first, so the levels are up to date before Apply runs and before the
        // texels may be given up through makeNoLongerReadable.
        cubemap->RegenerateMipmaps();
        // False here, because the mips were handled by the call above.
        cubemap->Apply(false, makeNoLongerReadable != 0);
        return;
    }
    cubemap->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

int32_t Cubemap_get_format(MonoObject* self)
{
    return SelfCubemap(self)->GetTextureFormat();
}

// Follows the same order as Texture2D creation: produce, reset, create the image, connect the
// wrapper, then PostLoad. There is no colour space or native texture argument.
void Cubemap_Internal_Create(MonoObject* self, int32_t size, int32_t format, MonoBoolean mipmap)
{
    Cubemap* cubemap = static_cast<Cubemap*>(Object::Produce(ClassID_Cubemap, 0, kMemBaseObject, kCreateObjectDefault));
    if (cubemap == nullptr)
        RaiseKavraException("Failed to create texture because of invalid parameters.");
    cubemap->Reset();
    // One size serves as both width and height, because cube faces are square.
    if (!cubemap->CreateCubeImage(size, size, format, mipmap ? Texture2D::kMipmapMask : 0))
        RaiseKavraException("Failed to create texture because of invalid parameters.");
    // Reached only when the image exists, so the script object never resolves to a cube map
    // without one.
    ConnectManagedWrapperToObject(self, cubemap);
    cubemap->PostLoad(kPostLoadCreated);
}

void Cubemap_SmoothEdges(MonoObject* self, int32_t width)
{
    SelfCubemap(self)->SmoothEdges(width);
}

// ---- Texture3D

int32_t Texture3D_get_depth(MonoObject* self)
{
    return SelfTexture3D(self)->GetDepth();
}

MonoArray* Texture3D_GetPixels(MonoObject* self, int32_t mip)
{
    const Texture3D* texture = SelfTexture3D(self);
    // Depth halves per level just like width and height: a 64 by 32 by 16 volume has 16 * 8 * 4 =
    // 512 colours at mip 2, and 2 * 1 * 1 = 2 at mip 5.
    const int64_t count = (int64_t)ScriptLevelSide(texture->GetImageWidth(), mip) * ScriptLevelSide(texture->GetImageHeight(), mip) *
                          ScriptLevelSide(texture->GetDepth(), mip);
    if (count > INT32_MAX)
        return nullptr;
    // The elements are Color, four floats each, whatever format the volume itself uses.
    MonoArray* array = CreateScriptingArray(ColorClass(), (int32_t)count);
    if (array == nullptr)
        return nullptr;
    // The allocation may have run managed code; levels outside the chain are refused there.
    SelfTexture3D(self)->GetPixels(GetScriptingArrayElements<ColorRGBAf>(array), mip);
    return array;
}

void Texture3D_SetPixels(MonoObject* self, MonoArray* colors, int32_t mip)
{
    // The whole level is passed as one flat array together with its length. There is no box
    // argument, so part of a level cannot be set.
    SelfTexture3D(self)->SetPixels(GetScriptingArrayLengthSafe(colors), ArrayElements<ColorRGBAf>(colors), mip);
}

void Texture3D_Apply(MonoObject* self, MonoBoolean updateMipmaps)
{
    SelfTexture3D(self)->Apply(updateMipmaps != 0);
}

int32_t Texture3D_get_format(MonoObject* self)
{
    return SelfTexture3D(self)->GetFormat();
}

void Texture3D_Internal_Create(MonoObject* self, int32_t width, int32_t height, int32_t depth, int32_t format,
                               MonoBoolean mipmap)
{
    Texture3D* texture = static_cast<Texture3D*>(Object::Produce(ClassID_Texture3D, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseKavraException("Failed to create texture because of invalid parameters.");
    texture->Reset();
    if (!texture->InitVolume(width, height, depth, format, mipmap != 0))
        RaiseKavraException("Failed to create texture because of invalid parameters.");
    // As with the other texture kinds, the wrapper is connected after the volume has been set up
    // and before PostLoad.
    ConnectManagedWrapperToObject(self, texture);
    texture->PostLoad(kPostLoadCreated);
}

// ---- RenderTexture

void RenderTexture_set_isPowerOfTwo(MonoObject*, MonoBoolean)
{
}

// Makes only the native object and its wrapper link. No size or format is passed in; those come
// through the setters below, and Create is not called here.
void RenderTexture_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    // Returns quietly where the other create calls raise, so the wrapper stays unconnected and
    // later calls on it find no native texture.
    if (texture == nullptr)
        return;
    texture->SetUserCreated(true);
    texture->Reset();
    ConnectManagedWrapperToObject(self, texture);
    texture->PostLoad(kPostLoadCreated);
}

// Static call that borrows a render texture from the shared pool. A texture obtained here goes
// back through ReleaseTemporary.
MonoObject* RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                       int32_t readWrite, int32_t antiAliasing)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Scripts give depth in bits while the pool works with depth formats, so it is converted
    // first. The kUserCreated flag marks the request as coming from a script.
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(width, height, DepthBitsToFormat(depthBuffer), format,
                                              TemporaryRenderTexturePool::kUserCreated, readWrite, antiAliasing)
                        : nullptr;
    // Either a missing pool or a pool that returns nothing gives the script null rather than an
    // exception. The wrapper is reused if the texture already has one.
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void RenderTexture_ReleaseTemporary(MonoObject* wrapper)
{
    // Uses the resolver that can return null, so releasing a null or already destroyed texture
    // does nothing.
    RenderTexture* texture = ResolveScriptObject<RenderTexture>(wrapper);
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (texture != nullptr && pool != nullptr)
        pool->ReleaseTempBuffer(texture);
}

int32_t RenderTexture_Internal_GetWidth(MonoObject* self)
{
    return SelfRenderTexture(self)->GetWidth();
}
void RenderTexture_Internal_SetWidth(MonoObject* self, int32_t width)
{
    SelfRenderTexture(self)->SetWidth(width);
}
int32_t RenderTexture_Internal_GetHeight(MonoObject* self)
{
    return SelfRenderTexture(self)->GetHeight();
}
void RenderTexture_Internal_SetHeight(MonoObject* self, int32_t height)
{
    SelfRenderTexture(self)->SetHeight(height);
}
void RenderTexture_Internal_SetSRGBReadWrite(MonoObject* self, MonoBoolean sRGB)
{
    SelfRenderTexture(self)->SetSRGBReadWrite(sRGB != 0);
}
// Depth is stored as a format, not as a number of bits. What is read back is therefore the bit
// count of the stored format, which need not be the number last written.
int32_t RenderTexture_get_depth(MonoObject* self)
{
    return DepthFormatToBits(SelfRenderTexture(self)->GetDepthFormat());
}
void RenderTexture_set_depth(MonoObject* self, int32_t bits)
{
    SelfRenderTexture(self)->SetDepthFormat(DepthBitsToFormat(bits));
}

// Zero counts as a power of two here; negative sizes do not.
bool IsScriptSidePowerOfTwoOrZero(int value)
{
    // Unsigned, so that 0 - 1 wraps to all ones in a defined way; 0 & that is 0, which is how zero
    // passes the test.
    const uint32_t bits = (uint32_t)value;
    // A power of two has a single bit set, and subtracting one clears it: 64 & 63 is 0, while 96 &
    // 95 is 64. The sign test is needed as well, because the smallest int has only its top bit set
    // and would pass.
    return value >= 0 && (bits & (bits - 1)) == 0;
}
// Worked out from the current width and height on each call. Nothing is stored, which is why the
// matching setter has an empty body.
MonoBoolean RenderTexture_get_isPowerOfTwo(MonoObject* self)
{
    const RenderTexture* texture = SelfRenderTexture(self);
    return IsScriptSidePowerOfTwoOrZero(texture->GetWidth()) && IsScriptSidePowerOfTwoOrZero(texture->GetHeight());
}
MonoBoolean RenderTexture_get_sRGB(MonoObject* self)
{
    return SelfRenderTexture(self)->GetSRGBReadWrite();
}
int32_t RenderTexture_get_format(MonoObject* self)
{
    return SelfRenderTexture(self)->GetColorFormat();
}
void RenderTexture_set_format(MonoObject* self, int32_t format)
{
    SelfRenderTexture(self)->SetColorFormat(format);
}
MonoBoolean RenderTexture_get_useMipMap(MonoObject* self)
{
    return SelfRenderTexture(self)->GetMipMap();
}
void RenderTexture_set_useMipMap(MonoObject* self, MonoBoolean value)
{
    SelfRenderTexture(self)->SetMipMap(value != 0);
}
MonoBoolean RenderTexture_get_generateMips(MonoObject* self)
{
    return SelfRenderTexture(self)->GetGenerateMips();
}
void RenderTexture_set_generateMips(MonoObject* self, MonoBoolean value)
{
    SelfRenderTexture(self)->SetGenerateMips(value != 0);
}
MonoBoolean RenderTexture_get_isCubemap(MonoObject* self)
{
    return SelfRenderTexture(self)->GetTextureDimension() == kTexDimensionCube;
}
// Cube and volume are two views of one dimension value, so they exclude each other. Setting either
// flag to false gives a plain 2D texture, even if the other kind was set before.
void RenderTexture_set_isCubemap(MonoObject* self, MonoBoolean value)
{
    SelfRenderTexture(self)->SetDimension(value ? kTexDimensionCube : kTexDimension2D);
}
MonoBoolean RenderTexture_get_isVolume(MonoObject* self)
{
    return SelfRenderTexture(self)->GetTextureDimension() == kTexDimension3D;
}
void RenderTexture_set_isVolume(MonoObject* self, MonoBoolean value)
{
    SelfRenderTexture(self)->SetDimension(value ? kTexDimension3D : kTexDimension2D);
}
int32_t RenderTexture_get_volumeDepth(MonoObject* self)
{
    return SelfRenderTexture(self)->GetVolumeDepth();
}
void RenderTexture_set_volumeDepth(MonoObject* self, int32_t depth)
{
    SelfRenderTexture(self)->SetVolumeDepth(depth);
}
int32_t RenderTexture_get_antiAliasing(MonoObject* self)
{
    return SelfRenderTexture(self)->GetAntiAliasing();
}
void RenderTexture_set_antiAliasing(MonoObject* self, int32_t samples)
{
    SelfRenderTexture(self)->SetAntiAliasing(samples);
}
MonoBoolean RenderTexture_get_enableRandomWrite(MonoObject* self)
{
    return SelfRenderTexture(self)->GetEnableRandomWrite();
}
void RenderTexture_set_enableRandomWrite(MonoObject* self, MonoBoolean value)
{
    SelfRenderTexture(self)->SetEnableRandomWrite(value != 0);
}
MonoBoolean RenderTexture_INTERNAL_CALL_Create(MonoObject* self)
{
    return SelfRenderTexture(self)->Create();
}
void RenderTexture_INTERNAL_CALL_Release(MonoObject* self)
{
    SelfRenderTexture(self)->Release();
}
MonoBoolean RenderTexture_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    return SelfRenderTexture(self)->IsCreated();
}
// The call without arguments discards both colour and depth; the overload below lets the script
// choose.
void RenderTexture_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    RenderTexture* texture = SelfRenderTexture(self);
    // A texture that has not been created has no contents to discard, so the call is skipped
    // instead of creating it.
    if (texture->IsCreated())
        texture->DiscardContents(true, true);
}
void RenderTexture_DiscardContents(MonoObject* self, MonoBoolean discardColor, MonoBoolean discardDepth)
{
    RenderTexture* texture = SelfRenderTexture(self);
    if (texture->IsCreated())
        texture->DiscardContents(discardColor != 0, discardDepth != 0);
}
void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(MonoObject* self)
{
    SelfRenderTexture(self)->MarkRestoreExpected();
}

// A missing texture gives the empty buffer rather than an exception.
void WriteRenderBuffer(MonoObject* self, ScriptingRenderBuffer* buffer, bool depth)
{
    // The resolver that can return null is used on purpose here, so that the missing case can be
    // answered with an empty buffer.
    RenderTexture* texture = ResolveScriptObject<RenderTexture>(self);
    if (texture == nullptr)
    {
        *buffer = ScriptingRenderBuffer{0, nullptr};
        return;
    }
    // Asking for a buffer creates the texture on first use, because before that there is no
    // surface to hand out. This makes the buffer getters more than plain reads.
    if (!texture->IsCreated())
        texture->Create();
    // Fetched after the creation step, since creating the texture is what gives it its surfaces.
    const SurfaceHandle surface = depth ? texture->GetDepthSurface() : texture->GetColorSurface();
    *buffer = ScriptingRenderBuffer{texture->GetInstanceID(), surface.object};
}
// Both getters share WriteRenderBuffer and differ only in the flag that selects the colour or the
// depth surface.
void RenderTexture_GetColorBuffer(MonoObject* self, ScriptingRenderBuffer* buffer)
{
    WriteRenderBuffer(self, buffer, false);
}
void RenderTexture_GetDepthBuffer(MonoObject* self, ScriptingRenderBuffer* buffer)
{
    WriteRenderBuffer(self, buffer, true);
}

void RenderTexture_SetGlobalShaderProperty(MonoObject* self, MonoString* name)
{
    RenderTexture* texture = SelfRenderTexture(self);
    // The name is turned into a property index first, and only that index is passed on, not the
    // managed string.
    texture->SetGlobalShaderProperty(ScriptingStringToPropertyName((ScriptingStringPtr)name).index);
}

MonoObject* RenderTexture_get_active()
{
    // Gives the wrapper of whatever target is active now, creating one if the texture was not made
    // by a script.
    return GetOrCreateScriptingWrapper(RenderTexture::GetActive());
}
// A null wrapper is allowed and is passed on as a null texture, so this uses the resolver that
// does not insist on an object.
void RenderTexture_set_active(MonoObject* wrapper)
{
    RenderTexture* texture = ResolveScriptObject<RenderTexture>(wrapper);
    RenderTexture::SetActive(texture, 0, -1, 0);
    // Given the same texture as SetActive, so that the sRGB write state matches the target that
    // was just made active. Changing the target without this would leave the previous target's
    // state in place.
    RenderTexture::SetSRGBWrite(texture);
}
MonoBoolean RenderTexture_get_enabled()
{
    return RenderTexture::IsEnabled();
}
void RenderTexture_set_enabled(MonoBoolean enable)
{
    RenderTexture::SetEnabled(enable != 0);
}

// Gives the shift that lines texels up with pixels on devices that sample with a half pixel
// offset, and zero on all others.
void RenderTexture_Internal_GetTexelOffset(MonoObject* self, Vector2f* offset)
{
    // Asked before the texture is resolved, so on devices without the offset the answer is zero
    // whatever state the texture is in.
    if (!GetGfxDevice().UsesHalfPixelOffset())
    {
        *offset = Vector2f(0.0f, 0.0f);
        return;
    }
    // The offset is half a texel in each direction. For a texel size of 1/256 that is 1/512, or
    // 0.001953125.
    const RenderTexture* texture = SelfRenderTexture(self);
    *offset = Vector2f(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f);
}

MonoBoolean RenderTexture_SupportsStencil(MonoObject* wrapper)
{
    // The wrapper may resolve to null, which goes on to the static function; the call does not
    // raise for a missing texture itself.
    return RenderTexture::SupportsStencil(ResolveScriptObject<RenderTexture>(wrapper));
}

// Each entry ties a managed method's full name to its native function. The cast to a plain pointer
// removes the signature, so the compiler cannot check it: parameters and return type must be kept
// in step with the managed declaration by hand. A misspelt name also shows up only at run time.
const InternalCallEntry kTextureBindings[] = {
    {"KavraEngine.Texture::get_masterTextureLimit", (const void*)&Texture_get_masterTextureLimit},
    {"KavraEngine.RenderTexture::set_isPowerOfTwo", (const void*)&RenderTexture_set_isPowerOfTwo},
    {"KavraEngine.Texture::set_masterTextureLimit", (const void*)&Texture_set_masterTextureLimit},
    {"KavraEngine.Texture::get_anisotropicFiltering", (const void*)&Texture_get_anisotropicFiltering},
    {"KavraEngine.Texture::set_anisotropicFiltering", (const void*)&Texture_set_anisotropicFiltering},
    {"KavraEngine.Texture::SetGlobalAnisotropicFilteringLimits", (const void*)&Texture_SetGlobalAnisotropicFilteringLimits},
    {"KavraEngine.Texture::Internal_GetWidth", (const void*)&Texture_Internal_GetWidth},
    {"KavraEngine.Texture::Internal_GetHeight", (const void*)&Texture_Internal_GetHeight},
    {"KavraEngine.Texture::get_filterMode", (const void*)&Texture_get_filterMode},
    {"KavraEngine.Texture::set_filterMode", (const void*)&Texture_set_filterMode},
    {"KavraEngine.Texture::get_anisoLevel", (const void*)&Texture_get_anisoLevel},
    {"KavraEngine.Texture::set_anisoLevel", (const void*)&Texture_set_anisoLevel},
    {"KavraEngine.Texture::get_wrapMode", (const void*)&Texture_get_wrapMode},
    {"KavraEngine.Texture::set_wrapMode", (const void*)&Texture_set_wrapMode},
    {"KavraEngine.Texture::get_mipMapBias", (const void*)&Texture_get_mipMapBias},
    {"KavraEngine.Texture::set_mipMapBias", (const void*)&Texture_set_mipMapBias},
    {"KavraEngine.Texture::Internal_GetTexelSize", (const void*)&Texture_Internal_GetTexelSize},
    {"KavraEngine.Texture::GetNativeTexturePtr", (const void*)&Texture_GetNativeTexturePtr},
    {"KavraEngine.Texture::GetNativeTextureID", (const void*)&Texture_GetNativeTextureID},
    {"KavraEngine.Texture2D::get_mipmapCount", (const void*)&Texture2D_get_mipmapCount},
    {"KavraEngine.Texture2D::Internal_Create", (const void*)&Texture2D_Internal_Create},
    {"KavraEngine.Texture2D::UpdateExternalTexture", (const void*)&Texture2D_UpdateExternalTexture},
    {"KavraEngine.Texture2D::get_format", (const void*)&Texture2D_get_format},
    {"KavraEngine.Texture2D::INTERNAL_CALL_SetPixel", (const void*)&Texture2D_INTERNAL_CALL_SetPixel},
    {"KavraEngine.Texture2D::GetPixel", (const void*)&Texture2D_GetPixel},
    {"KavraEngine.Texture2D::GetPixelBilinear", (const void*)&Texture2D_GetPixelBilinear},
    {"KavraEngine.Texture2D::SetPixels", (const void*)&Texture2D_SetPixels},
    {"KavraEngine.Texture2D::SetPixels32", (const void*)&Texture2D_SetPixels32},
    {"KavraEngine.Texture2D::LoadImage", (const void*)&Texture2D_LoadImage},
    {"KavraEngine.Texture2D::LoadRawTextureData", (const void*)&Texture2D_LoadRawTextureData},
    {"KavraEngine.Texture2D::GetPixels", (const void*)&Texture2D_GetPixels},
    {"KavraEngine.Texture2D::GetPixels32", (const void*)&Texture2D_GetPixels32},
    {"KavraEngine.Texture2D::Apply", (const void*)&Texture2D_Apply},
    {"KavraEngine.Texture2D::Resize", (const void*)&Texture2D_Resize},
    {"KavraEngine.Texture2D::Internal_ResizeWH", (const void*)&Texture2D_Internal_ResizeWH},
    {"KavraEngine.Texture2D::INTERNAL_CALL_Compress", (const void*)&Texture2D_INTERNAL_CALL_Compress},
    {"KavraEngine.Texture2D::PackTextures", (const void*)&Texture2D_PackTextures},
    {"KavraEngine.Texture2D::INTERNAL_CALL_ReadPixels", (const void*)&Texture2D_INTERNAL_CALL_ReadPixels},
    {"KavraEngine.Texture2D::EncodeToPNG", (const void*)&Texture2D_EncodeToPNG},
    {"KavraEngine.Cubemap::INTERNAL_CALL_SetPixel", (const void*)&Cubemap_INTERNAL_CALL_SetPixel},
    {"KavraEngine.Cubemap::GetPixel", (const void*)&Cubemap_GetPixel},
    {"KavraEngine.Cubemap::GetPixels", (const void*)&Cubemap_GetPixels},
    {"KavraEngine.Cubemap::SetPixels", (const void*)&Cubemap_SetPixels},
    {"KavraEngine.Cubemap::Apply", (const void*)&Cubemap_Apply},
    {"KavraEngine.Cubemap::get_format", (const void*)&Cubemap_get_format},
    {"KavraEngine.Cubemap::Internal_Create", (const void*)&Cubemap_Internal_Create},
    {"KavraEngine.Cubemap::SmoothEdges", (const void*)&Cubemap_SmoothEdges},
    {"KavraEngine.Texture3D::get_depth", (const void*)&Texture3D_get_depth},
    {"KavraEngine.Texture3D::GetPixels", (const void*)&Texture3D_GetPixels},
    {"KavraEngine.Texture3D::SetPixels", (const void*)&Texture3D_SetPixels},
    {"KavraEngine.Texture3D::Apply", (const void*)&Texture3D_Apply},
    {"KavraEngine.Texture3D::get_format", (const void*)&Texture3D_get_format},
    {"KavraEngine.Texture3D::Internal_Create", (const void*)&Texture3D_Internal_Create},
    {"KavraEngine.RenderTexture::Internal_CreateRenderTexture", (const void*)&RenderTexture_Internal_CreateRenderTexture},
    {"KavraEngine.RenderTexture::GetTemporary", (const void*)&RenderTexture_GetTemporary},
    {"KavraEngine.RenderTexture::ReleaseTemporary", (const void*)&RenderTexture_ReleaseTemporary},
    {"KavraEngine.RenderTexture::Internal_GetWidth", (const void*)&RenderTexture_Internal_GetWidth},
    {"KavraEngine.RenderTexture::Internal_SetWidth", (const void*)&RenderTexture_Internal_SetWidth},
    {"KavraEngine.RenderTexture::Internal_GetHeight", (const void*)&RenderTexture_Internal_GetHeight},
    {"KavraEngine.RenderTexture::Internal_SetHeight", (const void*)&RenderTexture_Internal_SetHeight},
    {"KavraEngine.RenderTexture::Internal_SetSRGBReadWrite", (const void*)&RenderTexture_Internal_SetSRGBReadWrite},
    {"KavraEngine.RenderTexture::get_depth", (const void*)&RenderTexture_get_depth},
    {"KavraEngine.RenderTexture::set_depth", (const void*)&RenderTexture_set_depth},
    {"KavraEngine.RenderTexture::get_isPowerOfTwo", (const void*)&RenderTexture_get_isPowerOfTwo},
    {"KavraEngine.RenderTexture::get_sRGB", (const void*)&RenderTexture_get_sRGB},
    {"KavraEngine.RenderTexture::get_format", (const void*)&RenderTexture_get_format},
    {"KavraEngine.RenderTexture::set_format", (const void*)&RenderTexture_set_format},
    {"KavraEngine.RenderTexture::get_useMipMap", (const void*)&RenderTexture_get_useMipMap},
    {"KavraEngine.RenderTexture::set_useMipMap", (const void*)&RenderTexture_set_useMipMap},
    {"KavraEngine.RenderTexture::get_generateMips", (const void*)&RenderTexture_get_generateMips},
    {"KavraEngine.RenderTexture::set_generateMips", (const void*)&RenderTexture_set_generateMips},
    {"KavraEngine.RenderTexture::get_isCubemap", (const void*)&RenderTexture_get_isCubemap},
    {"KavraEngine.RenderTexture::set_isCubemap", (const void*)&RenderTexture_set_isCubemap},
    {"KavraEngine.RenderTexture::get_isVolume", (const void*)&RenderTexture_get_isVolume},
    {"KavraEngine.RenderTexture::set_isVolume", (const void*)&RenderTexture_set_isVolume},
    {"KavraEngine.RenderTexture::get_volumeDepth", (const void*)&RenderTexture_get_volumeDepth},
    {"KavraEngine.RenderTexture::set_volumeDepth", (const void*)&RenderTexture_set_volumeDepth},
    {"KavraEngine.RenderTexture::get_antiAliasing", (const void*)&RenderTexture_get_antiAliasing},
    {"KavraEngine.RenderTexture::set_antiAliasing", (const void*)&RenderTexture_set_antiAliasing},
    {"KavraEngine.RenderTexture::get_enableRandomWrite", (const void*)&RenderTexture_get_enableRandomWrite},
    {"KavraEngine.RenderTexture::set_enableRandomWrite", (const void*)&RenderTexture_set_enableRandomWrite},
    {"KavraEngine.RenderTexture::INTERNAL_CALL_Create", (const void*)&RenderTexture_INTERNAL_CALL_Create},
    {"KavraEngine.RenderTexture::INTERNAL_CALL_Release", (const void*)&RenderTexture_INTERNAL_CALL_Release},
    {"KavraEngine.RenderTexture::INTERNAL_CALL_IsCreated", (const void*)&RenderTexture_INTERNAL_CALL_IsCreated},
    {"KavraEngine.RenderTexture::INTERNAL_CALL_DiscardContents", (const void*)&RenderTexture_INTERNAL_CALL_DiscardContents},
    {"KavraEngine.RenderTexture::DiscardContents", (const void*)&RenderTexture_DiscardContents},
    {"KavraEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected",
     (const void*)&RenderTexture_INTERNAL_CALL_MarkRestoreExpected},
    {"KavraEngine.RenderTexture::GetColorBuffer", (const void*)&RenderTexture_GetColorBuffer},
    {"KavraEngine.RenderTexture::GetDepthBuffer", (const void*)&RenderTexture_GetDepthBuffer},
    {"KavraEngine.RenderTexture::SetGlobalShaderProperty", (const void*)&RenderTexture_SetGlobalShaderProperty},
    {"KavraEngine.RenderTexture::get_active", (const void*)&RenderTexture_get_active},
    {"KavraEngine.RenderTexture::set_active", (const void*)&RenderTexture_set_active},
    {"KavraEngine.RenderTexture::get_enabled", (const void*)&RenderTexture_get_enabled},
    {"KavraEngine.RenderTexture::set_enabled", (const void*)&RenderTexture_set_enabled},
    {"KavraEngine.RenderTexture::Internal_GetTexelOffset", (const void*)&RenderTexture_Internal_GetTexelOffset},
    {"KavraEngine.RenderTexture::SupportsStencil", (const void*)&RenderTexture_SupportsStencil},
};
// Guards against an entry lost or added by accident, since the build stops when the count changes.
// Adding or removing a binding means updating this number too.
static_assert(sizeof(kTextureBindings) / sizeof(kTextureBindings[0]) == 96, "every texture call has its entry");
} // namespace

// The only function here visible outside the file; everything else sits in the unnamed namespace
// and is reached through the table. It has to run before scripts make any of these calls.
void RegisterTextureBindings()
{
    // The length is computed from the array itself, so it follows the table. The table is static,
    // so its names and pointers stay valid after this returns.
    RegisterInternalCallTable(kTextureBindings, (int)(sizeof(kTextureBindings) / sizeof(kTextureBindings[0])));
}
