#pragma once
// The textures the engine generates in code once the graphics device exists: the defaults shaders
// name ("white", "bump", "grayscaleRamp", the dither mask, ...), the light attenuation and halo
// lookups and the random rotations. They are the device's built-in texture slots, and a texture
// slot without a texture samples the default texture of its dimension. None is ever destroyed.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"

class Cubemap;
class Texture2D;
class Texture3D;
struct Vector3f;

namespace DefaultTextures
{
// Makes every texture, then RegisterWithDevice; once per process, and only once a graphics device
// is installed (a call before that does nothing and leaves it for a later call).
void Create();
// Points the device's built-in texture slots (and their "_TexelSize" vectors) at the textures.
void RegisterWithDevice();
// The texture standing in for a missing texture of a dimension code (0 none, 1 1D, 2 2D, 3 volume,
// 4 cube map, 5 any): 0 for 0, 1, codes outside, a volume on a device without volume textures, and
// before Create.
TextureID ForDimension(int32_t dimension);

// Null before Create (and for a reference that no longer resolves).
Texture2D* White();
Texture2D* Black();
TextureID BlackTextureID();
Texture2D* Attenuation();
Texture2D* HaloFalloff();
// The 4 x 4 x 16 dither volume; null on a device without volume textures.
Texture3D* DitherMask();
} // namespace DefaultTextures

// fill(texture, texel, x, y, width, height) for every texel of level 0, row by row.
typedef void GeneratedTexelFill(Texture2D& texture, uint8_t* texel, int x, int y, int width, int height);
typedef void GeneratedTexelFill16(Texture2D& texture, uint16_t* texel, int x, int y, int width, int height);

// A hidden (hide flags 13) 2D texture with an instance ID, filled and uploaded; anisotropic level 0.
// Null (logged) when the size or format is refused.
Texture2D* CreateGeneratedTexture2D(int width, int height, int format, GeneratedTexelFill* fill, bool mipChain);
// The same with 16-bit texels; refuses (logs, null) formats of fewer than two bytes a texel, whose
// 16-bit writes would all land on the first texel.
Texture2D* CreateGeneratedTexture2D16(int width, int height, int format, GeneratedTexelFill16* fill, bool mipChain);

// fill(cubemap, texel, direction) for every texel of each face; the direction points from the
// cube's centre through the texel's corner, its face's axis component +-1.
typedef void GeneratedCubemapFill(Cubemap& cubemap, uint8_t* texel, const Vector3f& direction);
// A hidden cube map of size x size faces, filled, uploaded without a mip chain and clamped.
Cubemap* CreateGeneratedCubemap(int size, int format, GeneratedCubemapFill* fill);
// fill(texture, texel, x, y, z, width, height, depth) for every texel of level 0.
typedef void GeneratedVolumeFill(Texture3D& texture, uint8_t* texel, int x, int y, int z, int width, int height,
                                 int depth);
void FillVolume(Texture3D& texture, GeneratedVolumeFill* fill);

// A light's attenuation at a normalised distance d: 1 / (1 + 25 d), faded linearly to 0 between
// d = 0.64 and 1, 0 beyond; single precision.
float LightAttenuationCurve(float d);

// The 1024 x 1 lookup of LightAttenuationCurve, clamped: Alpha16 where the device takes it, else
// Alpha8.
Texture2D* CreateLightAttenuationTexture();

// Installs the texture layer's part of the device: the default texture of each dimension for the
// texture slots, creation of the built-in textures after the engine's graphics start-up, and their
// release and restoration (with every other texture) around a device reset or re-creation.
void InstallBuiltinTextureHooks();
// Before a re-creation destroys the device: render textures released, device textures given back.
void ReleaseTexturesBeforeDeviceTearDown();
// After a reset or re-creation: every texture uploaded again (with kGfxRestoreTextures), then the
// built-in slots of the (new) device.
void RestoreTexturesAfterDeviceReset(uint32_t restoreFlags);
