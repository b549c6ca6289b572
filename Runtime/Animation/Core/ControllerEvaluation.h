#pragma once
// One evaluation of a controller whose state machines have advanced: per layer the leaf clips of the
// current and next state (or the frozen result of an interrupted transition) are evaluated into the
// blend slots and blended into the layer result, which is folded into the output values, root motion
// and humanoid pose by the layer's weight, mode and masks. Then defaults for what no layer wrote,
// curve-driven parameters written back, and for a humanoid the feet pivot and the next avatar X.
// Nothing is allocated: every buffer is one of the Animator's records.
#include "Runtime/Animation/Core/ControllerRecords.h"

#include <cstdint>

void EvaluateController(const ControllerBindings& bindings, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                        AvatarRuntimeMemory& memory, AvatarScratch& scratch, LayerClipMemories& clipMemories);
// The layer's blend slots filled and blended into the controller scratch's layer result; returns the
// number of slots. valuesInOutput is set when the layer's values were evaluated straight into the
// base output (layer 0 only).
int32_t EvaluateLayer(const ControllerBindings& bindings, const AnimatorFrameInput& input, uint32_t layer,
                      AvatarRuntimeMemory& memory, AvatarScratch& scratch, AnimatorFrameOutput* baseOutput,
                      LayerClipMemories& clipMemories, bool& valuesInOutput);
// The leaves of the current (or next) state of one layer into the next free slots from slotCount on.
// Without intoLayerMask the slots' masks are not added to the layer's mask (nothing reads it then).
void EvaluateStateMotions(const ControllerBindings& bindings, const AnimatorFrameInput& input, uint32_t layer, bool additive,
                          bool currentState, uint32_t& slotCount, AvatarScratch& scratch, AnimatorFrameOutput* baseOutput,
                          LayerClipMemories& clipMemories, float* slotWeights, bool intoLayerMask = true);
// Whether a one-layer controller's frame may take the shortcut for a layer that plays one clip alone at
// full weight (on by default; tests turn it off to compare against the general passes).
void SetSingleClipLayerShortcut(bool enabled);
bool GetSingleClipLayerShortcut();
