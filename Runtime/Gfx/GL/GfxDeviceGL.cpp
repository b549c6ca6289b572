/*
 * Drives fixed-function OpenGL through the loaded entry points in gGL and keeps a mirror of what
 * GL was last told. Many setters compare their input with m_State or m_Fog and send only what
 * differs, so a GL call made past these mirrors leaves them stale until InvalidateState runs. That
 * method marks the mirrors unknown and puts GL into a known base state. View, projection and light
 * values also go into built-in parameters for shader programs. Immediate drawing runs from
 * ImmediateBegin to ImmediateEnd, which counts the draw. CreateOpenGLDevice must first have a
 * current context, entry points and probed caps, because the constructor already issues GL calls.
 */
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GL/ReadPixelsGL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLCaps.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// Indexed by the fog mode itself, so the order must follow the mode values. EnableFog turns away
// modes outside the table's range before it reads an entry.
const GLenum kFogModeGL[] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};

// The reference to an array of four lets the compiler refuse an array of another length.
void SetUnknown(float (&v)[4])
{
    v[0] = v[1] = v[2] = v[3] = -1.0f;
}

// Compared with ==, so an unknown -1 or a NaN never matches and the call goes out.
bool SameColor(const float (&mirror)[4], const float* value)
{
    return mirror[0] == value[0] && mirror[1] == value[1] && mirror[2] == value[2] && mirror[3] == value[3];
}

// The size comes from the mirror, so value must point to at least four floats.
void StoreColor(float (&mirror)[4], const float* value)
{
    memcpy(mirror, value, sizeof(mirror));
}

GLenum PrimitiveToGL(GfxPrimitiveType type)
{
    switch (type)
    {
        case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
        case kPrimitiveQuads: return GL_QUADS;
        case kPrimitiveLines: return GL_LINES;
        case kPrimitiveLineStrip: return GL_LINE_STRIP;
        default: return GL_TRIANGLES;
    }
}
} // namespace

// Makes the mirrors differ from normal input, so the next setters reach GL again. The viewport,
// the scissor rectangle and the two winding flags are left alone: they hold wanted values, and
// InvalidateState sends the winding again from them.
void GLStateCache::Invalidate()
{
    normalization = -1;
    // These are three-state: 0 is off, 1 is on and -1 matches neither. A bool could not say that
    // GL's side is unknown, and the first disable after an invalidation would be skipped.
    scissorEnabled = -1;
    lighting = -1;
    SetUnknown(diffuse);
    SetUnknown(ambient);
    SetUnknown(specular);
    SetUnknown(emission);
    SetUnknown(lightModelAmbient);
    shininess = -1.0f;
    colorMaterial = -1;
    separateSpecular = -1;
    for (GLLightMirror& light : lights)
        light = GLLightMirror();
    immediatePrimitive = -1;
    insideImmediate = false;
    colorKnown = false;
    world.SetIdentity();
}

GfxDeviceGL::GfxDeviceGL()
{
    m_Renderer = kGfxRendererOpenGL;
    m_IsThreadable = true;
    m_ViewportOriginBottomLeft = true;
    m_HalfPixelOffset = false;
    m_MaxBufferedFrames = -1;
    m_BackBufferDepthFormat = 2;
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    // Both flags must be set before InvalidateState below, which reads them to decide which
    // program targets it may disable.
    m_HasVertexPrograms = HasGLExtension("GL_ARB_vertex_program");
    m_HasFragmentPrograms = HasGLExtension("GL_ARB_fragment_program");
    m_State.Invalidate();
    InitializeStatesAndBuffers();
    InitializeRenderSurfaces();
    InvalidateState();
}

GfxDeviceGL::~GfxDeviceGL()
{
    // The loop after this takes the last record each time, so it ends only if ForgetTextureMemory
    // removes the record it is given.
    ShutdownRenderSurfaces();
    // The textures go with the context; a device made after this one counts its own.
    while (!m_TextureBytes.empty())
        ForgetTextureMemory(m_TextureBytes.back().texture);
}

// Mirrors are forgotten first, then the base state is sent. In the other order the values recorded
// by the calls below would be wiped again.
void GfxDeviceGL::InvalidateState()
{
    m_Fog.mode = kFogUnknown;
    m_Fog.color[0] = m_Fog.color[1] = m_Fog.color[2] = m_Fog.color[3] = -1.0f;
    m_Fog.start = m_Fog.end = m_Fog.density = -1.0f;
    m_State.Invalidate();
    m_RenderStatesGL.Invalidate();
    m_VertexArrays.Invalidate();
    // A known-off colour array lets SetColor skip repeated colours.
    m_VertexArrays.DisableColorArray();
    // Program and texture unit bookkeeping is dropped before the raw calls below unbind GLSL and
    // disable the ARB targets.
    InvalidateProgramsAndUnits();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.supportsGLSL && gGL.glUseProgramObjectARB != nullptr)
        gGL.glUseProgramObjectARB(0);
    if (m_HasVertexPrograms)
        gGL.glDisable(GL_VERTEX_PROGRAM_ARB);
    if (m_HasFragmentPrograms)
        gGL.glDisable(GL_FRAGMENT_PROGRAM_ARB);
    gGL.glHint(GL_FOG_HINT, GL_NICEST);
    gGL.glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    gGL.glMatrixMode(GL_MODELVIEW);
    // GL transforms an eye plane by the inverse of the modelview matrix current at the glTexGen
    // call. With identity loaded, the planes set below are stored unchanged.
    gGL.glLoadIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_ViewProjection.SetIdentity();
    m_BuiltinParamValues.matrices[kBuiltinMatrixView].SetIdentity();
    // This plane makes the generated R coordinate equal to the eye-space z.
    static const float eyePlane[4] = {0, 0, 1, 0};
    const bool selectUnits = caps.maxTextureImageUnits > 1 && gGL.glActiveTextureARB != nullptr;
    for (int i = 0; i < caps.maxTextureUnits; ++i)
    {
        if (selectUnits)
            gGL.glActiveTextureARB(GL_TEXTURE0_ARB + i);
        gGL.glTexGenfv(GL_R, GL_EYE_PLANE, eyePlane);
    }
    if (selectUnits)
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    // With unit selection the mirror says unit 0, which was just selected; without it, -1 says
    // that no unit was selected.
    m_ActiveTextureUnit = selectUnits ? 0 : -1;
    ApplyFrontFace();
    if (gGL.glBindBufferARB != nullptr)
    {
        m_VertexArrays.BindArrayBuffer(0);
        m_VertexArrays.BindElementBuffer(0);
    }
    // Fog ends up off in GL and in the mirror. Start, end and colour stay unknown, so the next
    // EnableFog sends them along with the mode.
    gGL.glFogf(GL_FOG_DENSITY, 0.0f);
    gGL.glDisable(GL_FOG);
    m_Fog.mode = kFogDisabled;
    m_Fog.density = 0.0f;
}

// Gathers the buffers to clear into one mask and sets each clear value only when its buffer takes
// part. A colour request is dropped while colour writes are not allowed, but depth and stencil are
// still cleared.
void GfxDeviceGL::Clear(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    GLbitfield bits = 0;
    // The render states force the writes the clear needs and put them back; a depth-format colour
    // target keeps its colour.
    if ((flags & kGfxClearColor) && m_RenderStatesGL.AreColorWritesAllowed())
    {
        bits |= GL_COLOR_BUFFER_BIT;
        gGL.glClearColor(color[0], color[1], color[2], color[3]);
    }
    if (flags & kGfxClearDepth)
    {
        bits |= GL_DEPTH_BUFFER_BIT;
        gGL.glClearDepth(depth);
    }
    if (flags & kGfxClearStencil)
    {
        bits |= GL_STENCIL_BUFFER_BIT;
        gGL.glClearStencil(stencil);
    }
    m_RenderStatesGL.ClearBuffers(bits);
}

// Without sRGB support this returns before touching m_SRGBWrite, so the flag does not claim a
// state GL was not given.
void GfxDeviceGL::SetSRGBWrite(bool on)
{
    if (!GetGraphicsCaps().supportsSRGB)
        return;
    if (on)
        gGL.glEnable(GL_FRAMEBUFFER_SRGB_EXT);
    else
        gGL.glDisable(GL_FRAMEBUFFER_SRGB_EXT);
    m_SRGBWrite = on;
}

// Two flips cancel each other: with neither or both on the flags are equal and the order is GL_CW,
// with just one on it is GL_CCW. Both setters of these flags call this after a change.
void GfxDeviceGL::ApplyFrontFace()
{
    // Front faces are clockwise unless exactly one of the two flips is on.
    gGL.glFrontFace(m_State.mirroredWinding == m_State.flipFrontFace ? GL_CW : GL_CCW);
}

void GfxDeviceGL::SetFlipFrontFace(bool flip)
{
    if (m_State.flipFrontFace == flip)
        return;
    m_State.flipFrontFace = flip;
    ApplyFrontFace();
}

// GL has separate offset switches for filled and line polygons. The line switch goes with the
// mode, so a polygon offset can still act on the lines.
void GfxDeviceGL::SetWireframe(bool on)
{
    if (on)
    {
        gGL.glEnable(GL_POLYGON_OFFSET_LINE);
        gGL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        gGL.glDisable(GL_POLYGON_OFFSET_LINE);
        gGL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    m_State.wireframe = on;
}

// GL's modelview becomes view * world, so the view must be set first. No matrix mode is selected
// here: the call relies on GL_MODELVIEW being current, which is why SetProjectionMatrix switches
// back to it.
void GfxDeviceGL::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.world = matrix;
    gGL.glLoadMatrixf(m_View.GetPtr());
    gGL.glMultMatrixf(matrix.GetPtr());
}

// Loading the view alone removes any earlier world matrix from GL's modelview, so the world mirror
// returns to identity. Callers set the world matrix again after a view change.
void GfxDeviceGL::SetViewMatrix(const Matrix4x4f& matrix)
{
    gGL.glMatrixMode(GL_MODELVIEW);
    gGL.glLoadMatrixf(matrix.GetPtr());
    m_View = matrix;
    m_BuiltinParamValues.matrices[kBuiltinMatrixView] = matrix;
    MultiplyMatrices4x4(m_Projection, m_View, m_ViewProjection);
    m_State.world.SetIdentity();
}

void GfxDeviceGL::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    // Kept in step by both matrix setters, so view and projection may be set in either order.
    MultiplyMatrices4x4(m_Projection, m_View, m_ViewProjection);
    gGL.glMatrixMode(GL_PROJECTION);
    gGL.glLoadMatrixf(matrix.GetPtr());
    gGL.glMatrixMode(GL_MODELVIEW);
}

// Reads the product back from GL instead of multiplying again. A glGet may make the driver wait,
// so this is costly in a draw loop.
void GfxDeviceGL::GetWorldViewMatrix(Matrix4x4f& out) const
{
    gGL.glGetFloatv(GL_MODELVIEW_MATRIX, out.GetPtr());
}

// Mode 1 rescales normals, which is enough for uniform scale, and mode 2 normalizes each one.
// Other modes turn both off. The two GL switches are not left on together.
void GfxDeviceGL::SetNormalizationBackface(int32_t mode, bool backface)
{
    if (m_State.normalization != mode)
    {
        if (mode == 1)
        {
            gGL.glDisable(GL_NORMALIZE);
            gGL.glEnable(GL_RESCALE_NORMAL);
        }
        else
        {
            if (mode == 2)
                gGL.glEnable(GL_NORMALIZE);
            else
                gGL.glDisable(GL_NORMALIZE);
            gGL.glDisable(GL_RESCALE_NORMAL);
        }
        m_State.normalization = mode;
    }
    if (m_State.mirroredWinding != backface)
    {
        m_State.mirroredWinding = backface;
        ApplyFrontFace();
    }
}

// Three independent parts, each sent only when its mirror differs. Mode 1 makes the vertex colour
// drive emission, mode 2 ambient and diffuse, and other values turn tracking off.
void GfxDeviceGL::SetFFLighting(bool on, bool separateSpecular, int32_t colorMaterialMode)
{
    const int32_t lighting = on ? 1 : 0;
    if (m_State.lighting != lighting)
    {
        if (on)
            gGL.glEnable(GL_LIGHTING);
        else
            gGL.glDisable(GL_LIGHTING);
        m_State.lighting = lighting;
    }
    const int32_t specular = separateSpecular ? 1 : 0;
    if (m_State.separateSpecular != specular)
    {
        if (separateSpecular)
        {
            gGL.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            gGL.glEnable(GL_COLOR_SUM);
        }
        else
        {
            gGL.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            gGL.glDisable(GL_COLOR_SUM);
        }
        m_State.separateSpecular = specular;
    }
    if (m_State.colorMaterial != colorMaterialMode)
    {
        if (colorMaterialMode == 1 || colorMaterialMode == 2)
        {
            // The tracked property is chosen before enabling, because GL copies the current colour
            // into it as soon as colour material is on. Enabled first, it would overwrite whatever
            // property was selected before.
            gGL.glColorMaterial(GL_FRONT_AND_BACK, colorMaterialMode == 1 ? GL_EMISSION : GL_AMBIENT_AND_DIFFUSE);
            gGL.glEnable(GL_COLOR_MATERIAL);
        }
        else
        {
            gGL.glDisable(GL_COLOR_MATERIAL);
            // Tracked properties keep the last vertex colour after tracking ends. Forgetting the
            // mirrors makes the next SetMaterial send real values over it.
            SetUnknown(m_State.ambient);
            SetUnknown(m_State.diffuse);
            SetUnknown(m_State.specular);
            SetUnknown(m_State.emission);
        }
        m_State.colorMaterial = colorMaterialMode;
    }
}

void GfxDeviceGL::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                              const float emissive[4], float shininess)
{
    if (!SameColor(m_State.ambient, ambient))
    {
        gGL.glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        StoreColor(m_State.ambient, ambient);
    }
    if (!SameColor(m_State.diffuse, diffuse))
    {
        gGL.glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        StoreColor(m_State.diffuse, diffuse);
    }
    if (!SameColor(m_State.specular, specular))
    {
        gGL.glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        StoreColor(m_State.specular, specular);
    }
    if (!SameColor(m_State.emission, emissive))
    {
        gGL.glMaterialfv(GL_FRONT, GL_EMISSION, emissive);
        StoreColor(m_State.emission, emissive);
    }
    if (m_State.shininess != shininess)
    {
        // GL accepts exponents from 0 to 128, so 0.5 becomes 64 and 2.0 is cut to 128. The mirror
        // keeps the value before clamping, so a repeated 2.0 is still recognized and skipped.
        const float clamped = shininess < 0.0f ? 0.0f : shininess > 1.0f ? 1.0f : shininess;
        gGL.glMaterialf(GL_FRONT, GL_SHININESS, clamped * 128.0f);
        m_State.shininess = shininess;
    }
    // The vertex colour overrides what colour material tracks.
    if (m_State.colorMaterial == 2)
    {
        SetUnknown(m_State.ambient);
        SetUnknown(m_State.diffuse);
    }
    else if (m_State.colorMaterial == 1)
        SetUnknown(m_State.emission);
}

// GL's current colour is undefined after a draw that used a colour array. The change counter
// catches an array that was switched on and off again since the last call, which looking only at
// its present state would miss.
void GfxDeviceGL::SetColor(const float color[4])
{
    // Every pass sets its colour: the call is skipped when GL certainly holds these bits already.
    const uint32_t arrayChanges = m_VertexArrays.GetColorArrayChanges();
    // Compared as bits, unlike SameColor: a repeated NaN counts as equal, while 0 and -0 count as
    // different.
    if (m_State.colorKnown && m_State.colorArrayChanges == arrayChanges && m_VertexArrays.IsColorArrayOff() &&
        memcmp(m_State.color, color, sizeof(m_State.color)) == 0)
        return;
    gGL.glColor4fv(color);
    memcpy(m_State.color, color, sizeof(m_State.color));
    m_State.colorKnown = true;
    m_State.colorArrayChanges = arrayChanges;
}

void GfxDeviceGL::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A negative size is a GL error that would leave the old viewport: it becomes empty instead.
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    // Stored after the size is clamped, so GetViewport returns what GL was given without asking
    // GL.
    m_State.viewport[0] = x;
    m_State.viewport[1] = y;
    m_State.viewport[2] = width;
    m_State.viewport[3] = height;
    gGL.glViewport(x, y, width, height);
}

void GfxDeviceGL::GetViewport(int32_t out[4]) const
{
    memcpy(out, m_State.viewport, sizeof(m_State.viewport));
}

void GfxDeviceGL::SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    // A matching rectangle is not enough to skip: the test must also be known to be on. After
    // DisableScissor the same rectangle therefore enables the test again.
    if (m_State.scissorEnabled == 1 && m_State.scissor[0] == x && m_State.scissor[1] == y &&
        m_State.scissor[2] == width && m_State.scissor[3] == height)
        return;
    if (m_State.scissorEnabled != 1)
    {
        gGL.glEnable(GL_SCISSOR_TEST);
        m_State.scissorEnabled = 1;
    }
    gGL.glScissor(x, y, width, height);
    m_State.scissor[0] = x;
    m_State.scissor[1] = y;
    m_State.scissor[2] = width;
    m_State.scissor[3] = height;
}

// The rectangle's mirror is kept, so GetScissorRect still returns the last one while the test is
// off.
void GfxDeviceGL::DisableScissor()
{
    if (m_State.scissorEnabled != 0)
    {
        gGL.glDisable(GL_SCISSOR_TEST);
        m_State.scissorEnabled = 0;
    }
}

void GfxDeviceGL::GetScissorRect(int32_t out[4]) const
{
    memcpy(out, m_State.scissor, sizeof(m_State.scissor));
}

// Turns off all lights from firstLight up to the limit, so a caller that set two lights passes 2.
// A negative start counts as 0. Lights in an unknown state are disabled too, and only those known
// to be off are skipped.
void GfxDeviceGL::DisableLights(int32_t firstLight)
{
    static const float black[4] = {0, 0, 0, 0};
    const int32_t limit = std::min(GetGraphicsCaps().lightCountLimit, (int)kMaxSupportedVertexLights);
    for (int32_t i = firstLight < 0 ? 0 : firstLight; i < limit; ++i)
    {
        if (m_State.lights[i].enabled == 0)
            continue;
        gGL.glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, black);
        gGL.glDisable(GL_LIGHT0 + i);
        m_State.lights[i].enabled = 0;
        // Shader programs do not see GL's enable switch, so the light's colour among the built-in
        // values is zeroed as well. The index relies on the light colours being consecutive.
        m_BuiltinParamValues.vectors[kBuiltinVectorLightColor0 + i] = Vector4f(0, 0, 0, 0);
    }
}

// Indices outside the mirror array or the caps limit are ignored. Position and spot direction are
// sent on each call without a mirror: GL transforms them by the modelview matrix of that moment,
// so equal input can mean a different light.
void GfxDeviceGL::SetLight(int32_t index, const VertexLightDesc& light)
{
    if (index < 0 || index >= kMaxSupportedVertexLights || index >= GetGraphicsCaps().lightCountLimit)
        return;
    GLLightMirror& mirror = m_State.lights[index];
    const GLenum id = GL_LIGHT0 + index;
    if (mirror.enabled != 1)
    {
        gGL.glEnable(id);
        mirror.enabled = 1;
    }
    float position[4] = {light.position[0], light.position[1], light.position[2], light.position[3]};
    // With w of 0 GL reads the vector as pointing towards the light, so it is reversed: a light
    // shining along (0, -1, 0) is sent as (0, 1, 0). The copy keeps the caller's description
    // unchanged.
    if (position[3] == 0.0f)
    {
        position[0] = -position[0];
        position[1] = -position[1];
        position[2] = -position[2];
    }
    gGL.glLightfv(id, GL_POSITION, position);
    // GL accepts cutoffs of 0 to 90 degrees or exactly 180: angles outside (0, 180] are clamped
    // or taken as no spot before they reach it.
    const float angle = SanitizeSpotAngle(light.spotAngle);
    if (angle != -1.0f)
        gGL.glLightfv(id, GL_SPOT_DIRECTION, light.spotDirection);
    gGL.glLightfv(id, GL_DIFFUSE, light.color);
    gGL.glLightfv(id, GL_SPECULAR, light.color);
    static const float black[4] = {0, 0, 0, 0};
    // Lights add no ambient of their own; the scene's ambient comes from SetAmbient.
    gGL.glLightfv(id, GL_AMBIENT, black);
    if (mirror.attenuation != light.attenuationFactor)
    {
        // Constant 1 with a quadratic factor q gives 1 / (1 + q * d * d): for q = 0.25 at distance
        // 2 the light is halved.
        gGL.glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
        gGL.glLightf(id, GL_QUADRATIC_ATTENUATION, light.attenuationFactor);
        mirror.attenuation = light.attenuationFactor;
    }
    if (mirror.spotAngle != angle)
    {
        if (angle != -1.0f)
        {
            // The angle spans the whole cone while GL wants half of it. An angle of 60 gives a
            // cutoff of 30 and an exponent of 12, so narrower cones fall off more sharply from
            // their axis.
            gGL.glLightf(id, GL_SPOT_CUTOFF, angle * 0.5f);
            gGL.glLightf(id, GL_SPOT_EXPONENT, 18.0f - 0.1f * angle);
        }
        else
            gGL.glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        mirror.spotAngle = angle;
    }
    ComputeVertexLightParams(m_BuiltinParamValues, index, light);
}

void GfxDeviceGL::SetAmbient(const float color[4])
{
    if (SameColor(m_State.lightModelAmbient, color))
        return;
    gGL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
    StoreColor(m_State.lightModelAmbient, color);
}

// A mode outside the supported range turns fog off. Otherwise each value is sent only when it
// differs, and GL keeps the rest from earlier calls.
void GfxDeviceGL::EnableFog(const GfxFogParams& fog)
{
    if (fog.mode <= kFogDisabled || fog.mode > kFogExp2)
    {
        DisableFog();
        return;
    }
    if (m_Fog.mode != fog.mode)
    {
        gGL.glFogi(GL_FOG_MODE, (GLint)kFogModeGL[fog.mode]);
        gGL.glEnable(GL_FOG);
        m_Fog.mode = fog.mode;
    }
    if (m_Fog.start != fog.start)
    {
        gGL.glFogf(GL_FOG_START, fog.start);
        m_Fog.start = fog.start;
    }
    if (m_Fog.end != fog.end)
    {
        gGL.glFogf(GL_FOG_END, fog.end);
        m_Fog.end = fog.end;
    }
    if (m_Fog.density != fog.density)
    {
        gGL.glFogf(GL_FOG_DENSITY, fog.density);
        m_Fog.density = fog.density;
    }
    if (!SameColor(m_Fog.color, fog.color))
    {
        gGL.glFogfv(GL_FOG_COLOR, fog.color);
        StoreColor(m_Fog.color, fog.color);
    }
}

void GfxDeviceGL::DisableFog()
{
    if (m_Fog.mode == kFogDisabled)
        return;
    gGL.glFogf(GL_FOG_DENSITY, 0.0f);
    gGL.glDisable(GL_FOG);
    m_Fog.mode = kFogDisabled;
    // The density mirror follows the 0 sent above, so enabling fog again sends its real density.
    // Start, end and colour stay valid in GL and in the mirror.
    m_Fog.density = 0.0f;
}

void GfxDeviceGL::PresentFrame()
{
    PresentGraphicsContext(GetCurrentGraphicsContext());
}

void GfxDeviceGL::FinishRendering()
{
    gGL.glFinish();
}

// A second begin before ImmediateEnd is ignored, since GL does not allow nested glBegin. The type
// is remembered so that ImmediateEnd can turn the vertex count into triangles.
void GfxDeviceGL::ImmediateBegin(GfxPrimitiveType type)
{
    if (m_State.insideImmediate)
        return;
    m_State.immediatePrimitive = type;
    m_State.immediateVertices = 0;
    m_State.insideImmediate = true;
    // Program parameters cannot change between glBegin and glEnd.
    ApplyPerDrawParams();
    gGL.glBegin(PrimitiveToGL(type));
}

// glVertex emits the vertex with the current normal, colour and texture coordinates, so those must
// be set before this call.
void GfxDeviceGL::ImmediateVertex(float x, float y, float z)
{
    ++m_State.immediateVertices;
    gGL.glVertex3f(x, y, z);
}

void GfxDeviceGL::ImmediateNormal(float x, float y, float z)
{
    gGL.glNormal3f(x, y, z);
}

void GfxDeviceGL::ImmediateColor(const ColorRGBAf& color)
{
    // This changes GL's current colour without updating the mirror, so the next SetColor must not
    // be skipped.
    m_State.colorKnown = false;
    gGL.glColor4f(color.r, color.g, color.b, color.a);
}

void GfxDeviceGL::ImmediateTexCoordAll(float x, float y, float z)
{
    const int units = GetGraphicsCaps().maxTexCoordSets;
    if (gGL.glMultiTexCoord3fARB == nullptr || units <= 1)
    {
        gGL.glTexCoord3f(x, y, z);
        return;
    }
    // Units that generate their coordinates keep them.
    for (int i = std::min(units, 16) - 1; i >= 0; --i)
        if (m_TextureUnits[i].texGen <= 0)
            gGL.glMultiTexCoord3fARB(GL_TEXTURE0_ARB + i, x, y, z);
}

void GfxDeviceGL::ImmediateTexCoord(int32_t unit, float u, float v)
{
    if (unit <= 0 || gGL.glMultiTexCoord3fARB == nullptr)
        gGL.glTexCoord2f(u, v);
    else if (unit < GetGraphicsCaps().maxTexCoordSets)
        gGL.glMultiTexCoord3fARB(GL_TEXTURE0_ARB + unit, u, v, 0.0f);
}

// Without a matching begin this does nothing, so glEnd is not sent alone and no draw is counted.
void GfxDeviceGL::ImmediateEnd()
{
    if (!m_State.insideImmediate)
        return;
    gGL.glEnd();
    m_State.insideImmediate = false;
    const int32_t n = m_State.immediateVertices;
    int32_t triangles = 0;
    switch (m_State.immediatePrimitive)
    {
        // Integer division drops unfinished primitives: 10 quad vertices make 2 quads, thus 4
        // triangles. A strip of 6 vertices also gives 4, and one of fewer than 3 gives none.
        case kPrimitiveTriangles: triangles = n / 3; break;
        case kPrimitiveTriangleStrip: triangles = n > 2 ? n - 2 : 0; break;
        case kPrimitiveQuads: triangles = n / 4 * 2; break;
        case kPrimitiveLines: triangles = n / 2; break;
        default: break;
    }
    m_Stats.AddDraw(triangles, n);
}

// rgba must have room for width * height * 4 bytes. An area that does not fit wholly inside the
// target is refused, not cropped.
bool GfxDeviceGL::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba)
{
    // Sizes from callers are checked against the target before any pixel is read.
    if (rgba == nullptr || left < 0 || bottom < 0 || width <= 0 || height <= 0 ||
        (int64_t)left + width > (int64_t)m_TargetWidth || (int64_t)bottom + height > (int64_t)m_TargetHeight)
    {
        ErrorStringFormat("Trying to read pixels out of bounds (%d, %d, %d x %d of a %d x %d target)", left, bottom,
                          width, height, m_TargetWidth, m_TargetHeight);
        return false;
    }
    // Rows are written without padding, which the size passed below assumes. With an alignment of
    // 8, a row of 3 pixels would take 16 bytes instead of 12.
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return ReadPixelsResolved(GetCurrentScreenFramebuffer(), GetGraphicsCaps().supportsFramebufferBlit, left, bottom,
                              width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba, (size_t)width * (size_t)height * 4);
}

void GfxDeviceGL::SetActiveContext(void* context)
{
    SetCurrentGLContext(static_cast<GraphicsContextHandle>(context),
                        kGLContextKeepState | kGLContextNoDeviceReset | kGLContextNoFlush);
}

// Takes programs, 2D textures and buffers off the context and records that in the mirrors, so
// later binds are not skipped as already done. It does not reset the rest of the state as
// InvalidateState does.
void GfxDeviceGL::ResetContextState()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool selectUnits = caps.maxTextureImageUnits > 1 && gGL.glActiveTextureARB != nullptr;
    GpuProgram* const noPrograms[kShaderTypeCount] = {};
    GpuProgramParamTable* const noParams[kShaderTypeCount] = {};
    const uint8_t* const noBuffers[kShaderTypeCount] = {};
    SetShadersThreadable(noPrograms, noParams, noBuffers);
    for (int i = 0; i < caps.maxTextureUnits && i < 16; ++i)
    {
        if (selectUnits)
            gGL.glActiveTextureARB(GL_TEXTURE0_ARB + i);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glBindTexture(GL_TEXTURE_2D, 0);
        m_TextureUnits[i].target = 0;
        m_TextureUnits[i].texture = 0;
    }
    if (selectUnits)
        gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    m_ActiveTextureUnit = selectUnits ? 0 : -1;
    if (caps.supportsGLSL && gGL.glUseProgramObjectARB != nullptr)
        gGL.glUseProgramObjectARB(0);
    if (gGL.glBindBufferARB != nullptr)
    {
        m_VertexArrays.BindArrayBuffer(0);
        m_VertexArrays.BindElementBuffer(0);
    }
}

void GfxDeviceGL::AcquireWorkerContext(int32_t flags)
{
    ActivateGraphicsContext(GetCurrentGraphicsContext(), true, 0);
}

// Acts only when the device runs behind a client. A GL context can be current on one thread at a
// time, so the thread that had it must call ReleaseThreadOwnership first. A thread that already
// has the context skips the switch.
void GfxDeviceGL::AcquireThreadOwnership()
{
    if (!m_RunsBehindClient)
        return;
    GraphicsContextHandle context = GetCurrentGraphicsContext();
    if (context != nullptr && GetGraphicsContextOnThisThread() != context)
        SetCurrentGLContext(context, kGLContextKeepState | kGLContextNoDeviceReset | kGLContextNoFlush);
}

void GfxDeviceGL::ReleaseThreadOwnership()
{
    if (!m_RunsBehindClient)
        return;
    ReleaseGraphicsContextOnThisThread();
}

std::string GLErrorString(uint32_t code)
{
    switch (code)
    {
        case GL_NO_ERROR: return "no error";
        case GL_INVALID_ENUM: return "invalid enumerant";
        case GL_INVALID_VALUE: return "invalid value";
        case GL_INVALID_OPERATION: return "invalid operation";
        case GL_STACK_OVERFLOW: return "stack overflow";
        case GL_STACK_UNDERFLOW: return "stack underflow";
        case GL_OUT_OF_MEMORY: return "out of memory";
        case GL_INVALID_FRAMEBUFFER_OPERATION_EXT: return "invalid framebuffer operation";
        default: break;
    }
    char text[32];
    // The longest result, 16 characters and 8 hex digits, fits the buffer with its terminator.
    // Code 0x507, for example, gives "unknown error 0x507".
    snprintf(text, sizeof(text), "unknown error 0x%x", code);
    return text;
}

// glGetError returns and clears one recorded error per call, so it is called until it reports
// none. The result is the number of errors logged, at most 10; an eleventh only triggers the
// message that reporting stops.
int CheckGLErrors(const char* prefix, const char* file, int line)
{
    const int kMaxErrors = 10;
    int count = 0;
    for (GLenum code = gGL.glGetError(); code != GL_NO_ERROR; code = gGL.glGetError())
    {
        if (++count > kMaxErrors)
        {
            ConsolePrintf("GL: error count exceeds %i, stop reporting errors\n", kMaxErrors);
            // What is left is drained (boundedly: a lost context keeps reporting) so the next check starts clean.
            for (int i = 0; i < 32 && gGL.glGetError() != GL_NO_ERROR; ++i)
            {
            }
            return kMaxErrors;
        }
        const std::string text =
            prefix != nullptr ? std::string(prefix) + ": " + GLErrorString(code) : GLErrorString(code);
        LogMessage(text.c_str(), 0, file, line, LogMode::Assert, 0, 0);
    }
    return count;
}

// Returns null when there is no master context, it cannot be activated or the entry points do not
// load. The order matters: entry points need a current context, and probing the caps needs the
// entry points.
GfxDeviceGL* CreateOpenGLDevice()
{
    GraphicsContextHandle master = GetMasterGraphicsContext();
    if (master == nullptr)
        return nullptr;
    SetCurrentGraphicsContext(master);
    if (!ActivateGraphicsContext(master, true, kGLContextKeepState | kGLContextNoDeviceReset))
        return nullptr;
    if (!LoadGLEntryPointsForContexts())
        return nullptr;
    // The screen is made now that the framebuffer calls are known.
    BindCurrentScreenFramebuffer();
    GraphicsCaps& caps = GetGraphicsCaps();
    ProbeGLCaps(caps);
    // Without a display nothing waits for a vertical blank: the frame limiter must do the pacing.
    caps.maxSwapInterval = std::min(caps.maxSwapInterval, GetGLContextBackend().GetMaxSwapInterval());
    // Built only after the caps are probed, because the constructor's InvalidateState reads them
    // for texture units and GLSL.
    GfxDeviceGL* device = KAVRA_NEW(GfxDeviceGL, kMemGfxDevice)();
    // CaptureScreenshot checks its bounds against this size, and the viewport call below fills the
    // mirror that GetViewport returns.
    device->SetCurrentTargetSize(master->screenWidth, master->screenHeight);
    device->GetFrameStats().SetScreenParams(master->screenWidth, master->screenHeight, 4, 4, 4, 0);
    device->SetViewport(0, 0, master->screenWidth, master->screenHeight);
    return device;
}
