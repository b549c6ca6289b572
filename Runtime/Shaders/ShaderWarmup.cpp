/*
 * Forwards the script's warm-up request to an installed function, and does nothing while none is
 * set.
 */
#include "Runtime/Shaders/ShaderWarmup.h"

namespace
{
WarmupAllShadersFunction* s_WarmupAllShaders = nullptr;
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
