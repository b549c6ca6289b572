#pragma once
// How an animation curve names what it drives: the hashed path of the target, the attribute word,
// the class and, for custom bindings, which binding object resolves the attribute.
#include <cstdint>
#include <string>

// CRC-32 of a name (table-driven, initial value all ones, result inverted).
uint32_t BindingHash(const char* name, size_t length);
inline uint32_t BindingHash(const std::string& name)
{
    return BindingHash(name.data(), name.size());
}

struct GenericBinding
{
    uint32_t path = 0;      // BindingHash of the transform path
    uint32_t attribute = 0; // meaning chosen by whoever resolves the curve
    int32_t script = 0;     // instance ID of the script for script curves, else 0
    uint16_t classID = 0;
    uint8_t customType = 0; // 0, or the custom binding that resolves the attribute
    uint8_t isPPtrCurve = 0;
};
static_assert(sizeof(GenericBinding) == 16, "curve bindings are 16 bytes");
