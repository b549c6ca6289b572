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
    // Legacy binding by text: the value's address (a material index for material properties), the
    // target's instance ID to see that it still lives, and one word the legacy component keeps.
    // targetType then holds the legacy bound type.
    void* targetPtr = nullptr;
    int32_t targetInstanceID = 0;
    uint32_t userWord = 0;
};
