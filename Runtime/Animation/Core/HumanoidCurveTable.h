#pragma once
// The 134 humanoid curves of a clip (motion and root xforms, four goal xforms, 52 body muscles and
// 20 finger muscles per hand) in their fixed index space, found by the CRC-32 of their names. The
// table is built once on the main thread at start-up (the animation module's initialisation) and is
// read without locks afterwards.
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/HumanPoseMask.h"

#include <cstdint>

constexpr int32_t kHumanoidCurveCount = 134;
constexpr int32_t kHumanoidCurveNameSize = 128;
constexpr int32_t kHumanoidMotionCurve = 0;
constexpr int32_t kHumanoidRootCurve = 7;
constexpr int32_t kHumanoidGoalCurve = 14;
constexpr int32_t kHumanoidMuscleCurve = 42;
constexpr int32_t kHumanoidLeftHandCurve = 94;
constexpr int32_t kHumanoidRightHandCurve = 114;

// Fills the names and the hash-sorted entries; building again gives the same table.
void BuildHumanoidCurveTable();
bool IsHumanoidCurveTableBuilt();
// The curve index of a name hash, or -1 (also before the table is built).
int32_t FindMuscleCurveIndex(uint32_t hash);
// The name of an index; the empty name outside 0 .. 133.
const char* HumanoidCurveName(int32_t index);
bool HumanoidCurveMaskBit(const HumanPoseMask& mask, int32_t index);
// The component of an xform curve (0 .. 2 t, 3 .. 6 q) for indices 0 .. 41, else -1.
int32_t HumanoidCurveComponent(int32_t index);
float GetHumanoidCurveValue(const HumanPose& pose, const xform& motionX, int32_t index);
