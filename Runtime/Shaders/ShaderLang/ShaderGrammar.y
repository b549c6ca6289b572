/* The shader language's grammar (bison, LALR(1), no error recovery). The actions fill the parse
 * tree; fixed-function state is inherited through a stack of state records: each category,
 * sub-shader and pass starts as a copy of the enclosing scope's state, and a pass keeps a copy of
 * its own. The parser stack starts with room for 200 entries and stops at 10000 ("memory
 * exhausted"); a syntax error is reported as "syntax error" and ends the parse. */
%define api.prefix {kvshaderparse_}
%define api.token.prefix {TOK_}
%define parse.error simple
%token-table

%code requires {
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderLang/ParsedShader.h"

/* Values and colours ride on the parser stack by value: plain records, so the stack can grow by
 * copying and a failed parse leaves nothing behind. */
struct ShaderGrammarValue
{
    float value;
    int32_t property;
};
struct ShaderGrammarVector
{
    ShaderGrammarValue x, y, z, w;
    int32_t property;
};
struct ShaderGrammarFloat4
{
    float v[4];
};
}

%code {
#include <climits>
#include <deque>

#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderParser.h"
#include "Runtime/Shaders/ShaderLang/ShaderScanner.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"

using namespace ShaderLang;

namespace
{
ParsedShader* g_Root = nullptr;
std::deque<ParsedState*> g_States;
ParsedProgramStage* g_Programs[kParsedProgramSlotCount] = {};
bool g_SkipSubProgram = false;
int32_t g_InterfaceKind = 0;
ShaderErrors* g_Errors = nullptr;

ParsedState* Top()
{
    return g_States.back();
}

ParsedState* PushState()
{
    g_States.push_back(new ParsedState(*g_States.back()));
    return g_States.back();
}

void PopState()
{
    delete g_States.back();
    g_States.pop_back();
}

void DestroyProgramSlots()
{
    for (ParsedProgramStage*& stage : g_Programs)
    {
        delete stage;
        stage = nullptr;
    }
}

// Takes a string value: copies it and gives it back to the scan's pool.
std::string Take(char* string)
{
    std::string copy(string);
    Scanner::FreeString(string);
    return copy;
}

int32_t PropertyID(char* name)
{
    int32_t id = FastPropertyName(name).index;
    Scanner::FreeString(name);
    return id;
}

// Numbers used as counts and indices are truncated toward zero (clamped to the 32-bit range).
int32_t Truncate(float number)
{
    if (!(number > -2147483648.0f))
        return INT_MIN;
    if (number >= 2147483648.0f)
        return INT_MAX;
    return (int32_t)number;
}

ShaderGrammarValue Literal(float value)
{
    return ShaderGrammarValue{value, -1};
}

ValueRef ToValue(const ShaderGrammarValue& v)
{
    return ValueRef{v.value, v.property};
}

VectorRef ToVector(const ShaderGrammarVector& v)
{
    VectorRef r;
    r.x = ToValue(v.x);
    r.y = ToValue(v.y);
    r.z = ToValue(v.z);
    r.w = ToValue(v.w);
    r.property = v.property;
    return r;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    return text;
}

// An existing tag keeps its value: a tag set in an enclosing scope cannot be changed in a nested one.
void MergeTags(ParsedTagMap& into, ParsedTagMap* tags)
{
    for (const auto& entry : *tags)
        into.insert(entry);
    delete tags;
}

int ProgramType(const std::string& type)
{
    static const char* const kTypes[] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
    for (int i = 1; i < kParsedProgramSlotCount; ++i)
    {
        if (type == kTypes[i])
            return i;
    }
    return 0;
}

void SetProgram(char* typeString, ParsedProgramStage* stage)
{
    const std::string type = Take(typeString);
    const int slot = ProgramType(type);
    if (slot == 0)
    {
        g_Errors->AddError("Shader program had errors", Scanner::CurrentLine(), false);
        delete stage;
        return;
    }
    if (g_Programs[slot] != nullptr)
    {
        g_Errors->AddError(FormatString("Shader program of type '%s' already exists", type.c_str()),
                           Scanner::CurrentLine(), false);
        delete g_Programs[slot];
    }
    g_Programs[slot] = stage;
}

ParsedPass* ClosePass(std::vector<ParsedTextureStage>* stages)
{
    ParsedPass* pass = new ParsedPass();
    pass->state = *Top();
    for (int i = 0; i < kParsedProgramSlotCount; ++i)
    {
        pass->programs[i].reset(g_Programs[i]);
        g_Programs[i] = nullptr;
    }
    pass->textureStages = std::move(*stages);
    delete stages;
    PopState();
    return pass;
}

ParsedSubShader* CloseSubShader(std::vector<ParsedPassBase*>* passes)
{
    ParsedSubShader* subShader = new ParsedSubShader();
    subShader->tags = Top()->tags;
    subShader->lod = Top()->lod;
    subShader->passes.reserve(passes->size());
    for (ParsedPassBase* pass : *passes)
        subShader->passes.emplace_back(pass);
    delete passes;
    PopState();
    return subShader;
}

uint32_t Combiner(uint32_t first, uint32_t operation, uint32_t second, uint32_t scale)
{
    return (scale << 24) | (first << 16) | (operation << 8) | second;
}


void AddVector(ParsedProgram* program, int32_t type, float index, char* name, int32_t count)
{
    std::string text = Take(name);
    if (program != nullptr)
        program->AddVectorParam(text, type, Truncate(index), count);
}

int kvshaderparse_lex();
void kvshaderparse_error(const char* message);
} // namespace
}

%union {
    float number;
    int32_t integer;
    char* string;
    ShaderGrammarValue value;
    ShaderGrammarVector vector;
    ShaderGrammarFloat4 float4;
    bool flag;
    ShaderLang::ParsedState* state;
    ShaderLang::ParsedTagMap* tags;
    std::vector<std::string>* strings;
    ShaderLang::ParsedTextureDefault* textureDefault;
    ShaderLang::ChannelBindings* bindings;
    std::vector<ShaderLang::ParsedTextureStage>* stages;
    ShaderLang::ParsedTextureStage* stage;
    ShaderLang::ParsedProgramStage* programStage;
    ShaderLang::ParsedProgram* program;
    ShaderLang::ParsedPassBase* pass;
    ShaderLang::ParsedGrabPass* grabPass;
    std::vector<ShaderLang::ParsedPassBase*>* passes;
    ShaderLang::ParsedSubShader* subShader;
}

/* Plain keywords */
%token PROPERTIES RANGE BINDCHANNELS TAGS LOD SHADER SUBSHADER CATEGORY FALLBACK DEPENDENCY
%token CUSTOMEDITOR ON OFF SEPARATESPECULAR OFFSET NAME ZWRITE ALPHATOMASK CULL MATERIAL AMBIENT
%token DIFFUSE SPECULAR EMISSION SHININESS LIGHTING COLOR BIND ZTEST ALPHATEST FOG STENCIL
%token COLORMATERIAL COLORMASK BLEND BLENDOP PASS GRABPASS USEPASS PROGRAM SUBPROGRAM SETTEXTURE
%token FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER BINDCB SETBUFFER VECTORINT SCALARINT VECTORBOOL
%token SCALARBOOL CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY REF READMASK WRITEMASK COMP FAIL ZFAIL COMPFRONT PASSFRONT FAILFRONT
%token ZFAILFRONT COMPBACK PASSBACK FAILBACK ZFAILBACK
/* Values */
%token <number> NUMBER
%token <string> STRING BRACKETNAME IDENTIFIER
/* Enumerated keywords, each with its integer */
%token <integer> BLENDFACTOR BLENDOPERATION COMPAREFUNCTION STENCILOPERATION CULLFACE
%token <integer> COLORMASKVALUE TEXTUREDIMENSION TEXGENMODE FOGMODE COMBINERSOURCE
%token <integer> COLORMATERIALMODE CHANNEL
/* A NUL byte inside the text: no rule takes it, so it is a syntax error. */
%token INVALID_CHARACTER

%type <value> value blendfactor blendop mask compare stencilop cull switch
%type <vector> colour
%type <float4> vector4
%type <flag> onoff
%type <state> statecommands materialcommands fogcommands stencilcommands
%type <tags> taglist
%type <strings> attributes keywords
%type <textureDefault> textureoptions
%type <bindings> bindings
%type <stages> stagelist
%type <stage> stage stagecommands
%type <programStage> subprograms
%type <program> programbody
%type <pass> pass
%type <grabPass> grabbody
%type <passes> passlist
%type <subShader> subshader
%type <integer> combiner source scale op

%destructor { Scanner::FreeString($$); } <string>
%destructor { delete $$; } <tags> <strings> <textureDefault> <bindings> <stages> <stage> <programStage> <program> <pass> <grabPass> <subShader>
%destructor { for (ParsedPassBase* pass : *$$) delete pass; delete $$; } <passes>

%start shader

%%

shader
    : SHADER STRING
        {
            // The string stays on the parser stack until the rule ends (a failed parse frees it there).
            g_Root->name = $2;
            CurrentShaderName = g_Root->name;
        }
      '{' properties items '}' { Scanner::FreeString($2); }
    ;

items
    : %empty
    | items category
    | items subshader { g_Root->subShaders.emplace_back($2); }
    | items fallback
    | items customeditor
    ;

category
    : CATEGORY '{' { PushState(); } statecommands items '}' { PopState(); }
    ;

subshader
    : SUBSHADER '{' { PushState(); } passlist '}' { $$ = CloseSubShader($4); }
    ;

passlist
    : statecommands pass { $$ = new std::vector<ParsedPassBase*>(1, $2); }
    | passlist statecommands pass { $1->push_back($3); $$ = $1; }
    ;

pass
    : PASS '{'
        {
            PushState();
            DestroyProgramSlots(); // stages written outside any pass never reach one
        }
      statecommands stagelist '}' { $$ = ClosePass($5); }
    | GRABPASS '{' grabbody '}' { $$ = $3; }
    | USEPASS STRING
        {
            ParsedUsePass* use = new ParsedUsePass();
            use->passPath = Take($2);
            $$ = use;
        }
    ;

grabbody
    : %empty { $$ = new ParsedGrabPass(); }
    | grabbody TAGS '{' taglist '}' { MergeTags($1->tags, $4); $$ = $1; }
    | grabbody NAME STRING { $1->name = UpperCase(Take($3)); $$ = $1; }
    | grabbody STRING { $1->textureName = Take($2); $$ = $1; }
    ;

fallback
    : FALLBACK STRING { g_Root->fallbackName = Take($2); }
    | FALLBACK STRING ',' NUMBER { g_Root->fallbackName = Take($2); }
    | FALLBACK OFF { g_Root->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            std::string name = Take($2);
            g_Root->dependencies.emplace_back(std::move(name), Take($4));
        }
    ;

customeditor
    : CUSTOMEDITOR STRING { g_Root->customEditorName = Take($2); }
    ;

properties
    : %empty
    | PROPERTIES '{' propertylist '}'
    ;

/* Each declaration goes straight into the root's list, in order. */
propertylist
    : %empty
    | propertylist attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vector4
        {
            std::string name = Take($3), description = Take($5);
            AddColorProperty(*g_Root, name, description, *$2, $10.v);
            delete $2;
        }
    | propertylist attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector4
        {
            std::string name = Take($3), description = Take($5);
            AddVectorProperty(*g_Root, name, description, *$2, $10.v);
            delete $2;
        }
    | propertylist attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector4
        {
            std::string name = Take($3), description = Take($5);
            AddVectorProperty(*g_Root, name, description, *$2, $10.v);
            delete $2;
        }
    | propertylist attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            std::string name = Take($3), description = Take($5);
            AddFloatProperty(*g_Root, name, description, *$2, $10);
            delete $2;
        }
    | propertylist attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            std::string name = Take($3), description = Take($5);
            AddRangeProperty(*g_Root, name, description, *$2, $15, $9, $11);
            delete $2;
        }
    | propertylist attributes IDENTIFIER '(' STRING ',' TEXTUREDIMENSION ')' '=' STRING
        {
            std::string name = Take($3), description = Take($5);
            ParsedTextureDefault texture;
            texture.defaultTextureName = Take($10);
            texture.dimension = $7;
            AddTextureProperty(*g_Root, name, description, *$2, texture);
            delete $2;
        }
    | propertylist attributes IDENTIFIER '(' STRING ',' TEXTUREDIMENSION ')' '=' STRING '{' textureoptions '}'
        {
            std::string name = Take($3), description = Take($5);
            $12->defaultTextureName = Take($10);
            $12->dimension = $7;
            AddTextureProperty(*g_Root, name, description, *$2, *$12);
            delete $12;
            delete $2;
        }
    ;

attributes
    : %empty { $$ = new std::vector<std::string>(); }
    | attributes BRACKETNAME { $1->push_back(Take($2)); $$ = $1; }
    ;

textureoptions
    : %empty { $$ = new ParsedTextureDefault(); }
    | textureoptions TEXTUREDIMENSION { $1->dimension = $2; $$ = $1; }
    | textureoptions TEXGEN TEXGENMODE { $1->texGenMode = $3; $$ = $1; }
    | textureoptions MATRIX BRACKETNAME { $1->matrixName = Take($3); $$ = $1; }
    | textureoptions LIGHTMAPMODE { $$ = $1; }
    ;

taglist
    : %empty { $$ = new ParsedTagMap(); }
    | taglist IDENTIFIER '=' IDENTIFIER
        {
            const int32_t tag = GetShaderTagID(Take($2));
            (*$1)[tag] = GetShaderTagID(Take($4));
            $$ = $1;
        }
    | taglist STRING '=' STRING
        {
            const int32_t tag = GetShaderTagID(Take($2));
            (*$1)[tag] = GetShaderTagID(Take($4));
            $$ = $1;
        }
    ;

bindings
    : BIND STRING ',' CHANNEL
        {
            $$ = new ChannelBindings();
            $$->Reset();
            $$->Bind(GetVertexChannelFromName(Take($2).c_str()), $4, true, g_Errors);
        }
    | bindings BIND STRING ',' CHANNEL
        {
            $1->Bind(GetVertexChannelFromName(Take($3).c_str()), $5, true, g_Errors);
            $$ = $1;
        }
    ;

statecommands
    : %empty { $$ = Top(); }
    | statecommands LOD NUMBER { $1->lod = Truncate($3); $$ = $1; }
    | statecommands NAME STRING { $1->name = UpperCase(Take($3)); $$ = $1; }
    | statecommands TAGS '{' taglist '}' { MergeTags($1->tags, $4); $$ = $1; }
    | statecommands BINDCHANNELS '{' bindings '}' { $1->channels.BindAll(*$4); delete $4; $$ = $1; }
    | statecommands MATERIAL '{' materialcommands '}'
        {
            $1->matDiffuse = $4->matDiffuse;
            $1->matAmbient = $4->matAmbient;
            $1->matSpecular = $4->matSpecular;
            $1->matEmission = $4->matEmission;
            $1->shininess = $4->shininess;
            PopState();
            $$ = $1;
        }
    | statecommands FOG '{' fogcommands '}'
        {
            $1->fogStart = $4->fogStart;
            $1->fogEnd = $4->fogEnd;
            $1->fogDensity = $4->fogDensity;
            $1->fogColor = $4->fogColor;
            $1->fogMode = $4->fogMode;
            PopState();
            $$ = $1;
        }
    | statecommands STENCIL '{' stencilcommands '}'
        {
            $1->stencilPass = $4->stencilPass;
            $1->stencilFail = $4->stencilFail;
            $1->stencilZFail = $4->stencilZFail;
            $1->stencilComp = $4->stencilComp;
            $1->stencilPassFront = $4->stencilPassFront;
            $1->stencilFailFront = $4->stencilFailFront;
            $1->stencilZFailFront = $4->stencilZFailFront;
            $1->stencilCompFront = $4->stencilCompFront;
            $1->stencilPassBack = $4->stencilPassBack;
            $1->stencilFailBack = $4->stencilFailBack;
            $1->stencilZFailBack = $4->stencilZFailBack;
            $1->stencilCompBack = $4->stencilCompBack;
            $1->stencilReadMask = $4->stencilReadMask;
            $1->stencilWriteMask = $4->stencilWriteMask;
            $1->stencilRef = $4->stencilRef;
            PopState();
            $$ = $1;
        }
    | statecommands COLOR colour { $1->color = ToVector($3); $$ = $1; }
    | statecommands LIGHTING onoff { $1->lighting = $3; $$ = $1; }
    | statecommands SEPARATESPECULAR onoff { $1->separateSpecular = $3; $$ = $1; }
    | statecommands ALPHATOMASK switch { $1->alphaToMask = ToValue($3); $$ = $1; }
    | statecommands ZWRITE switch { $1->zWrite = ToValue($3); $$ = $1; }
    | statecommands ZTEST compare { $1->zTest = ToValue($3); $$ = $1; }
    | statecommands ZTEST ON { $1->zTest = ValueRef::Literal(4); $$ = $1; }
    | statecommands ZTEST OFF { $1->zTest = ValueRef::Literal(0); $$ = $1; }
    | statecommands ALPHATEST compare value
        {
            $1->alphaTestFunc = ToValue($3);
            $1->alphaTestRef = ToValue($4);
            $$ = $1;
        }
    | statecommands ALPHATEST ON value
        {
            $1->alphaTestFunc = ValueRef::Literal(4);
            $1->alphaTestRef = ToValue($4);
            $$ = $1;
        }
    | statecommands ALPHATEST OFF { $1->alphaTestFunc = ValueRef::Literal(0); $$ = $1; }
    | statecommands CULL cull { $1->cull = ToValue($3); $$ = $1; }
    | statecommands CULL OFF { $1->cull = ValueRef::Literal(0); $$ = $1; }
    | statecommands BLEND blendfactor blendfactor ',' blendfactor blendfactor
        {
            $1->srcBlend = ToValue($3);
            $1->dstBlend = ToValue($4);
            $1->srcBlendAlpha = ToValue($6);
            $1->dstBlendAlpha = ToValue($7);
            $$ = $1;
        }
    | statecommands BLEND blendfactor blendfactor
        {
            $1->srcBlend = $1->srcBlendAlpha = ToValue($3);
            $1->dstBlend = $1->dstBlendAlpha = ToValue($4);
            $$ = $1;
        }
    | statecommands BLEND OFF
        {
            $1->srcBlend = $1->srcBlendAlpha = ValueRef::Literal(1);
            $1->dstBlend = $1->dstBlendAlpha = ValueRef::Literal(0);
            $$ = $1;
        }
    | statecommands BLENDOP blendop ',' blendop
        {
            $1->blendOp = ToValue($3);
            $1->blendOpAlpha = ToValue($5);
            $$ = $1;
        }
    | statecommands BLENDOP blendop { $1->blendOp = $1->blendOpAlpha = ToValue($3); $$ = $1; }
    | statecommands COLORMASK mask { $1->colorMask = ToValue($3); $$ = $1; }
    | statecommands COLORMATERIAL COLORMATERIALMODE { $1->colorMaterial = $3; $$ = $1; }
    | statecommands OFFSET value ',' value
        {
            $1->offsetFactor = ToValue($3);
            $1->offsetUnits = ToValue($5);
            $$ = $1;
        }
    | statecommands PROGRAM STRING '{' subprograms '}' { SetProgram($3, $5); $$ = $1; }
    ;

/* The block commands work on a scratch copy of the state, pushed when the block's first command
 * or its closing brace is reached; the enclosing command copies its fields back and pops it. */
materialcommands
    : %empty { $$ = PushState(); }
    | materialcommands AMBIENT colour { $1->matAmbient = ToVector($3); $$ = $1; }
    | materialcommands DIFFUSE colour { $1->matDiffuse = ToVector($3); $$ = $1; }
    | materialcommands SPECULAR colour { $1->matSpecular = ToVector($3); $$ = $1; }
    | materialcommands EMISSION colour { $1->matEmission = ToVector($3); $$ = $1; }
    | materialcommands SHININESS value { $1->shininess = ToValue($3); $$ = $1; }
    ;

fogcommands
    : %empty { $$ = PushState(); }
    | fogcommands COLOR colour { $1->fogColor = ToVector($3); $$ = $1; }
    | fogcommands MODE FOGMODE { $1->fogMode = $3; $$ = $1; }
    | fogcommands DENSITY value { $1->fogDensity = ToValue($3); $$ = $1; }
    | fogcommands RANGE value ',' value
        {
            $1->fogStart = ToValue($3);
            $1->fogEnd = ToValue($5);
            $$ = $1;
        }
    ;

stencilcommands
    : %empty { $$ = PushState(); }
    | stencilcommands REF value { $1->stencilRef = ToValue($3); $$ = $1; }
    | stencilcommands READMASK value { $1->stencilReadMask = ToValue($3); $$ = $1; }
    | stencilcommands WRITEMASK value { $1->stencilWriteMask = ToValue($3); $$ = $1; }
    | stencilcommands COMP compare { $1->stencilComp = ToValue($3); $$ = $1; }
    | stencilcommands PASS stencilop { $1->stencilPass = ToValue($3); $$ = $1; }
    | stencilcommands FAIL stencilop { $1->stencilFail = ToValue($3); $$ = $1; }
    | stencilcommands ZFAIL stencilop { $1->stencilZFail = ToValue($3); $$ = $1; }
    | stencilcommands COMPFRONT compare { $1->stencilCompFront = ToValue($3); $$ = $1; }
    | stencilcommands PASSFRONT stencilop { $1->stencilPassFront = ToValue($3); $$ = $1; }
    | stencilcommands FAILFRONT stencilop { $1->stencilFailFront = ToValue($3); $$ = $1; }
    | stencilcommands ZFAILFRONT stencilop { $1->stencilZFailFront = ToValue($3); $$ = $1; }
    | stencilcommands COMPBACK compare { $1->stencilCompBack = ToValue($3); $$ = $1; }
    | stencilcommands PASSBACK stencilop { $1->stencilPassBack = ToValue($3); $$ = $1; }
    | stencilcommands FAILBACK stencilop { $1->stencilFailBack = ToValue($3); $$ = $1; }
    | stencilcommands ZFAILBACK stencilop { $1->stencilZFailBack = ToValue($3); $$ = $1; }
    ;

stagelist
    : %empty { $$ = new std::vector<ParsedTextureStage>(); }
    | stagelist stage { $1->push_back(*$2); delete $2; $$ = $1; }
    ;

stage
    : SETTEXTURE BRACKETNAME
        {
            $$ = new ParsedTextureStage();
            $$->textureProperty = PropertyID($2);
        }
    | SETTEXTURE BRACKETNAME '{' stagecommands '}'
        {
            $4->textureProperty = PropertyID($2);
            $$ = $4;
        }
    ;

stagecommands
    : %empty { $$ = new ParsedTextureStage(); }
    | stagecommands CONSTANTCOLOR colour
        {
            $1->constantColor = ToVector($3);
            $1->hasConstantColor = true;
            $$ = $1;
        }
    | stagecommands COMBINE combiner
        {
            $1->colorCombiner = $1->alphaCombiner = (uint32_t)$3;
            $$ = $1;
        }
    | stagecommands COMBINE combiner ',' combiner
        {
            $1->colorCombiner = (uint32_t)$3;
            // The alpha combiner's first and last sources read the alpha channel.
            $1->alphaCombiner = (uint32_t)$5 | 0x00040004u;
            $$ = $1;
        }
    | stagecommands MATRIX BRACKETNAME { $1->matrixProperty = PropertyID($3); $$ = $1; }
    ;

combiner
    : source scale { $$ = (int32_t)Combiner($1, 0, 0, $2); }
    | source op source scale { $$ = (int32_t)Combiner($1, $2, $3, $4); }
    | source '*' source scale { $$ = (int32_t)Combiner($1, 1, $3, $4); }
    | source '*' source '+' source scale { $$ = (int32_t)Combiner($1, 0xA0 | $3, $5, $6); }
    | source '*' source '+' '-' source scale { $$ = (int32_t)Combiner($1, 0xC0 | $3, $6, $7); }
    | source '*' source '-' source scale { $$ = (int32_t)Combiner($1, 0xE0 | $3, $5, $6); }
    ;

source
    : COMBINERSOURCE { $$ = $1; }
    | ONE '-' COMBINERSOURCE { $$ = $3 | 8; }
    ;

scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

op
    : '+' { $$ = 2; }
    | '+' '-' { $$ = 3; }
    | '-' { $$ = 4; }
    | DOT3 { $$ = 6; }
    | DOT3RGBA { $$ = 7; }
    | LERP '(' COMBINERSOURCE ')' { $$ = 0x80 | $3; }
    ;

subprograms
    : %empty { $$ = new ParsedProgramStage(); }
    | subprograms SUBPROGRAM STRING
        {
            // Only sub-programs for this parse's graphics interface are kept.
            g_SkipSubProgram = IsSubProgramForOtherAPI(g_InterfaceKind, $3);
        }
      '{' programbody '}'
        {
            Scanner::FreeString($3);
            if ($6 != nullptr)
                $1->programs.emplace_back($6);
            g_SkipSubProgram = false;
            $$ = $1;
        }
    | subprograms SUBPROGRAM '{' programbody '}'
        {
            if ($4 != nullptr)
                $1->programs.emplace_back($4);
            g_SkipSubProgram = false;
            $$ = $1;
        }
    ;

/* While the skip flag is set there is no record: every item is parsed and dropped. */
programbody
    : %empty
        {
            $$ = g_SkipSubProgram ? nullptr : new ParsedProgram();
            if ($$ != nullptr)
                $$->line = Scanner::CurrentLine();
        }
    | programbody STRING
        {
            std::string text = Take($2);
            if ($1 != nullptr)
                $1->programText = std::move(text);
            $$ = $1;
        }
    | programbody BIND STRING CHANNEL
        {
            const int source = GetVertexChannelFromName(Take($3).c_str());
            if ($1 != nullptr)
                $1->channels.Bind(source, $4, false, nullptr);
            $$ = $1;
        }
    | programbody FLOAT NUMBER BRACKETNAME { AddVector($1, kParsedParamFloat, $3, $4, 1); $$ = $1; }
    | programbody VECTOR NUMBER BRACKETNAME { AddVector($1, kParsedParamFloat, $3, $4, 4); $$ = $1; }
    | programbody VECTOR NUMBER BRACKETNAME NUMBER { AddVector($1, kParsedParamFloat, $3, $4, Truncate($5)); $$ = $1; }
    | programbody SCALARINT NUMBER BRACKETNAME { AddVector($1, kParsedParamInt, $3, $4, 1); $$ = $1; }
    | programbody VECTORINT NUMBER BRACKETNAME NUMBER { AddVector($1, kParsedParamInt, $3, $4, Truncate($5)); $$ = $1; }
    | programbody SCALARBOOL NUMBER BRACKETNAME { AddVector($1, kParsedParamBool, $3, $4, 1); $$ = $1; }
    | programbody VECTORBOOL NUMBER BRACKETNAME NUMBER { AddVector($1, kParsedParamBool, $3, $4, Truncate($5)); $$ = $1; }
    | programbody MATRIX NUMBER BRACKETNAME
        {
            std::string name = Take($4);
            if ($1 != nullptr)
                $1->AddMatrixParam(name, Truncate($3), 4);
            $$ = $1;
        }
    | programbody MATRIX NUMBER BRACKETNAME NUMBER
        {
            std::string name = Take($4);
            if ($1 != nullptr)
                $1->AddMatrixParam(name, Truncate($3), Truncate($5));
            $$ = $1;
        }
    | programbody SETTEXTURE NUMBER BRACKETNAME TEXTUREDIMENSION NUMBER
        {
            std::string name = Take($4);
            if ($1 != nullptr)
                $1->AddTextureParam(name, Truncate($3), Truncate($6), $5);
            $$ = $1;
        }
    | programbody SETTEXTURE NUMBER BRACKETNAME TEXTUREDIMENSION
        {
            std::string name = Take($4);
            if ($1 != nullptr)
                $1->AddTextureParam(name, Truncate($3), Truncate($3), $5);
            $$ = $1;
        }
    | programbody SETTEXTURE BRACKETNAME TEXTUREDIMENSION
        {
            std::string name = Take($3);
            if ($1 != nullptr)
                $1->AddTextureParamNextUnit(name, $4);
            $$ = $1;
        }
    | programbody KEYWORDS '{' keywords '}'
        {
            if ($1 != nullptr)
            {
                std::vector<int32_t> indices;
                indices.reserve($4->size());
                for (const std::string& keyword : *$4)
                    indices.push_back(GetShaderKeywordIndex(keyword.c_str()));
                $1->SetKeywords(indices);
            }
            delete $4;
            $$ = $1;
        }
    | programbody CONSTBUFFER STRING NUMBER
        {
            std::string name = Take($3);
            if ($1 != nullptr)
                $1->AddConstantBuffer(name, Truncate($4));
            $$ = $1;
        }
    | programbody BINDCB STRING NUMBER
        {
            std::string name = Take($3);
            if ($1 != nullptr)
                $1->AddConstantBufferBinding(name, Truncate($4));
            $$ = $1;
        }
    | programbody SETBUFFER NUMBER BRACKETNAME
        {
            std::string name = Take($4);
            if ($1 != nullptr)
                $1->AddBufferParam(name, Truncate($3));
            $$ = $1;
        }
    ;

keywords
    : %empty { $$ = new std::vector<std::string>(); }
    | keywords STRING { $1->push_back(Take($2)); $$ = $1; }
    ;

value
    : NUMBER { $$ = Literal($1); }
    | BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    ;

blendfactor
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | BLENDFACTOR { $$ = Literal((float)$1); }
    ;

blendop
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | BLENDOPERATION { $$ = Literal((float)$1); }
    ;

mask
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | COLORMASKVALUE { $$ = Literal((float)$1); }
    | OFF { $$ = Literal(0.0f); }
    ;

compare
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | COMPAREFUNCTION { $$ = Literal((float)$1); }
    ;

stencilop
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | STENCILOPERATION { $$ = Literal((float)$1); }
    ;

cull
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | CULLFACE { $$ = Literal((float)$1); }
    ;

switch
    : BRACKETNAME { $$ = ShaderGrammarValue{0.0f, PropertyID($1)}; }
    | ON { $$ = Literal(1.0f); }
    | OFF { $$ = Literal(0.0f); }
    ;

onoff
    : ON { $$ = true; }
    | OFF { $$ = false; }
    ;

colour
    : '(' value ',' value ',' value ',' value ')' { $$ = ShaderGrammarVector{$2, $4, $6, $8, -1}; }
    | '(' value ',' value ',' value ')' { $$ = ShaderGrammarVector{$2, $4, $6, Literal(1.0f), -1}; }
    | BRACKETNAME { $$ = ShaderGrammarVector{Literal(0), Literal(0), Literal(0), Literal(0), PropertyID($1)}; }
    ;

vector4
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = ShaderGrammarFloat4{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = ShaderGrammarFloat4{{$2, $4, $6, 1.0f}}; }
    ;

%%

namespace
{
int kvshaderparse_lex()
{
    const int kind = Scanner::NextToken();
    const Scanner::TokenValue& value = Scanner::GetTokenValue();
    switch (kind)
    {
        case TOK_NUMBER:
            kvshaderparse_lval.number = value.number;
            break;
        case TOK_STRING:
        case TOK_BRACKETNAME:
        case TOK_IDENTIFIER:
            kvshaderparse_lval.string = value.string;
            break;
        default:
            kvshaderparse_lval.integer = value.integer;
            break;
    }
    return kind;
}

void kvshaderparse_error(const char* message)
{
    Scanner::ReportError(message);
}
} // namespace

void ShaderLang::Parser::Begin(ParsedShader* root, ParsedState* defaultState, ShaderErrors* errors,
                               int32_t interfaceKind)
{
    g_Root = root;
    g_Errors = errors;
    g_InterfaceKind = interfaceKind;
    g_SkipSubProgram = false;
    g_States.clear();
    g_States.push_back(defaultState);
    DestroyProgramSlots();
}

int ShaderLang::Parser::Parse()
{
    return kvshaderparse_parse();
}

void ShaderLang::Parser::End()
{
    // The bottom entry is the driver's default state; the driver destroys it.
    while (g_States.size() > 1)
        PopState();
    std::deque<ParsedState*>().swap(g_States); // releases the stack's storage
    DestroyProgramSlots();
    g_SkipSubProgram = false;
    g_Root = nullptr;
    g_Errors = nullptr;
}

const char* ShaderLang::Parser::TokenName(int kind)
{
    if (kind == 0)
        return "end of input";
    return yytname[YYTRANSLATE(kind)];
}
