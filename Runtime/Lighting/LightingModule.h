#pragma once
// The lighting and culling module's entry: the scene settings class (whose class callbacks make the
// scene registry), the scene hooks renderers and the render manager call, and the frame steps.
void RegisterModule_Lighting();
// The scene hooks alone (tests that run without the module list).
void InstallSceneHooks();
