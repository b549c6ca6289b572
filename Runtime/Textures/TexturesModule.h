#pragma once
// The textures module's entry: puts its classes' callbacks on the core class roster.
void RegisterModule_Textures();
// Gives the graphics device this layer's decoder of block-compressed levels (done by the module
// registration; tests that upload without the module call it themselves).
void InstallTextureDeviceHooks();
