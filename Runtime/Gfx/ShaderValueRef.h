#pragma once
// Fixed-function values of a shader pass as the text gave them: a literal or a property to read
// when the pass is used. The parse tree holds them, and the device's recording forms take them
// unevaluated together with a property sheet, so they live down here with the device.
#include <cstdint>

namespace ShaderLang
{
struct ValueRef
{
    float value = 0.0f;
    int32_t property = -1; // -1: value is the literal; else a property ID and value 0

    static ValueRef Literal(float v) { return ValueRef{v, -1}; }
    static ValueRef Property(int32_t id) { return ValueRef{0.0f, id}; }
    bool IsLiteral() const { return property == -1; }
    bool operator==(const ValueRef& o) const { return value == o.value && property == o.property; }
    bool operator!=(const ValueRef& o) const { return !(*this == o); }
};

struct VectorRef
{
    ValueRef x, y, z, w;
    int32_t property = -1; // a property supplying the whole vector; the components then stay literal 0

    static VectorRef Literal(float vx, float vy, float vz, float vw)
    {
        VectorRef r;
        r.x = ValueRef::Literal(vx);
        r.y = ValueRef::Literal(vy);
        r.z = ValueRef::Literal(vz);
        r.w = ValueRef::Literal(vw);
        return r;
    }
    static VectorRef Property(int32_t id)
    {
        VectorRef r;
        r.property = id;
        return r;
    }
    bool operator==(const VectorRef& o) const
    {
        return x == o.x && y == o.y && z == o.z && w == o.w && property == o.property;
    }
    bool operator!=(const VectorRef& o) const { return !(*this == o); }
};

// One fixed-function texture stage of a pass, as the device's combiners take it: the texture
// property, a texture-matrix property (-1 none), the packed colour and alpha combiner words, and
// the constant colour (a literal or property references).
struct TextureStage
{
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;
    uint32_t colorCombiner = 0x01010000u; // texture, scale 1
    uint32_t alphaCombiner = 0x01050004u; // texture alpha, scale 1
    VectorRef constantColor = VectorRef::Literal(0, 0, 0, 0);
    bool hasConstantColor = false;
};
} // namespace ShaderLang
