// KavraEngine.Graphics, KavraEngine.GL and KavraEngine.GeometryUtility. Object arguments resolve as
// their classes (a wrong class, a destroyed object or null become none) unless a call says
// otherwise; render buffers from scripts are checked against their owners before the device sees
// them. Graphics.DrawTexture and Graphics.SetupVertexLights need the GUI and light layers and are
// registered there.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsHelper.h"
#include "Runtime/Gfx/MatrixStack.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderBufferCheck.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderBindings.h"
#include "Runtime/Textures/MaterialPropertyBlockBindings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// ---- Graphics ----

// The managed argument records of the two DrawMesh forms.
struct DrawMeshTRArguments
{
    // The record is read through a pointer to the managed one, so field order and sizes have to
    // match the script side. The two shadow flags travel as 32-bit integers and become bools only
    // in DrawMeshForFrame.
    int32_t layer;
    int32_t subMeshIndex;
    Quaternionf rotation;
    Vector3f position;
    int32_t castShadows;
    int32_t receiveShadows;
};
// The same record with a finished matrix in place of rotation and position. The matrix sits
// between the indices and the flags, so moving it would shift both flags.
struct DrawMeshMatrixArguments
{
    int32_t layer;
    int32_t subMeshIndex;
    Matrix4x4f matrix;
    int32_t castShadows;
    int32_t receiveShadows;
};

// Common end of both DrawMesh forms: creates an intermediate renderer for the mesh, then attaches
// the script's property block to it. A mesh or camera that does not resolve is passed on as null,
// and a missing material as ID 0.
void DrawMeshForFrame(const Matrix4x4f& matrix, int32_t layer, int32_t subMeshIndex, int32_t castShadows,
                      int32_t receiveShadows, MonoObject* properties, MonoObject* material, MonoObject* mesh,
                      MonoObject* camera)
{
    // The material is kept by instance ID and resolved when the renderer draws.
    const int32_t materialID = material != nullptr ? GetInstanceIDFromManagedWrapper(material) : 0;
    MeshIntermediateRenderer* renderer =
        DrawMeshIntermediate(matrix, ResolveScriptObject<Mesh>(mesh), materialID, layer, castShadows != 0,
                             receiveShadows != 0, subMeshIndex, ResolveScriptObject<Camera>(camera));
    // The block can be attached only once the renderer exists. Creation may give null, and the
    // block is optional, so both pointers are tested; without a block the renderer is left as it
    // was created.
    const MaterialPropertyBlock* block = GetScriptMaterialPropertyBlock(properties);
    if (renderer != nullptr && block != nullptr)
        renderer->SetPropertyBlock(*block);
}

// Position and rotation are all this form carries, so the matrix it builds has no scale. A script
// that needs scale has to use the matrix form.
void Graphics_Internal_DrawMeshTR(const DrawMeshTRArguments* arguments, MonoObject* properties, MonoObject* material,
                                  MonoObject* mesh, MonoObject* camera)
{
    Matrix4x4f matrix;
    matrix.SetTR(arguments->position, arguments->rotation);
    DrawMeshForFrame(matrix, arguments->layer, arguments->subMeshIndex, arguments->castShadows,
                     arguments->receiveShadows, properties, material, mesh, camera);
}

void Graphics_Internal_DrawMeshMatrix(const DrawMeshMatrixArguments* arguments, MonoObject* properties,
                                      MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    DrawMeshForFrame(arguments->matrix, arguments->layer, arguments->subMeshIndex, arguments->castShadows,
                     arguments->receiveShadows, properties, material, mesh, camera);
}

// The channels of the pass a script set last; null, logged, when none was set or its shader is gone.
const VertexChannelBindings* ScriptPassForDrawMesh(bool& passSet)
{
    // The shader is looked up by its ID on each call, so one destroyed since the pass was set
    // counts as no pass at all. The result has three cases: passSet false (logged here), passSet
    // true with channels, and passSet true with null channels, which the callers let pass without
    // drawing or logging.
    const ScriptCurrentPass& pass = GetScriptCurrentPass();
    passSet = pass.shaderInstanceID != 0 && Object::IDToPointer(pass.shaderInstanceID) != nullptr;
    if (!passSet)
        ErrorString("DrawMesh requires material.SetPass before!");
    return passSet ? pass.channels : nullptr;
}

// The pass is checked before the mesh. Without a pass the call logs and ends, even for a null
// mesh; with one, a null mesh raises an exception in the script. This form takes no sub-mesh index
// and passes -1 in its place.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, const Vector3f* position,
                                                  const Quaternionf* rotation)
{
    bool passSet = false;
    const VertexChannelBindings* channels = ScriptPassForDrawMesh(passSet);
    if (!passSet)
        return;
    // The mesh is dereferenced further down without another test, so the code relies on the raise
    // not returning.
    Mesh* resolved = ResolveScriptObject<Mesh>(mesh);
    if (resolved == nullptr)
        RaiseNullException();
    // A pass that failed to apply draws nothing.
    if (channels != nullptr)
        DrawMeshNow(*channels, *resolved, *position, *rotation, -1);
}

// Same order of checks as the position and rotation form, but the script's matrix and sub-mesh
// index go to the draw as they are.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f* matrix, int32_t subMeshIndex)
{
    bool passSet = false;
    const VertexChannelBindings* channels = ScriptPassForDrawMesh(passSet);
    if (!passSet)
        return;
    Mesh* resolved = ResolveScriptObject<Mesh>(mesh);
    if (resolved == nullptr)
        RaiseNullException();
    if (channels != nullptr)
        DrawMeshNow(*channels, *resolved, *matrix, subMeshIndex);
}

void Graphics_DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    DrawProcedural(topology, vertexCount, instanceCount);
}

void Graphics_DrawProceduralIndirect(int32_t topology, MonoObject* buffer, int32_t argumentOffset)
{
    // An object without a native record gives handle 0 instead of an exception, so the draw call
    // is still made. Internal_SetRandomWriteTargetBuffer treats the same case more strictly and
    // raises.
    const ComputeBuffer* record = static_cast<const ComputeBuffer*>(GetScriptRecordPointer(buffer));
    DrawProceduralIndirect(topology, record != nullptr ? record->GetHandle() : 0, (uint32_t)argumentOffset);
}

void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    ImageFilters::BlitCopy(ResolveScriptObject<Texture>(source), ResolveScriptObject<RenderTexture>(destination));
}

// The material is the one argument that is required here, so it is checked before either texture
// is resolved. A missing one is logged and ends the call without an exception; a source or
// destination that resolves to none goes on to the filter as null.
void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int32_t pass,
                                    mono_bool setTarget)
{
    Material* resolved = ResolveScriptObject<Material>(material);
    if (resolved == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(ResolveScriptObject<Texture>(source), ResolveScriptObject<RenderTexture>(destination), resolved,
                       pass, setTarget != 0);
}

void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    Material* resolved = ResolveScriptObject<Material>(material);
    if (resolved == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    // With a count of 0 the pointer stays null, so the address of element 0 is never asked of an
    // array that has no elements. Otherwise the offsets are read in place as packed Vector2f
    // values, which is why the element size is given.
    const int32_t count = GetScriptingArrayLengthSafe(offsets);
    const Vector2f* values =
        count > 0 ? static_cast<const Vector2f*>(GetScriptingArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(ResolveScriptObject<Texture>(source), ResolveScriptObject<RenderTexture>(destination),
                               resolved, count, values);
}

// A texture that resolves to none is passed on as null, the same value SetRenderBuffers uses to
// select the screen. Mip level and face are handed over as the script gave them.
void Graphics_Internal_SetRT(MonoObject* texture, int32_t mipLevel, int32_t face)
{
    RenderTexture::SetActive(ResolveScriptObject<RenderTexture>(texture), mipLevel, face, 0);
}

const char kSetRenderTarget[] = "SetRenderTarget";
// Logged when the first colour buffer belongs to a texture but depth belongs to the screen. The
// second message covers the reverse, and also colour buffers that are not all on the same side.
const char kDepthFromScreen[] = "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying "
                                "to set depth buffer from the screen.";
const char kColorFromScreen[] = "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying "
                                "to set color buffer from the screen.";

// colors: 1 to 4 checked buffers; the first one's texture becomes the active render texture.
bool CheckBuffer(const ScriptingRenderBuffer& buffer, bool depth, RenderTexture*& texture, SurfaceHandle& surface)
{
    // The outputs are written only on success; after a failure they keep what the caller put
    // there. A true result with a null texture means that the buffer belongs to the screen, and
    // SetRenderBuffers bases its later decisions on that.
    CheckedRenderBuffer checked;
    if (!CheckScriptingRenderBuffer(buffer, depth ? kRenderBufferDepth : kRenderBufferColor, kSetRenderTarget, checked))
        return false;
    texture = checked.texture;
    surface = checked.surface;
    return true;
}

// Checks all buffers before it changes the active target, so a refused call leaves the target as
// it was. Count has to be 1 to 4: the local arrays hold four entries, and entry 0 is read without
// a test. The first colour buffer decides whether the call is for the screen or for textures, and
// the others must agree with it.
void SetRenderBuffers(const ScriptingRenderBuffer* colors, int32_t count, const ScriptingRenderBuffer& depth)
{
    SurfaceHandle colorSurfaces[4];
    RenderTexture* colorTextures[4] = {};
    for (int32_t i = 0; i < count; ++i)
        if (!CheckBuffer(colors[i], false, colorTextures[i], colorSurfaces[i]))
            return;
    RenderTexture* depthTexture = nullptr;
    SurfaceHandle depthSurface;
    if (!CheckBuffer(depth, true, depthTexture, depthSurface))
        return;
    // Depth has to be on the same side as the first colour buffer. A texture's colour with the
    // screen's depth stops here, and the screen's colour with a texture's depth stops at the next
    // test.
    if (colorTextures[0] != nullptr && depthTexture == nullptr)
    {
        ErrorString(kDepthFromScreen);
        return;
    }
    if (colorTextures[0] == nullptr && depthTexture != nullptr)
    {
        ErrorString(kColorFromScreen);
        return;
    }
    // Depth is known to be the screen's as well by now, because the test above turned away the
    // other case. Colour entries that repeat the screen are accepted and have no further effect:
    // three of them select the screen just as one does.
    if (colorTextures[0] == nullptr)
    {
        // The screen has one colour buffer: more are a mix of the screen and textures, or repeats.
        for (int32_t i = 1; i < count; ++i)
            if (colorTextures[i] != nullptr)
            {
                ErrorString(kColorFromScreen);
                return;
            }
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        return;
    }
    // The mirror of the loop for the screen. Entry 0 is known to have a texture, so the search
    // starts at 1; with two textures followed by the screen, index 2 is null and the call is
    // refused.
    for (int32_t i = 1; i < count; ++i)
        if (colorTextures[i] == nullptr)
        {
            ErrorString(kColorFromScreen);
            return;
        }
    // Only the first texture is handed over as the active one. The textures of the other entries
    // served the checks above, and those entries go on as surfaces alone.
    RenderTexture::SetActiveSurfaces(count, colorSurfaces, depthSurface, colorTextures[0], 0, -1, 0);
}

void Graphics_Internal_SetRTBuffer(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth)
{
    // A single buffer is treated as an array of one, so both forms go through the same checks.
    SetRenderBuffers(color, 1, *depth);
}

void Graphics_Internal_SetRTBuffers(MonoArray* colors, const ScriptingRenderBuffer* depth)
{
    const int32_t count = GetScriptingArrayLengthSafe(colors);
    // Must come before SetRenderBuffers, which trusts the count: 0 would make it read an entry
    // that does not exist, and 5 would run past its arrays of four.
    if (count < 1 || count > 4)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    SetRenderBuffers(GetScriptingArrayElements<ScriptingRenderBuffer>(colors), count, *depth);
}

// Describes the current target as a pair of texture instance ID and surface pointer. The screen
// has no render texture to name, so it is given as 0 and null, and the device is not asked.
void WriteActiveBuffer(ScriptingRenderBuffer* out, bool depth)
{
    RenderTexture* active = RenderTexture::GetActive();
    if (active == nullptr)
    {
        *out = ScriptingRenderBuffer{0, nullptr};
        return;
    }
    // The surface comes from the device and the ID from the active render texture, so the pair is
    // consistent only while both refer to the same target. With several colour targets set, only
    // the one at index 0 is reported.
    GfxDevice& device = GetGfxDevice();
    const SurfaceHandle surface = depth ? device.GetActiveRenderDepthSurface() : device.GetActiveRenderColorSurface(0);
    *out = ScriptingRenderBuffer{active->GetInstanceID(), surface.object};
}

void Graphics_GetActiveColorBuffer(ScriptingRenderBuffer* out)
{
    WriteActiveBuffer(out, false);
}
void Graphics_GetActiveDepthBuffer(ScriptingRenderBuffer* out)
{
    WriteActiveBuffer(out, true);
}

void Graphics_ClearRandomWriteTargets()
{
    GetGfxDevice().ClearRandomWriteTargets();
}

void Graphics_Internal_SetRandomWriteTargetRT(int32_t index, MonoObject* texture)
{
    // A texture that resolves to none is sent as texture ID 0 and raises nothing, unlike the
    // buffer form below.
    RenderTexture* resolved = ResolveScriptObject<RenderTexture>(texture);
    GetGfxDevice().SetRandomWriteTargetTexture(index, resolved != nullptr ? resolved->GetTextureID() : 0);
}

void Graphics_Internal_SetRandomWriteTargetBuffer(int32_t index, MonoObject* buffer)
{
    const ComputeBuffer* record = static_cast<const ComputeBuffer*>(GetScriptRecordPointer(buffer));
    // There are two ways to have no buffer: no native record behind the object, or a record whose
    // handle is 0. Both raise before the device is called, and the next line relies on the raise
    // not returning, since it uses the record again.
    if (record == nullptr || record->GetHandle() == 0)
        RaiseNullException();
    GetGfxDevice().SetRandomWriteTargetBuffer(index, record->GetHandle());
}

// Each name has to match the managed class and method exactly, and each function the parameters
// that method declares. The cast to a plain pointer removes type checking, so a changed parameter
// list still compiles here and goes wrong only when a script makes the call.
const InternalCallEntry kGraphicsBindings[] = {
    {"KavraEngine.Graphics::Internal_DrawMeshTR", (const void*)&Graphics_Internal_DrawMeshTR},
    {"KavraEngine.Graphics::Internal_DrawMeshMatrix", (const void*)&Graphics_Internal_DrawMeshMatrix},
    {"KavraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
     (const void*)&Graphics_INTERNAL_CALL_Internal_DrawMeshNow1},
    {"KavraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
     (const void*)&Graphics_INTERNAL_CALL_Internal_DrawMeshNow2},
    {"KavraEngine.Graphics::DrawProcedural", (const void*)&Graphics_DrawProcedural},
    {"KavraEngine.Graphics::DrawProceduralIndirect", (const void*)&Graphics_DrawProceduralIndirect},
    {"KavraEngine.Graphics::Blit", (const void*)&Graphics_Blit},
    {"KavraEngine.Graphics::Internal_BlitMaterial", (const void*)&Graphics_Internal_BlitMaterial},
    {"KavraEngine.Graphics::Internal_BlitMultiTap", (const void*)&Graphics_Internal_BlitMultiTap},
    {"KavraEngine.Graphics::Internal_SetRT", (const void*)&Graphics_Internal_SetRT},
    {"KavraEngine.Graphics::Internal_SetRTBuffer", (const void*)&Graphics_Internal_SetRTBuffer},
    {"KavraEngine.Graphics::Internal_SetRTBuffers", (const void*)&Graphics_Internal_SetRTBuffers},
    {"KavraEngine.Graphics::GetActiveColorBuffer", (const void*)&Graphics_GetActiveColorBuffer},
    {"KavraEngine.Graphics::GetActiveDepthBuffer", (const void*)&Graphics_GetActiveDepthBuffer},
    {"KavraEngine.Graphics::ClearRandomWriteTargets", (const void*)&Graphics_ClearRandomWriteTargets},
    {"KavraEngine.Graphics::Internal_SetRandomWriteTargetRT", (const void*)&Graphics_Internal_SetRandomWriteTargetRT},
    {"KavraEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
     (const void*)&Graphics_Internal_SetRandomWriteTargetBuffer},
};

// ---- GL ----

void GL_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}
void GL_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    GetGfxDevice().ImmediateVertex(v->x, v->y, v->z);
}
void GL_INTERNAL_CALL_Color(const ColorRGBAf* color)
{
    GetGfxDevice().ImmediateColor(*color);
}
void GL_INTERNAL_CALL_TexCoord(const Vector3f* v)
{
    // The TexCoord calls set the coordinate through the device's call for all units, which takes
    // three components. The MultiTexCoord calls name one unit and pass on two.
    GetGfxDevice().ImmediateTexCoordAll(v->x, v->y, v->z);
}
void GL_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}
void GL_TexCoord2(float x, float y)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}
// The device's per-unit coordinate has two components (z = 0); units it lacks are ignored there.
void GL_MultiTexCoord2(int32_t unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y);
}
// The last parameter has no name because its value is not used, but it must stay in the signature
// the script side calls with. Unit 1 with (0.5, 0.25, 3) reaches the device as (0.5, 0.25).
void GL_MultiTexCoord3(int32_t unit, float x, float y, float)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y);
}
void GL_INTERNAL_CALL_MultiTexCoord(int32_t unit, const Vector3f* v)
{
    // The z component of the vector is left unread here too, so this form and the one with
    // separate numbers give the same result.
    GetGfxDevice().ImmediateTexCoord(unit, v->x, v->y);
}

// Turns the script's mode number into the device's primitive type. The four accepted numbers equal
// OpenGL's own constants for these primitives; others, such as 0, 2, 3 or 6, raise an exception
// before the device is told to begin, so no primitive is left open.
void GL_Begin(int32_t mode)
{
    GfxPrimitiveType type = kPrimitiveTriangles;
    switch (mode)
    {
    case 1: type = kPrimitiveLines; break;
    case 4: type = kPrimitiveTriangles; break;
    case 5: type = kPrimitiveTriangleStrip; break;
    case 7: type = kPrimitiveQuads; break;
    default: RaiseKavraExceptionMessage("Invalid mode for GL.Begin");
    }
    GetGfxDevice().ImmediateBegin(type);
}
void GL_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_LoadOrtho()
{
    LoadOrtho(-1.0f, 100.0f, false);
}
void GL_LoadPixelMatrix()
{
    RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager or a current camera there is no viewport to measure, so the call
    // returns and the matrices stay as they are.
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    // Only the size of the camera's rectangle is used. A viewport at (100, 50) that is 640 by 480
    // gives a matrix over (0, 0, 640, 480), so pixel coordinates count from the viewport's own
    // corner and not from the screen's.
    const Rectf pixels = camera->GetScreenViewportRect(true);
    LoadPixelMatrix(Rectf(0, 0, pixels.width, pixels.height), true, false);
}
void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Edges become an origin and a size: left 10, right 110, bottom 20 and top 70 give (10, 20,
    // 100, 50). Swapped edges are not reordered; bottom 480 with top 0 gives y 480 and height
    // -480.
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), true, false);
}
void GL_INTERNAL_CALL_Viewport(const Rectf* pixels)
{
    SetDeviceViewport(*pixels);
}
void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetProjectionMatrix(*matrix);
}
// Both matrices are reset because the modelview that scripts read back combines them. Resetting
// the view alone would leave an earlier world matrix in the result.
void GL_LoadIdentity()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}
void GL_INTERNAL_get_modelview(Matrix4x4f* out)
{
    // The device keeps world and view apart; scripts see only the combination of the two.
    GetGfxDevice().GetWorldViewMatrix(*out);
}
// The whole matrix goes into the view and the world becomes identity, so reading the modelview
// afterwards gives the same matrix back. An old world matrix left in place would be multiplied
// into it.
void GL_INTERNAL_set_modelview(const Matrix4x4f* matrix)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(*matrix);
    device.SetWorldMatrix(identity);
}
// The given matrix replaces the device's world matrix and combines with the current view. After
// two calls in a row only the second matrix is in effect, because the first is not kept as a
// factor.
void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetWorldMatrix(*matrix);
}
void GL_PushMatrix()
{
    PushDeviceMatrices(GetGfxDevice());
}
void GL_PopMatrix()
{
    PopDeviceMatrices(GetGfxDevice());
}

// Converts a projection written to OpenGL's conventions into the one the current device uses. The
// input is copied first, so the output is filled on the early return as well; under OpenGL the
// matrix is unchanged and renderIntoTexture has no effect.
void GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, mono_bool renderIntoTexture,
                                             Matrix4x4f* out)
{
    *out = *projection;
    if (GetGfxDevice().GetRenderer() == kGfxRendererOpenGL)
        return;
    // Works on whole rows, one column at a time. Negating row 1 turns y upside down for texture
    // targets. Row 2 becomes the mean of rows 2 and 3, which moves clip depth from the range -w to
    // w into 0 to w: with w = 2, a z of -2 becomes 0, 0 becomes 1 and 2 stays 2. Row 3 is read but
    // not changed, so w keeps its value.
    for (int column = 0; column < 4; ++column)
    {
        if (renderIntoTexture)
            out->Get(1, column) = -out->Get(1, column);
        out->Get(2, column) = out->Get(2, column) * 0.5f + out->Get(3, column) * 0.5f;
    }
}

mono_bool GL_get_wireframe()
{
    return GetGfxDevice().GetWireframe();
}
void GL_set_wireframe(mono_bool value)
{
    // The script's bool arrives as an integer, so any value other than 0 counts as true. The other
    // setters here convert in the same way.
    GetGfxDevice().SetWireframe(value != 0);
}
mono_bool GL_get_sRGBWrite()
{
    return GetGfxDevice().GetSRGBWrite();
}
void GL_set_sRGBWrite(mono_bool value)
{
    GetGfxDevice().SetSRGBWrite(value != 0);
}
void GL_SetRevertBackfacing(mono_bool value)
{
    GetGfxDevice().SetFlipFrontFace(value != 0);
}

void GL_INTERNAL_CALL_Internal_Clear(mono_bool clearDepth, mono_bool clearColor, const ColorRGBAf* color, float depth)
{
    // Colour contributes bit value 1 and depth contributes 6, which is two bits at once. Depth
    // alone gives 6, both together give 7, and with neither the helper is still called with 0.
    const uint32_t flags = (clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u);
    // The helper takes the colour as four floats, so the components are copied in the order r, g,
    // b, a.
    const float values[4] = {color->r, color->g, color->b, color->a};
    GraphicsHelper::Clear(flags, values, depth, 0);
}
void GL_ClearWithSkybox(mono_bool clearDepth, MonoObject* camera)
{
    ClearWithSkybox(clearDepth != 0, ResolveScriptObject<Camera>(camera));
}

// The matrices are pushed before the invalidation and popped after it, so the script's transforms
// outlast the reset. The order matters: a push made afterwards would save whatever the
// invalidation had left behind.
void GL_InvalidateState()
{
    GfxDevice& device = GetGfxDevice();
    PushDeviceMatrices(device);
    device.InvalidateState();
    PopDeviceMatrices(device);
}
void GL_IssuePluginEvent(int32_t eventID)
{
    GetGfxDevice().IssuePluginEvent(eventID);
}

// Properties are bound through their accessor names, get_ and set_ followed by the property, so a
// read-write property needs two entries. As in the table above, names and parameters must agree
// with the managed declarations.
const InternalCallEntry kGLBindings[] = {
    {"KavraEngine.GL::Vertex3", (const void*)&GL_Vertex3},
    {"KavraEngine.GL::INTERNAL_CALL_Vertex", (const void*)&GL_INTERNAL_CALL_Vertex},
    {"KavraEngine.GL::INTERNAL_CALL_Color", (const void*)&GL_INTERNAL_CALL_Color},
    {"KavraEngine.GL::INTERNAL_CALL_TexCoord", (const void*)&GL_INTERNAL_CALL_TexCoord},
    {"KavraEngine.GL::TexCoord3", (const void*)&GL_TexCoord3},
    {"KavraEngine.GL::TexCoord2", (const void*)&GL_TexCoord2},
    {"KavraEngine.GL::MultiTexCoord2", (const void*)&GL_MultiTexCoord2},
    {"KavraEngine.GL::MultiTexCoord3", (const void*)&GL_MultiTexCoord3},
    {"KavraEngine.GL::INTERNAL_CALL_MultiTexCoord", (const void*)&GL_INTERNAL_CALL_MultiTexCoord},
    {"KavraEngine.GL::Begin", (const void*)&GL_Begin},
    {"KavraEngine.GL::End", (const void*)&GL_End},
    {"KavraEngine.GL::LoadOrtho", (const void*)&GL_LoadOrtho},
    {"KavraEngine.GL::LoadPixelMatrix", (const void*)&GL_LoadPixelMatrix},
    {"KavraEngine.GL::LoadPixelMatrixArgs", (const void*)&GL_LoadPixelMatrixArgs},
    {"KavraEngine.GL::INTERNAL_CALL_Viewport", (const void*)&GL_INTERNAL_CALL_Viewport},
    {"KavraEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", (const void*)&GL_INTERNAL_CALL_LoadProjectionMatrix},
    {"KavraEngine.GL::LoadIdentity", (const void*)&GL_LoadIdentity},
    {"KavraEngine.GL::INTERNAL_get_modelview", (const void*)&GL_INTERNAL_get_modelview},
    {"KavraEngine.GL::INTERNAL_set_modelview", (const void*)&GL_INTERNAL_set_modelview},
    {"KavraEngine.GL::INTERNAL_CALL_MultMatrix", (const void*)&GL_INTERNAL_CALL_MultMatrix},
    {"KavraEngine.GL::PushMatrix", (const void*)&GL_PushMatrix},
    {"KavraEngine.GL::PopMatrix", (const void*)&GL_PopMatrix},
    {"KavraEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix", (const void*)&GL_INTERNAL_CALL_GetGPUProjectionMatrix},
    {"KavraEngine.GL::get_wireframe", (const void*)&GL_get_wireframe},
    {"KavraEngine.GL::set_wireframe", (const void*)&GL_set_wireframe},
    {"KavraEngine.GL::get_sRGBWrite", (const void*)&GL_get_sRGBWrite},
    {"KavraEngine.GL::set_sRGBWrite", (const void*)&GL_set_sRGBWrite},
    {"KavraEngine.GL::SetRevertBackfacing", (const void*)&GL_SetRevertBackfacing},
    {"KavraEngine.GL::INTERNAL_CALL_Internal_Clear", (const void*)&GL_INTERNAL_CALL_Internal_Clear},
    {"KavraEngine.GL::ClearWithSkybox", (const void*)&GL_ClearWithSkybox},
    {"KavraEngine.GL::InvalidateState", (const void*)&GL_InvalidateState},
    {"KavraEngine.GL::IssuePluginEvent", (const void*)&GL_IssuePluginEvent},
};

// ---- GeometryUtility ----

void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjection)
{
    // A null array raises, while one that is too short is only logged and left untouched. Longer
    // arrays are accepted, and the planes are written in place from the first element on.
    RaiseIfNull(planes);
    // Six planes are written: a shorter array would be written past its end.
    if (GetScriptingArrayLengthSafe(planes) < 6)
    {
        ErrorString("GeometryUtility.ExtractPlanes: the planes array must hold six planes");
        return;
    }
    ExtractProjectionPlanes(*worldToProjection, GetScriptingArrayElements<Plane>(planes));
}

// One bit per plane in the test's mask.
constexpr int32_t kMaxTestPlanes = 31;

mono_bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    RaiseIfNull(planes);
    const int32_t count = GetScriptingArrayLengthSafe(planes);
    // The limit is tested before any element is read. An array of 31 planes is accepted; one of 32
    // is logged and answered with false, which the script cannot tell from an ordinary negative
    // result. An empty array passes this test and goes on with a count of 0.
    if (count > kMaxTestPlanes)
    {
        ErrorStringFormat("GeometryUtility.TestPlanesAABB: at most %d planes can be tested, not %d", kMaxTestPlanes,
                          count);
        return false;
    }
    return TestPlanesAABB(GetScriptingArrayElements<Plane>(planes), count, *bounds);
}

const InternalCallEntry kGeometryUtilityBindings[] = {
    {"KavraEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
     (const void*)&GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes},
    {"KavraEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
     (const void*)&GeometryUtility_INTERNAL_CALL_TestPlanesAABB},
};

// The entry count is deduced from the array's type, so a table can grow without a number to
// update. A plain pointer would not compile here, which rules out a wrong count.
template <size_t N>
void RegisterTable(const InternalCallEntry (&table)[N])
{
    RegisterInternalCallTable(table, (int)N);
}
} // namespace

// The one function of these bindings visible to other code. It has to run before scripts use the
// three classes, because their native methods are tied to the functions above only by these
// tables.
void RegisterGraphicsBindings()
{
    RegisterTable(kGraphicsBindings);
    RegisterTable(kGLBindings);
    RegisterTable(kGeometryUtilityBindings);
}
