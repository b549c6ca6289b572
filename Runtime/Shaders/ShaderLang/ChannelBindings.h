#pragma once
// Vertex channel bindings as the parser collects them from BINDCHANNELS blocks and the BIND lines
// of compiled sub-programs; conversion copies them into the device's VertexChannelBindings.
#include <cstdint>

#include "Runtime/Gfx/VertexChannels.h"

namespace ShaderLang
{
class ShaderErrors;

struct ChannelBindings
{
    int32_t targets[kVertexTargetCount]; // source channel per target, -1 when none
    uint32_t targetMask;                 // bit t: target t was bound
    uint32_t sourceMask;                 // bit (s mod 32): source s was bound; stays set when replaced

    ChannelBindings() { Reset(); }
    // Every target unbound, both masks clear.
    void Reset();
    // Binds source to target. With validate, a pair IsValidChannelBinding refuses is reported and
    // changes nothing. A later binding of a target replaces the earlier source.
    void Bind(int32_t source, int32_t target, bool validate, ShaderErrors* errors);
    // Binds every bound target of other here, in target order, without validation.
    void BindAll(const ChannelBindings& other);
    // The device form: one byte per target (255 unbound), the masks, and the direct-mapping flag.
    void CopyTo(VertexChannelBindings& out) const;

    bool operator==(const ChannelBindings& o) const;
    bool operator!=(const ChannelBindings& o) const { return !(*this == o); }
};

// Whether the pair is one a pass may bind; otherwise adds "Invalid channel binding (%d to %d)"
// (line 0, an error) to errors when given and returns false.
bool IsValidChannelBinding(int32_t source, int32_t target, ShaderErrors* errors);
} // namespace ShaderLang
