// The OpenGL device's program binding, parameter upload and per-draw values.
#include <cmath>
#include <cstring>

#include "Runtime/Gfx/GL/GLPrograms.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"

namespace
{
// Creation entry points for the two program families this device supports, ARB assembly and GLSL.
// CreateGpuProgram hands the table to the shared creation code.
const GpuProgramFactory kGLProgramFactory = {&CreateArbAssemblyProgram, &CreateGlslShaderProgram};

// Yields the GL object to bind for a program under a fog mode, or 0 for a null program or another
// kind. The static casts rely on GetKind matching the concrete class.
int64_t GetProgramObject(GpuProgram* program, int32_t fogMode, GpuProgramParamTable* params)
{
    if (program == nullptr)
        return 0;
    switch (program->GetKind())
    {
        case kGpuProgramArbVertex:
        case kGpuProgramArbFragment: return static_cast<ArbAssemblyProgram*>(program)->GetFogVariant(fogMode);
        case kGpuProgramGLSL: return static_cast<GlslShaderProgram*>(program)->GetFogVariant(fogMode, params);
        default: return 0;
    }
}

// Turns off what a binding of the given kind had switched on. With an unknown kind (-1) it turns
// off everything that could be active on that stage, since the mirror can't tell which it was.
void SwitchOffKind(int32_t kind, int32_t type)
{
    switch (kind)
    {
        case kGpuProgramArbVertex: gGL.glDisable(GL_VERTEX_PROGRAM_ARB); break;
        case kGpuProgramArbFragment: gGL.glDisable(GL_FRAGMENT_PROGRAM_ARB); break;
        case kGpuProgramGLSL: gGL.glUseProgramObjectARB(0); break;
        default:
            // The entry point is tested as well as the capability, because this path can run on
            // drivers without GLSL.
            if (GetGraphicsCaps().supportsGLSL && gGL.glUseProgramObjectARB != nullptr)
                gGL.glUseProgramObjectARB(0);
            if (type == kShaderVertex)
                gGL.glDisable(GL_VERTEX_PROGRAM_ARB);
            else if (type == kShaderFragment)
                gGL.glDisable(GL_FRAGMENT_PROGRAM_ARB);
            break;
    }
}

// An ARB target needs both its enable and its bind. A GLSL program has no enable, so putting it in
// use is enough.
void SwitchOn(int32_t kind, int64_t object)
{
    if (kind == kGpuProgramGLSL)
        gGL.glUseProgramObjectARB((GLhandleARB)object);
    else
    {
        gGL.glEnable(GLProgramTarget(kind));
        gGL.glBindProgramARB(GLProgramTarget(kind), (GLuint)object);
    }
}

const GpuProgramParamTable& EmptyParams()
{
    // Allocated once and never freed, so references kept in m_ActiveParams stay valid until the
    // process ends.
    static GpuProgramParamTable* table = new GpuProgramParamTable();
    return *table;
}

// Sends a matrix to a program parameter of the bound program of a kind.
void SetMatrixParam(int32_t kind, int32_t index, const float* m)
{
    // GLSL takes the column-major matrix whole, without transposing.
    if (kind == kGpuProgramGLSL)
    {
        gGL.glUniformMatrix4fvARB(index, 1, GL_FALSE, m);
        return;
    }
    const GLenum target = GLProgramTarget(kind);
    // ARB programs take one row per local parameter, so a matrix fills four consecutive slots.
    // With index 5, row 1 goes to slot 6 as m[1], m[5], m[9], m[13].
    for (int r = 0; r < 4; ++r)
        gGL.glProgramLocalParameter4fARB(target, (GLuint)(index + r), m[r], m[r + 4], m[r + 8], m[r + 12]);
}

// The integer and ARB paths read four floats whatever the component count, so v must always point
// to at least four.
void SetVectorParam(int32_t kind, int32_t index, int components, bool integer, const float* v)
{
    if (kind == kGpuProgramGLSL)
    {
        if (integer)
        {
            // The cast truncates towards zero: 2.7 is sent as 2.
            const GLint iv[4] = {(GLint)v[0], (GLint)v[1], (GLint)v[2], (GLint)v[3]};
            switch (components)
            {
                case 1: gGL.glUniform1ivARB(index, 1, iv); break;
                case 2: gGL.glUniform2ivARB(index, 1, iv); break;
                case 3: gGL.glUniform3ivARB(index, 1, iv); break;
                default: gGL.glUniform4ivARB(index, 1, iv); break;
            }
            return;
        }
        switch (components)
        {
            case 1: gGL.glUniform1fvARB(index, 1, v); break;
            case 2: gGL.glUniform2fvARB(index, 1, v); break;
            case 3: gGL.glUniform3fvARB(index, 1, v); break;
            default: gGL.glUniform4fvARB(index, 1, v); break;
        }
        return;
    }
    gGL.glProgramLocalParameter4fvARB(GLProgramTarget(kind), (GLuint)index, v);
}
} // namespace

void ForgetBoundProgramOfKind(int32_t kind)
{
    // Does nothing when the real device is of another type.
    if (GfxDeviceGL* device = dynamic_cast<GfxDeviceGL*>(&GetRealGfxDevice()))
        device->ForgetBoundProgram(kind == kGpuProgramArbVertex ? kShaderVertex : kShaderFragment);
}

GpuProgram* GfxDeviceGL::CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output)
{
    return CreateGpuProgramForDevice(kGfxRendererOpenGL, &kGLProgramFactory, source, output);
}

// Resets the mirrors to unknown, so the next bind or unit set-up can't be skipped as redundant.
// The two loops make no GL calls themselves.
void GfxDeviceGL::InvalidateProgramsAndUnits()
{
    for (ProgramBinding& b : m_ProgramBindings)
        b = ProgramBinding();
    for (TextureUnitMirror& u : m_TextureUnits)
        u = TextureUnitMirror();
    m_ActiveTextureUnit = -1;
    InvalidateArbEnvParamCache();
}

// Clears only the mirror and leaves GL as it is. Object -1 means unknown, unlike the 0 BindProgram
// stores for a stage it knows is off. Types out of range are ignored.
void GfxDeviceGL::ForgetBoundProgram(int32_t shaderType)
{
    if (shaderType < 0 || shaderType >= kShaderTypeCount)
        return;
    ProgramBinding& b = m_ProgramBindings[shaderType];
    b.program = nullptr;
    b.params = nullptr;
    b.kind = -1;
    b.object = -1;
}

bool GfxDeviceGL::IsShaderActive(int32_t shaderType) const
{
    // A GLSL program is recorded in the vertex slot alone, so the fragment stage reports inactive
    // while one is bound; FragmentStageProgrammed covers that case.
    return shaderType >= 0 && shaderType < kShaderTypeCount && m_ProgramBindings[shaderType].kind != -1;
}

// Brings one stage to the wanted program with as few GL calls as the mirror allows. The type must
// be a valid index, as it isn't checked here.
void GfxDeviceGL::BindProgram(int32_t type, GpuProgram* program, int32_t fogMode, GpuProgramParamTable* params)
{
    ProgramBinding& b = m_ProgramBindings[type];
    if (program == nullptr || !program->IsSupported())
    {
        // Kind -1 with object 0 means the stage is known to be off, so nothing is sent. Two null
        // binds after an invalidation therefore reach GL only the first time.
        if (b.kind != -1 || b.object == -1)
            SwitchOffKind(b.kind, type);
        b = ProgramBinding();
        b.kind = -1;
        b.object = 0;
        return;
    }
    // The comparison below uses the GL object, not the program pointer, because one program can
    // have a different object for each fog mode.
    const int64_t object = GetProgramObject(program, fogMode, params);
    const int32_t kind = program->GetKind();
    if (kind != b.kind)
    {
        // The old kind goes off first: ARB enables and the GLSL program are separate GL states,
        // and a GLSL program left in use would override the ARB ones.
        SwitchOffKind(b.kind, type);
        SwitchOn(kind, object);
    }
    else if (object != b.object)
        SwitchOn(kind, object);
    // Stored even when GL needed no call, because ApplyPerDrawParams reads the parameter table
    // from here and it may differ for the same object.
    b.program = program;
    b.params = params;
    b.kind = kind;
    b.object = object;
}

// Binds the programs first and uploads values second, since uniforms and local parameters go to
// whichever program is bound.
void GfxDeviceGL::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                       GpuProgramParamTable* const params[kShaderTypeCount],
                                       const uint8_t* const buffers[kShaderTypeCount])
{
    // Negative fog modes count as 0, no fog.
    const int32_t fogMode = m_Fog.mode > 0 ? m_Fog.mode : 0;
    GpuProgram* vertex = programs[kShaderVertex];
    if (vertex != nullptr && vertex->GetKind() == kGpuProgramGLSL && vertex->IsSupported())
    {
        // One GLSL program covers both stages: the fragment binding is dropped.
        if (m_ProgramBindings[kShaderFragment].kind != -1 && m_ProgramBindings[kShaderFragment].kind != kGpuProgramGLSL)
            SwitchOffKind(m_ProgramBindings[kShaderFragment].kind, kShaderFragment);
        // The fragment slot becomes unknown rather than off, so the next pass without GLSL sends
        // its fragment state to GL again.
        m_ProgramBindings[kShaderFragment] = ProgramBinding();
        BindProgram(kShaderVertex, vertex, fogMode, params[kShaderVertex]);
    }
    else
    {
        BindProgram(kShaderVertex, vertex, fogMode, params[kShaderVertex]);
        BindProgram(kShaderFragment, programs[kShaderFragment], fogMode, params[kShaderFragment]);
    }
    for (int t = 0; t < kShaderTypeCount; ++t)
    {
        // BindProgram stores null for an unsupported program, so this test filters those out. It
        // also keeps a GLSL program listed for both stages from being applied twice.
        const bool bound = (t == kShaderVertex || t == kShaderFragment) && m_ProgramBindings[t].program == programs[t] &&
                           programs[t] != nullptr;
        // A program without value parameters still gets its fog uniforms.
        if (bound && params[t] != nullptr && (buffers[t] != nullptr || params[t]->GetValuesSize() == 0))
            programs[t]->ApplyGpuProgram(*params[t], buffers[t]);
        // Stages with nothing bound get the empty table, so readers need no null check after this
        // call.
        m_ActiveParams[t] = bound && params[t] != nullptr ? params[t] : &EmptyParams();
    }
}

// Prepares the parameter table of one fog mode. Only a GLSL program with separate tables, fog on
// and a table not yet created is handled here; the rest goes to the base class.
GpuProgramParamTable* GfxDeviceGL::CreateShaderParameters(ShaderLang::SubProgram* subProgram, int32_t fogMode)
{
    if (subProgram == nullptr)
        return nullptr;
    // Clamps to 0..3: -1 becomes 0 and 7 becomes 3.
    const int mode = fogMode < 0 ? 0 : fogMode > 3 ? 3 : fogMode;
    GpuProgram* program = subProgram->GetProgram();
    if (mode == 0 || program == nullptr || program->GetKind() != kGpuProgramGLSL ||
        !subProgram->HasSeparateTables() || subProgram->IsParamTableCreated(mode))
        return GfxDevice::CreateShaderParameters(subProgram, mode);
    GpuProgramParamTable* table = subProgram->GetParamTable(mode);
    GlslShaderProgram* glsl = static_cast<GlslShaderProgram*>(program);
    *table = GpuProgramParamTable();
    // Called for its effect on the variant and table; the returned object is not needed until the
    // program is bound.
    glsl->GetFogVariant(mode, table);
    // A variant that cannot be built draws with the plain program and its parameters.
    if (glsl->IsVariantFailed(mode))
        *table = *subProgram->GetParamTable(0);
    // Marked even after the fallback copy, so a failed variant isn't attempted again on each call.
    subProgram->SetParamTableCreated(mode);
    return table;
}

// Unbinds the program before the base class destroys the subprogram, because the bindings hold raw
// pointers. A stale one could match a later program allocated at the same address.
void GfxDeviceGL::DestroySubProgram(ShaderLang::SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    GpuProgram* program = subProgram->GetProgram();
    for (int t = kShaderVertex; t <= kShaderFragment; ++t)
        if (program != nullptr && m_ProgramBindings[t].program == program)
        {
            SwitchOffKind(m_ProgramBindings[t].kind, t);
            ForgetBoundProgram(t);
            m_ActiveParams[t] = nullptr;
        }
    GfxDevice::DestroySubProgram(subProgram);
}

// Sends the values that change per draw to the bound programs. It must run after the shaders and
// the world matrix are set, as it reads both from the mirrors.
void GfxDeviceGL::ApplyPerDrawParams()
{
    const Matrix4x4f& world = m_State.world;
    bool needInverse = false;
    for (int t = kShaderVertex; t <= kShaderFragment; ++t)
    {
        const ProgramBinding& b = m_ProgramBindings[t];
        if (b.program == nullptr || b.params == nullptr)
            continue;
        const GpuProgramParamTable::MatrixBinding& objectToWorld = b.params->GetInstanceMatrix(2);
        if (objectToWorld.index >= 0)
            SetMatrixParam(b.kind, objectToWorld.index, world.GetPtr());
        // Only noted here, so the inverse is computed at most once, and not at all when no bound
        // program reads it.
        needInverse = needInverse || b.params->GetInstanceMatrix(3).index >= 0;
    }
    if (needInverse)
    {
        // Works on a copy, so the mirrored world matrix keeps its scale.
        Matrix4x4f m = world;
        if (m_State.normalization == 1)
        {
            const float inv = m_BuiltinParamValues.scale.w;
            // Scales the upper 3x3 only; the translation in elements 12 to 14 stays. With scale.w
            // at 0.5, an axis of length 2 becomes length 1 before the inversion.
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r)
                    m.m_Data[c * 4 + r] *= inv;
        }
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(m, inverse);
        for (int t = kShaderVertex; t <= kShaderFragment; ++t)
        {
            const ProgramBinding& b = m_ProgramBindings[t];
            if (b.program != nullptr && b.params != nullptr && b.params->GetInstanceMatrix(3).index >= 0)
                SetMatrixParam(b.kind, b.params->GetInstanceMatrix(3).index, inverse.GetPtr());
        }
    }
    for (int t = kShaderVertex; t <= kShaderFragment; ++t)
    {
        const ProgramBinding& b = m_ProgramBindings[t];
        if (b.program != nullptr && b.params != nullptr && b.params->GetScaleBinding().index >= 0)
            SetVectorParam(b.kind, b.params->GetScaleBinding().index, 4, false, &m_BuiltinParamValues.scale.x);
    }
    if (m_PendingMaterialValues.empty())
        return;
    for (int t = kShaderVertex; t < kShaderTypeCount; ++t)
    {
        const ProgramBinding& b = m_ProgramBindings[t];
        if (b.program == nullptr || b.params == nullptr)
            continue;
        GpuProgramParamTable& params = const_cast<GpuProgramParamTable&>(*b.params);
        // These go to the program directly: its next pass set-up must not take them as sent.
        if (b.kind == kGpuProgramGLSL)
            static_cast<GlslShaderProgram*>(b.program)->ForgetUploadedValues();
        for (const PendingMaterialValue& v : m_PendingMaterialValues)
        {
            // A non-zero dimension marks a texture entry, which goes to a texture unit instead of
            // a program parameter.
            if (v.textureDimension != 0)
            {
                const GpuTextureParam* tex = params.FindTextureParam(v.name, v.textureDimension);
                if (tex != nullptr)
                {
                    // GLSL texture parameters carry the unit in the top 8 bits of the index:
                    // 0x03000005 gives unit 3. ARB ones store the unit itself.
                    const int unit = b.kind == kGpuProgramGLSL ? (int)(((uint32_t)tex->index >> 24) & 0xFF) : tex->index;
                    SetTextureByID(kShaderFragment, unit, v.texture, v.textureDimension, INFINITY);
                }
                continue;
            }
            const GpuValueParam* p = params.FindValueParam(v.name);
            // A name this program doesn't use is skipped; the other stage may still have it.
            if (p == nullptr)
                continue;
            if (v.rows == 4)
                SetMatrixParam(b.kind, p->index, v.values);
            else if (v.rows == 1)
            {
                // Padded with zeros because SetVectorParam can read all four floats: a
                // two-component value arrives as (a, b, 0, 0). Longer inputs are cut to four.
                float value[4] = {0, 0, 0, 0};
                memcpy(value, v.values, sizeof(float) * (v.cols <= 4 ? v.cols : 4));
                SetVectorParam(b.kind, p->index, v.cols, p->type != 0, value);
            }
        }
    }
    // Cleared only after all stages have been tried, since several can use the same name. Values
    // that matched nothing are dropped too, so they don't carry over to the next draw.
    m_PendingMaterialValues.clear();
}
