#pragma once
// What a texture slot sees of the texture it shows. Texture (one layer up) derives from this, so a
// slot can join the texture's list of users and read its device ID, dimension, UV scale, texel size
// and mip bias without the shader layer knowing the texture classes; the texture calls back into
// its slots when its UV scale or mip bias changes.
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"

namespace ShaderLang
{
class TexEnv;

class TexEnvTexture
{
public:
    // The user list: constant-time add, swap-with-last removal; each slot keeps its index.
    void AddTexEnvUser(TexEnv* slot);
    void RemoveTexEnvUser(TexEnv* slot, int index);
    int GetTexEnvUserCount() const { return (int)m_TexEnvUsers.size(); }
    TexEnv* GetTexEnvUser(int index) const { return m_TexEnvUsers[index]; }
    // Hands (m_UVScaleX, m_UVScaleY) / the mip bias to every slot showing the texture.
    void NotifyUVScaleChanged();
    void NotifyMipBiasChanged();
    // Clears every slot's back-reference and frees the list (the texture is being released).
    void DetachTexEnvUsers();

    TextureID GetTextureID() const { return m_TextureID; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // 2 two-dimensional, 3 volume, 4 cube map.
    virtual int GetTextureDimension() const = 0;
    // Size of the device texture.
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;
    // The mip bias of the texture's sampler settings.
    virtual float GetTexEnvMipBias() const = 0;

protected:
    TexEnvTexture() = default;
    virtual ~TexEnvTexture() = default;
    TexEnvTexture(const TexEnvTexture&) = delete;
    TexEnvTexture& operator=(const TexEnvTexture&) = delete;

    TextureID m_TextureID = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    dynamic_array<TexEnv*> m_TexEnvUsers{kMemDynamicArray};
};
} // namespace ShaderLang
