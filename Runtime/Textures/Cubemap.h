#pragma once
// A cube map: the Texture2D block with six square faces (+X, -X, +Y, -Y, +Z, -Z), each with an
// optional mip chain, uploaded to the device as one cube texture. Adds its own creation, per-face mip
// rebuilding, the edge smoothing that hides the seams between faces, and six source-texture
// references that are stored and remapped but never followed.
#include <vector>

#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D
{
    KAVRA_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    KAVRA_DECLARE_SERIALIZE(Cubemap)

public:
    static constexpr int kFaceCount = 6;

    explicit Cubemap(MemoryLabel label = kMemTexture, ObjectCreationMode mode = kCreateObjectDefault);
    ~Cubemap() override;

    int GetTextureDimension() const override { return kTexDimensionCube; }

    // Six faces of width x width; the faces must be square and of power-of-two size (logged, false,
    // the texture unchanged otherwise). flags as Texture2D::CreateImage.
    bool CreateCubeImage(int width, int height, int format, int flags = 0);

    // All six faces as one cube texture, wrap mode clamp; the master texture limit does not apply.
    void UploadImage(bool fullUpload) override;
    // Each face's chain rebuilt from its level 0.
    void RegenerateMipmaps() override;

    // Blends the texels along the twelve edges and at the eight corners of every device level so that
    // neighbouring faces meet without a seam: edge texels become the average of the two faces, and
    // width texels inward move towards it with a smooth falloff. Nothing without a mip chain. The
    // result reaches the device with the next Apply.
    void SmoothEdges(int width);

    const std::vector<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

protected:
    // Six square faces whose chains fit the stored bytes.
    bool IsStoredImageConsistent(uint32_t storedBytes) const override;
    // Other than six square faces: the upload's error, which such a cube map would meet.
    void ReportInconsistentStoredImage() const override;

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};
