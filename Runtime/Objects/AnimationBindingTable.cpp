/*
 * Keeps custom animation bindings in a fixed static table indexed directly by type number, and
 * hashes binding names with CRC-32 steps. The table stores the pointers without freeing the
 * bindings.
 */
#include "Runtime/Objects/AnimationBindingTable.h"

#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/LogAssert.h"

namespace
{
struct CustomBindingEntry
{
    int32_t classID;
    IAnimationBinding* binding;
};
// Registered at start-up and cleared at shutdown, on the main thread.
CustomBindingEntry s_CustomBindings[AnimationBindingTable::kMaxCustomBindingTypes] = {};
}

uint32_t BindingHash(const char* name, size_t length)
{
    // Exactly length bytes are hashed, so the name needs no terminator.
    return Crc32Finish(Crc32Update(Crc32Init(), name, length));
}

void AnimationBindingTable::RegisterCustomBinding(int32_t classID, int32_t customType, IAnimationBinding* binding)
{
    // Valid types run from 1 to 255; 0 is refused like a negative number, leaving the table
    // unchanged.
    if (customType <= 0 || customType >= kMaxCustomBindingTypes)
    {
        ErrorString("Custom animation binding type is out of range.");
        return;
    }
    s_CustomBindings[customType].classID = binding != nullptr ? classID : 0;
    s_CustomBindings[customType].binding = binding;
}

IAnimationBinding* AnimationBindingTable::GetCustomBinding(int32_t customType)
{
    if (customType <= 0 || customType >= kMaxCustomBindingTypes)
        return nullptr;
    return s_CustomBindings[customType].binding;
}

int32_t AnimationBindingTable::GetCustomBindingClassID(int32_t customType)
{
    // The lookup also checks the range, so the table is indexed below only with a valid type.
    IAnimationBinding* binding = GetCustomBinding(customType);
    return binding != nullptr ? s_CustomBindings[customType].classID : -1;
}
