#pragma once
// The base of every texture asset: a named object with a size in pixels.
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"

class Texture : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Texture, NamedObject)

public:
    Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Width and height in pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The graphics device's name for the texture (what the device's texture operations take); 0
    // while the texture has never been uploaded.
    virtual TextureID GetTextureID() const { return 0; }

    // The quality level's texture settings, process-wide: the anisotropic filtering mode (0 off,
    // 1 per texture, 2 forced on) and the master texture limit (mip levels skipped on upload).
    static void SetAnisoLimit(int limit);
    static int GetAnisoLimit();
    // reloadTextures: textures already uploaded pick the new limit up (none are uploaded yet).
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetMasterTextureLimit();
};
