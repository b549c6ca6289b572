#pragma once
// The OpenGL device's programs: ARB assembly vertex and fragment programs and GLSL programs, their
// compilation and error reports, the fog variants patched into programs that do no fog of their
// own, and the upload of gathered parameter values.
#include <string>
#include <vector>

#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"

// Program texts longer than this are refused (GL takes their length as a 32-bit count).
enum { kMaxGpuProgramSourceLength = 16 * 1024 * 1024, kMaxGLSLInfoLogLength = 4096 };

class ArbAssemblyProgram : public GpuProgramWithSource
{
public:
    ArbAssemblyProgram(const std::string& text, int32_t kind);
    ~ArbAssemblyProgram() override;
    void ApplyGpuProgram(const GpuProgramParamTable& params, const uint8_t* values) override;
    // The GL program name to bind for a fog mode; the variant is built on first use.
    GLuint GetFogVariant(int32_t fogMode);
    GLuint GetProgramName(int32_t fogMode) const { return m_Names[fogMode & 3]; }
    bool IsVariantFailed(int32_t fogMode) const { return m_VariantFailed[fogMode & 3]; }

private:
    GLuint m_Names[4] = {0, 0, 0, 0};
    bool m_VariantFailed[4] = {false, false, false, false};
};

class GlslShaderProgram : public GpuProgramWithSource
{
public:
    GlslShaderProgram(const std::string& textAfterPrefix, GpuProgramCreationResult& output);
    ~GlslShaderProgram() override;
    void ApplyGpuProgram(const GpuProgramParamTable& params, const uint8_t* values) override;
    // The program object for a fog mode; a new variant adds its uniforms to params (may be null).
    GLhandleARB GetFogVariant(int32_t fogMode, GpuProgramParamTable* params);
    GLhandleARB GetProgramObject(int32_t fogMode) const { return m_Variants[fogMode & 3].program; }
    bool IsVariantFailed(int32_t fogMode) const { return m_Variants[fogMode & 3].failed; }
    // Uniforms were written behind ApplyGpuProgram's back: its next call sends every value again.
    void ForgetUploadedValues();

private:
    struct Variant
    {
        GLhandleARB program = 0;
        GLhandleARB vertexShader = 0;
        GLhandleARB fragmentShader = 0;
        GLint fogColor = -1;
        GLint fogParams = -1;
        bool failed = false;
        // What the program object holds since the last ApplyGpuProgram: uniforms stay with the
        // program, so a pass applied again (a direct draw per object) sends only what changed.
        const GpuProgramParamTable* uploadedFor = nullptr;
        int32_t uploadedSize = 0;
        std::vector<uint8_t> uploaded;
        float uploadedFog[8] = {};
        bool fogUploaded = false;
    };
    static void DeleteVariant(Variant& v);
    Variant m_Variants[4];
};

// Program builders for the device's program factory.
GpuProgram* CreateArbAssemblyProgram(const std::string& text, int32_t kind);
GpuProgram* CreateGlslShaderProgram(const std::string& textAfterPrefix, GpuProgramCreationResult& output);

// Text patches.
bool PatchArbFragmentFog(std::string& text, int32_t fogMode);
bool PatchArbVertexFog(std::string& text);
bool PatchGlslFog(std::string& text, int32_t fogMode);
int GetGlslVersion(const std::string& text, size_t position);
void ReplaceAll(std::string& text, const std::string& find, const std::string& replacement);
// The source handed to GL for one stage: a #version directive of the text first, then the stage's
// define, then the text; lineOffset is how many lines come before the text's first line.
std::string MakeGlslStageSource(const std::string& text, const char* define, int& lineOffset);
// Adds a compile (stage 0 vertex, 1 fragment) or link (2) log to the errors; lineOffset lines
// injected before the text are taken off the reported line.
void ReportGlslError(const char* log, int stage, ShaderLang::ShaderErrors& errors, int lineOffset = 0);

// The environment-parameter value cache of ARB fragment programs; the device's state
// invalidation clears it.
void InvalidateArbEnvParamCache();
// The GL target of an ARB program kind (0 for others).
GLenum GLProgramTarget(int32_t kind);
// After a program name was bound outside the device's binding mirror (compiling one): the OpenGL
// device binds that kind's shader type again on its next use.
void ForgetBoundProgramOfKind(int32_t kind);
