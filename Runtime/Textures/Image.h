#pragma once
// Pixel images: ImageView refers to pixels it does not own (a texture's level, a region of
// another view); Image owns its storage.
#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

class ImageView
{
public:
    ImageView() = default;
    ImageView(int width, int height, int rowBytes, int format, uint8_t* data)
        : m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Format(format), m_Data(data) {}

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data; }
    bool IsValid() const { return m_Data != nullptr && m_Width > 0 && m_Height > 0; }

    // The region (x, y, width, height) clipped to this view, on the same storage.
    ImageView ClipImage(int x, int y, int width, int height) const;
    // Converts source into this view's format: mode 0 copies the common area at equal size,
    // mode 2 scales source to this view's size (bilinear). Nothing when either has no pixels.
    void BlitImage(const ImageView& source, int mode);

protected:
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    int m_Format = 0;
    uint8_t* m_Data = nullptr;
};

enum BlitMode
{
    kBlitCopy = 0,
    kBlitScale = 2,
};

class Image : public ImageView
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resizes to width x height in format; the storage is reallocated only when it grows.
    // Uncompressed formats only; false (and an empty image) otherwise.
    bool Reformat(int width, int height, int format, int flags = 0);

private:
    size_t m_Capacity = 0;
};
