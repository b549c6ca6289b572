#pragma once
// A curve after binding: the live target and the bound attribute word its binding resolved.
#include <cstdint>

class Object;
class IAnimationBinding;

struct BoundCurve
{
    Object* targetObject = nullptr;
    uint32_t attribute = 0;   // as BindValue produced it
    int32_t targetType = 0;   // the value type BindValue returned
    IAnimationBinding* customBinding = nullptr;
};
