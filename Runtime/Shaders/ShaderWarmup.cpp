#include "Runtime/Shaders/ShaderWarmup.h"

#include "Runtime/Mono/InternalCallRegistration.h"

namespace
{
WarmupAllShadersFunction* s_WarmupAllShaders = nullptr;

void Shader_WarmupAllShaders()
{
    WarmupAllShadersFromScript();
}

const InternalCallEntry kShaderWarmupBindings[] = {
    {"KavraEngine.Shader::WarmupAllShaders", (const void*)&Shader_WarmupAllShaders},
};
} // namespace

void SetWarmupAllShadersFunction(WarmupAllShadersFunction* function)
{
    s_WarmupAllShaders = function;
}

void WarmupAllShadersFromScript()
{
    if (s_WarmupAllShaders != nullptr)
        s_WarmupAllShaders();
}

void RegisterShaderWarmupBindings()
{
    RegisterInternalCallTable(kShaderWarmupBindings,
                              (int)(sizeof(kShaderWarmupBindings) / sizeof(kShaderWarmupBindings[0])));
}
