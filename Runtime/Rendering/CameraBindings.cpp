// KavraEngine.Camera: rendering into cube maps. A null camera raises NullReferenceException; a null
// or unsuitable target is refused by the camera with its error.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
mono_bool Camera_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int32_t faceMask)
{
    Camera* camera = ResolveScriptSelf<Camera>(self);
    return camera->RenderToCubemap(ResolveScriptObject<Cubemap>(cubemap), faceMask) ? 1 : 0;
}

mono_bool Camera_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* texture, int32_t faceMask)
{
    Camera* camera = ResolveScriptSelf<Camera>(self);
    return camera->RenderToCubemapRenderTexture(ResolveScriptObject<RenderTexture>(texture), faceMask) ? 1 : 0;
}

const InternalCallEntry kCameraBindings[] = {
    {"KavraEngine.Camera::Internal_RenderToCubemapTexture", (const void*)&Camera_Internal_RenderToCubemapTexture},
    {"KavraEngine.Camera::Internal_RenderToCubemapRT", (const void*)&Camera_Internal_RenderToCubemapRT},
};
} // namespace

void RegisterCameraBindings()
{
    RegisterInternalCallTable(kCameraBindings, (int)(sizeof(kCameraBindings) / sizeof(kCameraBindings[0])));
}
