#pragma once
// GPU programs as the device sees them: the program kinds, the program object, what creating one
// yields (parameter table, errors, vertex inputs) and the parameter table that says which values,
// textures and buffers a program reads and how their current values are gathered before a draw.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/ShaderValueLookups.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Gfx/VertexChannels.h"

enum GpuProgramKind : int32_t
{
    kGpuProgramNone = -1,
    kGpuProgramArbVertex = 1,
    kGpuProgramArbFragment = 2,
    kGpuProgramGLSL = 6,
};

enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 6,
};

// One texture of a combiner stage or program sampler, as the device applies it.
class GfxDevice;

struct TexEnvBinding
{
    TextureID textureID = 0;
    uint32_t textureUnit = 0; // the unit the binding was prepared for; the device binds by its own unit
    float mipBias = 0.0f;
    uint16_t flags = 0;    // bits 0-3 dimension, 4-7 texture-generation mode, 8 matrix is identity
    uint16_t padding = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    int GetDimension() const { return flags & 15; }
    int GetTexGen() const { return (flags >> 4) & 15; }
    bool IsIdentity() const { return (flags & 0x100) != 0; }
};
static_assert(sizeof(TexEnvBinding) == 80, "a texture binding is 16 bytes and a matrix");


// One entry per value a program reads.
struct GpuValueParam
{
    int32_t name;      // property name ID
    int32_t index;     // program index (location, register)
    int32_t arraySize;
    int32_t type;      // 0 float, 1 int, 2 bool
    uint8_t rows;
    uint8_t cols;
};

struct GpuTextureParam
{
    int32_t name;
    int32_t index; // GLSL: texture unit in the top 8 bits, location in the low 24
    int32_t samplerUnit;
    int32_t dimension;
};

struct GpuBufferParam
{
    int32_t name;
    int32_t index;
};

// The record of one gathered value whose source is not the sheet itself.
struct GpuParamPatch
{
    int32_t name;
    const void* source; // null for a default value
    size_t offset;      // from the buffer start
};
enum { kPatchScalar, kPatchVector, kPatchMatrix, kPatchTexture, kPatchBuffer, kPatchKindCount };
struct GpuParamPatchLists
{
    std::vector<GpuParamPatch> lists[kPatchKindCount];
};

// A sorted list of the non-built-in names a set of programs reads, with their byte total.
struct GpuPropertyNameList
{
    std::vector<int32_t> names;
    int32_t byteCount = 0;
};

class GpuProgramParamTable
{
public:
    enum State { kStateNew = 0, kStateChanged = 1, kStateReady = 2 };
    struct NameLookup
    {
        int32_t name;
        int16_t unused;
        uint16_t position;
    };
    struct MatrixBinding
    {
        int32_t index = -1;
        uint16_t rows = 0;
        uint16_t cols = 0;
    };
    struct VectorBinding
    {
        int32_t index = -1;
        uint16_t dimension = 0;
    };

    void AddVectorParam(int32_t index, int32_t type, int32_t dimension, const char* name, GpuPropertyNameList* list);
    void AddMatrixParam(int32_t index, const char* name, int32_t rows, int32_t cols, GpuPropertyNameList* list);
    void AddTextureParam(int32_t index, int32_t samplerUnit, const char* name, int32_t dimension,
                         GpuPropertyNameList* list);
    void AddBufferParam(int32_t index, const char* name, GpuPropertyNameList* list);
    void AddValueParamRecord(const GpuValueParam& entry);
    void AddTextureParamRecord(const GpuTextureParam& entry);

    const GpuValueParam* FindValueParam(int32_t name);
    const GpuTextureParam* FindTextureParam(int32_t name, int32_t dimension) const;
    void MakeReady();

    // Writes the current values in the table's layout from out on, read through the shader layer's
    // lookups (null sheet: global and built-in values only); returns the end of the written data.
    // out must hold GetValuesSize() bytes.
    uint8_t* GatherValues(const ShaderLang::PropertySheet* sheet, uint8_t* out, const uint8_t* bufferStart,
                          GpuParamPatchLists* patches, bool& failed);

    const dynamic_array<GpuValueParam>& GetValueParams() const { return m_ValueParams; }
    const std::vector<GpuTextureParam>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<GpuBufferParam>& GetBufferParams() const { return m_BufferParams; }
    const MatrixBinding& GetInstanceMatrix(int i) const { return m_InstanceMatrices[i]; }
    const VectorBinding& GetScaleBinding() const { return m_ScaleBinding; }
    int32_t GetValuesSize() const { return m_ValuesSize; }
    int32_t GetState() const { return m_State; }

private:
    static void AddToList(GpuPropertyNameList* list, int32_t name, int32_t bytes);

    dynamic_array<GpuValueParam> m_ValueParams{kMemShader};
    dynamic_array<NameLookup> m_NameLookup{kMemShader};
    std::vector<GpuTextureParam> m_TextureParams;
    dynamic_array<GpuBufferParam> m_BufferParams{kMemShader};
    MatrixBinding m_InstanceMatrices[14];
    VectorBinding m_ScaleBinding;
    int32_t m_ValuesSize = 0;
    int32_t m_State = kStateNew;
};

// What creating a program yields besides the program; each part is made on first request.
class GpuProgramCreationResult
{
public:
    uint32_t flags = 0;
    GpuProgramParamTable& GetParams();
    ShaderLang::ShaderErrors& GetErrors();
    VertexChannelBindings& GetChannels();
    bool HasParams() const { return m_Params != nullptr; }
    bool HasErrors() const { return m_Errors != nullptr; }
    bool HasChannels() const { return m_Channels != nullptr; }

private:
    std::unique_ptr<GpuProgramParamTable> m_Params;
    std::unique_ptr<ShaderLang::ShaderErrors> m_Errors;
    std::unique_ptr<VertexChannelBindings> m_Channels;
};

class GpuProgram
{
public:
    GpuProgram() {}
    virtual ~GpuProgram() {}
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Uploads values gathered by GpuProgramParamTable::GatherValues for the bound program.
    virtual void ApplyGpuProgram(const GpuProgramParamTable& params, const uint8_t* values) = 0;
    bool IsSupported() const;

    int32_t GetKind() const { return m_Kind; }
    bool IsNotSupported() const { return m_NotSupported; }
    // Set by the shader conversion when the program reads more textures than the device has units.
    bool HasTooManyTextures() const { return m_TooManyTextures; }
    void SetTooManyTextures(bool value) { m_TooManyTextures = value; }
    int32_t GetLevel() const { return m_Level; }

protected:
    int32_t m_Kind = kGpuProgramNone;
    bool m_NotSupported = false;
    bool m_TooManyTextures = false;
    int32_t m_Level = 0;
};

class GpuProgramWithSource : public GpuProgram
{
public:
    const std::string& GetSource() const { return m_Source; }

protected:
    std::string m_Source;
    int32_t m_Words[4] = {0, 0, 0, 0};
};

// Whether a program text is in a language the player can run; unknown languages are not.
bool IsGpuProgramSourceSupported(const char* source);
// How a device builds the two program kinds it runs.
struct GpuProgramFactory
{
    GpuProgram* (*createArb)(const std::string& text, int32_t kind) = nullptr;
    GpuProgram* (*createGlsl)(const std::string& textAfterPrefix, GpuProgramCreationResult& output) = nullptr;
};
// The program factory behind GfxDevice::CreateGpuProgram: the text's prefix picks the kind.
// Kinds the device cannot build (no factory) give null; unknown texts leave the reason in the
// output's errors.
GpuProgram* CreateGpuProgramForDevice(int32_t renderer, const GpuProgramFactory* factory, const std::string& source,
                                      GpuProgramCreationResult& output);

namespace ShaderLang
{
// One compiled variant of a pass's program stage: the device program made from its text, its
// parameter tables per fog mode (four separate ones, or one shared by all four slots, as the
// device's creation output asks) and the vertex inputs it reads. It sits with the device because
// the device fills, applies and destroys it; the shader layer keeps the variant lists.
class SubProgram
{
public:
    enum { kParamTableCount = 4 };

    // Creates the program through the current device. Compile messages replace the contents of
    // errors (when given); the device may record the parameter names it adds in usage.
    SubProgram(const std::string& source, ShaderErrors* errors, GpuPropertyNameList* usage);
    SubProgram(GfxDevice& device, const std::string& source, ShaderErrors* errors, GpuPropertyNameList* usage);
    ~SubProgram() { Destroy(); }
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Deletes the tables (a shared one once) and makes four fresh ones or one shared by all slots.
    void ResetParamTables(bool separate);
    // Deletes the program and the tables; the device calls it when it destroys the variant.
    void Destroy();

    GpuProgram* GetProgram() const { return m_Program; }
    GpuProgramParamTable* GetParamTable(int mode) const { return m_Params[mode & 3]; }
    // The table the shader conversion adds parsed parameters to.
    GpuProgramParamTable& GetParams() const { return *m_Params[0]; }
    bool HasSeparateTables() const { return m_Params[0] != m_Params[1]; }
    VertexChannelBindings& GetChannels() { return m_Channels; }
    const VertexChannelBindings& GetChannels() const { return m_Channels; }

    // Whether the table of a fog mode has been made ready by the device (mode 0 always is).
    bool IsParamTableCreated(int mode) const { return (m_CreatedTables & (1u << (mode & 3))) != 0; }
    void SetParamTableCreated(int mode) { m_CreatedTables |= 1u << (mode & 3); }

private:
    GpuProgramParamTable* m_Params[kParamTableCount] = {};
    VertexChannelBindings m_Channels;
    GpuProgram* m_Program = nullptr;
    uint32_t m_CreatedTables = 1;
};
} // namespace ShaderLang

// A device's combiner program. It keeps its own copy of the pass's stages: the threaded device
// reads them on its worker, where the pass (and its shader) may already be gone.
struct TextureCombiners
{
    TextureCombiners() = default;
    TextureCombiners(const TextureCombiners&) = delete;
    TextureCombiners& operator=(const TextureCombiners&) = delete;
    void CopyStages(int32_t n, const ShaderLang::TextureStage* from)
    {
        ownedStages.assign(from, from + n);
        count = n;
        stages = ownedStages.data();
    }

    int32_t count = 0;
    const ShaderLang::TextureStage* stages = nullptr;
    std::vector<ShaderLang::TextureStage> ownedStages;
};

// The stages' texture bindings (any dimension) and constant colours (4 floats each) for count
// stages, read through the shader layer's lookups.
void GatherTextureCombinerValues(const TextureCombiners& combiners, int32_t count,
                                 const ShaderLang::PropertySheet* properties, TexEnvBinding* bindings, float* colors);

// A material property-block value waiting for the next draw.
struct PendingMaterialValue
{
    int32_t name = -1;
    uint8_t rows = 1;
    uint8_t cols = 4;
    uint8_t textureDimension = 0; // non-zero: a texture
    TextureID texture = 0;
    float values[16] = {};
};
