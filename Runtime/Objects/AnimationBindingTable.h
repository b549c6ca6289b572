#pragma once
// The custom bindings by type number, each registered for the class whose objects it animates.
#include <cstdint>

class IAnimationBinding;
struct GenericBinding;

class AnimationBindingTable
{
public:
    enum { kMaxCustomBindingTypes = 256 };

    // A second registration of a type replaces the first; null unregisters.
    static void RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
    // Null when nothing is registered for the type.
    static IAnimationBinding* GetCustomBinding(int32_t customType);
    // -1 when nothing is registered for the type.
    static int32_t GetCustomBindingClassID(int32_t customType);
};
