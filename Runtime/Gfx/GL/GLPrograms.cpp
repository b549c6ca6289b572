/*
 * Turns shader text into GL program objects and feeds them their parameters, for both ARB assembly
 * and GLSL. A constructor builds the plain program; GetFogVariant patches fog into the kept source
 * and builds one program per fog mode on first request, falling back to the plain one on failure.
 * ApplyGpuProgram walks a packed value block in parameter table order, value parameters first and
 * texture bindings after them. Values already sent are remembered, in a shared cache for ARB
 * environment parameters and in each variant for GLSL uniforms. The program must be current when
 * values are applied.
 */
#include "Runtime/Gfx/GL/GLPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
// Mirrors the first 32 fragment environment parameters. GL shares these between the programs of a
// target, so one copy serves them all and outlives a program switch.
struct ArbEnvParamCache
{
    // Bit i set means values[i] is what GL holds for parameter i; with the bit clear, the array
    // content means nothing.
    uint32_t valid = 0;
    float values[32][4];
};
ArbEnvParamCache s_EnvCache;

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Loads an ARB program text into the bound name; true when GL accepts it.
bool LoadArbProgram(GLenum target, const std::string& text)
{
    if (text.size() > (size_t)kMaxGpuProgramSourceLength)
    {
        ErrorStringFormat("ARB shader of %zu bytes is too long", text.size());
        return false;
    }
    // The length is passed explicitly, and GL reports the result through the error position: -1
    // means the text was accepted, anything else is the offset of the first error.
    gGL.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)text.size(), text.c_str());
    GLint errorPosition = -1;
    gGL.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    return errorPosition == -1;
}

// Clears the errors a rejected program leaves behind, so a later glGetError does not blame an
// unrelated call. The limit of 10 keeps the loop finite if GL goes on returning an error.
void DrainGLProgramErrors()
{
    for (int i = 0; i < 10 && gGL.glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// The log of a shader or program object, at most kMaxGLSLInfoLogLength bytes.
std::string GetInfoLog(GLhandleARB object)
{
    char log[kMaxGLSLInfoLogLength];
    GLsizei length = 0;
    gGL.glGetInfoLogARB(object, (GLsizei)sizeof(log), &length, log);
    // The reported length is clamped to 0 .. sizeof(log) - 1 before it is used, so the string
    // never reads outside the buffer.
    if (length < 0)
        length = 0;
    if ((size_t)length >= sizeof(log))
        length = (GLsizei)sizeof(log) - 1;
    return std::string(log, (size_t)length);
}

// Compiles one stage and returns its shader object, which the caller then owns, or 0 after adding
// an error. stage is 0 for vertex and 1 for fragment and picks the message prefix; lineOffset is
// the number of lines put before the author's text, so reported lines can be mapped back.
GLhandleARB CompileGlslStage(GLenum type, const std::string& source, int stage, int lineOffset,
                             ShaderLang::ShaderErrors& errors)
{
    if (source.size() > (size_t)kMaxGpuProgramSourceLength)
    {
        errors.AddError(stage == 0 ? "GLSL Error in Vertex Shader: source too long"
                                   : "GLSL Error in Fragment Shader: source too long",
                        0, false);
        return 0;
    }
    GLhandleARB shader = gGL.glCreateShaderObjectARB(type);
    const GLcharARB* text = source.c_str();
    const GLint length = (GLint)source.size();
    gGL.glShaderSourceARB(shader, 1, &text, &length);
    gGL.glCompileShaderARB(shader);
    GLint status = 0;
    gGL.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    if (status == 0)
    {
        // The log belongs to the shader object, so it has to be read before the object is deleted.
        ReportGlslError(GetInfoLog(shader).c_str(), stage, errors, lineOffset);
        gGL.glDeleteObjectARB(shader);
        return 0;
    }
    return shader;
}

// Builds and links a program from the text; 0 with the errors reported on failure.
bool BuildGlslProgram(const std::string& text, ShaderLang::ShaderErrors& errors, GLhandleARB& program,
                      GLhandleARB& vertexShader, GLhandleARB& fragmentShader)
{
    // Zeroed first so the caller can tell which objects exist after any outcome. A compile failure
    // leaves all three at 0, while a link failure leaves all three set and the caller must delete
    // them.
    program = vertexShader = fragmentShader = 0;
    int vertexOffset = 0, fragmentOffset = 0;
    // Both stages come from the same text; the define put in front selects the matching #ifdef
    // section.
    const std::string vertexSource = MakeGlslStageSource(text, "#define VERTEX\n", vertexOffset);
    const std::string fragmentSource = MakeGlslStageSource(text, "#define FRAGMENT\n", fragmentOffset);
    vertexShader = CompileGlslStage(GL_VERTEX_SHADER_ARB, vertexSource, 0, vertexOffset, errors);
    if (vertexShader == 0)
        return false;
    fragmentShader = CompileGlslStage(GL_FRAGMENT_SHADER_ARB, fragmentSource, 1, fragmentOffset, errors);
    if (fragmentShader == 0)
    {
        gGL.glDeleteObjectARB(vertexShader);
        vertexShader = 0;
        return false;
    }
    program = gGL.glCreateProgramObjectARB();
    gGL.glAttachObjectARB(program, vertexShader);
    gGL.glAttachObjectARB(program, fragmentShader);
    gGL.glLinkProgramARB(program);
    GLint status = 0;
    gGL.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status == 0)
    {
        // Link errors use stage 2, for which no line number is searched or adjusted.
        ReportGlslError(GetInfoLog(program).c_str(), 2, errors);
        return false;
    }
    return true;
}

// Adds the program's active uniforms to the table (the fog uniforms and GL's own are skipped).
void AddGlslUniforms(GLhandleARB program, GpuProgramParamTable& params)
{
    GLint count = 0;
    gGL.glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    // Units continue after the samplers already in the table, so a new sampler does not take a
    // unit that is in use.
    int textureUnit = (int)params.GetTextureParams().size();
    for (GLint i = 0; i < count; ++i)
    {
        char name[1024];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.glGetActiveUniformARB(program, (GLuint)i, (GLsizei)sizeof(name), &length, &size, &type, name);
        // A name that is empty or fills the whole buffer is skipped, as it may have been cut
        // short.
        if (length <= 0 || (size_t)length >= sizeof(name))
            continue;
        name[length] = '\0';
        // The fog uniforms stay out of the table because ApplyGpuProgram sends them itself, from
        // the device's fog state and not from the value block.
        if (strncmp(name, "gl_", 3) == 0 || strcmp(name, "_kavra_FogParams") == 0 ||
            strcmp(name, "_kavra_FogColor") == 0)
            continue;
        const GLint location = gGL.glGetUniformLocationARB(program, name);
        std::string base = name;
        bool isArray = size > 1;
        // GL may report an array as "name[0]". The suffix is removed so elements can be numbered,
        // and it marks an array even when the size is 1.
        if (base.size() >= 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
        {
            base.resize(base.size() - 3);
            isArray = true;
        }
        if (size > 99)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            size = 99;
        }
        const int elements = isArray ? (size < 1 ? 1 : size) : 1;
        for (int e = 0; e < elements; ++e)
        {
            // Each array element becomes a parameter of its own: "weights[0]" of size 3 at
            // location 5 gives weights0, weights1 and weights2 at 5, 6 and 7. A non-array keeps
            // its plain name.
            const std::string element = isArray ? base + std::to_string(e) : base;
            const GLint at = location + e;
            const char* n = element.c_str();
            // The second argument is the value type: 0 for float, 1 for int, 2 for bool.
            // ApplyGpuProgram sends type 0 with the float calls and the others with the integer
            // calls. Types not listed here get no parameter.
            switch (type)
            {
                case GL_INT: params.AddVectorParam(at, 1, 1, n, nullptr); break;
                case GL_FLOAT: params.AddVectorParam(at, 0, 1, n, nullptr); break;
                case GL_FLOAT_VEC2_ARB: params.AddVectorParam(at, 0, 2, n, nullptr); break;
                case GL_FLOAT_VEC3_ARB: params.AddVectorParam(at, 0, 3, n, nullptr); break;
                case GL_FLOAT_VEC4_ARB: params.AddVectorParam(at, 0, 4, n, nullptr); break;
                case GL_INT_VEC2_ARB: params.AddVectorParam(at, 1, 2, n, nullptr); break;
                case GL_INT_VEC3_ARB: params.AddVectorParam(at, 1, 3, n, nullptr); break;
                case GL_INT_VEC4_ARB: params.AddVectorParam(at, 1, 4, n, nullptr); break;
                case GL_BOOL_ARB: params.AddVectorParam(at, 2, 1, n, nullptr); break;
                case GL_BOOL_VEC2_ARB: params.AddVectorParam(at, 2, 2, n, nullptr); break;
                case GL_BOOL_VEC3_ARB: params.AddVectorParam(at, 2, 3, n, nullptr); break;
                case GL_BOOL_VEC4_ARB: params.AddVectorParam(at, 2, 4, n, nullptr); break;
                case GL_FLOAT_MAT4_ARB: params.AddMatrixParam(at, n, 4, 4, nullptr); break;
                case GL_SAMPLER_2D_ARB:
                case GL_SAMPLER_2D_SHADOW_ARB:
                case GL_SAMPLER_2D_RECT_ARB:
                case GL_SAMPLER_3D_ARB:
                case GL_SAMPLER_CUBE_ARB:
                {
                    const int dimension = type == GL_SAMPLER_3D_ARB ? 3 : type == GL_SAMPLER_CUBE_ARB ? 4 : 2;
                    // Packs the texture unit into the top 8 bits and the uniform location into the
                    // low 24: unit 2 at location 5 gives 0x02000005. ApplyGpuProgram takes the two
                    // apart again, so both places must keep the same layout.
                    const int32_t index = (int32_t)(((uint32_t)textureUnit << 24) | ((uint32_t)at & 0xFFFFFF));
                    params.AddTextureParam(index, -1, n, dimension, nullptr);
                    ++textureUnit;
                    break;
                }
                default: break;
            }
        }
    }
}

// Connects each active vertex attribute to the mesh channel that supplies it. Built-in gl_
// attributes go through the table below; any other attribute is matched to a channel by its own
// name and bound to the generic slot GL gave it.
void AddGlslAttributes(GLhandleARB program, VertexChannelBindings& channels)
{
    static const struct
    {
        const char* prefix;
        int target;
        const char* channel;
    } kBuiltins[] = {{"gl_Vertex", 1, "Vertex"},
                     {"gl_Color", 2, "Color"},
                     {"gl_Normal", 3, "Normal"},
                     {"gl__unused__", 4, nullptr},
                     {"gl_MultiTexCoord0", 5, "TexCoord"},
                     {"gl_MultiTexCoord1", 6, "TexCoord1"},
                     {"gl_MultiTexCoord2", 7, "TexCoord2"},
                     {"gl_MultiTexCoord3", 8, "TexCoord3"},
                     {"gl_MultiTexCoord4", 9, "TexCoord4"},
                     {"gl_MultiTexCoord5", 10, "TexCoord5"},
                     {"gl_MultiTexCoord6", 11, "TexCoord6"},
                     {"gl_MultiTexCoord7", 12, "TexCoord7"}};
    GLint count = 0;
    gGL.glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[1024];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gGL.glGetActiveAttribARB(program, (GLuint)i, (GLsizei)sizeof(name), &length, &size, &type, name);
        if (length <= 0 || (size_t)length >= sizeof(name))
            continue;
        name[length] = '\0';
        int target = 0;
        const char* channelName = nullptr;
        if (strncmp(name, "gl_", 3) != 0)
        {
            const GLint location = gGL.glGetAttribLocationARB(program, name);
            // Locations outside the sixteen generic targets cannot be expressed as a binding, so
            // such an attribute is left out.
            if (location < 0 || location > kVertexTargetAttrib15 - kVertexTargetAttrib0)
                continue;
            target = kVertexTargetAttrib0 + location;
            channelName = name;
        }
        else
        {
            bool found = false;
            // Matching is by prefix and the first hit wins, so a new entry that begins with
            // another entry's prefix has to come before it.
            for (const auto& b : kBuiltins)
                if (strncmp(name, b.prefix, strlen(b.prefix)) == 0)
                {
                    target = b.target;
                    channelName = b.channel;
                    found = true;
                    break;
                }
            if (!found)
            {
                ErrorString(std::string("Unrecognized vertex attribute: ") + name);
                continue;
            }
        }
        // A null channel name or one that is not recognised gives -1, and the attribute is then
        // left unbound without an error.
        const int channel = channelName != nullptr ? GetVertexChannelFromName(channelName) : -1;
        if (channel != -1)
            channels.Bind(channel, target);
    }
}

// Fills the vector that the patched GLSL reads as _kavra_FogParams: x for exp2 fog, y for exp fog,
// z and w for linear fog.
void ComputeFogParams(const GfxFogParams& fog, float out[4])
{
    // The shader uses exp2, so the density is scaled to give powers of e: 1.442695 is about 1 / ln
    // 2, and 1.2011224 is its square root because the exp2 mode squares the product afterwards.
    out[0] = fog.density * 1.2011224f;
    out[1] = fog.density * 1.442695f;
    out[2] = out[3] = 0.0f;
    // Linear fog is z * distance + w. With start 10 and end 110, z is -0.01 and w is 1.1, which
    // gives 1 at distance 10, 0.5 at 60 and 0 at 110. A range of nearly zero skips the division
    // and leaves both at 0.
    const float range = fog.end - fog.start;
    if (fog.mode == kFogLinear && std::fabs(range) > 0.0001f)
    {
        out[2] = -1.0f / range;
        out[3] = fog.end / range;
    }
}
} // namespace

// Maps a program kind to its GL target; kinds other than the two ARB ones give 0, which is no
// valid target.
GLenum GLProgramTarget(int32_t kind)
{
    return kind == kGpuProgramArbVertex ? GL_VERTEX_PROGRAM_ARB
                                        : kind == kGpuProgramArbFragment ? GL_FRAGMENT_PROGRAM_ARB : 0;
}

// Needed whenever environment parameters may have changed without going through ApplyGpuProgram;
// otherwise a stale match would suppress an upload that GL needs.
void InvalidateArbEnvParamCache()
{
    s_EnvCache.valid = 0;
}

void ReplaceAll(std::string& text, const std::string& find, const std::string& replacement)
{
    // An empty pattern matches at every position, so the loop below would not advance properly.
    if (find.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + replacement.size()))
        text.replace(at, find.size(), replacement);
}

// Reads the number of a #version directive that is the first thing after blanks from p on, and
// returns 0 if there is none. "# version 150 compatibility" gives 150. Blanks include line ends,
// so the directive may stand on a later line than p.
int GetGlslVersion(const std::string& text, size_t p)
{
    const size_t n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    if (p >= n || text[p] != '#')
        return 0;
    ++p;
    while (p < n && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    if (text.compare(p, 7, "version") != 0)
        return 0;
    p += 7;
    while (p < n && (text[p] == ' ' || text[p] == '\t'))
        ++p;
    int version = 0;
    int digits = 0;
    // Stopping at six digits keeps the value at 999999 or less, so the int cannot overflow.
    while (p < n && text[p] >= '0' && text[p] <= '9' && digits < 6)
    {
        version = version * 10 + (text[p++] - '0');
        ++digits;
    }
    return version;
}

// Produces the source for one stage and sets lineOffset to the number of lines added in front,
// which ReportGlslError subtracts again.
std::string MakeGlslStageSource(const std::string& text, const char* define, int& lineOffset)
{
    // GL wants #version before anything else, but the stage sections carry their own: the first
    // directive goes first and every one is blanked in place so the text keeps its line numbers.
    std::string body = text;
    std::string versionLine;
    size_t lineStart = 0;
    while (lineStart < body.size())
    {
        size_t lineEnd = body.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = body.size();
        if (GetGlslVersion(body.substr(lineStart, lineEnd - lineStart), 0) > 0)
        {
            if (versionLine.empty())
                versionLine = body.substr(lineStart, lineEnd - lineStart);
            body.replace(lineStart, lineEnd - lineStart, "");
            // The line is now empty and its newline sits at lineStart, so the step below moves
            // just past that newline.
            lineEnd = lineStart;
        }
        lineStart = lineEnd + 1;
    }
    if (versionLine.empty())
    {
        lineOffset = 1;
        return define + body;
    }
    // A "\r" left over from a "\r\n" ending is dropped, since a plain "\n" is appended below.
    while (!versionLine.empty() && IsLineEnd(versionLine.back()))
        versionLine.pop_back();
    lineOffset = 2;
    return versionLine + "\n" + define + body;
}

// Adds one error made of the stage's prefix and the whole log, with the first position it can read
// from the log. The line stays 0 if none is found and the column stays -1. An unknown stage is
// treated as linking, and a null log as empty.
void ReportGlslError(const char* log, int stage, ShaderLang::ShaderErrors& errors, int lineOffset)
{
    static const char* const kPrefixes[3] = {"GLSL Error in Vertex Shader: ", "GLSL Error in Fragment Shader: ",
                                             "GLSL Error while linking: "};
    if (stage < 0 || stage > 2)
        stage = 2;
    if (log == nullptr)
        log = "";
    const std::string message = std::string(kPrefixes[stage]) + log;
    int line = 0;
    int column = -1;
    if (stage != 2)
    {
        // "S:L(C): ..." gives the line before the parenthesis and the column inside it; otherwise
        // the number between the first "(" and the first ")" is the line.
        const char* p = log;
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        char* end = nullptr;
        bool parsed = false;
        if (*p >= '0' && *p <= '9')
        {
            strtol(p, &end, 10);
            if (*end == ':' && end[1] >= '0' && end[1] <= '9')
            {
                const long l = strtol(end + 1, &end, 10);
                if (*end == '(' && end[1] >= '0' && end[1] <= '9')
                {
                    const long c = strtol(end + 1, &end, 10);
                    // The upper limits keep the values well inside int before the casts below.
                    if (*end == ')' && l >= 0 && l < 1000000000 && c >= 0 && c < 1000000000)
                    {
                        line = (int)l;
                        column = (int)c;
                        parsed = true;
                    }
                }
            }
        }
        if (!parsed)
        {
            const char* open = strchr(message.c_str(), '(');
            const char* close = strchr(message.c_str(), ')');
            if (open != nullptr && close != nullptr && open < close)
            {
                const long l = strtol(open + 1, nullptr, 10);
                line = l >= 0 && l < 1000000000 ? (int)l : 0;
            }
        }
        // Turns the compiler's line into the author's: 12 with an offset of 2 becomes 10. A line
        // inside the added header, or 0 for unknown, is left alone so the result does not drop to
        // zero or below.
        if (line > lineOffset)
            line -= lineOffset;
    }
    errors.AddErrorWithText(message, std::string(), line, false, false, column);
}

// Switches on GL's own fog for an ARB fragment program by inserting an option line right after the
// header line. It returns false and leaves the text alone if the program already has a fog option,
// has no header, or ends after it.
bool PatchArbFragmentFog(std::string& text, int32_t fogMode)
{
    if (text.find("OPTION ARB_fog_") != std::string::npos)
        return false;
    size_t p = text.find("!!ARBfp1.0");
    if (p == std::string::npos)
        return false;
    // Steps over the ten characters of the header, then over the rest of its line and the line
    // ends, because options must come before the first statement.
    p += 10;
    while (p < text.size() && !IsLineEnd(text[p]))
        ++p;
    while (p < text.size() && IsLineEnd(text[p]))
        ++p;
    if (p >= text.size())
        return false;
    static const char* const kOptions[4] = {"", "OPTION ARB_fog_linear;\n", "OPTION ARB_fog_exp;\n",
                                            "OPTION ARB_fog_exp2;\n"};
    // A mode outside 1 to 3 inserts nothing but still counts as success.
    text.insert(p, fogMode >= 0 && fogMode <= 3 ? kOptions[fogMode] : "");
    return true;
}

// Makes an ARB vertex program write its fog coordinate by repeating the position write with
// another destination. "MOV result.position, R0;" is followed by "MOV result.fogcoord, R0.z;". It
// returns false, with the text unchanged, if a fog coordinate is already written or no position
// write is found.
bool PatchArbVertexFog(std::string& text)
{
    if (text.find("result.fogcoord") != std::string::npos)
        return false;
    bool hasZ = true;
    // A separate write of z is preferred, since that statement already computes the one component
    // wanted and needs no ".z" added to its source.
    size_t at = text.find("result.position.z");
    if (at == std::string::npos)
    {
        hasZ = false;
        at = text.find("result.position");
        if (at == std::string::npos)
            return false;
    }
    // Widens the match to its whole line, which is what gets copied.
    size_t start = at;
    while (start > 0 && !IsLineEnd(text[start - 1]))
        --start;
    size_t end = at;
    while (end < text.size() && !IsLineEnd(text[end]))
        ++end;
    std::string line = text.substr(start, end - start);
    if (hasZ)
        ReplaceAll(line, "result.position.z", "result.fogcoord");
    else
    {
        ReplaceAll(line, "result.position", "result.fogcoord");
        // The statement's ";" (only that: a line without one keeps all it says) gives way to ".z;".
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty() && line.back() == ';')
            line.pop_back();
        line += ".z;";
    }
    line += "\n";
    // After the whole line ending, so a "\r\n" pair stays together.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
        text.insert(end + 2, line);
    else if (end < text.size())
        text.insert(end + 1, line);
    else
        text += "\n" + line;
    return true;
}

namespace
{
// The first character of the line after the one holding at; npos when the text ends first.
size_t NextLineStart(const std::string& text, size_t at)
{
    while (at < text.size() && !IsLineEnd(text[at]))
        ++at;
    // The whole run of line ends is passed, so a "\r\n" pair and any empty lines are skipped
    // together.
    while (at < text.size() && IsLineEnd(text[at]))
        ++at;
    return at < text.size() ? at : std::string::npos;
}

// Moves from p past blanks and preprocessor lines to the first real code. Declarations are
// inserted there because #version and #extension have to stay ahead of them. It may return the end
// of the text.
size_t SkipBlanksAndDirectives(const std::string& text, size_t p)
{
    for (;;)
    {
        while (p < text.size() && IsBlank(text[p]))
            ++p;
        if (p < text.size() && text[p] == '#')
        {
            while (p < text.size() && !IsLineEnd(text[p]))
                ++p;
            continue;
        }
        return p;
    }
}

// Past the ";" after from and the line ends that follow; npos when the text ends first.
size_t AfterStatement(const std::string& text, size_t from)
{
    size_t p = text.find(';', from);
    if (p == std::string::npos)
        return std::string::npos;
    ++p;
    while (p < text.size() && IsLineEnd(text[p]))
        ++p;
    return p < text.size() ? p : std::string::npos;
}
} // namespace

// Adds fog to a combined GLSL text: the vertex section passes gl_Position.z on in a varying, and
// the fragment section mixes the fog colour into its output. The edits are made one after another,
// so a false return can leave the text partly patched; pass a copy, as GetFogVariant does.
bool PatchGlslFog(std::string& text, int32_t fogMode)
{
    size_t section = text.find("#ifdef VERTEX");
    if (section == std::string::npos)
        return false;
    size_t p = NextLineStart(text, section);
    if (p == std::string::npos)
        return false;
    // The version is read before the directives are skipped, because the skip moves past it. From
    // 150 on the varying is declared with out and in, below that with varying, and each section
    // decides for itself.
    int version = GetGlslVersion(text, p);
    p = SkipBlanksAndDirectives(text, p);
    const std::string vertexDecl = version >= 150
                                       ? "uniform vec4 _kavra_FogColor; uniform vec4 _kavra_FogParams;\nout float _kavra_FogVar;\n"
                                       : "uniform vec4 _kavra_FogColor; uniform vec4 _kavra_FogParams;\nvarying float _kavra_FogVar;\n";
    text.insert(p, vertexDecl);
    // Searching behind the inserted declarations finds the first statement that mentions
    // gl_Position; the fog varying is assigned straight after it, when the position has been
    // written.
    size_t position = text.find("gl_Position", p + vertexDecl.size());
    if (position == std::string::npos)
        return false;
    size_t after = AfterStatement(text, position);
    if (after == std::string::npos)
        return false;
    text.insert(after, "_kavra_FogVar = gl_Position.z;\n");

    // Searched again from the start because the insertions above have shifted the later text.
    section = text.find("#ifdef FRAGMENT");
    if (section == std::string::npos)
        return false;
    p = NextLineStart(text, section);
    if (p == std::string::npos)
        return false;
    version = GetGlslVersion(text, p);
    p = SkipBlanksAndDirectives(text, p);
    const std::string fragmentDecl = version >= 150
                                         ? "uniform vec4 _kavra_FogColor; uniform vec4 _kavra_FogParams;\nin float _kavra_FogVar;\n"
                                         : "uniform vec4 _kavra_FogColor; uniform vec4 _kavra_FogParams;\nvarying float _kavra_FogVar;\n";
    text.insert(p, fragmentDecl);
    const size_t searchFrom = p + fragmentDecl.size();
    // gl_FragData[0] is looked for first and gl_FragColor only if it is absent; the name found is
    // also the one the blend code writes to.
    std::string target = "gl_FragData[0]";
    size_t output = text.find(target, searchFrom);
    if (output == std::string::npos)
    {
        target = "gl_FragColor";
        output = text.find(target, searchFrom);
        if (output == std::string::npos)
            return false;
    }
    after = AfterStatement(text, output);
    if (after == std::string::npos)
        return false;
    std::string code;
    // Each case computes _patchFog in 0 to 1, where 1 keeps the shader's colour and 0 gives pure
    // fog colour. The components read here must match what ComputeFogParams stores.
    switch (fogMode)
    {
        case kFogLinear:
            code = "  float _patchFog = clamp (_kavra_FogParams.z * _kavra_FogVar + _kavra_FogParams.w, 0.0, 1.0);\n  ";
            break;
        case kFogExp:
            code = "  float _patchFog = _kavra_FogParams.y * _kavra_FogVar;\n  _patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n  ";
            break;
        case kFogExp2:
            code = "  float _patchFog = _kavra_FogParams.x * _kavra_FogVar;\n  _patchFog = _patchFog * _patchFog;\n  _patchFog = clamp (exp2(-_patchFog), 0.0, 1.0);\n  ";
            break;
        // Other modes keep the declarations and the varying but get no blend.
        default: return true;
    }
    code += target + ".rgb = mix (_kavra_FogColor.rgb, " + target + ".rgb, _patchFog);\n";
    text.insert(after, code);
    return true;
}

// ---- ARB programs ----

ArbAssemblyProgram::ArbAssemblyProgram(const std::string& source, int32_t kind)
{
    m_Kind = kind;
    const bool level3 = source.compare(0, 6, "3.0-!!") == 0;
    m_Level = level3 ? 3 : 2;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((level3 && caps.graphicsShaderLevel < 30) || gGL.glGenProgramsARB == nullptr ||
        gGL.glProgramStringARB == nullptr)
    {
        m_NotSupported = true;
        return;
    }
    // Only the level marker is cut off, as GL expects the text to begin with "!!":
    // "3.0-!!ARBfp1.0" becomes "!!ARBfp1.0".
    std::string text = level3 ? source.substr(4) : source;
    const GLenum target = GLProgramTarget(kind);
    gGL.glGenProgramsARB(1, &m_Names[0]);
    gGL.glBindProgramARB(target, m_Names[0]);
    // The bind above replaced whatever program was current for this kind, so any record of the
    // earlier binding no longer holds.
    ForgetBoundProgramOfKind(kind);
    if (caps.legacyNVProgramWorkaround)
    {
        static const char kHint[] = "OPTION ARB_precision_hint_fastest";
        for (size_t at = text.find(kHint); at != std::string::npos; at = text.find(kHint, at))
        {
            const size_t end = text.find('\n', at);
            // Removes the option up to the end of its line but keeps the newline. The next search
            // starts at the same place, where the following text now begins.
            text.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
    }
    // Renames local parameters to environment parameters. ApplyGpuProgram tests the same condition
    // to choose the matching upload call, so the two must change together.
    if (kind == kGpuProgramArbFragment && caps.atiFragmentEnvParams)
        ReplaceAll(text, "program.local", "program.env");
    if (LoadArbProgram(target, text))
    {
        // The edited text is kept, so the fog variants inherit the changes made above.
        m_Source = text;
        return;
    }
    // The error string describes the latest program load, so it is read before anything else is
    // loaded.
    const GLubyte* error = gGL.glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    ConsolePrintf("ARB shader compile error: %s for %s\n", error != nullptr ? (const char*)error : "",
                  text.c_str());
    DrainGLProgramErrors();
    gGL.glDeleteProgramsARB(1, &m_Names[0]);
    m_Names[0] = 0;
    m_NotSupported = true;
}

ArbAssemblyProgram::~ArbAssemblyProgram()
{
    for (GLuint& name : m_Names)
        if (name != 0 && gGL.glDeleteProgramsARB != nullptr)
        {
            gGL.glDeleteProgramsARB(1, &name);
            name = 0;
        }
}

// Returns the program name to bind for a fog mode, building it on first use. Slot 0 holds the
// plain program and slots 1 to 3 the fog modes; the plain name is also the answer for other modes
// and for variants that could not be made.
GLuint ArbAssemblyProgram::GetFogVariant(int32_t fogMode)
{
    if (fogMode < 1 || fogMode > 3 || m_Source.empty() || m_VariantFailed[fogMode])
        return m_Names[0];
    if (m_Names[fogMode] != 0)
        return m_Names[fogMode];
    std::string text = m_Source;
    const bool patched = m_Kind == kGpuProgramArbFragment ? PatchArbFragmentFog(text, fogMode) : PatchArbVertexFog(text);
    if (patched)
    {
        const GLenum target = GLProgramTarget(m_Kind);
        GLuint name = 0;
        gGL.glGenProgramsARB(1, &name);
        gGL.glBindProgramARB(target, name);
        // Building a variant also disturbs the current binding, even when the load then fails, so
        // the caller has to bind the returned name.
        ForgetBoundProgramOfKind(m_Kind);
        if (LoadArbProgram(target, text))
        {
            m_Names[fogMode] = name;
            return name;
        }
        DrainGLProgramErrors();
        gGL.glDeleteProgramsARB(1, &name);
    }
    // Remembers both a patch that did not apply and a load that GL refused, so neither is tried
    // again on later calls.
    m_VariantFailed[fogMode] = true;
    return m_Names[0];
}

// Sends the packed values to the program bound for this kind. The block has no offsets: each
// parameter's size tells where the next begins, so every path must advance values by exactly what
// was stored.
void ArbAssemblyProgram::ApplyGpuProgram(const GpuProgramParamTable& params, const uint8_t* values)
{
    const GLenum target = GLProgramTarget(m_Kind);
    const bool env = m_Kind == kGpuProgramArbFragment && GetGraphicsCaps().atiFragmentEnvParams;
    for (const GpuValueParam& p : params.GetValueParams())
    {
        // A matrix entry takes 4 leading bytes, which are skipped here, and 16 floats, 68 bytes in
        // all. A vector entry takes 16 bytes.
        if (p.rows != 1 || p.arraySize > 1)
        {
            float m[16];
            memcpy(m, values + 4, sizeof(m));
            values += 4 + 64;
            for (int r = 0; r < 4; ++r)
            {
                // The floats are stored by column while a program register holds a row, so
                // register index + 1 receives m[1], m[5], m[9] and m[13].
                const GLuint index = (GLuint)(p.index + r);
                if (env)
                {
                    if (index < 32)
                        s_EnvCache.valid &= ~(1u << index);
                    gGL.glProgramEnvParameter4fARB(target, index, m[r], m[r + 4], m[r + 8], m[r + 12]);
                }
                else
                    gGL.glProgramLocalParameter4fARB(target, index, m[r], m[r + 4], m[r + 8], m[r + 12]);
            }
            continue;
        }
        float v[4];
        memcpy(v, values, sizeof(v));
        values += 16;
        if (!env)
        {
            gGL.glProgramLocalParameter4fvARB(target, (GLuint)p.index, v);
            continue;
        }
        // Indices beyond the 32 cached ones are sent on each call.
        if (p.index >= 0 && p.index < 32)
        {
            const uint32_t bit = 1u << p.index;
            float* cached = s_EnvCache.values[p.index];
            if ((s_EnvCache.valid & bit) && memcmp(cached, v, sizeof(v)) == 0)
                continue;
            memcpy(cached, v, sizeof(v));
            s_EnvCache.valid |= bit;
        }
        gGL.glProgramEnvParameter4fvARB(target, (GLuint)p.index, v);
    }
    // Texture bindings are applied for fragment programs only, so a vertex program stops after its
    // values.
    if (m_Kind != kGpuProgramArbFragment)
        return;
    for (const GpuTextureParam& t : params.GetTextureParams())
    {
        TexEnvBinding binding;
        memcpy(&binding, values, sizeof(binding));
        values += sizeof(binding);
        GetRealGfxDevice().ApplyTexEnvToDevice(t.index, t.samplerUnit, binding);
    }
}

GpuProgram* CreateArbAssemblyProgram(const std::string& text, int32_t kind)
{
    return new ArbAssemblyProgram(text, kind);
}

// ---- GLSL programs ----

GlslShaderProgram::GlslShaderProgram(const std::string& text, GpuProgramCreationResult& output)
{
    m_Kind = kGpuProgramGLSL;
    m_Level = 2;
    output.flags = 1;
    if (text.empty())
        return;
    if (!GetGraphicsCaps().supportsGLSL || gGL.glCreateProgramObjectARB == nullptr)
    {
        m_NotSupported = true;
        return;
    }
    Variant& v = m_Variants[0];
    ShaderLang::ShaderErrors errors;
    const bool built = BuildGlslProgram(text, errors, v.program, v.vertexShader, v.fragmentShader);
    // The output's error list is made only when there is something to put in it.
    if (!errors.IsEmpty())
        output.GetErrors().AddErrors(errors);
    if (!built)
    {
        // A link failure still leaves objects behind, and this frees them.
        DeleteVariant(v);
        m_NotSupported = true;
        return;
    }
    // Kept only after a successful build; an empty source makes GetFogVariant return the plain
    // program.
    m_Source = text;
    GpuProgramParamTable& params = output.GetParams();
    AddGlslUniforms(v.program, params);
    AddGlslAttributes(v.program, output.GetChannels());
    // The program stays built and is freed by the destructor, but is reported as unsupported
    // because it needs more samplers than the hardware offers.
    if ((int)params.GetTextureParams().size() > GetGraphicsCaps().maxTextureImageUnits)
        m_NotSupported = true;
}

// Frees whatever objects the variant has and resets its locations and upload records, so it may be
// called on a partly built or empty variant and more than once. The failed flag is left as it is.
void GlslShaderProgram::DeleteVariant(Variant& v)
{
    if (gGL.glDeleteObjectARB != nullptr)
    {
        if (v.program != 0)
            gGL.glDeleteObjectARB(v.program);
        if (v.vertexShader != 0)
            gGL.glDeleteObjectARB(v.vertexShader);
        if (v.fragmentShader != 0)
            gGL.glDeleteObjectARB(v.fragmentShader);
    }
    v.program = v.vertexShader = v.fragmentShader = 0;
    v.fogColor = v.fogParams = -1;
    v.uploadedFor = nullptr;
    v.fogUploaded = false;
}

// Makes the next ApplyGpuProgram send everything again, for use when the uniforms in GL may no
// longer match the copies kept here.
void GlslShaderProgram::ForgetUploadedValues()
{
    for (Variant& v : m_Variants)
    {
        v.uploadedFor = nullptr;
        v.fogUploaded = false;
    }
}

GlslShaderProgram::~GlslShaderProgram()
{
    for (Variant& v : m_Variants)
        DeleteVariant(v);
}

// Returns the program object for a fog mode, building and caching it on first use. Modes outside 1
// to 3, an empty source and a variant that failed before all give the plain program.
GLhandleARB GlslShaderProgram::GetFogVariant(int32_t fogMode, GpuProgramParamTable* params)
{
    if (fogMode < 1 || fogMode > 3 || m_Source.empty() || m_Variants[fogMode].failed)
        return m_Variants[0].program;
    Variant& v = m_Variants[fogMode];
    if (v.program != 0)
        return v.program;
    std::string text = m_Source;
    ShaderLang::ShaderErrors discarded;
    if (PatchGlslFog(text, fogMode) && BuildGlslProgram(text, discarded, v.program, v.vertexShader, v.fragmentShader))
    {
        // A separately linked program has its own uniform locations, so they are collected into
        // the table the caller gives for this variant.
        if (params != nullptr)
            AddGlslUniforms(v.program, *params);
        // AddGlslUniforms skips these two, so their locations are fetched here; -1 means the
        // linker dropped the uniform and the upload is left out.
        v.fogParams = gGL.glGetUniformLocationARB(v.program, "_kavra_FogParams");
        v.fogColor = gGL.glGetUniformLocationARB(v.program, "_kavra_FogColor");
        return v.program;
    }
    // Cleans up after a link failure and is harmless if the patch failed before anything was
    // built. The flag is set afterwards so the attempt is not repeated.
    DeleteVariant(v);
    v.failed = true;
    return m_Variants[0].program;
}

// Sends fog, values and texture bindings to the current program. Uniform values live in the
// program object, so each variant keeps its own copy of what was last sent and unchanged values
// are skipped.
void GlslShaderProgram::ApplyGpuProgram(const GpuProgramParamTable& params, const uint8_t* values)
{
    GfxDevice& device = GetRealGfxDevice();
    const GfxFogParams& fog = device.GetFogParams();
    const bool fogVariant = fog.mode > 0 && fog.mode <= 3 && m_Variants[fog.mode].program != 0;
    // The program object the device bound for this fog mode (the plain one without a variant).
    Variant& bound = m_Variants[fogVariant ? fog.mode : 0];
    if (fogVariant)
    {
        // The first four floats are the fog colour and the last four the computed parameters, so
        // one comparison covers both uniforms.
        float fogValues[8];
        memcpy(fogValues, fog.color, sizeof(float) * 4);
        ComputeFogParams(fog, fogValues + 4);
        if (!bound.fogUploaded || memcmp(fogValues, bound.uploadedFog, sizeof(fogValues)) != 0)
        {
            if (bound.fogColor >= 0)
                gGL.glUniform4fvARB(bound.fogColor, 1, fogValues);
            if (bound.fogParams >= 0)
                gGL.glUniform4fvARB(bound.fogParams, 1, fogValues + 4);
            memcpy(bound.uploadedFog, fogValues, sizeof(fogValues));
            bound.fogUploaded = true;
        }
    }
    // The kept bytes can be compared only if they were written for the same table with the same
    // size. Otherwise the copy is reset and every value is sent, even one that is all zeros.
    const bool known = bound.uploadedFor == &params && bound.uploadedSize == params.GetValuesSize();
    if (!known)
    {
        bound.uploaded.assign((size_t)std::max(params.GetValuesSize(), 0), 0);
        bound.uploadedFor = &params;
        bound.uploadedSize = params.GetValuesSize();
    }
    const uint8_t* start = values;
    for (const GpuValueParam& p : params.GetValueParams())
    {
        const bool matrix = p.rows != 1 || p.arraySize > 1;
        const size_t bytes = matrix ? 4 + 64 : 16;
        const size_t offset = (size_t)(values - start);
        // An entry that would run past the kept copy gets no slot and is simply sent each time.
        uint8_t* held = offset + bytes <= bound.uploaded.size() ? bound.uploaded.data() + offset : nullptr;
        // Compared before the copy below overwrites the old bytes; the other order would make
        // every value look unchanged.
        const bool same = known && held != nullptr && memcmp(held, values, bytes) == 0;
        if (held != nullptr)
            memcpy(held, values, bytes);
        if (same)
        {
            values += bytes;
            continue;
        }
        if (matrix)
        {
            float m[16];
            memcpy(m, values + 4, sizeof(m));
            values += 4 + 64;
            gGL.glUniformMatrix4fvARB(p.index, 1, GL_FALSE, m);
            continue;
        }
        float v[4];
        memcpy(v, values, sizeof(v));
        values += 16;
        if (p.type == 0)
        {
            switch (p.cols)
            {
                case 1: gGL.glUniform1fvARB(p.index, 1, v); break;
                case 2: gGL.glUniform2fvARB(p.index, 1, v); break;
                case 3: gGL.glUniform3fvARB(p.index, 1, v); break;
                default: gGL.glUniform4fvARB(p.index, 1, v); break;
            }
            continue;
        }
        // Integer and bool uniforms are stored as floats in the block and are truncated here, so
        // 2.7 is sent as 2.
        const GLint iv[4] = {(GLint)v[0], (GLint)v[1], (GLint)v[2], (GLint)v[3]};
        switch (p.cols)
        {
            case 1: gGL.glUniform1ivARB(p.index, 1, iv); break;
            case 2: gGL.glUniform2ivARB(p.index, 1, iv); break;
            case 3: gGL.glUniform3ivARB(p.index, 1, iv); break;
            default: gGL.glUniform4ivARB(p.index, 1, iv); break;
        }
    }
    for (const GpuTextureParam& t : params.GetTextureParams())
    {
        TexEnvBinding binding;
        memcpy(&binding, values, sizeof(binding));
        values += sizeof(binding);
        // Undoes the packing made in AddGlslUniforms: 0x02000005 gives unit 2, and the low 24 bits
        // give location 5.
        const GLint unit = (GLint)(((uint32_t)t.index >> 24) & 0xFF);
        // A sampler's unit is fixed by the table: sent once per program.
        if (!known)
            gGL.glUniform1ivARB((GLint)(t.index & 0xFFFFFF), 1, &unit);
        // Applied on every call, unlike the sampler uniform, because texture bindings are context
        // state that other programs may have changed in between.
        device.ApplyTexEnvToDevice(unit, unit, binding);
    }
}

// The caller owns the returned object. It is returned even if the build failed, so the outcome has
// to be read from the object and from output.
GpuProgram* CreateGlslShaderProgram(const std::string& textAfterPrefix, GpuProgramCreationResult& output)
{
    return new GlslShaderProgram(textAfterPrefix, output);
}
