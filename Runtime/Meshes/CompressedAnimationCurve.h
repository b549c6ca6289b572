#pragma once
// Rotation curves of animation clips stored compressed: key times as 1/100 s steps, key values by the
// quaternion packer and slopes at 6 bits.
#include <cstdint>
#include <string>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"

// One rotation curve and the path of the transform it animates.
struct QuaternionCurve
{
    QuaternionCurve() {}
    AnimationCurveQuat curve;
    std::string path;
    uint32_t hash = 0; // the binding's hash of the curve, once bound; never stored

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// Key times: differences of truncate((t - base) x 100), base = min(0, smallest time).
void PackCurveTimes(const AnimationCurveQuat& curve, PackedIntVector& times);
// Resizes the keys to the vector's count and sets their times; false when the vector is not consistent.
bool UnpackCurveTimes(const PackedIntVector& times, AnimationCurveQuat& curve);

class CompressedAnimationCurve
{
public:
    CompressedAnimationCurve() {}
    void CompressQuatCurve(const QuaternionCurve& source);
    // False (logged, destination unchanged) when the vectors disagree with each other or their bytes.
    bool DecompressQuatCurve(QuaternionCurve& destination) const;

    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
