// KavraEngine.Camera: the camera's settings, matrices and point conversions, its targets, the
// camera lists, on-demand rendering (with replacement shaders and into cube maps) and the current
// camera for immediate drawing. A null or destroyed camera raises NullReferenceException; checks
// of arguments that come before the camera is resolved say so.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MainCamera.h"
#include "Runtime/Rendering/RenderBufferCheck.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Bridges managed camera calls to the native Camera through a table that maps each script-side
// name to a function here. Control enters through a table entry, turns the managed reference into
// a native pointer, forwards to one or a few engine calls and converts the result back: objects to
// wrappers, flags to 0 or 1, structs through a pointer given by the caller. No state is kept here;
// it lives in the Camera, the RenderManager and the active render target. Two ways of resolving
// matter: the strict one used for the camera itself raises, while the lenient one used for
// arguments yields null for the function to handle.
Camera& Self(MonoObject* self)
{
    // The result is dereferenced without a test, so this relies on ResolveScriptSelf raising
    // instead of returning null.
    return *ResolveScriptSelf<Camera>(self);
}

// Keeps null as null, so a camera without a target, or a missing main or current camera, reads as
// null in script instead of asking for a wrapper of nothing.
MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// --- Plain settings ---

float Camera_get_fieldOfView(MonoObject* self) { return Self(self).GetFov(); }
// Values pass through unchanged, here and in the other plain setters: this layer applies no range
// check or clamp, so any limit has to be enforced by Camera.
void Camera_set_fieldOfView(MonoObject* self, float value) { Self(self).SetFov(value); }
float Camera_get_nearClipPlane(MonoObject* self) { return Self(self).GetNear(); }
void Camera_set_nearClipPlane(MonoObject* self, float value) { Self(self).SetNear(value); }
float Camera_get_farClipPlane(MonoObject* self) { return Self(self).GetFar(); }
void Camera_set_farClipPlane(MonoObject* self, float value) { Self(self).SetFar(value); }
int32_t Camera_get_renderingPath(MonoObject* self) { return Self(self).GetRenderingPath(); }
void Camera_set_renderingPath(MonoObject* self, int32_t value) { Self(self).SetRenderingPath(value); }
// This is the path the camera resolves for itself, which can differ from the renderingPath
// setting. The cube-map render tests the same value to switch from deferred lighting to forward.
int32_t Camera_get_actualRenderingPath(MonoObject* self) { return (int32_t)Self(self).GetActualRenderingPath(); }
// mono_bool is an integer type, so getters return exactly 0 or 1, and setters treat any nonzero
// value as true.
mono_bool Camera_get_hdr(MonoObject* self) { return Self(self).GetUsesHDR() ? 1 : 0; }
void Camera_set_hdr(MonoObject* self, mono_bool value) { Self(self).SetHDR(value != 0); }
float Camera_get_orthographicSize(MonoObject* self) { return Self(self).GetOrthographicSize(); }
void Camera_set_orthographicSize(MonoObject* self, float value) { Self(self).SetOrthographicSize(value); }
mono_bool Camera_get_orthographic(MonoObject* self) { return Self(self).GetOrthographic() ? 1 : 0; }
void Camera_set_orthographic(MonoObject* self, mono_bool value) { Self(self).SetOrthographic(value != 0); }
int32_t Camera_get_transparencySortMode(MonoObject* self) { return Self(self).GetTransparencySortMode(); }
void Camera_set_transparencySortMode(MonoObject* self, int32_t value) { Self(self).SetTransparencySortMode(value); }
float Camera_get_depth(MonoObject* self) { return Self(self).GetDepth(); }
void Camera_set_depth(MonoObject* self, float value) { Self(self).SetDepth(value); }
float Camera_get_aspect(MonoObject* self) { return Self(self).GetAspect(); }
void Camera_set_aspect(MonoObject* self, float value) { Self(self).SetAspect(value); }
// Script sees the mask as a signed int while Camera keeps it unsigned. The casts preserve the
// bits: a mask with all 32 bits set reads as -1, and writing -1 sets every bit again. The event
// mask works the same way.
int32_t Camera_get_cullingMask(MonoObject* self) { return (int32_t)Self(self).GetCullingMask(); }
void Camera_set_cullingMask(MonoObject* self, int32_t value) { Self(self).SetCullingMask((uint32_t)value); }
int32_t Camera_get_eventMask(MonoObject* self) { return (int32_t)Self(self).GetEventMask(); }
void Camera_set_eventMask(MonoObject* self, int32_t value) { Self(self).SetEventMask((uint32_t)value); }
// Structs cross the boundary by pointer. The getter fills storage owned by the caller, and only
// after the camera has resolved, so a raised exception leaves that storage untouched. The native
// struct must have the same memory layout as its managed counterpart.
void Camera_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value) { *value = Self(self).GetBackgroundColor(); }
void Camera_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* value) { Self(self).SetBackgroundColor(*value); }
void Camera_INTERNAL_get_rect(MonoObject* self, Rectf* value) { *value = Self(self).GetNormalizedViewportRect(); }
void Camera_INTERNAL_set_rect(MonoObject* self, const Rectf* value) { Self(self).SetNormalizedViewportRect(*value); }
// Reads the screen-space viewport, where get_rect reads the normalized one. The pixelWidth and
// pixelHeight getters take their values from this same rectangle.
void Camera_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value) { *value = Self(self).GetScreenViewportRect(); }
void Camera_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* value) { Self(self).SetScreenViewportRect(*value); }

// --- Targets ---

MonoObject* Camera_get_targetTexture(MonoObject* self) { return WrapperOf(Self(self).GetTargetTexture()); }
void Camera_set_targetTexture(MonoObject* self, MonoObject* texture)
{
    // Resolving the camera first means a dead camera raises before the texture argument is looked
    // at.
    Camera& camera = Self(self);
    // A texture that does not resolve arrives as null. The setter can also affect the camera's
    // place among the manager's cameras, which is why the cube-map render swaps the field directly
    // instead of calling it.
    camera.SetTargetTexture(ResolveScriptObject<RenderTexture>(texture));
}

// Tells the buffer check which script call it is working for; the single-buffer and multi-buffer
// entry points share it.
const char kSetTargetBuffers[] = "Camera.SetTargetBuffers";

// The handles come from scripts: only surfaces of the named texture or the screen's get through.
bool CheckTargetBuffer(const ScriptingRenderBuffer& buffer, RenderBufferKind kind, Camera::RenderBuffer& out)
{
    CheckedRenderBuffer checked;
    // On failure nothing is written to the output, so callers must return without using it.
    if (!CheckScriptingRenderBuffer(buffer, kind, kSetTargetBuffers, checked))
        return false;
    // The texture is recorded by instance ID, not by pointer. A checked buffer with no texture,
    // which is a surface of the screen, is recorded as 0.
    out.renderTextureID = checked.texture != nullptr ? checked.texture->GetInstanceID() : 0;
    out.surface = checked.surface;
    return true;
}

void Camera_SetTargetBuffersImpl(MonoObject* self, const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth)
{
    Camera& camera = Self(self);
    // An array of one lets the single-colour call use the same SetTargetBuffers as the
    // multi-buffer call.
    Camera::RenderBuffer colors[1];
    Camera::RenderBuffer depthBuffer;
    // The colour buffer is checked first, and the depth buffer only if colour passes. The camera
    // is changed only when both pass, so a refused call leaves its old targets in place.
    if (!CheckTargetBuffer(*color, kRenderBufferColor, colors[0]) || !CheckTargetBuffer(*depth, kRenderBufferDepth, depthBuffer))
        return;
    camera.SetTargetBuffers(1, colors, depthBuffer);
}

void Camera_SetTargetBuffersMRTImpl(MonoObject* self, MonoArray* colors, const ScriptingRenderBuffer* depth)
{
    // The count is checked before the camera is resolved, so a bad count is logged and never
    // raises, even for a destroyed camera.
    const int32_t count = GetScriptingArrayLengthSafe(colors);
    // The upper bound protects the fixed-size local array below, which has room for exactly
    // kMaxTargetBuffers entries. An empty array is refused by the lower bound.
    if (count < 1 || count > Camera::kMaxTargetBuffers)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    Camera& camera = Self(self);
    Camera::RenderBuffer buffers[Camera::kMaxTargetBuffers];
    const ScriptingRenderBuffer* elements = GetScriptingArrayElements<ScriptingRenderBuffer>(colors);
    // Element i of the script array fills slot i, so the script's order decides which colour
    // target is which. One refused element ends the call before the camera is touched, even if
    // earlier elements passed.
    for (int32_t i = 0; i < count; ++i)
    {
        if (!CheckTargetBuffer(elements[i], kRenderBufferColor, buffers[i]))
            return;
    }
    Camera::RenderBuffer depthBuffer;
    if (!CheckTargetBuffer(*depth, kRenderBufferDepth, depthBuffer))
        return;
    // Only the first count slots were filled, so the count must travel with the array.
    camera.SetTargetBuffers(count, buffers, depthBuffer);
}

// Width and height are computed from the viewport at each call, so there is no separate pixel size
// to keep in step.
float Camera_get_pixelWidth(MonoObject* self) { return Self(self).GetScreenViewportRect().width; }
float Camera_get_pixelHeight(MonoObject* self) { return Self(self).GetScreenViewportRect().height; }

// --- Matrices ---

void Camera_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetCameraToWorldMatrix(); }
void Camera_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetWorldToCameraMatrix(); }
// The cube-map render uses this same setter to aim the camera at each face, and calls
// ResetWorldToCameraMatrix when it is done.
void Camera_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f* value) { Self(self).SetWorldToCameraMatrix(*value); }
void Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self) { Self(self).ResetWorldToCameraMatrix(); }
void Camera_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetProjectionMatrix(); }
void Camera_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f* value) { Self(self).SetProjectionMatrix(*value); }
void Camera_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self) { Self(self).ResetProjectionMatrix(); }
void Camera_INTERNAL_CALL_ResetAspect(MonoObject* self) { Self(self).ResetAspect(); }
void Camera_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = Self(self).GetVelocity(); }
int32_t Camera_get_clearFlags(MonoObject* self) { return Self(self).GetClearFlags(); }
void Camera_set_clearFlags(MonoObject* self, int32_t value) { Self(self).SetClearFlags(value); }

// --- Point conversions ---

void Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = Self(self).WorldToScreenPoint(*p); }
void Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = Self(self).WorldToViewportPoint(*p); }
void Camera_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = Self(self).ViewportToWorldPoint(*p); }
void Camera_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = Self(self).ScreenToWorldPoint(*p); }
void Camera_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = Self(self).ScreenToViewportPoint(*p); }
void Camera_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, const Vector3f* p, Vector3f* value) { *value = Self(self).ViewportToScreenPoint(*p); }
// The ray is written straight into the script's struct, so Camera::Ray must match the layout of
// the managed ray type.
void Camera_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* p, Camera::Ray* value) { *value = Self(self).ViewportPointToRay(*p); }
void Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* p, Camera::Ray* value) { *value = Self(self).ScreenPointToRay(*p); }

// --- Camera lists ---

MonoObject* Camera_get_main() { return WrapperOf(FindMainCamera()); }

MonoObject* Camera_get_current()
{
    // The manager may not exist, in which case there is no current camera and script receives
    // null.
    RenderManager* manager = GetRenderManagerPtr();
    return WrapperOf(manager != nullptr ? manager->GetCurrentCamera() : nullptr);
}

MonoArray* Camera_get_allCameras()
{
    // The element class is looked up before the manager is tested because the empty array returned
    // without a manager needs it too.
    MonoClass* cameraClass = static_cast<MonoClass*>(GetScriptingClassForClassID(ClassID_Camera));
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return CreateScriptingArray(cameraClass, 0);
    const RenderManager::CameraList& onscreen = manager->GetOnscreenCameras();
    const RenderManager::CameraList& offscreen = manager->GetOffscreenCameras();
    // Sized for both lists together: two onscreen cameras and one offscreen give a length of 3,
    // with the onscreen ones in slots 0 and 1 and the offscreen one in slot 2.
    MonoArray* array = CreateScriptingArray(cameraClass, (int32_t)(onscreen.size() + offscreen.size()));
    if (array == nullptr)
        return nullptr;
    int32_t index = 0;
    for (const RenderManager::CameraList* list : {&onscreen, &offscreen})
    {
        // The lists hold instance IDs, not pointers. If an ID yields no camera, its slot becomes
        // null and the index still advances, so the length always equals the sum of the list
        // sizes.
        for (int32_t id : *list)
            SetScriptingArrayElement(array, index++, WrapperOf(CastInstanceIDToObject<Camera>(id)));
    }
    return array;
}

// The size comes from the application's screen services and depends on no camera, hence no self
// argument.
float Camera_GetScreenWidth() { return (float)GetScreenWidthService(); }
float Camera_GetScreenHeight() { return (float)GetScreenHeightService(); }

// --- Rendering ---

void Camera_DoClear(MonoObject* self) { Self(self).Clear(); }

void Camera_Render(MonoObject* self)
{
    Camera& camera = Self(self);
    // The null shader means no replacement: objects draw with their own shaders.
    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
}

void Camera_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    Camera& camera = Self(self);
    // A shader that does not resolve becomes null, which is the value a plain Render passes.
    Shader* replacement = ResolveScriptObject<Shader>(shader);
    // The replacement goes to this one render as an argument. SetReplacementShader instead hands
    // it to the camera, to be undone with ResetReplacementShader.
    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget, replacement, ScriptingStringToStdString(tag));
}

void Camera_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    Camera& camera = Self(self);
    camera.SetReplacementShader(ResolveScriptObject<Shader>(shader), ScriptingStringToStdString(tag));
}

void Camera_INTERNAL_CALL_ResetReplacementShader(MonoObject* self) { Self(self).ResetReplacementShader(); }
mono_bool Camera_get_useOcclusionCulling(MonoObject* self) { return Self(self).GetOcclusionCulling() ? 1 : 0; }
void Camera_set_useOcclusionCulling(MonoObject* self, mono_bool value) { Self(self).SetOcclusionCulling(value != 0); }

void Camera_RenderDontRestore(MonoObject* self)
{
    Camera& camera = Self(self);
    // Differs from Camera_Render only by the DontRestore flag, so the caller should expect render
    // state to be left as this camera set it.
    camera.StandaloneRender(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestore, nullptr, std::string());
}

// Never raises: without a camera, immediate drawing goes to the screen with no current camera.
void Camera_SetupCurrent(MonoObject* camera)
{
    // Uses the lenient lookup instead of Self, so that a null or destroyed camera reaches the
    // fallback below.
    if (Camera* target = ResolveScriptObject<Camera>(camera))
    {
        target->SetupCurrent();
        return;
    }
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(nullptr);
    // Runs even when there is no manager, so drawing still moves to the screen. The third argument
    // is the cube face, as the cube-map render shows; -1 selects none.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// The cube map is checked before the camera: a missing one never raises.
mono_bool Camera_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* texture, int32_t faceMask)
{
    RenderTexture* target = ResolveScriptObject<RenderTexture>(texture);
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    // Bit n of the mask selects face n: 5 draws faces 0 and 2, and 63 draws all six. A mask with
    // none of those bits draws nothing yet still reports success once setup has worked. The result
    // is 0 if the texture is not a cube map, the device cannot render to one, or the texture
    // cannot be created.
    return Self(self).RenderToCubemapRenderTexture(target, faceMask) ? 1 : 0;
}

mono_bool Camera_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int32_t faceMask)
{
    // As with the render-texture variant, the target is checked first, so a missing cube map is
    // logged and returns 0 even if the camera is gone.
    Cubemap* target = ResolveScriptObject<Cubemap>(cubemap);
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    // Takes the same face mask, but each face is drawn into a temporary texture and read back into
    // the cube map, which is uploaded at the end. Only the RGB24 and ARGB32 formats are accepted.
    return Self(self).RenderToCubemap(target, faceMask) ? 1 : 0;
}

// --- Layer culling ---

MonoArray* Camera_get_layerCullDistances(MonoObject* self)
{
    const float* distances = Self(self).GetLayerCullDistances();
    MonoArray* array = CreateScriptingArray(mono_get_single_class(), Camera::kLayerCount);
    if (array == nullptr)
        return nullptr;
    // The distances are copied, so editing the returned array changes nothing on the camera until
    // the script assigns it back.
    float* elements = GetScriptingArrayElements<float>(array);
    for (int32_t i = 0; i < Camera::kLayerCount; ++i)
        elements[i] = distances[i];
    return array;
}

void Camera_set_layerCullDistances(MonoObject* self, MonoArray* distances)
{
    // Both array checks come before the camera is resolved: a null or wrongly sized array is
    // reported as such even when the camera is destroyed.
    RaiseIfNull(distances);
    // The length must match exactly because SetLayerCullDistances receives a bare pointer with no
    // count; a shorter array would be read past its end.
    if (GetScriptingArrayLength(distances) != Camera::kLayerCount)
        RaiseKavraExceptionMessage(" Array needs to contain exactly 32 floats for layerCullDistances.");
    Self(self).SetLayerCullDistances(GetScriptingArrayElements<float>(distances));
}

mono_bool Camera_get_layerCullSpherical(MonoObject* self) { return Self(self).GetLayerCullSpherical() ? 1 : 0; }
void Camera_set_layerCullSpherical(MonoObject* self, mono_bool value) { Self(self).SetLayerCullSpherical(value != 0); }

void Camera_CopyFrom(MonoObject* self, MonoObject* other)
{
    // The source is resolved before the destination. A missing source is logged and ends the call,
    // so the destination keeps its settings and is not even checked.
    Camera* source = ResolveScriptObject<Camera>(other);
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    Self(self).CopyFrom(*source);
}

int32_t Camera_get_depthTextureMode(MonoObject* self) { return Self(self).GetDepthTextureMode(); }
void Camera_set_depthTextureMode(MonoObject* self, int32_t value) { Self(self).SetDepthTextureMode(value); }
mono_bool Camera_get_clearStencilAfterLightingPass(MonoObject* self) { return Self(self).GetClearStencilAfterLightingPass() ? 1 : 0; }
void Camera_set_clearStencilAfterLightingPass(MonoObject* self, mono_bool value) { Self(self).SetClearStencilAfterLightingPass(value != 0); }
mono_bool Camera_IsFiltered(MonoObject*, MonoObject*) { return 1; }

// Builds both halves of an entry from one token: get_hdr gives the string
// "KavraEngine.Camera::get_hdr" and the address of Camera_get_hdr. The part after Camera_ must
// therefore match the managed method name exactly, including any INTERNAL_ prefix.
#define CAMERA_CALL(name) {"KavraEngine.Camera::" #name, (const void*)&Camera_##name}
// A function here can be called from script only if it has a row in this table. The cast to const
// void* discards the signature, so the compiler cannot notice a mismatch with the managed
// declaration; parameter types and order must be kept equal by hand.
const InternalCallEntry kCameraBindings[] = {
    CAMERA_CALL(get_fieldOfView), CAMERA_CALL(set_fieldOfView), CAMERA_CALL(get_nearClipPlane),
    CAMERA_CALL(set_nearClipPlane), CAMERA_CALL(get_farClipPlane), CAMERA_CALL(set_farClipPlane),
    CAMERA_CALL(get_renderingPath), CAMERA_CALL(set_renderingPath), CAMERA_CALL(get_actualRenderingPath),
    CAMERA_CALL(get_hdr), CAMERA_CALL(set_hdr), CAMERA_CALL(get_orthographicSize), CAMERA_CALL(set_orthographicSize),
    CAMERA_CALL(get_orthographic), CAMERA_CALL(set_orthographic), CAMERA_CALL(get_transparencySortMode),
    CAMERA_CALL(set_transparencySortMode), CAMERA_CALL(get_depth), CAMERA_CALL(set_depth), CAMERA_CALL(get_aspect),
    CAMERA_CALL(set_aspect), CAMERA_CALL(get_cullingMask), CAMERA_CALL(set_cullingMask), CAMERA_CALL(get_eventMask),
    CAMERA_CALL(set_eventMask), CAMERA_CALL(INTERNAL_get_backgroundColor), CAMERA_CALL(INTERNAL_set_backgroundColor),
    CAMERA_CALL(INTERNAL_get_rect), CAMERA_CALL(INTERNAL_set_rect), CAMERA_CALL(INTERNAL_get_pixelRect),
    CAMERA_CALL(INTERNAL_set_pixelRect), CAMERA_CALL(get_targetTexture), CAMERA_CALL(set_targetTexture),
    CAMERA_CALL(SetTargetBuffersImpl), CAMERA_CALL(SetTargetBuffersMRTImpl), CAMERA_CALL(get_pixelWidth),
    CAMERA_CALL(get_pixelHeight), CAMERA_CALL(INTERNAL_get_cameraToWorldMatrix),
    CAMERA_CALL(INTERNAL_get_worldToCameraMatrix), CAMERA_CALL(INTERNAL_set_worldToCameraMatrix),
    CAMERA_CALL(INTERNAL_CALL_ResetWorldToCameraMatrix), CAMERA_CALL(INTERNAL_get_projectionMatrix),
    CAMERA_CALL(INTERNAL_set_projectionMatrix), CAMERA_CALL(INTERNAL_CALL_ResetProjectionMatrix),
    CAMERA_CALL(INTERNAL_CALL_ResetAspect), CAMERA_CALL(INTERNAL_get_velocity), CAMERA_CALL(get_clearFlags),
    CAMERA_CALL(set_clearFlags), CAMERA_CALL(INTERNAL_CALL_WorldToScreenPoint),
    CAMERA_CALL(INTERNAL_CALL_WorldToViewportPoint), CAMERA_CALL(INTERNAL_CALL_ViewportToWorldPoint),
    CAMERA_CALL(INTERNAL_CALL_ScreenToWorldPoint), CAMERA_CALL(INTERNAL_CALL_ScreenToViewportPoint),
    CAMERA_CALL(INTERNAL_CALL_ViewportToScreenPoint), CAMERA_CALL(INTERNAL_CALL_ViewportPointToRay),
    CAMERA_CALL(INTERNAL_CALL_ScreenPointToRay), CAMERA_CALL(get_main), CAMERA_CALL(get_current),
    CAMERA_CALL(get_allCameras), CAMERA_CALL(GetScreenWidth), CAMERA_CALL(GetScreenHeight), CAMERA_CALL(DoClear),
    CAMERA_CALL(Render), CAMERA_CALL(RenderWithShader), CAMERA_CALL(SetReplacementShader),
    CAMERA_CALL(INTERNAL_CALL_ResetReplacementShader), CAMERA_CALL(get_useOcclusionCulling),
    CAMERA_CALL(set_useOcclusionCulling), CAMERA_CALL(RenderDontRestore), CAMERA_CALL(SetupCurrent),
    CAMERA_CALL(Internal_RenderToCubemapRT), CAMERA_CALL(Internal_RenderToCubemapTexture),
    CAMERA_CALL(get_layerCullDistances), CAMERA_CALL(set_layerCullDistances), CAMERA_CALL(get_layerCullSpherical),
    CAMERA_CALL(set_layerCullSpherical), CAMERA_CALL(CopyFrom), CAMERA_CALL(get_depthTextureMode),
    CAMERA_CALL(set_depthTextureMode), CAMERA_CALL(get_clearStencilAfterLightingPass),
    CAMERA_CALL(set_clearStencilAfterLightingPass), CAMERA_CALL(IsFiltered),
};
#undef CAMERA_CALL
// Stops the build when a row is added or lost without updating the number. It compares only the
// total, so one row listed twice in place of another would still pass.
static_assert(sizeof(kCameraBindings) / sizeof(kCameraBindings[0]) == 82, "the camera registers 82 calls");
} // namespace

// Must run before script code first uses a camera, because Mono finds these functions by their
// registered names.
void RegisterCameraBindings()
{
    RegisterInternalCallTable(kCameraBindings, (int)(sizeof(kCameraBindings) / sizeof(kCameraBindings[0])));
}
