/*
 * Fills the record of one compiled sub-program, one call per parsed line. The order of calls
 * matters: the first constant buffer redirects later vector and matrix parameters away from the
 * program's own lists, while textures, buffers and bindings stay at program level.
 */
#include "Runtime/Shaders/ShaderLang/ParsedProgram.h"

namespace ShaderLang
{
namespace
{
// Room the parser reserves per sub-program: most carry a few of each.
enum { kVectorParamReserve = 8, kMatrixParamReserve = 4, kTextureParamReserve = 4 };
} // namespace

ParsedProgram::ParsedProgram()
{
    vectorParams.reserve(kVectorParamReserve);
    matrixParams.reserve(kMatrixParamReserve);
    textureParams.reserve(kTextureParamReserve);
}

void ParsedProgram::SetKeywords(const std::vector<int32_t>& keywordIndices)
{
    // Clearing first makes a second call replace the earlier set instead of adding to it.
    keywordMask[0] = 0;
    keywordMask[1] = 0;
    for (int32_t index : keywordIndices)
    {
        if (index < 0 || index >= 64)
            continue;
        // Index 37 lands in word 1 (37 >> 5) as bit 5 (37 & 31).
        keywordMask[index >> 5] |= 1u << (index & 31);
    }
}

void ParsedProgram::AddVectorParam(const std::string& name, int32_t valueType, int32_t index, int32_t componentCount)
{
    // The last buffer is looked up on each call because adding a buffer can move the others in
    // memory, which would leave a kept reference dangling.
    std::vector<ParsedVectorParam>& list = constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams;
    list.push_back(ParsedVectorParam{name, valueType, index, componentCount});
}

void ParsedProgram::AddMatrixParam(const std::string& name, int32_t index, int32_t rowCount)
{
    std::vector<ParsedMatrixParam>& list = constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams;
    list.push_back(ParsedMatrixParam{name, index, rowCount});
}

void ParsedProgram::AddTextureParam(const std::string& name, int32_t unit, int32_t sampler, int32_t dimension)
{
    textureParams.push_back(ParsedTextureParam{name, unit, sampler, dimension});
}

void ParsedProgram::AddTextureParamNextUnit(const std::string& name, int32_t dimension)
{
    // Lines with an explicit unit count as well: after a single texture on unit 5, the next one
    // gets unit 1.
    const int32_t unit = (int32_t)textureParams.size();
    AddTextureParam(name, unit, unit, dimension);
}

void ParsedProgram::AddBufferParam(const std::string& name, int32_t index)
{
    bufferParams.push_back(ParsedBufferParam{name, index});
}

void ParsedProgram::AddConstantBuffer(const std::string& name, int32_t size)
{
    ParsedConstantBuffer buffer;
    buffer.name = name;
    buffer.size = size;
    constantBuffers.push_back(std::move(buffer));
}

void ParsedProgram::AddConstantBufferBinding(const std::string& name, int32_t index)
{
    constantBufferBindings.push_back(ParsedBufferParam{name, index});
}
} // namespace ShaderLang
