/*
 * Forwards to the graphics device's name registry, so an ID obtained here equals the one its
 * program parameter tables use for the same name.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Gfx/ShaderPropertyNames.h"

void FastPropertyName::Init(const char* name)
{
    index = RegisterShaderPropertyName(name);
}

const char* FastPropertyName::GetName() const
{
    return GetShaderPropertyNameText(index);
}

uint32_t GetFastPropertyNameHash(const char* name)
{
    return GetShaderPropertyNameHash(name);
}

int32_t FindFastPropertyNameByHash(uint32_t hash)
{
    return FindShaderPropertyNameByHash(hash);
}

void CleanupFastPropertyNames()
{
    CleanupShaderPropertyNames();
}
