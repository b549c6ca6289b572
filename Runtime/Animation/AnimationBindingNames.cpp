/*
 * Hashes a name and files it with emplace, which leaves an entry already there untouched.
 */
#include "Runtime/Animation/AnimationBindingNames.h"

#include <cstring>

#include "Runtime/Objects/GenericBinding.h"

uint32_t AddBindingHashName(BindingHashNameTable& table, const char* name)
{
    const uint32_t hash = BindingHash(name, strlen(name));
    table.emplace(hash, name);
    return hash;
}
