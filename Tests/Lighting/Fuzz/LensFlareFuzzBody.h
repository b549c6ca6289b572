#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every Flare or LensFlare it
// lists through whichever reader the file asks for, loads it and works what the flare manager asks
// of it: a flare's elements are drawn into the dynamic buffer (with their layout rectangles), a lens
// flare takes a slot and gives it back. Nothing may crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Objects/Object.h"
#include "Support/FuzzSerializedObjects.h"

namespace LensFlareFuzz
{
// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_Flare))
        Flare::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_LensFlare))
        LensFlare::RegisterClass();
    Object::BuildClassBitSets();
}

inline void Exercise(Flare& flare)
{
    // Drawing needs a device; without one the element walk stops at the chunk.
    if (!IsGfxDevice())
        return;
    FlareEntry slot;
    VertexChannelBindings channels{};
    GetFlareManager().DrawFlare(flare, Vector3f(1, 2, -5), 1.0f, slot, channels);
}

inline void Exercise(LensFlare& flare)
{
    flare.AddToManager();
    flare.RemoveFromManager();
}

template<class T>
inline int RunInput(const uint8_t* data, size_t size, int* objects = nullptr)
{
    int count = 0;
    FuzzSerializedFile file(data, size);
    file.ReadEach<T>(T::GetClassIDStatic(), T::GetClassStringStatic(), [&](T& object) {
        ++count;
        if constexpr (std::is_base_of_v<Component, T>)
            object.SetGameObjectInternal(nullptr);
        object.CheckConsistency();
        object.PostLoad(kPostLoadReadOnMainThread);
        Exercise(object);
    });
    if (objects != nullptr)
        *objects = count;
    return 0;
}
} // namespace LensFlareFuzz
