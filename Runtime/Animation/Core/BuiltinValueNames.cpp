/*
 * Pairs a fixed list of value names with their CRC32 hashes and hands the pairs out by index. The
 * hash table is built on first use: both accessors go through one call_once, so concurrent first
 * callers wait for a single build and read finished entries afterwards.
 */
#include "Runtime/Animation/Core/BuiltinValueNames.h"

#include "Runtime/Foundation/CRC32.h"

#include <cstring>
#include <mutex>

namespace
{
// The position of a text is its public index, so reordering entries changes what existing indices
// mean. A count larger than the list would leave null pointers here, which strlen cannot take.
const char* const kBuiltinValueNameTexts[kBuiltinValueCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E",
    "X", "Y", "Z", "W", "Result", "Min", "Max", "Value",
    "MinMin", "MinMax", "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB",
    "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE",
    "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem",
    "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX",
    "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime",
    "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime", "BlendWeight",
    "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource",
    "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX",
    "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

BuiltinValueName s_BuiltinValueNames[kBuiltinValueCount];
std::once_flag s_BuiltinValueNamesOnce;

void BuildBuiltinValueNames()
{
    std::memset(static_cast<void*>(s_BuiltinValueNames), 0, sizeof(s_BuiltinValueNames));
    for (int32_t i = 0; i < kBuiltinValueCount; ++i)
    {
        const char* name = kBuiltinValueNameTexts[i];
        // The hash covers the characters without the terminating zero, because strlen gives the
        // length.
        s_BuiltinValueNames[i].hash = CRC32Finish(CRC32Update(CRC32Begin(), name, std::strlen(name)));
        s_BuiltinValueNames[i].name = name;
    }
}
}

const BuiltinValueName* BuiltinValueNames()
{
    std::call_once(s_BuiltinValueNamesOnce, BuildBuiltinValueNames);
    return s_BuiltinValueNames;
}

uint32_t BuiltinValueNameHash(int32_t index)
{
    // The range is checked before the table is touched; an index outside it yields 0 and builds
    // nothing.
    if (index < 0 || index >= kBuiltinValueCount)
        return 0;
    return BuiltinValueNames()[index].hash;
}
