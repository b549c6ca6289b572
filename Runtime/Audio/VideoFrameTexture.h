#pragma once
// The base of video textures: a frame buffer of ARGB32 pixels (rows bottom-up, one spare row in
// front of row 0) made for the picture size, its device texture, the YUV to RGB conversion of
// decoded pictures into it and the per-frame upload. Every video texture is kept in one
// process-wide list, through which the audio module stops, updates and pauses them all.
#include <cstdint>

#include "Runtime/Textures/Texture.h"

// One decoded 4:2:0 picture.
struct YuvPlanes
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int width = 0, height = 0;
    int yStride = 0, uvStride = 0;
    int offsetX = 0, offsetY = 0;
    // Chroma bytes per two pixels (1 for planar data).
    int chromaStep = 1;
};

// BT.601 video range in 8-bit fixed point, built once.
struct YuvToRgbTables
{
    int32_t vRed[256], vGreen[256], uGreen[256], uBlue[256], y[256];
    // Indexed from -384 to 639.
    uint8_t clamp[1024];
    uint8_t Clamp(int32_t value) const { return clamp[value + 384]; }
};
const YuvToRgbTables& GetYuvToRgbTables();

class VideoFrameTexture : public Texture
{
public:
    VideoFrameTexture(MemoryLabel label, ObjectCreationMode mode);
    ~VideoFrameTexture() override;

    int32_t GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }
    int GetTextureDimension() const override { return 2; }
    bool ExtractImageInto(ImageView& view, int imageIndex) const override;
    int GetImageWidth() const override { return m_DataWidth; }
    int GetImageHeight() const override { return m_DataHeight; }
    int GetGLWidth() const override { return m_TextureWidth; }
    int GetGLHeight() const override { return m_TextureHeight; }
    bool IsMipmapped() const override { return false; }
    int GetGLMipCount() const override { return 1; }
    void ReleaseDeviceTexture(bool) override { UnloadFromGfxDevice(); }
    void ReuploadDeviceTexture() override { UploadToGfxDevice(); }

    virtual void UnloadFromGfxDevice() {}
    virtual void UploadToGfxDevice() {}
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    int GetFrameBufferFormat() const;

    // Sizes the texture and frame buffer for a picture and makes the device texture; false (with
    // "integer overflow in multiplication") for a frame buffer too large.
    bool AllocateFrameBuffer(int width, int height);
    void CreateDeviceTexture(bool uploadFrame);
    void UploadWholeTexture(const uint8_t* pixels);
    // The frame buffer with its spare column and row repeating the picture's edge.
    void UploadFrame();
    void ReleaseFrameBuffer();
    // Upside down into the frame buffer; alpha stays.
    void ConvertYuv420Frame(const YuvPlanes& planes);
    // Packed 4:2:2 (Y0 U Y1 V) rows of rowLength pixels, upside down, alpha 255.
    void ConvertYuy2Frame(const uint8_t* pixels, int rowLength, int rows);

    int GetDataWidth() const { return m_DataWidth; }
    int GetDataHeight() const { return m_DataHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetFrameBufferWidth() const { return m_FrameBufferWidth; }
    int GetFrameBufferHeight() const { return m_FrameBufferHeight; }
    // Row 0 is the bottom row; row -1 is the spare row.
    uint8_t* GetFrameBufferRow(int row) const
    {
        return m_FrameBuffer != nullptr ? m_FrameBuffer + (ptrdiff_t)row * m_FrameBufferWidth * 4 : nullptr;
    }

    // Over every video texture, in creation order.
    static void StopAll();
    static void UpdateAll();
    static void PauseAll();
    static size_t GetVideoTextureCount();

protected:
    int m_DataWidth = 16, m_DataHeight = 16;
    int m_TextureWidth = 16, m_TextureHeight = 16;
    int m_FrameBufferWidth = 0, m_FrameBufferHeight = 0;
    uint8_t* m_FrameBuffer = nullptr;
    bool m_IsPlaying = false;
};
