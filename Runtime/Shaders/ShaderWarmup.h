#pragma once
// The warm-up of every loaded shader that KavraEngine.Shader.WarmupAllShaders runs. Drawing needs the
// render loops' helpers, which lie above this layer: the rendering layer installs the function.

typedef void WarmupAllShadersFunction();
void SetWarmupAllShadersFunction(WarmupAllShadersFunction* function);
// Runs the installed function; nothing without one.
void WarmupAllShadersFromScript();
