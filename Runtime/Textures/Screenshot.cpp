/*
 * Reads the rendered frame back into an Image and writes it as a PNG file.
 * ProcessScreenShotRequest captures on the calling thread, then gives a heap-allocated job to one
 * shared writer thread, joining the previous write first. Enlarged captures render the frame n x n
 * times through the frame loop's steps and interleave the results, with hooks shifting the cameras
 * and a scope object changing texture sampling meanwhile. CaptureScreenShotRectNow uses the same
 * capture and encoding helpers but writes before it returns.
 */
#include "Runtime/Textures/Screenshot.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The cost grows with the square: 16 means 256 renders, and a 640 x 480 window becomes 10240 x
// 7680 pixels.
const int32_t kMaxSuperSize = 16;

SuperSizeCaptureHooks s_Hooks;
Thread s_WriterThread;

// Owns everything the writer needs, so the thread never reads the caller's path or the device.
struct WriterJob
{
    std::string path;
    Image image;
};

bool StoreScreenShot(WriterJob& job)
{
    // Same size, only the format changes: the capture is RGBA32, and dropping alpha keeps the back
    // buffer's alpha from making the file transparent.
    job.image.Convert(job.image.GetWidth(), job.image.GetHeight(), kTexFormatRGB24, kImageBlitCopy);
    if (EncodeImageToPNGFile(job.image, job.path))
        return true;
    ErrorString("Failed to store screen shot");
    return false;
}

void* WriterThreadMain(void* userData)
{
    // Takes over the pointer released by ProcessScreenShotRequest, so the job is freed here when
    // the write is done, whether it succeeded or not.
    std::unique_ptr<WriterJob> job(static_cast<WriterJob*>(userData));
    StoreScreenShot(*job);
    return nullptr;
}

// A fresh RGBA32 image of width x height; false (logged) when the size is empty or out of reach.
bool MakeCaptureImage(Image& image, int64_t width, int64_t height)
{
    // The sizes come in as 64-bit values so that width times n cannot overflow before this check.
    // A row takes 4 bytes per pixel and must fit in an int, which limits the width to 536870911.
    if (width <= 0 || height <= 0 || width * 4 > INT32_MAX || height > INT32_MAX)
    {
        ErrorStringFormat("Screen shot of %lldx%lld pixels is out of range", (long long)width, (long long)height);
        return false;
    }
    return image.Reformat((int)width, (int)height, kTexFormatRGBA32);
}

bool ReadBack(Image& image, int32_t left, int32_t bottom)
{
    return GetGfxDevice().CaptureScreenshot(left, bottom, image.GetWidth(), image.GetHeight(), image.GetData());
}

// Cameras come first so that the GUI is painted over them, as each step draws into the same frame.
// A step that is not installed is skipped.
void RenderFrameAgain()
{
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    if (steps.renderCameras != nullptr)
        steps.renderCameras();
    if (steps.repaintGUI != nullptr)
        steps.repaintGUI();
}

// While an n times larger image is rendered, textures are sampled as if the screen were that large:
// every mipmapped texture's bias drops by 1 + log2(n) and the anisotropy limits go to 16. Both are
// put back when the capture ends, also after a failed read-back.
class EnlargedSamplingScope
{
public:
    explicit EnlargedSamplingScope(int32_t n)
    {
        // The old limits must be read before they are replaced; the destructor has no other record
        // of them.
        GetEffectiveAnisoLimits(m_MinAniso, m_MaxAniso);
        SetEffectiveAnisoLimits(16, 16);
        // For n = 4 this is -1 - 2 = -3, which selects mip levels three steps sharper.
        const float delta = -1.0f - std::log2((float)n);
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_Texture, &objects, false);
        for (Object* object : objects)
        {
            Texture* texture = dynamic_cast<Texture*>(object);
            if (texture == nullptr)
                continue;
            // Saved before the bias changes, and for textures without mipmaps too, so the
            // destructor visits the same set. The ID is kept instead of a pointer because the
            // texture may be gone by then.
            m_Biases.push_back({texture->GetInstanceID(), texture->GetMipMapBias()});
            if (texture->IsMipmapped())
                texture->GetSettings().m_MipBias += delta;
            texture->ApplySamplerSettings();
        }
    }
    ~EnlargedSamplingScope()
    {
        // The limits go back before the samplers are applied again, the same order as in the
        // constructor.
        SetEffectiveAnisoLimits(m_MinAniso, m_MaxAniso);
        for (const SavedBias& saved : m_Biases)
        {
            // A render may have destroyed a texture.
            Texture* texture = dynamic_cast<Texture*>(Object::IDToPointerNoLoad(saved.instanceID));
            if (texture == nullptr)
                continue;
            texture->GetSettings().m_MipBias = saved.bias;
            texture->ApplySamplerSettings();
        }
    }
    EnlargedSamplingScope(const EnlargedSamplingScope&) = delete;
    EnlargedSamplingScope& operator=(const EnlargedSamplingScope&) = delete;

private:
    struct SavedBias
    {
        int32_t instanceID;
        float bias;
    };
    int m_MinAniso = 1;
    int m_MaxAniso = 16;
    std::vector<SavedBias> m_Biases;
};

// n x n renders, each offset by a sub-pixel step; frame pixel (px, py) of render (i, j) lands on
// (px * n + j, py * n + i) of the result.
bool CaptureEnlarged(Image& result, int32_t width, int32_t height, int32_t n)
{
    Image frame;
    // Both images are allocated before sampling or cameras are touched, so a failure here leaves
    // nothing to undo.
    if (!MakeCaptureImage(result, (int64_t)width * n, (int64_t)height * n) || !MakeCaptureImage(frame, width, height))
        return false;
    EnlargedSamplingScope sampling(n);
    if (s_Hooks.begin != nullptr)
        s_Hooks.begin(n);
    bool ok = true;
    for (int32_t i = 0; i < n && ok; ++i)
    {
        for (int32_t j = 0; j < n && ok; ++j)
        {
            // The offsets run from -0.5 in steps of 1/n: for n = 2 they are -0.5 and 0, for n = 4
            // they are -0.5, -0.25, 0 and 0.25.
            if (s_Hooks.jitter != nullptr)
                s_Hooks.jitter((float)j / (float)n - 0.5f, (float)i / (float)n - 0.5f);
            RenderFrameAgain();
            ok = ReadBack(frame, 0, 0);
            if (!ok)
                break;
            for (int32_t py = 0; py < height; ++py)
            {
                const uint32_t* src = reinterpret_cast<const uint32_t*>(frame.GetData() + (size_t)py * frame.GetRowBytes());
                // With n = 2, render (1, 0) puts frame pixel (5, 3) in row 3 * 2 + 1 = 7 and
                // column 5 * 2 + 0 = 10, byte 40 of that row. Over all renders each result pixel
                // is written exactly once.
                uint8_t* dstRow = result.GetData() + ((size_t)py * n + (size_t)i) * (size_t)result.GetRowBytes();
                for (int32_t px = 0; px < width; ++px)
                    std::memcpy(dstRow + ((size_t)px * n + (size_t)j) * 4, &src[px], 4);
            }
        }
    }
    // A failed read-back leaves the loops through ok instead of returning, so a begin is still
    // paired with its end. The texture settings are restored afterwards, when the scope object is
    // destroyed.
    if (s_Hooks.end != nullptr)
        s_Hooks.end();
    return ok;
}
} // namespace

void SetSuperSizeCaptureHooks(const SuperSizeCaptureHooks& hooks)
{
    s_Hooks = hooks;
}

void JitterProjectionMatrix(Matrix4x4f& projection, bool orthographic, float dx, float dy, float halfWidth,
                            float halfHeight)
{
    // A viewport without area leaves the projection as it is and avoids a division by zero.
    if (halfWidth <= 0.0f || halfHeight <= 0.0f)
        return;
    if (orthographic)
    {
        // Clip space is 2 wide across 2 * halfWidth pixels, so dx pixels are dx / halfWidth: 0.5
        // pixels at half width 320 is 0.0015625.
        projection.Get(0, 3) -= dx / halfWidth;
        projection.Get(1, 3) -= dy / halfHeight;
    }
    else
    {
        // Column 2 is multiplied by z. With a perspective w of -z, the divide turns this plus into
        // the same shift as the minus in the orthographic case, equal at every depth.
        projection.Get(0, 2) += dx / halfWidth;
        projection.Get(1, 2) += dy / halfHeight;
    }
}

void ProcessScreenShotRequest(const std::string& path, int32_t superSize)
{
    // Negative values take the same path as 0 and 1, a single read-back of the frame already
    // drawn.
    if (superSize < 0)
        superSize = 0;
    if (superSize > kMaxSuperSize)
        superSize = kMaxSuperSize;
    const ScreenManager& screen = GetScreenManager();
    const int32_t width = screen.GetWidth();
    const int32_t height = screen.GetHeight();

    std::unique_ptr<WriterJob> job(new WriterJob());
    job->path = path;
    const bool captured = superSize < 2 ? (MakeCaptureImage(job->image, width, height) && ReadBack(job->image, 0, 0))
                                        : CaptureEnlarged(job->image, width, height, superSize);
    if (!captured)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    // One writer at a time: the next capture waits for the previous file.
    WaitForScreenShotWriter();
    s_WriterThread.SetName("KavraScreenShotWriter");
    // Released before Run because the thread may finish and delete the job before Run even
    // returns; from here on only a failed start gives it back.
    WriterJob* handedOver = job.release();
    if (!s_WriterThread.Run(&WriterThreadMain, handedOver))
    {
        // No thread started, so ownership returns here and the file is written on this thread,
        // slower but not lost.
        std::unique_ptr<WriterJob> keep(handedOver);
        StoreScreenShot(*keep);
    }
}

bool CaptureScreenShotRectNow(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The job can live on the stack because nothing outlives this call. The shared writer thread
    // is neither used nor waited for.
    WriterJob job;
    job.path = path;
    if (!MakeCaptureImage(job.image, width, height) || !ReadBack(job.image, x, y))
    {
        ErrorString("Failed to capture screen shot");
        return false;
    }
    return StoreScreenShot(job);
}

void WaitForScreenShotWriter()
{
    s_WriterThread.WaitForExit(true);
}

void InstallScreenshotSteps()
{
    // The level loading hook lets a scene unload wait for an unfinished file without that layer
    // depending on this one.
    GetPlayerFrameSteps().writeScreenshot = &ProcessScreenShotRequest;
    GetLevelLoadingHooks().waitForScreenshotWriter = &WaitForScreenShotWriter;
}
