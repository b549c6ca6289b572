#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every Camera it lists through
// whichever reader the file asks for, runs its consistency check and load, and then works its
// matrices, conversions, rectangles and culling parameters. Nothing may crash, hang or read outside
// a block; non-finite values only give non-finite results.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace CameraFuzz
{
struct Outcome
{
    int cameras = 0;
    int valid = 0;
    double sum = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_Camera))
        Camera::RegisterClass();
    Object::BuildClassBitSets();
    // What the class's initialisation registers for the converting reader.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}

inline void Add(Outcome& outcome, float value)
{
    if (std::isfinite(value))
        outcome.sum += value;
}

inline void Exercise(Camera& camera, Outcome& outcome)
{
    outcome.valid += camera.IsValidToRender() ? 1 : 0;
    const Matrix4x4f clip = camera.GetWorldToClipMatrix();
    Add(outcome, clip.m_Data[0] + clip.m_Data[15]);
    const Rectf pixels = camera.GetScreenViewportRect(true);
    Add(outcome, pixels.x + pixels.width);
    const Vector3f screen = camera.WorldToScreenPoint(Vector3f(1, 2, 3));
    Add(outcome, screen.x + screen.y + screen.z);
    const Vector3f world = camera.ScreenToWorldPoint(Vector3f(10, 20, 5));
    Add(outcome, world.x + world.y + world.z);
    const Camera::Ray ray = camera.ViewportPointToRay(Vector3f(0.5f, 0.5f, 0));
    Add(outcome, ray.direction.z);
    Add(outcome, camera.GetProjectionNear() + camera.GetProjectionFar() + camera.GetFrustumWidthAtNear());
    Add(outcome, (float)camera.GetActualRenderingPath());
    CullingParameters parameters;
    camera.CalculateCullingParameters(parameters);
    Add(outcome, parameters.planes[5].distance + parameters.layerCullDistances[31]);
    const RectInt rounded = RectfToRectInt(camera.GetScreenViewportRect(false));
    outcome.sum += rounded.width;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    // Files are read here without an asset file manager, whose construction fills the tables.
    InitializeConvertingReaderTables();
    const uint32_t blockSize = BlockMemoryCacheReader::kSerializedFileBlockSize;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        blocks.push_back(bytes.data() + at);
    Outcome outcome;
    SerializedFile file;
    if (file.InitializeRead("fuzz", blocks.data(), blocks.size(), (uint32_t)bytes.size(), 0, 0))
    {
        for (const ObjectInfo& info : file.GetObjects())
        {
            if (info.classID != ClassID_Camera)
                continue;
            Camera camera(kMemBaseObject, kCreateObjectDefault);
            file.ReadObjectData(info, camera, info.classID, "Camera", sizeof(camera), false);
            ++outcome.cameras;
            // Stored references name nothing that is loaded here.
            camera.SetGameObjectInternal(nullptr);
            camera.SetTargetTexture(nullptr);
            camera.CheckConsistency();
            camera.PostLoad(kPostLoadReadOnMainThread);
            Exercise(camera, outcome);
        }
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace CameraFuzz
