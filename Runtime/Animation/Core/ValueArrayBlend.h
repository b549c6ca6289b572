#pragma once
// The four kernels that combine whole value arrays slot by slot under a mask: positions and floats
// linearly, quaternions as rotations, scales multiplicatively, integers by choice, bools never.
// Every record passed to one call is built from the same constant; only masked slots are read or
// written.
#include "Runtime/Animation/Core/ValueArray.h"

#include <cstdint>

// v := v relative to the reference r.
void ValueArraySubtract(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);

// output := output plus weight times the difference a - b.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, ValueArray& output, float weight,
                        const ValueArrayMask& mask);

// One layer over the accumulated output: each slot of the layer mask blends the input over the
// output (or over the default while the untouched mask says no lower layer wrote it yet), in
// override or additive mode, and clears its untouched flag.
void ValueArrayBlendLayer(const ValueArray& defaults, const ValueArray& input, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& untouched);

// The normalised weighted average of count inputs (count >= 1), topped up with the defaults (or the
// rest values when defaults is null) when the weights sum below 1.
void ValueArrayWeightedBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                             const float* weights, uint32_t count, const ValueArrayMask& mask);
