#pragma once
// The parse tree of one shader text: what the text said, with every fixed-function value a literal
// or a property reference, and the state inheritance of categories, sub-shaders and passes already
// resolved into one complete state per pass. The converter reads the fields directly; the root owns
// everything reachable from it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Gfx/ShaderValueRef.h"
#include "Runtime/Shaders/ShaderLang/ChannelBindings.h"
#include "Runtime/Shaders/ShaderLang/ParsedProgram.h"
#include "Runtime/Shaders/ShaderLang/ParsedProperty.h"

namespace ShaderLang
{
// Tag ID to value ID, both from the tag-name registry, ordered by tag ID.
typedef std::map<int32_t, int32_t> ParsedTagMap;

// Program slots of a pass, indexed by program type: 1 "vp", 2 "fp", 3 "gp", 4 "hp", 5 "dp"; 0 is
// never set.
enum { kParsedProgramSlotCount = 6 };

// The complete fixed-function state of a scope. Default construction gives the root state the
// driver pushes first (fog read from the four global fog properties); every other state is a copy.
struct ParsedState
{
    std::string name;            // upper-cased pass name
    ValueRef zTest;              // compare function
    ValueRef zWrite;             // 0 off, 1 on
    ValueRef alphaTestFunc;      // compare function, 0 = off
    ValueRef alphaTestRef;
    ValueRef shininess;
    ValueRef cull;               // 0 off, 1 front, 2 back
    ValueRef offsetFactor;
    ValueRef offsetUnits;
    bool lighting = false;
    ValueRef alphaToMask;        // 0 off, 1 on
    ValueRef srcBlend;           // blend factors
    ValueRef dstBlend;
    ValueRef srcBlendAlpha;
    ValueRef dstBlendAlpha;
    ValueRef blendOp;            // blend operations
    ValueRef blendOpAlpha;
    ValueRef colorMask;          // R 8, G 4, B 2, A 1
    VectorRef color;             // the COLOR command
    VectorRef matDiffuse;
    VectorRef matAmbient;
    VectorRef matSpecular;
    VectorRef matEmission;
    bool separateSpecular = false;
    ValueRef stencilPass;        // stencil operations
    ValueRef stencilFail;
    ValueRef stencilZFail;
    ValueRef stencilComp;        // compare function
    ValueRef stencilPassFront;
    ValueRef stencilFailFront;
    ValueRef stencilZFailFront;
    ValueRef stencilCompFront;
    ValueRef stencilPassBack;
    ValueRef stencilFailBack;
    ValueRef stencilZFailBack;
    ValueRef stencilCompBack;
    ValueRef stencilReadMask;
    ValueRef stencilWriteMask;
    ValueRef stencilRef;
    ValueRef fogStart;
    ValueRef fogEnd;
    ValueRef fogDensity;
    VectorRef fogColor;
    int32_t fogMode = -1;        // -1 the global fog mode, 0 off, 1 linear, 2 exp, 3 exp2
    int32_t colorMaterial = 0;   // 0 none, 1 emission, 2 ambient and diffuse
    ChannelBindings channels;
    ParsedTagMap tags;
    int32_t lod = 0;

    ParsedState();
};

// One SETTEXTURE stage.
struct ParsedTextureStage
{
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;          // MATRIX, -1 when none
    uint32_t colorCombiner = 0x01010000u; // texture, scale 1
    uint32_t alphaCombiner = 0x01050004u; // texture alpha, scale 1
    VectorRef constantColor = VectorRef::Literal(0, 0, 0, 0);
    bool hasConstantColor = false;
};

enum ParsedPassKind : int32_t
{
    kParsedPassNormal = 0,
    kParsedPassUse = 1,
    kParsedPassGrab = 2,
};

struct ParsedPassBase
{
    explicit ParsedPassBase(int32_t k) : kind(k) {}
    virtual ~ParsedPassBase() = default;
    ParsedPassBase(const ParsedPassBase&) = delete;
    ParsedPassBase& operator=(const ParsedPassBase&) = delete;

    int32_t kind;
};

struct ParsedPass : ParsedPassBase
{
    ParsedPass() : ParsedPassBase(kParsedPassNormal) {}
    ParsedState state;
    std::vector<ParsedTextureStage> textureStages;
    std::unique_ptr<ParsedProgramStage> programs[kParsedProgramSlotCount];
};

struct ParsedUsePass : ParsedPassBase
{
    ParsedUsePass() : ParsedPassBase(kParsedPassUse) {}
    std::string passPath; // as written: shader name and pass name
};

struct ParsedGrabPass : ParsedPassBase
{
    ParsedGrabPass() : ParsedPassBase(kParsedPassGrab) {}
    std::string name;        // upper-cased
    std::string textureName; // empty: the default grab texture
    ParsedTagMap tags;
};

struct ParsedSubShader
{
    std::vector<std::unique_ptr<ParsedPassBase>> passes;
    ParsedTagMap tags;
    int32_t lod = 0;
};

// The root. The driver allocates it with the Shader memory label; the caller destroys it after
// conversion.
struct ParsedShader
{
    std::vector<ParsedProperty> properties;                   // declaration order
    std::vector<std::unique_ptr<ParsedSubShader>> subShaders; // order of closing braces, categories flattened
    std::string name;
    std::string customEditorName; // the last CUSTOMEDITOR
    std::string fallbackName;     // the last FALLBACK with a name
    std::vector<std::pair<std::string, std::string>> dependencies; // DEPENDENCY name = shader, in order
    bool fallbackOff = false;
};

// The name of the shader whose text was parsed most recently (kept after the parse, also a
// failed one); ParseShaderText empties it when it starts.
extern std::string CurrentShaderName;
} // namespace ShaderLang
