#pragma once
// One evaluation of a controller whose state machines have advanced: per layer the leaf clips of the
// current and next state (or the frozen result of an interrupted transition) are evaluated into the
// blend slots and blended into the layer result, which is folded into the output values, root motion
// and humanoid pose by the layer's weight, mode and masks. Then defaults for what no layer wrote,
// curve-driven parameters written back, and for a humanoid the feet pivot and the next avatar X.
// Nothing is allocated: every buffer is one of the Animator's records.
#include "Runtime/Animation/Core/Clip.h"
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

// The frame of a character whose one layer plays one clip alone in a steady state (the machine's
// short step and the one-clip shortcut both taken, a generic avatar without root motion), packed:
// the records its frame writes, found once, and the clip's value slots. A step then does what the
// machine step and the controller evaluation would do, without their walk down the records.
struct LoneClipValue
{
    float4 value;       // the last step's; the output value holds it only once the frame is flushed
    float4* target;     // the output value it stands for
    uint16_t curve;     // first evaluated curve
    uint8_t kind;       // kSlotPositions, kSlotQuaternions or kSlotScales
};

struct LoneClipFrame
{
    static constexpr uint32_t kMaxValues = 8;
    static constexpr uint32_t kMaxCurves = 16;
    // Null while the character is off the packed path.
    const ClipMuscleConstant* clip = nullptr;
    ClipMemory* clipMemory = nullptr;
    StateMemory* stateMemory = nullptr;
    StateMachineOutput* machineOutput = nullptr;
    ClipInfo* clipInfo = nullptr;
    // Curve-driven parameters written back, when the controller has any.
    const ValueArrayConstant* gatherFrom = nullptr;
    const ValueArray* gatherValues = nullptr;
    const ValueArrayConstant* gatherToConstant = nullptr;
    ValueArray* gatherTo = nullptr;
    const int32_t* gatherMap = nullptr;
    float duration = 0.0f;
    float leafCycleOffset = 0.0f;
    bool reverse = false;
    uint32_t valueCount = 0;
    ClipOutput output;
    float curves[kMaxCurves];
    LoneClipValue values[kMaxValues];

    LoneClipFrame() = default;
    LoneClipFrame(const LoneClipFrame&) = delete;
    LoneClipFrame& operator=(const LoneClipFrame&) = delete;
    bool Active() const { return clip != nullptr; }
    void Drop() { clip = nullptr; }
};

// Fills the frame from the records an evaluation of this frame has just left (the machine marked
// steady, the shortcut's conditions standing); false, with the frame dropped, when the character's
// frame is not of that kind.
bool MakeLoneClipFrame(const ControllerBindings& bindings, const AnimatorFrameInput& input, AnimatorFrameOutput& output,
                       AvatarRuntimeMemory& memory, AvatarScratch& scratch, LayerClipMemories& clipMemories, LoneClipFrame& frame);
// One frame of deltaTime: the state's time, the clip's values, the clip record and the parameters
// the curves drive, as the machine step and EvaluateController give them; the values stay in the
// frame (the final write reads them there) until FlushLoneClipFrame. False, with nothing done,
// when the short step or the shortcut is switched off.
bool StepLoneClipFrame(LoneClipFrame& frame, float deltaTime);
// The frame's values into the output values, as the general evaluation would have left them.
void FlushLoneClipFrame(const LoneClipFrame& frame);
