#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Gfx/ShaderPropertyNames.h"

// The registry itself lives with the graphics device, whose program parameter tables name
// properties too.
void FastPropertyName::Init(const char* name)
{
    index = RegisterShaderPropertyName(name);
}

const char* FastPropertyName::GetName() const
{
    return GetShaderPropertyNameText(index);
}

void FastPropertyName::VisitRegisteredNames(Visitor* visit, void* userData)
{
    VisitShaderPropertyNames(visit, userData);
}

int32_t FastPropertyName::GetRegisteredNameCount()
{
    return GetShaderPropertyNameCount();
}
