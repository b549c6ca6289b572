#pragma once
// The lighting and culling module's entry: the scene settings class (whose class callbacks make the
// scene registry), the light, render settings and skybox classes, the scene hooks renderers and the
// render manager call, the render loops' lighting hooks, and the frame steps.
void RegisterModule_Lighting();
// What the render loops, passes and cameras take from the lights layer: ambient, the scene's fog
// mode and the skybox.
void InstallLightingHooks();
// The scene hooks alone (tests that run without the module list).
void InstallSceneHooks();
