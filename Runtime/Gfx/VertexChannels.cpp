#include "Runtime/Gfx/VertexChannels.h"

#include <cstring>

namespace
{
const int kDefaultChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
const int kDefaultChannelDimensions[kVertexChannelCount] = {3, 3, 1, 2, 2, 4};
const char* const kChannelNames[kVertexChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};
const int kCanonicalTargets[kVertexChannelCount] = {kVertexTargetVertex, kVertexTargetNormal, kVertexTargetColor,
                                                     kVertexTargetTexCoord0, kVertexTargetTexCoord0 + 1,
                                                     kVertexTargetTexCoord0 + 2};
} // namespace

int GetDefaultVertexChannelSize(int channel)
{
    return channel >= 0 && channel < kVertexChannelCount ? kDefaultChannelSizes[channel] : 0;
}

int GetDefaultVertexChannelDimension(int channel)
{
    return channel >= 0 && channel < kVertexChannelCount ? kDefaultChannelDimensions[channel] : 0;
}

int GetVertexChannelFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        const char* expected = kChannelNames[channel];
        size_t i = 0;
        for (;; ++i)
        {
            char c = name[i];
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 'a' + 'A');
            if (c != expected[i])
                break;
            if (c == 0)
                return channel;
        }
    }
    return -1;
}

uint32_t CountPrimitives(int kind, uint32_t n)
{
    switch (kind)
    {
        case kPrimitiveKindTriangles: return n / 3;
        case kPrimitiveKindTriangleStrip: return n >= 2 ? n - 2 : 0;
        case kPrimitiveKindQuads: return n / 4;
        case kPrimitiveKindLines: return n / 2;
        case kPrimitiveKindLineStrip: return n >= 1 ? n - 1 : 0;
        case kPrimitiveKindPoints: return n;
        default: return 0;
    }
}

VertexChannelBindings::VertexChannelBindings()
{
    std::memset(sourceForTarget, 255, sizeof(sourceForTarget));
}

bool VertexChannelBindings::IsCanonical(int channel, int target)
{
    return channel >= 0 && channel < kVertexChannelCount && kCanonicalTargets[channel] == target;
}

void VertexChannelBindings::Bind(int channel, int target)
{
    if (channel < 0 || channel >= kVertexChannelCount || target <= kVertexTargetNone || target >= kVertexTargetCount)
        return;
    sourceForTarget[target] = (uint8_t)channel;
    targetMask |= 1u << target;
    sourceMask |= 1u << channel;
    directMapping = directMapping && IsCanonical(channel, target);
}

void VertexChannelBindings::Unbind(int target)
{
    if (target <= kVertexTargetNone || target >= kVertexTargetCount)
        return;
    targetMask &= ~(1u << target);
    sourceForTarget[target] = 255;
    RecomputeDirectlyWired();
}

void VertexChannelBindings::RecomputeDirectlyWired()
{
    directMapping = true;
    for (int target = 0; target < kVertexTargetCount; ++target)
        if ((targetMask & (1u << target)) != 0 && !IsCanonical(sourceForTarget[target], target))
            directMapping = false;
}
