#pragma once
// Render textures lent out for a few draws (image filters, depth textures, grab passes, scripts)
// and kept after they come back, so that a later request with exactly the same settings gets the
// same texture with its surfaces. Free textures nobody asked for during 16 frames are destroyed.
// Textures are held by instance ID: one destroyed elsewhere is simply skipped.
#include <cstdint>
#include <list>
#include <vector>

class RenderTexture;

class TemporaryRenderTexturePool
{
public:
    // GetTempBuffer flags.
    enum
    {
        kCubemap = 1,
        kUserCreated = 2,
        kDepthOption = 4,
    };

    // width or height <= 0: the current camera's pixel size. colorFormat 7 and 9: the device's
    // defaults. readWrite 0 default, 1 linear, 2 sRGB. Null (no message) for requests that cannot
    // be met: implicit or non-square or non-power-of-two cube sizes, no camera, bad antiAliasing.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags, int readWrite,
                                 int antiAliasing);
    void ReleaseTempBuffer(RenderTexture* texture);
    // One frame older; free textures older than maxAge frames are destroyed.
    void ReleaseUnusedBuffers(int maxAge);
    // Every texture of the pool destroyed, in use or free.
    void DestroyAll();

    int GetFreeCount() const { return (int)m_Free.size(); }
    int GetInUseCount() const { return (int)m_InUse.size(); }
    int GetFrame() const { return m_Frame; }

private:
    struct FreeEntry
    {
        int32_t frame;
        int32_t instanceID;
    };
    // Oldest release first. Entries move between this and m_Spare by splicing, so a get/release
    // cycle allocates nothing once the lists have grown.
    std::list<FreeEntry> m_Free;
    std::list<FreeEntry> m_Spare;
    // Sorted instance IDs of the textures lent out.
    std::vector<int32_t> m_InUse;
    int32_t m_NameCounter = 0;
    int32_t m_Frame = 0;

    bool IsInUse(int32_t id) const;
    void AddInUse(int32_t id);
    void RemoveInUse(int32_t id);
};

void CreateTemporaryRenderTexturePool();
// Null before creation and after destruction.
TemporaryRenderTexturePool* GetTemporaryRenderTexturePool();
// Frees the pool without destroying its textures (DestroyAll first).
void DestroyTemporaryRenderTexturePool();

// The pixel size of the camera rendering now; false when no camera renders. The camera layer
// installs it (without it, requests with an implicit size give null).
typedef bool CurrentCameraPixelSizeFunction(int& width, int& height);
void SetCurrentCameraPixelSizeHook(CurrentCameraPixelSizeFunction* function);

// The pool's frame step, level-load hooks and shutdown: the textures module calls this once.
void InstallTemporaryRenderTexturePoolHooks();
// The grab passes' textures: pool, active render texture and copies (the textures module calls it).
void InstallGrabPassPoolHooks();
