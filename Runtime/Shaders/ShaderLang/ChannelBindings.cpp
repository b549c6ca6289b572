/*
 * Collects vertex channel bindings target by target and packs them for the device. Bind is the one
 * path for single bindings and for BindAll merges, so the source array and both masks change
 * together. CopyTo and the comparison then read all three.
 */
#include "Runtime/Shaders/ShaderLang/ChannelBindings.h"

#include <cstring>

#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Gfx/ShaderErrors.h"

namespace ShaderLang
{
bool IsValidChannelBinding(int32_t source, int32_t target, ShaderErrors* errors)
{
    // As unsigned numbers, negative values become huge and fail the range tests below: target -1
    // turns into 4294967295.
    const uint32_t s = (uint32_t)source;
    const uint32_t t = (uint32_t)target;
    bool valid = false;
    // Attribute targets take any source; the other targets accept only particular ones.
    if (t >= kVertexTargetAttrib0 && t <= kVertexTargetAttrib15)
        valid = true;
    else if (s == kVertexChannelVertex && t == kVertexTargetVertex)
        valid = true;
    else if (s == kVertexChannelNormal && t == kVertexTargetNormal)
        valid = true;
    else if (s == kVertexChannelColor && t == kVertexTargetColor)
        valid = true;
    else if (s >= kVertexChannelTexCoord0 && s <= kVertexChannelTangent && t >= kVertexTargetTexCoord &&
             t <= kVertexTargetTexCoord7)
        valid = true;
    if (!valid && errors != nullptr)
        errors->AddError(FormatString("Invalid channel binding (%d to %d)", source, target), 0, false, false);
    return valid;
}

void ChannelBindings::Reset()
{
    for (int32_t& t : targets)
        t = -1;
    targetMask = 0;
    sourceMask = 0;
}

void ChannelBindings::Bind(int32_t source, int32_t target, bool validate, ShaderErrors* errors)
{
    if (validate && !IsValidChannelBinding(source, target, errors))
        return;
    // Unvalidated bindings come from compiled sub-programs, whose targets are the scanner's channel
    // words; a target outside the array is still never written.
    if (target < 0 || target >= kVertexTargetCount)
        return;
    targets[target] = source;
    targetMask |= 1u << target;
    // Masking keeps the shift below 32, since a larger one is undefined; source 33 sets bit 1.
    sourceMask |= 1u << ((uint32_t)source & 31u);
}

void ChannelBindings::BindAll(const ChannelBindings& other)
{
    // Going through Bind rebuilds the source bits from the current sources, so a stale bit in
    // other is not carried over. Targets unbound in other keep their binding here.
    for (int32_t target = 0; target < kVertexTargetCount; ++target)
        if ((other.targetMask & (1u << target)) != 0)
            Bind(other.targets[target], target, false, nullptr);
}

void ChannelBindings::CopyTo(VertexChannelBindings& out) const
{
    for (int target = 0; target < kVertexTargetCount; ++target)
        out.sourceForTarget[target] = (uint8_t)(targets[target] & 0xFF);
    out.targetMask = targetMask;
    out.sourceMask = sourceMask;
    out.RecomputeDirectlyWired();
}

// Stale source bits count too, so two sets with equal targets can differ if one had a source
// replaced.
bool ChannelBindings::operator==(const ChannelBindings& o) const
{
    return memcmp(targets, o.targets, sizeof(targets)) == 0 && targetMask == o.targetMask &&
           sourceMask == o.sourceMask;
}
} // namespace ShaderLang
