#pragma once
// The stand-in kit's package format, little-endian:
//   "PKG1", u32 graph count, then per graph: string name (u32 length, bytes), u32 log2 width,
//   u32 log2 height, u32 input count, inputs {u32 uid, u32 type, string name, 4 x f32 default},
//   u32 output count, outputs {u32 uid, u32 format, u32 generator, u32 inputA, 4 x f32 A,
//   u32 inputB, 4 x f32 B, u32 param, u32 sourceA, u32 sourceB, u32 imageFormat}.
// A linked assembly is "PKL1" with the same graphs (UIDs made unique), then u32 fixed count
// {u32 uid, 4 x i32}, u32 shuffled count {u32 uid, u32 format, 68-byte shuffle}, u32 selected
// count {u32 uid}. Readers check every size and count.
#include <cstdint>
#include <string>
#include <vector>

#include "ProceduralKit/ProceduralKit.h"

namespace proceduralkit
{
enum Generator : uint32_t
{
    kGeneratorConstant = 0,
    kGeneratorGradient = 1,
    kGeneratorChecker = 2,
    kGeneratorNoise = 3,
    kGeneratorBlend = 4,
    kGeneratorImage = 5,
    kGeneratorCount
};

struct Input
{
    uint32_t uid = 0;
    uint32_t type = kSubstanceInputFloat4;
    std::string name;
    float value[4] = {0, 0, 0, 0};
};

struct Output
{
    uint32_t uid = 0;
    uint32_t format = kSubstancePixelRGBA8;
    uint32_t generator = kGeneratorConstant;
    uint32_t inputA = 0; // a float input's UID whose value replaces A, or 0
    float a[4] = {0, 0, 0, 1};
    uint32_t inputB = 0;
    float b[4] = {1, 1, 1, 1};
    uint32_t param = 0; // checker cells, noise seed
    uint32_t sourceA = 0; // blend sources (output UIDs); the image input's UID in sourceA
    uint32_t sourceB = 0;
    uint32_t imageFormat = kSubstancePixelRGBA8; // what an image generator asks of its input
};

struct Graph
{
    std::string name;
    uint32_t log2Width = 8;
    uint32_t log2Height = 8;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
};

struct FixedValue
{
    uint32_t uid = 0;
    int32_t values[4] = {0, 0, 0, 0};
};

struct ShuffledOutput
{
    uint32_t uid = 0;
    uint32_t format = kSubstancePixelRGBA8;
    SubstanceChannelShuffle shuffle{};
};

struct Assembly
{
    bool linked = false;
    std::vector<Graph> graphs;
    std::vector<FixedValue> fixed;
    std::vector<ShuffledOutput> shuffled;
    std::vector<uint32_t> selected;
};

std::vector<uint8_t> WriteAssembly(const Assembly& assembly);
// False for bytes that are not a whole, consistent package (or linked assembly when linked is
// expected): bad magic, sizes past the end, unknown types or generators, repeated UIDs.
bool ReadAssembly(const uint8_t* data, size_t size, bool linked, Assembly& out);

inline std::vector<uint8_t> WritePackage(const std::vector<Graph>& graphs)
{
    Assembly assembly;
    assembly.graphs = graphs;
    return WriteAssembly(assembly);
}
} // namespace proceduralkit
