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
#include "Support/FuzzSerializedObjects.h"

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
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<Camera>(ClassID_Camera, "Camera", [&](Camera& camera) {
        ++outcome.cameras;
        // Stored references name nothing that is loaded here.
        camera.SetGameObjectInternal(nullptr);
        camera.SetTargetTexture(nullptr);
        camera.CheckConsistency();
        camera.PostLoad(kPostLoadReadOnMainThread);
        Exercise(camera, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace CameraFuzz
