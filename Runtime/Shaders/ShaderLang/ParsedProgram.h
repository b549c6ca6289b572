#pragma once
// One compiled sub-program of a pass's PROGRAM block as the parser keeps it: the program text,
// its BIND lines, keywords and the parameter lines the converter hands to the device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderLang/ChannelBindings.h"

namespace ShaderLang
{
enum ParsedParamValueType : int32_t
{
    kParsedParamFloat = 0,
    kParsedParamInt = 1,
    kParsedParamBool = 2,
};

struct ParsedVectorParam
{
    std::string name;
    int32_t valueType = kParsedParamFloat;
    int32_t index = 0;
    int32_t componentCount = 4;
};

struct ParsedMatrixParam
{
    std::string name;
    int32_t index = 0;
    int32_t rowCount = 4;
};

struct ParsedTextureParam
{
    std::string name;
    int32_t unit = 0;
    int32_t sampler = 0;
    int32_t dimension = 0;
};

struct ParsedBufferParam
{
    std::string name;
    int32_t index = 0;
};

struct ParsedConstantBuffer
{
    std::string name;
    std::vector<ParsedVectorParam> vectorParams;
    std::vector<ParsedMatrixParam> matrixParams;
    int32_t size = 0;
};

struct ParsedProgram
{
    std::string programText; // a later string line replaces an earlier one
    ChannelBindings channels; // BIND lines, not validated
    uint32_t keywordMask[2] = {0, 0}; // keyword indices 0-31 and 32-63
    std::vector<ParsedVectorParam> vectorParams;
    std::vector<ParsedMatrixParam> matrixParams;
    std::vector<ParsedTextureParam> textureParams;
    std::vector<ParsedBufferParam> bufferParams;
    std::vector<ParsedConstantBuffer> constantBuffers;
    std::vector<ParsedBufferParam> constantBufferBindings; // BINDCB name and index
    int32_t line = 0; // where the sub-program's body starts, for its conversion errors

    ParsedProgram();

    // The keyword mask becomes the set of these keyword indices (0 to 63; others are ignored).
    void SetKeywords(const std::vector<int32_t>& keywordIndices);

    // Vector and matrix lines after a CONSTBUFFER line belong to that buffer.
    void AddVectorParam(const std::string& name, int32_t valueType, int32_t index, int32_t componentCount);
    void AddMatrixParam(const std::string& name, int32_t index, int32_t rowCount);
    void AddTextureParam(const std::string& name, int32_t unit, int32_t sampler, int32_t dimension);
    // A texture line with no unit: unit and sampler are the count of texture parameters so far.
    void AddTextureParamNextUnit(const std::string& name, int32_t dimension);
    void AddBufferParam(const std::string& name, int32_t index);
    void AddConstantBuffer(const std::string& name, int32_t size);
    void AddConstantBufferBinding(const std::string& name, int32_t index);
};

// The sub-programs of one PROGRAM block kept for this graphics interface, in text order.
struct ParsedProgramStage
{
    std::vector<std::unique_ptr<ParsedProgram>> programs;
};
} // namespace ShaderLang
