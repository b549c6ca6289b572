#pragma once
// A reference remapping that notes every instance ID it is shown, in order, and moves each one
// but 0 by 1000, so a test sees both what a transfer visits and that it writes the answers back.
#include <cstdint>
#include <vector>

#include "Runtime/Serialization/ReferenceRemapTransfer.h"

class RecordingRemapFunctor : public ReferenceRemapFunctor
{
public:
    static constexpr int32_t kShift = 1000;

    int32_t Remap(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID == 0 ? 0 : instanceID + kShift;
    }
    std::vector<int32_t> seen;
};
