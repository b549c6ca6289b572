#pragma once
// The runtime pass: one rendering pass of a sub-shader with its state block (literals or property
// references until the pass is applied), fixed-function texture stages, vertex channel bindings,
// tags and the properties it reads. Passes are reference counted: sub-shaders share them.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceStates.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/ShaderValueRef.h"
#include "Runtime/Gfx/VertexChannels.h"

class GfxDevice;

namespace ShaderLang
{
class PropertySheet;
class ShaderErrors;
struct ParsedPass;
struct ParsedGrabPass;
struct ParsedState;
class ProgramVariants;
class SubProgram;

// The sorted distinct properties a pass reads and their summed value size in bytes.
typedef GpuPropertyNameList PropertyUsage;

// One cache entry of a pass's device state objects: the key stands for the property values used
// (0: the entry made at conversion from the global sheet).
struct PassStateObjects
{
    uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// One stencil face set: compare, pass, fail, depth-fail.
struct StencilRefs
{
    ValueRef comp = ValueRef::Literal(8);
    ValueRef pass, fail, zFail;
};

// A pass's render state. Integer settings stay floats until the state objects are made.
struct PassState
{
    dynamic_array<PassStateObjects> stateObjects{kMemDynamicArray};
    ValueRef alphaTestRef;
    ValueRef shininess;
    VectorRef color = VectorRef::Literal(0, 0, 0, 1);
    VectorRef matDiffuse = VectorRef::Literal(0, 0, 0, 1);
    VectorRef matAmbient = VectorRef::Literal(0, 0, 0, 1);
    VectorRef matSpecular = VectorRef::Literal(0, 0, 0, 1);
    VectorRef matEmission = VectorRef::Literal(0, 0, 0, 1);
    ValueRef stencilRef;
    uint8_t lighting = 0;
    uint8_t separateSpecular = 0;
    ValueRef fogStart;
    ValueRef fogEnd = ValueRef::Literal(1);
    ValueRef fogDensity = ValueRef::Literal(1);
    VectorRef fogColor = VectorRef::Literal(0, 0, 0, 0);
    int32_t fogMode = 0; // -1: the scene's fog mode
    int32_t colorMaterial = 0;
    // Program stages by program type (1 vertex, 2 fragment); one reference each.
    ProgramVariants* programs[6] = {};
    uint8_t programStageFailed = 0;
    // Parentheses: braces would make a one-element array of the label.
    dynamic_array<int32_t> propertyDependentIDs = dynamic_array<int32_t>(kMemDynamicArray);
    uint8_t propertyDependent = 0;
    // blend
    ValueRef srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, blendOp, blendOpAlpha, colorMask, alphaTestFunc,
        alphaToMask;
    // depth
    ValueRef zWrite, zTest;
    // raster
    ValueRef cull, offsetUnits, offsetFactor;
    // stencil: any face, front, back
    ValueRef stencilReadMask = ValueRef::Literal(255);
    ValueRef stencilWriteMask = ValueRef::Literal(255);
    StencilRefs stencil[3];

    // Whether the device can blend as the conversion entry asks (and no program stage failed).
    bool IsBlendSupported() const;
};

// Integer state from a float: truncated toward zero, then clamped; NaN and infinities give the
// lower bound (no undefined float-to-int conversion on the way).
int32_t TruncateAndClamp(float value, int32_t low, int32_t high);

// Whether applied passes set their own stencil state (on by default). The deferred-lighting loop
// turns it off while its base and light passes drive the stencil themselves.
void SetPassStencilStatesEnabled(bool enabled);
bool ArePassStencilStatesEnabled();

// The four descriptors a state evaluates to through a sheet.
void EvaluateStateDescs(const PassState& state, const PropertySheet* sheet, BlendStateDesc& blend,
                        DepthStateDesc& depth, RasterStateDesc& raster, StencilStateDesc& stencil);

// Binds the six selected variants (null: none) with values from the sheet: through the device's
// main-thread form when it cannot take programs from another thread, else as prepared buffers.
void SetGpuPrograms(GfxDevice& device, SubProgram* const programs[6], const PropertySheet* sheet);

// A 32-bit hash of the current float values of the properties.
uint32_t ComputePropertyValuesHash(const dynamic_array<int32_t>& ids, const PropertySheet* sheet);

// Where ApplyPass reads the scene's fog mode for passes that follow it (fog mode -1); the scene
// layer installs it (null: fog off).
typedef int32_t SceneFogModeGetter();
void SetSceneFogModeGetter(SceneFogModeGetter* getter);
// The scene's current fog mode (0 off, 1 linear, 2 exp, 3 exp2); 0 without a getter.
int32_t GetSceneFogMode();

enum PassKind : int32_t
{
    kPassNormal = 0,
    kPassUse = 1,
    kPassGrab = 2,
};

enum LightMode : int32_t
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};
// The "LIGHTMODE" tag value naming a light-mode code, upper case; null outside the codes.
const char* GetLightModeName(int32_t code);
enum { kPassOptionSoftVegetation = 1 };

class Pass
{
public:
    explicit Pass(int32_t kind);
    // Passes go with their last Release.
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    Pass* Retain()
    {
        ++m_RefCount;
        return this;
    }
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // Light mode code in bits 16 and up, option bits below; computed from the tags.
    int32_t ComputeLightMode();
    int32_t GetLightMode() const { return m_LightModeWord >> 16; }
    int32_t GetLightModeWord() const { return m_LightModeWord; }

    // Whether the pass can run here; a normal pass makes its combiners on the way.
    bool IsSupported(const PropertySheet* sheet);
    // Default channel bindings when the pass has none; the vertex channels it needs.
    uint32_t ComputeChannels(const PropertySheet* sheet);
    // Applies the pass; the channel bindings the draw must use, or null (grab and use passes).
    const VertexChannelBindings* ApplyPass(uint32_t key, const PropertySheet* sheet);
    void ReleaseDeviceResources();
    // Drops the state's program-variant references.
    static void ReleasePrograms(PassState& state);

    // Texture dimension and texture-generation mode of a stage's texture (-1, -1: none).
    void GetTextureStageInfo(int32_t stage, const PropertySheet* sheet, int32_t& dimension, int32_t& texGen) const;

    // The state objects for a key, made from the sheet when the key is new.
    static void GetStateObjects(PassState& state, uint32_t key, const PropertySheet* sheet);
    // Fog, programs for the current keyword set, lighting, material, colour and the cached state
    // objects. Returns the vertex program's bindings, or null.
    static const VertexChannelBindings* ApplyState(PassState& state, uint32_t key, const PropertySheet* sheet);
    // Collects the ordinary properties the state objects read; a pass that reads one the shader's
    // defaults hold no float for re-keys at each use. The IDs are also appended to shaderIDs.
    static void DetectPropertyDependentState(PassState& state, const PropertySheet& shaderDefaults,
                                             dynamic_array<int32_t>& shaderIDs);

    // Records a property the pass reads (built-ins and -1 never) in its usage and, when new, in
    // the sub-shader's list.
    static void RecordPropertyUse(int32_t id, PropertyUsage& usage, dynamic_array<int32_t>* subShaderIDs,
                                  int32_t size);
    static void RecordVectorRefUse(const VectorRef& ref, PropertyUsage& usage, dynamic_array<int32_t>* subShaderIDs);

    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }
    VertexChannelBindings& GetChannels() { return m_Channels; }
    uint32_t GetProgramChannels() const { return m_ProgramChannels; }
    const std::string& GetName() const { return m_Name; }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetTextureStageCount() const { return (int32_t)m_TextureStages.size(); }
    const TextureStage* GetTextureStages() const { return m_TextureStages.data(); }
    TextureCombiners* GetCombiners() const { return m_Combiners; }
    const std::map<int32_t, int32_t>& GetTags() const { return m_Tags; }
    int32_t GetGrabName() const { return m_GrabName; }
    // The texture a grab pass copies into; -1 for "_GrabTexture".
    void SetGrabName(int32_t name) { m_GrabName = name; }
    // Render textures of any size and the device's grab capability.
    static bool IsGrabPassSupported();
    const PropertyUsage& GetPropertyUsage() const { return m_Usage; }

private:
    friend Pass* ConvertPass(const ParsedPass& parsed, ShaderErrors& errors, dynamic_array<int32_t>* subShaderIDs);
    friend Pass* ConvertGrabPass(const ParsedGrabPass& parsed);

    PassState m_State;
    VertexChannelBindings m_Channels;
    uint32_t m_ProgramChannels = 0;
    std::string m_Name;
    int32_t m_Kind;
    dynamic_array<TextureStage> m_TextureStages{kMemShader};
    TextureCombiners* m_Combiners = nullptr;
    int32_t m_RefCount = 1;
    int32_t m_LightModeWord = 0;
    std::map<int32_t, int32_t> m_Tags;
    int32_t m_GrabName = -1;
    PropertyUsage m_Usage;
};

struct PropertyBlockOverlay;

// The pass applied last with its key and sheet (null: none), whose fixed-function state a draw's
// property block overrides; ApplyPass sets it, and so does a material that replays a recorded pass.
void NoteAppliedPass(Pass* pass, uint32_t key, const PropertySheet* sheet);
// Forgets the applied pass when it reads the sheet (the sheet is going).
void ForgetAppliedPassSheet(const PropertySheet* sheet);
// A draw's property block over the applied pass: when the block holds a property that the pass's
// fog, material, colour, state objects, alpha or stencil reference or texture stages read, that
// state is set again with values read through the block first (the block's values reach programs
// through the device). Whether anything was set again.
bool ApplyPropertyBlockToAppliedPass(const PropertyBlockOverlay& block);

// Copies the parsed state into the runtime one, recording the properties it reads, and makes the
// state objects for key 0 from the global sheet.
void ConvertStateBlock(PassState& state, const ParsedState& parsed, dynamic_array<int32_t>* subShaderIDs,
                       PropertyUsage& usage);
// A normal pass from the parse tree (one reference).
Pass* ConvertPass(const ParsedPass& parsed, ShaderErrors& errors, dynamic_array<int32_t>* subShaderIDs);
// A grab pass (one reference): its name, tags and the texture it grabs into (-1: "_GrabTexture").
Pass* ConvertGrabPass(const ParsedGrabPass& parsed);
} // namespace ShaderLang
