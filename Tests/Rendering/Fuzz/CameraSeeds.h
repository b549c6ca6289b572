/*
 * Fills one camera from a table row and writes it as a serialized file whose only added object is
 * that camera, at path ID 1. WriteSeed does the whole job for a row: it takes the byte order and
 * type tree choice from it, has Configure set the stored values, and adds a temporary render
 * texture when the row names a target.
 */
#pragma once
// Cameras written through the data writer with distinct stored values, in both byte orders, with
// and without type trees: the seeds of the Camera fuzz target and the file tests' inputs.
#include <string>
#include <vector>

#include "Runtime/Rendering/Camera.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace CameraSeeds
{
struct Seed
{
    const char* name;
    bool bigEndian;
    bool typeTrees;
    bool orthographic;
    int32_t renderingPath;
    int32_t targetPathID; // 0: no target texture
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"camera-little-trees", false, true, false, 1, 0},
        {"camera-big-trees", true, true, true, 2, 7},
        {"camera-little", false, false, true, -1, 0},
        {"camera-big", true, false, false, 0, 9},
    };
    return seeds;
}

// The stored values a seed's camera carries.
inline void Configure(Camera& camera, const Seed& seed)
{
    camera.Reset();
    camera.SetClearFlags(Camera::kClearDepthOnly);
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera.SetNormalizedViewportRect(Rectf(0.125f, 0.25f, 0.5f, 0.625f));
    camera.SetNear(0.5f);
    camera.SetFar(250.0f);
    camera.SetFov(45.0f);
    camera.SetOrthographic(seed.orthographic);
    camera.SetOrthographicSize(3.5f);
    camera.SetDepth(-2.0f);
    camera.SetCullingMask(0x00FF00F0u);
    camera.SetRenderingPath(seed.renderingPath);
    // HDR and occlusion culling follow the file format flags, so they vary across the rows:
    // camera-big stores both as true, camera-little-trees both as false.
    camera.SetHDR(seed.bigEndian);
    camera.SetOcclusionCulling(!seed.typeTrees);
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    Camera camera(kMemBaseObject, kCreateObjectDefault);
    Configure(camera, seed);
    RenderTexture* target = nullptr;
    if (seed.targetPathID != 0)
    {
        // The texture class is registered on first need, since its Factory object is created just
        // below; the bit sets are rebuilt after the new registration.
        if (!Object::IsClassRegistered(ClassID_RenderTexture))
        {
            RenderTexture::RegisterClass();
            Object::BuildClassBitSets();
        }
        target = static_cast<RenderTexture*>(
            Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
        camera.SetTargetTexture(target);
        // The writer must know this mapping before AddObject, so that the texture's runtime ID is
        // stored as path ID 7 or 9 in file 0.
        writer.MapReference(target->GetInstanceID(), 0, seed.targetPathID);
    }
    // The result is kept rather than returned at once, so the texture is deleted on failure too.
    const bool written = writer.AddObject(1, ClassID_Camera, camera) && writer.WriteToFile(path);
    if (target != nullptr)
        DeleteObjectInternal(target);
    return written;
}
} // namespace CameraSeeds
